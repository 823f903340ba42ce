option(BREVANT_BUILD_TESTS "Build the test suite" ON)
option(BREVANT_BUILD_BENCHMARKS "Build the benchmarks" ON)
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
