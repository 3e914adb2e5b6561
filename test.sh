#!/usr/bin/env bash
# Builds everything and runs every test: unit tests under the address and
# undefined-behaviour sanitizers, the converter's threaded tests under
# ThreadSanitizer, the fuzz targets once over their seeds, unit and corpus
# tests on the Release build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQD_SANITIZE=ON
cmake --build build/test -j "$jobs"
(cd build/test && ctest --output-on-failure -j "$jobs" -LE corpus)

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQD_TSAN=ON
cmake --build build/tsan -j "$jobs"
(cd build/tsan && ctest --output-on-failure -j "$jobs" -LE corpus)

# The fuzz targets keep compiling and their seeds keep passing; no new
# inputs are made here (scripts/fuzz.sh TARGET SECONDS fuzzes).
FUZZ_BUILD_JOBS="$jobs" scripts/fuzz.sh --seeds

# The shipped build runs every test: the unit tests again, optimised, and
# the corpus tests.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_BUILD_UNIT_TESTS=ON
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs")
