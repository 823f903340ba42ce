#!/usr/bin/env bash
# Builds Brevant EQ (plug-in and standalone program) and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVANT_BUILD_TESTS=OFF -DBREVANT_BUILD_BENCHMARKS=OFF
cmake --build build/release --parallel
exec "build/release/BrevantEQ_artefacts/Release/Standalone/Brevant EQ" "$@"
