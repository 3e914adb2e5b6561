/*
 * Numbers each measurer from one shared atomic counter and estimates widths from the character
 * count and size alone.
 */
#include "docx/model/QdTextMeasurer.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "foundation/QdString.h"

namespace {

// The stand-in: an average glyph is half an em wide.
constexpr float kAverageGlyphWidth = 0.5f;

std::atomic<uint64_t> measurersMade{0};

}  // namespace

QdTextMeasurer::QdTextMeasurer() : identity_(measurersMade.fetch_add(1, std::memory_order_relaxed) + 1) {}

const QdTextMeasurer& QdTextMeasurer::standIn() {
    static const QdTextMeasurer standIn;
    return standIn;
}

bool QdTextMeasurer::isFontInstalled(const char*, bool) const {
    return false;
}

float QdTextMeasurer::widthOfString(const char* fontName, float size, bool, bool, const char* text) const {
    // Written as a negated comparison so that a NaN size also gives 0.
    if (!(size >= 1) || !std::isfinite(size) || !fontName || !*fontName || !text || !*text) return 0;
    // Ten characters at 12 points give 10 * 12 * 0.5 = 60 points.
    return static_cast<float>(CountUtf8Chars(text)) * size * kAverageGlyphWidth;
}
