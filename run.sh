#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and converts:
#   ./run.sh input.pdf [options]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_BUILD_UNIT_TESTS=OFF
cmake --build build/release -j "$(nproc)"

exec build/release/bin/verdocta-convert "$@"
