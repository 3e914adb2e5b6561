#!/usr/bin/env bash
# Checks that two builds of verdocta-convert write the same bytes: the
# word/document.xml of the .docx and the -f txt output of every corpus sample,
# of every 3rd pdfjs file and of a 100-page document from
# bench/make-text-pdf.py.
#   bench/compare-outputs.sh PROGRAM_A PROGRAM_B
# Either side may also be a folder of outputs that an earlier run kept
# (QD_COMPARE_KEEP=folder keeps those of PROGRAM_A), so a change can be
# checked against a baseline without building the baseline again.
# Prints one line for each file whose outputs differ or whose conversion
# status differs, then "N same, N different"; exits 1 if any differ.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
  echo "usage: bench/compare-outputs.sh PROGRAM_A|FOLDER PROGRAM_B|FOLDER" >&2
  exit 2
fi
corpus=../shared/corpus
jobs=${QD_COMPARE_JOBS:-3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inputs=()
while IFS= read -r file; do
  inputs+=("$corpus/$file")
done < <(awk -F'\t' 'NR > 1 && $4 == 0 { print $1 }' "$corpus/MANIFEST.tsv" |
  awk '/^samples\// { print; next } /^pdfjs\// { if (n++ % 3 == 0) print }')
python3 bench/make-text-pdf.py 100 "$work/long-100.pdf"
inputs+=("$work/long-100.pdf")

# Converts one input with one program into folder/NAME.{xml,txt,status}.
convert_one() {
  local program=$1 folder=$2 input=$3
  local name
  name=$(basename "$input" .pdf)
  local scratch
  scratch=$(mktemp -d)
  local status=0
  timeout 120 "$program" "$input" -o "$scratch/" -j 1 > /dev/null 2>&1 || status=$?
  local docx
  docx=$(find "$scratch" -name '*.docx' | head -n 1)
  if [ -n "$docx" ]; then
    unzip -p "$docx" word/document.xml > "$folder/$name.xml" 2> /dev/null || true
  fi
  rm -rf "$scratch" && mkdir "$scratch"
  local text_status=0
  timeout 120 "$program" "$input" -f txt -o "$scratch/" -j 1 > /dev/null 2>&1 || text_status=$?
  find "$scratch" -type f -exec cat {} + > "$folder/$name.txt" 2> /dev/null || true
  echo "$status $text_status" > "$folder/$name.status"
  rm -rf "$scratch"
}
export -f convert_one

# Prints the folder that holds one side's outputs, converting when needed.
outputs_of() {
  local side=$1 folder=$2
  if [ -d "$side" ]; then
    echo "$side"
    return
  fi
  mkdir -p "$folder"
  printf '%s\n' "${inputs[@]}" |
    xargs -d '\n' -P "$jobs" -I{} bash -c 'convert_one "$0" "$1" "$2"' "$(realpath "$side")" "$folder" {}
  echo "$folder"
}

a=$(outputs_of "$1" "${QD_COMPARE_KEEP:-$work/a}")
b=$(outputs_of "$2" "$work/b")

same=0
different=0
for input in "${inputs[@]}"; do
  name=$(basename "$input" .pdf)
  ok=1
  for part in status xml txt; do
    if [ -e "$a/$name.$part" ] || [ -e "$b/$name.$part" ]; then
      if ! cmp -s "$a/$name.$part" "$b/$name.$part"; then
        echo "different $part: $input"
        ok=0
      fi
    fi
  done
  if [ "$ok" = 1 ]; then
    same=$((same + 1))
  else
    different=$((different + 1))
  fi
done
echo "$same same, $different different"
[ "$different" = 0 ]
