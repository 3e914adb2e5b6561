// FreeTypeTextMeasurer: the advance width of a text in an installed font.
// fontconfig picks the font for a family and weight as any program here
// would get it (Liberation Sans for "Arial"); FreeType reads its advances
// in design units, so widths carry no pixel rounding.
//
// Safe on any thread: font matches are shared under a lock, FreeType
// libraries and faces belong to the thread that opened them.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

class FreeTypeTextMeasurer {
public:
    static FreeTypeTextMeasurer& shared();

    // The width in points of the UTF-16 text set at pointSize in the font
    // fontconfig matches for the family (bold asks for a bold face, italic
    // for an italic one, whose letters are often of other widths). A
    // character the font lacks is measured in the first OpenType or TrueType
    // font fontconfig ranks after it that has it, or as the font's missing
    // glyph. 0 when no font can be read or pointSize is not positive.
    double textWidth(const std::string& family, bool bold, bool italic, std::u16string_view text, double pointSize);

private:
    struct MatchedFont;

    FreeTypeTextMeasurer() = default;

    std::shared_ptr<const MatchedFont> matchedFont(const std::string& family, bool bold, bool italic);

    // Names that PDF files bring are many; the table restarts when full.
    static constexpr size_t kMaxMatches = 256;

    std::mutex mutex_;
    std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<const MatchedFont>> matches_;
};
