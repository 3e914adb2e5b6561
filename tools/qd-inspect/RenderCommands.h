// The subcommand that shows a page as MuPDF renders it for the converter.
#pragma once

#include <span>

// render FILE PAGE DPI OUT.png [--password PW]: the page as recognition gets
// it (QdPdfRenderPageToBuffer: a large page at the lower dpi that fits the
// engine's bounds), written as a PNG file.
// render FILE PAGE --dpi N -o OUT.png [--password PW]: the page at N dpi,
// whatever its size, written as a PNG file.
// Both draw on white, without anti-aliasing.
int inspectRender(std::span<char*> arguments);
