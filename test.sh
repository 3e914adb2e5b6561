#!/usr/bin/env bash
# Checks the layout of the changed lines, builds everything and runs every
# test: unit tests under the address and undefined-behaviour sanitizers, the
# threaded tests (the converter, the desktop program's run) under
# ThreadSanitizer, the fuzz targets once over their seeds (sanitizer build),
# unit and corpus tests on the Release build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

# The lines of the change under test keep the layout of .clang-format (the
# generated tables keep their generator's layout, the Unicode range table
# its columns). The change is what a branch adds to main, or, on main itself
# (CI's fresh clone), what its newest commit adds to its first parent: a
# submission landed as one merge onto main has every line checked. Only
# those lines are looked at, so the check stays quick; QD_FORMAT_BASE names
# another commit to compare with.
format_base() {
  if [ -n "${QD_FORMAT_BASE:-}" ]; then
    git rev-parse --verify --quiet "$QD_FORMAT_BASE^{commit}"
  elif [ "$(git rev-parse HEAD 2>/dev/null)" != "$(git rev-parse --verify --quiet main 2>/dev/null)" ]; then
    git merge-base HEAD main 2>/dev/null
  else
    git rev-parse --verify --quiet 'HEAD^1'
  fi
}
if base=$(format_base); then
  layout=$(git clang-format --diff --quiet "$base" -- '*.cpp' '*.h' ':!src/pdf/fonts/tables/*' \
    ':!src/pdf/reader/PdfUnicodeRangeTables.cpp')
  if [ -n "$layout" ]; then
    echo "$layout"
    echo "test.sh: the changed lines above do not follow .clang-format (git clang-format $base formats them)" >&2
    exit 1
  fi
else
  echo "test.sh: no commit to compare with; the layout check is skipped"
fi

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQD_SANITIZE=ON
cmake --build build/test -j "$jobs"
(cd build/test && ctest --output-on-failure -j "$jobs" -LE corpus)
# The fuzz targets keep compiling and their seeds keep passing: build/test
# links them with a main that replays the seeds once, so no build tree of
# their own is needed here (scripts/fuzz.sh TARGET SECONDS fuzzes).
scripts/fuzz.sh --seeds build/test

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQD_TSAN=ON
# Only the threaded tests and what they run: the programs and tools that no
# test there needs are built by the other two trees.
cmake --build build/tsan -j "$jobs" --target qd_tsan_tests
(cd build/tsan && ctest --output-on-failure -j "$jobs" -LE corpus)


# The shipped build runs every test: the unit tests again, optimised, and
# the corpus tests.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_BUILD_UNIT_TESTS=ON
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs")
