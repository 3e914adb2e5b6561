/*
 * Formats a colour as hexadecimal text; clamping bounds each component to two digits, so 300
 * prints as FF.
 */
#include "docx/model/QdRGBA.h"

#include <algorithm>
#include <cstdio>

std::array<char, 7> rgbHexText(const QdRGBA& color) {
    auto byte = [](int32_t component) { return std::clamp(component, 0, 255); };
    std::array<char, 7> text{};
    snprintf(text.data(), text.size(), "%02X%02X%02X", byte(color.red), byte(color.green), byte(color.blue));
    return text;
}
