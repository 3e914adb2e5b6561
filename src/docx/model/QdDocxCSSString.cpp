#include "docx/model/QdDocxCSSString.h"

std::string cssString(const std::string& text, char quote) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += quote;
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        // A line break would end the string too early; no font name needs
        // any control character.
        if (code < 0x20 || code == 0x7F) continue;
        if (byte == '\\' || byte == quote) quoted += '\\';
        quoted += byte;
    }
    quoted += quote;
    return quoted;
}
