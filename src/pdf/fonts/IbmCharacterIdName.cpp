#include "pdf/fonts/IbmCharacterIdName.h"

#include <array>
#include <utility>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The punctuation and symbols by the four characters of their ID.
constexpr std::array<std::pair<std::string_view, char>, 13> kSymbols = {{
    {"SP01", ' '},
    {"SP05", '\''},
    {"SP06", '('},
    {"SP07", ')'},
    {"SP08", ','},
    {"SP10", '-'},
    {"SP11", '.'},
    {"SP12", '/'},
    {"SP13", ':'},
    {"SC03", '$'},
    {"SM01", '#'},
    {"SM02", '%'},
    {"SM04", '*'},
}};

}  // namespace

uint32_t unicodeOfIbmCharacterId(std::string_view name) {
    if (name.size() != 8 || name.substr(4) != "0000" || !isDigit(name[2]) || !isDigit(name[3])) return 0;
    const int number = (name[2] - '0') * 10 + (name[3] - '0');
    // Lf01 is a small letter, Lf02 its capital.
    if (name[0] == 'L' && name[1] >= 'A' && name[1] <= 'Z' && (number == 1 || number == 2)) {
        return static_cast<uint32_t>(number == 1 ? name[1] - 'A' + 'a' : name[1]);
    }
    // ND01 to ND09 are the digits one to nine, ND10 zero.
    if (name.substr(0, 2) == "ND" && number >= 1 && number <= 10) return static_cast<uint32_t>('0' + number % 10);
    for (const auto& [id, character] : kSymbols) {
        if (name.substr(0, 4) == id) return static_cast<uint32_t>(character);
    }
    return 0;
}
