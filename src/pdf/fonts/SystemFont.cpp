/*
 * Answers font questions by handing names to the shared InstalledFontDirectory and widths to the
 * shared FreeTypeTextMeasurer. No state is kept here; the work of the width query lies in turning
 * down unusable input and holding sizes and results within the range of their types.
 */
#include "pdf/fonts/SystemFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/InstalledFontDirectory.h"
#include "platform/FreeTypeTextMeasurer.h"

QdString* SystemFont_FindFullNameForFontName(const QdString* fontName, bool exactOnly) {
    return InstalledFontDirectory::shared().findFullName(fontName, exactOnly);
}

bool SystemFont_IsFontNameExist(const QdString* fontName, bool exactOnly) {
    return InstalledFontDirectory::shared().hasFont(fontName, exactOnly);
}

float SystemFont_GetFontWidthForString(const QdString* fontName, float size, bool bold, bool italic,
                                       const QdString* text) {
    // Written as a negation so that NaN, which fails every comparison, is turned down too.
    if (!(size >= 1) || !text || !text->hasText() || !fontName || !fontName->hasText()) return 0;
    // The font is made in tenths of a point at ten times the size, a count
    // that a hostile size would overflow: it stops at the largest count.
    const double tenths = std::min(std::trunc(static_cast<double>(size) * 100.0),
                                   static_cast<double>(std::numeric_limits<int32_t>::max()));
    // An infinite size ends up here as 2,147,483,647 hundredths, or 21,474,836.47 points.
    const double pointSize = tenths / 100.0;
    const std::u16string wideText = utf16FromUtf8(text->UTF8String(), static_cast<size_t>(text->byteLength()));
    const double width =
        FreeTypeTextMeasurer::shared().textWidth(fontName->UTF8String(), bold, italic, wideText, pointSize);
    debugLog("SystemFont_GetFontWidthForString[%s, %0.1f, %d, %d, [%s]]: [%0.2f]", fontName->UTF8String(), size, bold,
             italic, text->UTF8String(), width);
    // Held to the largest float first, because converting a double beyond the float range is
    // undefined.
    return static_cast<float>(std::min(width, static_cast<double>(std::numeric_limits<float>::max())));
}
