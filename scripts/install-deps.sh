#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when every package is already installed.
# Also makes the de_DE.UTF-8 locale when it is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  clang clang-format libclang-rt-14-dev llvm lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpugixml-dev libexpat1-dev zlib1g-dev
  unzip python3-docx python3-fitz python3-numpy mupdf-tools qpdf libreoffice-writer-nogui chromium
  libjpeg-turbo-progs libopenjp2-tools libtiff-tools
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libharfbuzz-dev
  libjpeg-dev libpng-dev libfreetype-dev libcairo2-dev
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core fonts-noto-cjk libfontconfig-dev
  # What Ghostscript, ImageMagick and an office suite bring to a user's
  # machine: the tests run where users run.
  fonts-urw-base35 gsfonts fonts-dejavu-extra fonts-opensymbol fonts-droid-fallback fonts-noto-mono fonts-liberation
  qt6-base-dev locales
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-osd img2pdf
  tesseract-ocr-eng tesseract-ocr-fra tesseract-ocr-deu tesseract-ocr-ita tesseract-ocr-swe tesseract-ocr-spa tesseract-ocr-por tesseract-ocr-nld tesseract-ocr-pol tesseract-ocr-rus tesseract-ocr-chi-sim
  tesseract-ocr-chi-tra tesseract-ocr-jpn tesseract-ocr-kor tesseract-ocr-tur tesseract-ocr-ara tesseract-ocr-tha tesseract-ocr-hin tesseract-ocr-vie tesseract-ocr-ind tesseract-ocr-ukr tesseract-ocr-ces
  tesseract-ocr-chi-sim-vert tesseract-ocr-chi-tra-vert tesseract-ocr-jpn-vert tesseract-ocr-kor-vert
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The desktop program's tests check that sizes read the same under a German
# locale, whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
