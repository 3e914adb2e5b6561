// Small CFF font programs written byte by byte, with offsets computed, for
// the font-file reader and font tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cff {

inline std::string u16(int value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

// An INDEX with 1-byte or 2-byte offsets as the data needs.
inline std::string index(const std::vector<std::string>& items) {
    if (items.empty()) return u16(0);
    size_t total = 1;
    for (const std::string& item : items) total += item.size();
    const int offSize = total > 255 ? 2 : 1;
    std::string out = u16(static_cast<int>(items.size())) + static_cast<char>(offSize);
    size_t offset = 1;
    const auto put = [&](size_t value) {
        out += offSize == 1 ? std::string(1, static_cast<char>(value)) : u16(int(value));
    };
    put(offset);
    for (const std::string& item : items) put(offset += item.size());
    for (const std::string& item : items) out += item;
    return out;
}

// A DICT integer in its 5-byte form, so that a DICT keeps its size whatever
// offsets it holds.
inline std::string longInt(int value) {
    return std::string(1, '\x1d') + static_cast<char>(value >> 24) + static_cast<char>(value >> 16) +
           static_cast<char>(value >> 8) + static_cast<char>(value);
}

// A DICT integer from −107 to 107 in one byte.
inline std::string smallInt(int value) {
    return std::string(1, static_cast<char>(value + 139));
}

// A DICT real written in nibbles ("0.002", "-1.5e-3").
inline std::string real(const std::string& text) {
    std::vector<int> nibbles;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') nibbles.push_back(c - '0');
        if (c == '.') nibbles.push_back(0xA);
        if (c == '-') nibbles.push_back(0xE);
        if (c == 'e' && i + 1 < text.size() && text[i + 1] == '-') {
            nibbles.push_back(0xC);
            ++i;
        } else if (c == 'e') {
            nibbles.push_back(0xB);
        }
    }
    nibbles.push_back(0xF);
    if (nibbles.size() % 2) nibbles.push_back(0xF);
    std::string out(1, '\x1e');
    for (size_t i = 0; i < nibbles.size(); i += 2) out += static_cast<char>(nibbles[i] << 4 | nibbles[i + 1]);
    return out;
}

inline std::string op(int code) {
    return code >= 0x0C00 ? std::string{'\x0c', static_cast<char>(code & 0xFF)}
                          : std::string(1, static_cast<char>(code));
}

struct Parts {
    std::string name = "TestCFF";
    // Glyph programs: one per glyph, .notdef first.
    int glyphCount = 4;
    std::vector<std::string> strings;
    // The Top DICT without its offset entries (charset, Encoding,
    // CharStrings, Private, FDArray, FDSelect), which are added with the
    // offsets of the sections below that are not empty.
    std::string topDict;
    std::string charset;
    std::string encoding;
    std::string privateDict;
    std::vector<std::string> fontDicts;  // FDArray items, without Private
    // Each FDArray item points at `privateDict` rather than at none.
    bool fontDictsSharePrivate = false;
    std::string fdSelect;
    bool withCharStrings = true;
};

// Header, Name, Top DICT, String and empty Global Subrs INDEXes, then
// charset, encoding, CharStrings, private dictionary, FDSelect and FDArray.
inline std::string build(const Parts& parts) {
    const std::string header("\x01\x00\x04\x01", 4);
    std::vector<std::string> charStrings(static_cast<size_t>(parts.glyphCount), std::string(1, '\x0e'));
    const auto topDictWith = [&](int charset, int encoding, int charStringsAt, int privateAt, int fdArrayAt,
                                 int fdSelectAt) {
        std::string dict = parts.topDict;
        if (!parts.charset.empty()) dict += longInt(charset) + op(15);
        if (!parts.encoding.empty()) dict += longInt(encoding) + op(16);
        if (parts.withCharStrings) dict += longInt(charStringsAt) + op(17);
        if (!parts.privateDict.empty()) dict += longInt(int(parts.privateDict.size())) + longInt(privateAt) + op(18);
        if (!parts.fontDicts.empty()) dict += longInt(fdArrayAt) + op(0x0C24);
        if (!parts.fdSelect.empty()) dict += longInt(fdSelectAt) + op(0x0C25);
        return dict;
    };
    const size_t front = header.size() + index({parts.name}).size() + index({topDictWith(0, 0, 0, 0, 0, 0)}).size() +
                         index(parts.strings).size() + index({}).size();
    const int charsetAt = int(front);
    const int encodingAt = charsetAt + int(parts.charset.size());
    const int charStringsAt = encodingAt + int(parts.encoding.size());
    const int privateAt = charStringsAt + int(index(charStrings).size());
    const int fdSelectAt = privateAt + int(parts.privateDict.size());
    const int fdArrayAt = fdSelectAt + int(parts.fdSelect.size());
    const std::string fontDictPrivate = parts.fontDictsSharePrivate
                                            ? longInt(int(parts.privateDict.size())) + longInt(privateAt) + op(18)
                                            : smallInt(0) + smallInt(0) + op(18);
    std::vector<std::string> fontDicts;
    for (const std::string& dict : parts.fontDicts) fontDicts.push_back(dict + fontDictPrivate);
    return header + index({parts.name}) +
           index({topDictWith(charsetAt, encodingAt, charStringsAt, privateAt, fdArrayAt, fdSelectAt)}) +
           index(parts.strings) + index({}) + parts.charset + parts.encoding + index(charStrings) + parts.privateDict +
           parts.fdSelect + (fontDicts.empty() ? "" : index(fontDicts));
}

// An 8-bit font: glyphs .notdef, A, B and "Custom1" (string 391); a custom
// encoding of format 0 (0x41 A, 0x42 B, 0x43 Custom1) with a supplement
// giving 0x61 the string "Extra" (392); FontMatrix [0.002 0 0 0.002 0 0];
// a private dictionary with BlueValues and Subrs.
inline std::string eightBitFont() {
    Parts parts;
    parts.strings = {"Custom1", "Extra"};
    parts.topDict = longInt(391) + op(0) + real("0.002") + smallInt(0) + smallInt(0) + real("0.002") + smallInt(0) +
                    smallInt(0) + op(0x0C07);
    parts.charset = std::string(1, '\0') + u16(34) + u16(35) + u16(391);
    parts.encoding = std::string("\x80\x03\x41\x42\x43", 5) + std::string("\x01\x61", 2) + u16(392);
    parts.privateDict = smallInt(-10) + smallInt(10) + longInt(500) + smallInt(10) + op(6) + smallInt(50) + op(19);
    return build(parts);
}

// A CID-keyed font: ROS first, two font dictionaries, FDSelect of format 3
// giving glyphs 0 and 1 dictionary 0 and glyphs 2 and 3 dictionary 1.
inline std::string cidFont() {
    Parts parts;
    parts.name = "TestCID";
    parts.strings = {"Adobe", "Identity"};
    parts.topDict = longInt(391) + longInt(392) + smallInt(0) + op(0x0C1E);
    parts.charset = std::string(1, '\x02') + u16(1) + u16(2);
    parts.fontDicts = {"", ""};
    parts.fdSelect = std::string(1, '\x03') + u16(2) + u16(0) + '\0' + u16(2) + '\x01' + u16(4);
    return build(parts);
}

}  // namespace cff
