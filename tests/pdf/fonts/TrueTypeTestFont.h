// Small TrueType programs written byte by byte: a table directory and the
// tables a test needs, with no glyph outlines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace truetype {

inline std::string u16(int value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

inline std::string u32(uint32_t value) {
    return u16(static_cast<int>(value >> 16)) + u16(static_cast<int>(value & 0xFFFF));
}

// A program of the one table.
inline std::string withTable(const std::string& tag, const std::string& table) {
    return u32(0x00010000) + u16(1) + u16(0) + u16(0) + u16(0) + tag + u32(0) + u32(28) +
           u32(static_cast<uint32_t>(table.size())) + table;
}

// A 'cmap' table of one (3, 1) subtable.
inline std::string cmapOf(const std::string& subtable) {
    return u16(0) + u16(1) + u16(3) + u16(1) + u32(12) + subtable;
}

// A format 4 subtable mapping each character to its glyph, one segment
// each.
inline std::string format4(const std::vector<std::pair<char16_t, int>>& glyphs) {
    std::vector<std::pair<int, int>> segments;
    for (const auto& [c, glyph] : glyphs) segments.emplace_back(c, glyph);
    segments.emplace_back(0xFFFF, 1);
    std::string ends, starts, deltas, offsets;
    for (const auto& [c, glyph] : segments) {
        ends += u16(c);
        starts += u16(c);
        deltas += u16(glyph - c);
        offsets += u16(0);
    }
    const int count = static_cast<int>(segments.size());
    const std::string body =
        u16(0) + u16(count * 2) + u16(0) + u16(0) + u16(0) + ends + u16(0) + starts + deltas + offsets;
    return u16(4) + u16(static_cast<int>(body.size()) + 4) + body;
}

// A format 12 subtable of (first code, last code, first glyph) groups; the
// group count written may claim more than there are.
inline std::string format12(const std::vector<std::array<uint32_t, 3>>& groups, uint32_t claimedCount) {
    std::string body;
    for (const auto& group : groups) body += u32(group[0]) + u32(group[1]) + u32(group[2]);
    return u16(12) + u16(0) + u32(static_cast<uint32_t>(body.size()) + 16) + u32(0) + u32(claimedCount) + body;
}

inline std::string withCmap(const std::vector<std::pair<char16_t, int>>& glyphs) {
    return withTable("cmap", cmapOf(format4(glyphs)));
}

}  // namespace truetype
