#!/usr/bin/env bash
# Recognition speed: seconds per page, speed-up and peak memory of
# `verdocta-convert --ocr` at 300 dpi with 1 and 4 page workers, on a scan of
# text pages (bench/make-text-pdf.py's prose, drawn by mutool at 300 dpi on
# A4 and wrapped with img2pdf), on the Release build.
#   bench/ocr.sh [pages] [runs]   (8 pages, best of 2 runs by default)
# Goals on a machine with 4 free cores: at most 6 s a page with -j 1, -j 4 at
# least 2.5 times faster, at most 1.5 GB peak. QD_BENCH_PROGRAM=path measures
# another build of the program (no build step).
set -euo pipefail
cd "$(dirname "$0")/.."

pages=${1:-8}
runs=${2:-2}
build=build/release
program=${QD_BENCH_PROGRAM:-$build/bin/verdocta-convert}

if [ -z "${QD_BENCH_PROGRAM:-}" ]; then
  scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_BUILD_UNIT_TESTS=ON > /dev/null
  cmake --build "$build" -j "$(nproc)" --target verdocta-convert > /dev/null
fi
for tool in mutool img2pdf; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A4 scans: the letter-sized text pages are drawn within 2480 x 3508 pixels
# (A4 at 300 dpi) and placed on A4 pages at 300 dpi, one image pixel to one
# pixel of the recognition's render.
python3 bench/make-text-pdf.py "$pages" "$work/text.pdf"
mutool draw -q -r 300 -w 2480 -h 3508 -c gray -o "$work/page-%03d.png" "$work/text.pdf"
img2pdf --imgsize 300dpi --pagesize A4 -o "$work/scan.pdf" "$work"/page-*.png

# Prints "seconds peak-KiB status" of one conversion with `threads` workers.
convert() {
  local threads=$1 status=0
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -v -o "$work/time" "$program" "$work/scan.pdf" --ocr -j "$threads" -o "$work/out/" \
    > /dev/null 2> "$work/messages" || status=$?
  awk -v status="$status" '
    /Elapsed \(wall clock\)/ { n = split($NF, part, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + part[i] }
    /Maximum resident set size/ { kib = $NF }
    END { printf "%.3f %d %d\n", s, kib, status }' "$work/time"
}

. bench/best-of.sh

printf "%d A4 pages at 300 dpi, best of %d runs, %d cores; load average before the runs: %s\n" "$pages" "$runs" \
  "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-8s %10s %10s %8s %12s %8s\n" threads seconds "s/page" "x -j1" "peak MiB" status
single=0
for threads in 1 4; do
  read -r seconds kib status <<< "$(best_of convert "$threads")"
  [ "$threads" = 1 ] && single=$seconds
  awk -v t="$threads" -v s="$seconds" -v k="$kib" -v p="$pages" -v st="$status" -v one="$single" 'BEGIN {
    printf "%-8s %10.2f %10.2f %8.2f %12.1f %8s\n", t, s, s / p, (s > 0 ? one / s : 0), k / 1024, st }'
done
if [ -s "$work/messages" ]; then
  printf "\nmessages of the last run:\n"
  cat "$work/messages"
fi
