#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and converts:
#   ./run.sh input.pdf [options]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

# The same configuration as test.sh's, so that the two share one build; only
# the program and its resources are built here.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_BUILD_UNIT_TESTS=ON
cmake --build build/release -j "$(nproc)" --target verdocta-convert

exec build/release/bin/verdocta-convert "$@"
