// The subcommand that shows a page as MuPDF renders it for the converter.
#pragma once

#include <span>

// render FILE PAGE --dpi N -o OUT.png [--password PW]: the page at N dpi,
// on white, without anti-aliasing, written as a PNG file.
int inspectRender(std::span<char*> arguments);
