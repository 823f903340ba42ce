option(BREVANT_BUILD_TESTS "Build the test suite" ON)
option(BREVANT_BUILD_BENCHMARKS "Build the benchmarks" ON)
option(BREVANT_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)
option(BREVANT_WARNINGS_AS_ERRORS "Fail the build on any warning in the project's own sources" OFF)
set(BREVANT_SANITIZERS "" CACHE STRING "Comma-separated -fsanitize list, e.g. address,undefined or thread")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

if(BREVANT_SANITIZERS)
    # Everything, the framework included, is built with the sanitizers so that reports
    # point at real code and no uninstrumented copy of a type exists.
    add_compile_options(-fsanitize=${BREVANT_SANITIZERS} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${BREVANT_SANITIZERS})
endif()

if(BREVANT_BUILD_FUZZERS)
    # The whole library, the framework included, carries the fuzzers' coverage hooks and the
    # sanitizers; only the fuzz targets link libFuzzer's driver.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()
