#!/usr/bin/env bash
# Whole conversions: pages per second and peak memory of verdocta-convert
# turning a fixed set of corpus files into .docx with 1 and with 4 page
# workers, on the Release build.
#   bench/e2e.sh [runs]    (each row is the best of `runs` runs, 3 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
corpus=../shared/corpus
build=build/release
program=$build/bin/verdocta-convert
files=(
  samples/001-trivial_minimal-document.pdf
  samples/002-trivial-libre-office-writer_002-trivial-libre-office-writer.pdf
  samples/004-pdflatex-4-pages_pdflatex-4-pages.pdf
  samples/006-pdflatex-outline_pdflatex-outline.pdf
  samples/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf
  samples/011-google-doc-document_google-doc-document.pdf
  samples/014-outlines_mistitled_outlines_example.pdf
  samples/015-arabic_habibi-rotated.pdf
  samples/021-pdfa_crazyones-pdfa.pdf
  samples/026-latex-multicolumn_multicolumn.pdf
)

if [ ! -f "$corpus/MANIFEST.tsv" ]; then
  echo "no corpus at $corpus" >&2
  exit 1
fi
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_BUILD_UNIT_TESTS=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target verdocta-convert > /dev/null

pages=0
inputs=()
for file in "${files[@]}"; do
  count=$(awk -F'\t' -v name="$file" '$1 == name { print $3 }' "$corpus/MANIFEST.tsv")
  pages=$((pages + count))
  inputs+=("$corpus/$file")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: "seconds peak-KiB status" of converting every input in one call.
measure() {
  local threads=$1
  rm -rf "$work/out" && mkdir "$work/out"
  local status=0
  /usr/bin/time -v -o "$work/time" "$program" "${inputs[@]}" -o "$work/out/" -j "$threads" \
    > /dev/null 2> "$work/messages" || status=$?
  awk -v status="$status" '
    /Elapsed \(wall clock\)/ { n = split($NF, part, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + part[i] }
    /Maximum resident set size/ { kib = $NF }
    END { printf "%.3f %d %d\n", s, kib, status }' "$work/time"
}

printf "%d files, %d pages, best of %d runs\n\n" "${#files[@]}" "$pages" "$runs"
printf "%-8s %10s %10s %12s %8s\n" threads seconds pages/s "peak MiB" status
for threads in 1 4; do
  best=""
  for _ in $(seq "$runs"); do
    result=$(measure "$threads")
    if [ -z "$best" ] || awk -v a="$result" -v b="$best" 'BEGIN { split(a, x, " "); split(b, y, " "); exit !(x[1] < y[1]) }'; then
      best=$result
    fi
  done
  read -r seconds kib status <<< "$best"
  awk -v t="$threads" -v s="$seconds" -v k="$kib" -v p="$pages" -v st="$status" 'BEGIN {
    printf "%-8s %10.2f %10.1f %12.1f %8s\n", t, s, (s > 0 ? p / s : 0), k / 1024, st }'
done
if [ -s "$work/messages" ]; then
  printf "\nmessages of the last run:\n"
  cat "$work/messages"
fi
