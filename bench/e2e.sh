#!/usr/bin/env bash
# Whole conversions: pages per second and peak memory of verdocta-convert
# turning documents into .docx, and into HTML with and without the
# thumbnails of the navigation bar, with 1, 4 and 8 page workers, on the Release
# build, beside the time `mutool draw -F txt` takes for the same files in the
# same run (ratio = our seconds / its seconds; it reads one page at a time).
#   bench/e2e.sh [runs]    (each row is the best of `runs` runs, 3 by default)
# Sets: a fixed set of corpus files, and two long text documents (100 and
# 1,000 pages of about 2,700 characters) that bench/make-text-pdf.py writes.
# QD_BENCH_PROGRAM=path measures another build of the program (no build step).
# "cpu s" is user and system time: on a machine that other work shares, it
# and the ratio to mutool (which suffers the same load) say more than the
# wall-clock columns. "x -j1" is how many times faster than one worker the
# row ran. Every run is pinned to the same cores (QD_BENCH_CPUS, a taskset
# list, all cores by default), and the load average before the runs is shown
# so that a busy machine can be told from a slow program. On a machine that
# other work keeps busy, QD_BENCH_PRIORITY=1 runs every timed command in a
# session of its own whose scheduling group gets the highest weight (needs
# root): the workers then get the cores they ask for, which the scaling
# columns need, at the expense of the other work for the run's length.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
corpus=../shared/corpus
build=build/release
program=${QD_BENCH_PROGRAM:-$build/bin/verdocta-convert}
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
if [ -z "${QD_BENCH_PROGRAM:-}" ]; then
  scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_BUILD_UNIT_TESTS=ON > /dev/null
  cmake --build "$build" -j "$(nproc)" --target verdocta-convert > /dev/null
fi
if ! command -v mutool > /dev/null; then
  echo "mutool is missing (apt-get install mupdf-tools)" >&2
  exit 1
fi

cpus=${QD_BENCH_CPUS:-0-$(($(nproc) - 1))}
pinned=(taskset -c "$cpus")
if [ "${QD_BENCH_PRIORITY:-0}" = 1 ]; then
  # A session of its own is a scheduling group of its own; its weight is set
  # through the group's nice value.
  pinned=(setsid -w bash -c 'echo -20 > /proc/self/autogroup && exec nice -n -20 "$@"' prioritized "${pinned[@]}")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

corpus_pages=0
corpus_inputs=()
for file in "${files[@]}"; do
  count=$(awk -F'\t' -v name="$file" '$1 == name { print $3 }' "$corpus/MANIFEST.tsv")
  corpus_pages=$((corpus_pages + count))
  corpus_inputs+=("$corpus/$file")
done
python3 bench/make-text-pdf.py 100 "$work/long-100.pdf"
python3 bench/make-text-pdf.py 1000 "$work/long-1000.pdf"

# Prints "seconds peak-KiB status cpu-seconds" of one timed command.
timed() {
  local status=0
  /usr/bin/time -v -o "$work/time" "${pinned[@]}" "$@" > /dev/null 2> "$work/messages" || status=$?
  awk -v status="$status" '
    /Elapsed \(wall clock\)/ { n = split($NF, part, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + part[i] }
    /Maximum resident set size/ { kib = $NF }
    /User time \(seconds\)|System time \(seconds\)/ { cpu += $NF }
    END { printf "%.3f %d %d %.2f\n", s, kib, status, cpu }' "$work/time"
}

# The output format's options of the rows being measured (.docx when empty).
format=()

convert() {
  local threads=$1
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  timed "$program" "$@" "${format[@]}" -o "$work/out/" -j "$threads"
}

mutool_text() {
  local input
  for input in "$@"; do
    mutool draw -q -F txt -o /dev/null "$input" 2> /dev/null
  done
}
export -f mutool_text

. bench/best-of.sh

report() {
  local name=$1 pages=$2
  shift 2
  local reference seconds kib status cpu
  read -r reference _ _ <<< "$(best_of timed bash -c 'mutool_text "$@"' mutool "$@")"
  printf "\n%s: %d files, %d pages, best of %d runs; mutool draw -F txt %.2f s (%.1f pages/s)\n" \
    "$name" "$#" "$pages" "$runs" "$reference" "$(awk -v p="$pages" -v s="$reference" 'BEGIN { print (s > 0 ? p / s : 0) }')"
  printf "%-8s %10s %10s %8s %10s %12s %12s %8s\n" threads seconds pages/s "x -j1" "cpu s" "peak MiB" "x mutool" status
  local single=0
  for threads in 1 4 8; do
    read -r seconds kib status cpu <<< "$(best_of convert "$threads" "$@")"
    [ "$threads" = 1 ] && single=$seconds
    awk -v t="$threads" -v s="$seconds" -v k="$kib" -v p="$pages" -v r="$reference" -v st="$status" -v c="$cpu" \
      -v one="$single" 'BEGIN {
      printf "%-8s %10.2f %10.1f %8.2f %10.2f %12.1f %12.2f %8s\n", t, s, (s > 0 ? p / s : 0), (s > 0 ? one / s : 0), c,
        k / 1024, (r > 0 ? s / r : 0), st }'
  done
}

printf "cores %s of %d%s; load average before the runs: %s\n" "$cpus" "$(nproc)" \
  "$([ "${QD_BENCH_PRIORITY:-0}" = 1 ] && echo ", highest scheduling weight")" "$(cut -d' ' -f1-3 /proc/loadavg)"

report corpus "$corpus_pages" "${corpus_inputs[@]}"
report "long text" 100 "$work/long-100.pdf"
report "long text" 1000 "$work/long-1000.pdf"
# HTML renders a thumbnail of every page for the navigation bar unless the
# bar is off: the two rows tell what the thumbnails cost.
format=(-f html)
report "corpus, HTML with thumbnails" "$corpus_pages" "${corpus_inputs[@]}"
report "long text, HTML with thumbnails" 100 "$work/long-100.pdf"
format=(-f html --no-html-navbar)
report "corpus, HTML without thumbnails" "$corpus_pages" "${corpus_inputs[@]}"
report "long text, HTML without thumbnails" 100 "$work/long-100.pdf"
if [ -s "$work/messages" ]; then
  printf "\nmessages of the last run:\n"
  cat "$work/messages"
fi
