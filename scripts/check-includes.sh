#!/usr/bin/env bash
# Checks that includes point one way: foundation, platform <- pdf <- docx <-
# converter <- cli, app, and inside the PDF library reader <- fonts <-
# graphics <- image kit <- scanner. Every `#include "X"` of a source file
# under src/ is resolved to the folder that holds X (the including file's own
# folder first, as the compiler does, then the one file under src/ whose path
# ends in X); an include that names no file under src/ (a system or
# generated header) is not checked. A project header is included in quotes
# and with its folder from src/ (`#include "docx/layout/QdDocxPage.h"`), so
# that the line says which room it comes from: `#include <X>` that names a
# file under src/, and a quoted include that names one by less than its path
# from src/, are refused.
#
#   scripts/check-includes.sh [ROOT]
#
# ROOT is the project folder (by default the one this script lives in).
# Prints one line per include that breaks a rule and exits 1 when there is
set -euo pipefail

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

# Rules: a folder (a path under src/, or a prefix of one) and the folders it
# must not include from. The command line reaches the converter only.
rules=(
  "foundation        | platform pdf docx converter cli app"
  "platform          | pdf docx converter cli app"
  "pdf               | docx converter cli app"
  "pdf/reader        | pdf/graphics pdf/fonts pdf/scanner"
  "pdf/graphics      | pdf/scanner"
  "pdf/fonts         | pdf/scanner"
  "docx              | converter cli app pdf/reader pdf/graphics pdf/fonts"
  "converter         | cli app"
  "cli               | app pdf docx"
  "app               | cli"
)

# Inside the desktop front end: the skin draws controls and knows nothing
# else of the program; the dialogs take their look from the skin and leave
# the windows that open them alone; the program reaches PDF files only
# through the converter's file check and first-page preview.
app_rooms=$(find src/app -mindepth 1 -maxdepth 1 -type d ! -name skin -printf 'app/%f ')
rules+=(
  "app/skin          | $app_rooms"
  "app/dialogs       | app/window"
  "app               | pdf"
)

# The rooms of the PDF library and of the document model. The image kit makes
# pictures from what the reader and graphics give; the scanner draws with it,
# and the model may use it and nothing else of the PDF library. Fonts know
# nothing of the graphics state, which holds the current font. The model's
# nodes are arranged by the layout and table detection, never the other way;
# the table detection finds the geometry of ruling lines and grids, and the
# layout makes tables of paragraphs on it.
rules+=(
  "pdf/reader        | pdf/imagekit"
  "pdf/fonts         | pdf/graphics pdf/imagekit"
  "pdf/graphics      | pdf/imagekit"
  "pdf/imagekit      | pdf/scanner"
  "docx              | pdf/scanner"
  "docx/model        | docx/layout docx/tables"
  "docx/tables       | docx/layout"
)

# Whether folder $1 (relative to src/) lies in the folder or prefix $2.
in_folder() {
  [[ "$1" == "$2" || "$1" == "$2"/* ]]
}

# The rules split once: folder, forbidden folders.
rule_folders=()
rule_forbidden=()
for rule in "${rules[@]}"; do
  IFS='|' read -r folder forbidden <<<"$rule"
  read -r folder <<<"$folder"
  rule_folders+=("$folder")
  rule_forbidden+=("$forbidden")
done

# Every file under src/ by its base name; names that occur more than once
# keep all their paths, separated by spaces.
declare -A by_name=()
files=0
while IFS= read -r path; do
  name=${path##*/}
  by_name[$name]="${by_name[$name]:+${by_name[$name]} }$path"
  files=$((files + 1))
done < <(find src -type f | sort)

# Sets `target` to the path under src/ of what `#include "$2"` in file $1
# names (with no file, what `#include <$2>` names): empty when it names no
# file of src/, "?" followed by the candidates when several fit.
resolve() {
  local from=$1 include=$2 candidate
  if [ -n "$from" ]; then
    target="${from%/*}/$include"
    [ -f "$target" ] && return
  fi
  local candidates=()
  for candidate in ${by_name[${include##*/}]:-}; do
    [[ "$candidate" == */"$include" ]] && candidates+=("$candidate")
  done
  case ${#candidates[@]} in
    0) target="" ;;
    1) target=${candidates[0]} ;;
    *) target="? ${candidates[*]}" ;;
  esac
}

quoted_pattern='^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
angled_pattern='^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>'
failures=()
while IFS= read -r found; do
  if [[ "$found" =~ $angled_pattern ]]; then
    # Angle brackets skip the including file's folder, as the compiler does.
    path=${BASH_REMATCH[1]}
    line=${BASH_REMATCH[2]}
    include=${BASH_REMATCH[3]}
    resolve "" "$include"
    [ -n "$target" ] && failures+=("$path:$line: <$include> is a project header (${target#\? }): include it in quotes")
    continue
  fi
  [[ "$found" =~ $quoted_pattern ]] || continue
  path=${BASH_REMATCH[1]}
  line=${BASH_REMATCH[2]}
  include=${BASH_REMATCH[3]}
  resolve "$path" "$include"
  [ -z "$target" ] && continue
  if [[ "$target" == "?"* ]]; then
    failures+=("$path:$line: \"$include\" is ambiguous:${target#\?}")
    continue
  fi
  [ "src/$include" != "$target" ] && failures+=("$path:$line: write \"$include\" with its folder: \"${target#src/}\"")
  from_folder=${path#src/}
  from_folder=${from_folder%/*}
  to_folder=${target#src/}
  to_folder=${to_folder%/*}
  for i in "${!rule_folders[@]}"; do
    in_folder "$from_folder" "${rule_folders[$i]}" || continue
    for banned in ${rule_forbidden[$i]}; do
      in_folder "$to_folder" "$banned" || continue
      failures+=("$path:$line: ${rule_folders[$i]} must not include $banned: \"$include\" is $target")
    done
  done
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src | sort -t: -k1,1 -k2,2n)

# MuPDF's own headers lie outside src/, so the rules above do not see them.
mupdf_pattern='^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"]mupdf/[^>"]*[>"])'
while IFS= read -r found; do
  [[ "$found" =~ $mupdf_pattern ]] || continue
  failures+=("${BASH_REMATCH[1]}:${BASH_REMATCH[2]}: app must not include MuPDF: ${BASH_REMATCH[3]}")
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' src/app | sort -t: -k1,1 -k2,2n)

if [ ${#failures[@]} -gt 0 ]; then
  echo "Includes that break the rules:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "Includes point one way: $files files under src/ checked."
