#include "converter/QdPdfFontMetrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "pdf/fonts/Gfx8BitFont.h"
#include "pdf/fonts/GfxCIDFont.h"
#include "pdf/reader/GlobalParams.h"

namespace {

constexpr uint32_t kSpace = 0x20;
// Text space per unit of glyph space in every font but Type 3.
constexpr double kUsualGlyphScale = 0.001;
// A font's typical advance, in ems.
constexpr double kTypicalAdvance = 0.5;
// Advances this many times wider or narrower than the typical one are no
// font's at the em taken.
constexpr double kFarFromTypicalAdvance = 3.0;

bool mapsToSpace(const PdfCodeToUnicodeMap* map, uint32_t code) {
    if (!map) return false;
    uint32_t units[PdfCodeToUnicodeMap::kMaxUnitsPerCode];
    return map->unicodeForCode(code, units, PdfCodeToUnicodeMap::kMaxUnitsPerCode) == 1 && units[0] == kSpace;
}

double positive(double advance) {
    return advance > 0 && std::isfinite(advance) ? advance : 0;
}

// The advance of the codes outside a simple font's Widths: its
// MissingWidth, which measures no glyph of the font.
double missingAdvance(const Gfx8BitFont& font) {
    return font.missingWidth() * kUsualGlyphScale;
}

// The embedded program's own encoding names the codes of glyphs a subset may
// have left out, and its gaps are filled with standard names: a typesetter's
// font has "space" at code 32 without the glyph, its Widths giving the width
// of whatever its code 32 holds.
bool namesFromFontProgram(const Gfx8BitFont& font) {
    const char* source = font.baseEncodingSource();
    return source && std::strcmp(source, "FontFile") == 0;
}

double simpleFontSpace(const Gfx8BitFont& font) {
    if (namesFromFontProgram(font)) return 0;
    const double missing = missingAdvance(font);
    const auto spaceAdvance = [&font, missing](int code) -> double {
        const auto byte = static_cast<uint8_t>(code);
        const char* name = font.glyphName(byte);
        if (name && std::strcmp(name, "space") != 0) return 0;
        if (!mapsToSpace(font.toUnicodeMap(), static_cast<uint32_t>(code))) return 0;
        return font.width(byte) == missing ? 0 : positive(font.width(byte));
    };
    if (const double advance = spaceAdvance(kSpace)) return advance;
    for (int code = 0; code < 256; ++code) {
        if (const double advance = spaceAdvance(code)) return advance;
    }
    return 0;
}

// The code's advance when the font reads it whole from its one- or
// two-byte form and maps it to a space; 0 otherwise. The font's own map is
// asked, not the decoded text, which may stand in a CID for a code without
// a mapping.
double cidCodeSpace(const GfxCIDFont& font, uint32_t code) {
    const char bytes[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
    for (int length : {2, 1}) {
        if (length == 1 && code > 0xFF) continue;
        GfxFontChar decoded;
        if (font.getNextChar(bytes + 2 - length, length, decoded, 0) != length) continue;
        if (mapsToSpace(font.toUnicodeMap(), font.mapUsesCharCodes() ? code : decoded.code)) {
            return positive(decoded.dx);
        }
    }
    return 0;
}

double cidFontSpace(const GfxCIDFont& font) {
    if (font.getWritingMode() != 0) return 0;
    if (const double advance = cidCodeSpace(font, kSpace)) return advance;
    const PdfCodeToUnicodeMap* map = font.toUnicodeMap();
    if (!map || !font.mapUsesCharCodes()) return 0;
    std::vector<uint32_t> codes;
    map->forEachMapping([&codes](uint32_t code, std::span<const uint32_t> units) {
        if (units.size() == 1 && units[0] == kSpace && code <= 0xFFFF) codes.push_back(code);
    });
    for (uint32_t code : codes) {
        if (const double advance = cidCodeSpace(font, code)) return advance;
    }
    return 0;
}

// The middle of the font's advances, in text space per unit of font size;
// 0 without any.
double medianAdvance(const Gfx8BitFont& font) {
    const double missing = missingAdvance(font);
    std::vector<double> advances;
    for (int code = 0; code < 256; ++code) {
        const double advance = font.width(static_cast<uint8_t>(code));
        if (advance != missing && positive(advance) > 0) advances.push_back(advance);
    }
    if (advances.empty()) return 0;
    auto middle = advances.begin() + static_cast<std::ptrdiff_t>(advances.size() / 2);
    std::nth_element(advances.begin(), middle, advances.end());
    return *middle;
}

// A Type 3 font draws in a glyph space of its own that its FontMatrix maps
// to text space. With the usual thousand units to the em, a matrix other
// than 0.001 makes its text that much larger than the font size: a matrix
// of [1 0 0 1 0 0] shown at 0.01 Tf draws 10-point text. Other fonts draw
// one unit to the em under the same matrix at the usual font sizes. The
// font's advances, about half an em, tell which of the two the font does;
// the matrix's scale is the height it gives a unit across the baseline, so
// that slanted, mirrored and condensed matrices keep the size of the text.
// A font whose advances fit neither (a bitmap font drawn in pixels, some
// sixty to the em, under [1 0 0 1 0 0] at 0.24 Tf) has the em its advances
// give.
double type3SizeScale(const Gfx8BitFont& font) {
    const std::array<double, 6>& m = font.fontMatrix();
    const double scale = std::fabs(m[0] * m[3] - m[1] * m[2]) / std::hypot(m[0], m[1]) / kUsualGlyphScale;
    const double advance = medianAdvance(font);
    if (!(advance > 0)) return 1;
    const auto distance = [advance](double em) { return std::fabs(std::log(advance / em / kTypicalAdvance)); };
    const double nearer = std::isfinite(scale) && scale > 0 && distance(scale) < distance(1) ? scale : 1;
    return distance(nearer) <= std::log(kFarFromTypicalAdvance) ? nearer : advance / kTypicalAdvance;
}

std::unordered_map<uint32_t, GfxSignExtent> sizedSigns(const Gfx8BitFont& font) {
    std::unordered_map<uint32_t, GfxSignExtent> signs;
    const GlobalParams* params = globalParams();
    if (!params) return signs;
    for (int code = 0; code < 256; ++code) {
        const char* name = font.glyphName(static_cast<uint8_t>(code));
        if (!name) continue;
        if (const std::optional<GfxSignExtent> extent = extentOfSizedSignName(name, *params)) {
            signs.emplace(static_cast<uint32_t>(code), *extent);
        }
    }
    return signs;
}

}  // namespace

QdPdfFontMetrics measurePdfFont(const GfxFont& font) {
    QdPdfFontMetrics metrics;
    if (const auto* simple = dynamic_cast<const Gfx8BitFont*>(&font)) {
        metrics.spaceAdvance = simpleFontSpace(*simple);
        if (font.fontType() == GfxFontType::Type3) {
            metrics.sizeScale = type3SizeScale(*simple);
        } else {
            metrics.sizedSigns = sizedSigns(*simple);
        }
    } else if (const auto* cid = dynamic_cast<const GfxCIDFont*>(&font)) {
        metrics.spaceAdvance = cidFontSpace(*cid);
    }
    return metrics;
}

bool QdPdfFontMetricsCache::Entry::isOf(const GfxFont& font) const {
    const GfxFontRef fontId = font.fontId();
    const std::string_view fontTag(font.tag().data(), static_cast<size_t>(font.tag().length()));
    return id.number == fontId.number && id.generation == fontId.generation && tag == fontTag;
}

const QdPdfFontMetrics& QdPdfFontMetricsCache::metricsOf(const GfxFont& font) {
    if (lastFont_ == &font && last_->isOf(font)) return last_->metrics;
    auto found = entries_.find(&font);
    if (found == entries_.end() || !found->second.isOf(font)) {
        const std::string tag(font.tag().data(), static_cast<size_t>(font.tag().length()));
        found = entries_.insert_or_assign(&font, Entry{font.fontId(), tag, measurePdfFont(font)}).first;
    }
    lastFont_ = &font;
    last_ = &found->second;
    return last_->metrics;
}
