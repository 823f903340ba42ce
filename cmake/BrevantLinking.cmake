# Executables that use the system's code link the BrevantEQ library, which already holds the
# compiled framework modules; they take the framework's include paths and definitions from it
# without compiling the module sources a second time.
function(brevant_link_shared_code target)
    target_link_libraries(${target} PRIVATE BrevantEQ)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:BrevantEQ,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:BrevantEQ,COMPILE_DEFINITIONS>)
endfunction()

# The shared test helpers (signals, fixtures, test-access structs), found by plain name from the
# tests, the benchmarks and the fuzz corpus writer.
function(brevant_use_test_support target)
    foreach(folder unit unit/engine unit/match unit/ui)
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/${folder})
    endforeach()
endfunction()
