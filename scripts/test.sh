#!/usr/bin/env bash
# Builds everything and runs every test: the plain build (with one shuffled single-process run
# of the unit tests), then the whole suite again under
# AddressSanitizer with UndefinedBehaviorSanitizer, then the concurrency tests under
# ThreadSanitizer, then the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

passed=0

run_suite() {
    local dir=$1 label_args=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$jobs"
    # shellcheck disable=SC2086
    (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure --no-tests=error -j "$jobs" $label_args)
    # shellcheck disable=SC2086
    passed=$(( passed + $(cd "$dir" && ctest -N $label_args | sed -n 's/^Total Tests: //p') ))
}

# Every build treats a warning in the project's own sources as an error.
werror=-DBREVANT_WARNINGS_AS_ERRORS=ON

run_suite build/test "" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror"

# The unit tests once more in a single process, shuffled and twice over, so that a test that
# depends on what another left behind (a timer, a singleton, a pending message) shows up.
xvfb-run -a -s "-screen 0 1920x1200x24" build/test/tests/BrevantTests --gtest_shuffle --gtest_repeat=2
passed=$(( passed + 1 ))

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp
run_suite build/asan "" -DCMAKE_BUILD_TYPE=Debug -DBREVANT_SANITIZERS=address,undefined -DBREVANT_BUILD_BENCHMARKS=OFF "$werror"

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp
run_suite build/tsan "-R Concurrency" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVANT_SANITIZERS=thread -DBREVANT_BUILD_BENCHMARKS=OFF "$werror"

# Fuzzing: the readers of outside input (plug-in state blocks, reference files) on arbitrary
# bytes, each target for a bounded 60 s (scripts/fuzz.sh runs them longer).
bash scripts/fuzz.sh 60
passed=$(( passed + 2 ))

# Every stage stops the script on its first failure, so reaching this line means all passed.
echo "summary: ${passed} passed, 0 failed"
