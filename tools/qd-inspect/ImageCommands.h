// The subcommand that shows the images the page scanner exports.
#pragma once

#include <span>

// images FILE PAGE [-o DIR] [--fills] [--password PW]: scans the page and exports its
// images into DIR (by default a temporary folder removed afterwards), one
// tab-separated line per image report in drawing order: KIND (image, or
// mask for a stencil mask), OBJ (the image XObject's object number, 0 for
// inline images), KEY (the safe name key), W and H (the file's pixels) and
// the file's PATH. With --fills pattern and shading reports are rasterised
// at 300 dpi on the page as the converter sets it up (KIND pattern or
// shading, OBJ 0).
int inspectImages(std::span<char*> arguments);
