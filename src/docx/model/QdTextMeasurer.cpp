#include "docx/model/QdTextMeasurer.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "foundation/QdString.h"

namespace {

// The stand-in: an average glyph is half an em wide.
constexpr float kAverageGlyphWidth = 0.5f;

const QdTextMeasurer standIn;
std::atomic<const QdTextMeasurer*> installed{&standIn};
std::atomic<uint64_t> installations{0};

}  // namespace

bool QdTextMeasurer::isFontInstalled(const char*, bool) const {
    return false;
}

float QdTextMeasurer::widthOfString(const char* fontName, float size, bool, const char* text) const {
    if (!(size >= 1) || !std::isfinite(size) || !fontName || !*fontName || !text || !*text) return 0;
    return static_cast<float>(CountUtf8Chars(text)) * size * kAverageGlyphWidth;
}

const QdTextMeasurer& currentTextMeasurer() {
    return *installed.load(std::memory_order_acquire);
}

void setTextMeasurer(const QdTextMeasurer* measurer) {
    installed.store(measurer ? measurer : &standIn, std::memory_order_release);
    installations.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t textMeasurerInstallation() {
    return installations.load(std::memory_order_acquire);
}
