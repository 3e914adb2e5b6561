#include "foundation/plist/PlistBase64.h"

namespace Plist {
namespace {

// The symbol's six bits, or -1 for a character outside the alphabet.
int symbolValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The first `count` bytes of a group whose symbols sit in the top bits.
void appendGroup(uint32_t bits, int count, std::vector<uint8_t>& out) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(bits >> (16 - 8 * i)));
}

}  // namespace

void base64Decode(const char* first, const char* last, std::vector<uint8_t>& out) {
    uint32_t bits = 0;
    int symbols = 0;
    for (const char* p = first; p != last; ++p) {
        if (*p == '=') {
            // Two symbols carry one byte, three carry two.
            if (symbols >= 2) appendGroup(bits << (6 * (4 - symbols)), symbols - 1, out);
            return;
        }
        const int value = symbolValue(*p);
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++symbols == 4) {
            appendGroup(bits, 3, out);
            bits = 0;
            symbols = 0;
        }
    }
}

}  // namespace Plist
