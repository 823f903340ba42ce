#!/usr/bin/env bash
# Fuzzes the readers of outside input (plug-in state blocks, reference files) for the given
# number of seconds per target: usage scripts/fuzz.sh <seconds>. Each target starts from a fresh
# corpus of valid blobs and files that the program writes plus the committed regression inputs
# in tests/fuzz/seeds, with its XML dictionary. Only the fuzz targets are built, not the plug-in
# wrappers. Any crash, failed check, leak, sanitizer report or input that runs longer than 10 s
# fails. JOBS limits the build's parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh <seconds per target>}
jobs=${JOBS:-$(nproc)}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizers/lsan.supp}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBREVANT_BUILD_FUZZERS=ON -DBREVANT_BUILD_TESTS=OFF -DBREVANT_BUILD_BENCHMARKS=OFF \
    -DBREVANT_WARNINGS_AS_ERRORS=ON
cmake --build build/fuzz --parallel "$jobs" --target BrevantFuzzSeeds BrevantStateFuzzer BrevantReferenceFuzzer

rm -rf build/fuzz/seeds build/fuzz/corpus
build/fuzz/tests/fuzz/BrevantFuzzSeeds build/fuzz/seeds/State build/fuzz/seeds/Reference

for fuzzer in State Reference; do
    mkdir -p "build/fuzz/corpus/$fuzzer"
    cp "build/fuzz/seeds/$fuzzer"/* "tests/fuzz/seeds/$fuzzer"/* "build/fuzz/corpus/$fuzzer/"
    cat tests/fuzz/Common.dict "tests/fuzz/$fuzzer.dict" > "build/fuzz/$fuzzer.dict"
    "build/fuzz/tests/fuzz/Brevant${fuzzer}Fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -dict="build/fuzz/$fuzzer.dict" -artifact_prefix="build/fuzz/${fuzzer}-" "build/fuzz/corpus/$fuzzer"
done
