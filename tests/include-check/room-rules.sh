#!/usr/bin/env bash
# The include check's rules between the rooms of the desktop front end and
# of the document model, and its refusal of an include without its folder,
# tried on a small tree of its own: each case plants
# one include and expects the check to fail on it (or, for a direction the
# rules allow, to pass).
#
#   tests/include-check/room-rules.sh CHECK_SCRIPT
set -euo pipefail

check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

for file in app/skin/SkinButton.h app/conversion/ConversionColumns.h app/window/MainWindow.h \
  app/dialogs/PasswordPrompt.cpp app/dialogs/PasswordPrompt.h app/settings/SettingsFile.h converter/QdPdfFileCheck.h \
  pdf/reader/PdfCoreDocument.h pdf/scanner/MuPdfPageRenderer.h docx/tables/QdDocxTableLine.cpp \
  docx/tables/QdDocxTableLine.h docx/layout/QdDocxParagraph.h docx/layout/QdDocxTableStep.cpp; do
  mkdir -p "$tree/src/${file%/*}"
  : >"$tree/src/$file"
done

# Planted into file | include line | what the check says ("" when it passes).
cases=(
  'app/skin/SkinButton.h|#include "app/conversion/ConversionColumns.h"|app/skin must not include app/conversion'
  'app/skin/SkinButton.h|#include "app/window/MainWindow.h"|app/skin must not include app/window'
  'app/skin/SkinButton.h|#include "app/settings/SettingsFile.h"|app/skin must not include app/settings'
  'app/dialogs/PasswordPrompt.cpp|#include "app/window/MainWindow.h"|app/dialogs must not include app/window'
  'app/dialogs/PasswordPrompt.cpp|#include "pdf/reader/PdfCoreDocument.h"|app must not include pdf'
  'app/window/MainWindow.h|#include "pdf/scanner/MuPdfPageRenderer.h"|app must not include pdf'
  'app/window/MainWindow.h|#include <mupdf/fitz.h>|app must not include MuPDF'
  'app/window/MainWindow.h|#include "app/skin/SkinButton.h"|'
  'app/window/MainWindow.h|#include "app/dialogs/PasswordPrompt.h"|'
  'app/dialogs/PasswordPrompt.cpp|#include "converter/QdPdfFileCheck.h"|'
  'docx/tables/QdDocxTableLine.cpp|#include "docx/layout/QdDocxParagraph.h"|docx/tables must not include docx/layout'
  'docx/layout/QdDocxTableStep.cpp|#include "docx/tables/QdDocxTableLine.h"|'
  'docx/layout/QdDocxTableStep.cpp|#include "QdDocxParagraph.h"|write "QdDocxParagraph.h" with its folder: "docx/layout/QdDocxParagraph.h"'
  'app/window/MainWindow.h|#include "skin/SkinButton.h"|write "skin/SkinButton.h" with its folder: "app/skin/SkinButton.h"'
)

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  printf '%s\n' "$include" >"$tree/src/$file"
  status=0
  output=$(bash "$check" "$tree") || status=$?
  : >"$tree/src/$file"
  if [ -z "$expected" ]; then
    [ "$status" -eq 0 ] && continue
  elif [ "$status" -eq 1 ] && grep -qF "src/$file:1: $expected" <<<"$output"; then
    continue
  fi
  echo "$include in $file: exit $status, expected ${expected:-a pass}; the check said:"
  printf '%s\n' "$output"
  failed=1
done
exit "$failed"
