#include "QdDocxCSSString.h"

std::string cssString(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        // A line break would end the string too early; no font name needs
        // any control character.
        if (code < 0x20 || code == 0x7F) continue;
        if (byte == '\\' || byte == '\'') quoted += '\\';
        quoted += byte;
    }
    quoted += '\'';
    return quoted;
}
