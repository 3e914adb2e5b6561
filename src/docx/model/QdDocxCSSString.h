// Text from a document written into a style sheet or a style attribute as a
// CSS string, so that a font name can never end the declaration or add one.
#pragma once

#include <string>

// The text between `quote`s (single by default), with "\" and the quote
// escaped and control characters dropped: "A'B" gives "'A\'B'".
std::string cssString(const std::string& text, char quote = '\'');
