// The subcommand that shows how the engine reads a page's fonts.
#pragma once

#include <span>

// fonts FILE PAGE [--password PW]: each font of the page's Font resources
// with its type, base name, encoding source, whether it has a ToUnicode
// stream, its flags and its script code.
int inspectFonts(std::span<char*> arguments);
