#include "QdSystemFontMeasurer.h"

#include "QdRef.h"
#include "QdString.h"
#include "SystemFont.h"

const QdSystemFontMeasurer& QdSystemFontMeasurer::shared() {
    static const QdSystemFontMeasurer measurer;
    return measurer;
}

bool QdSystemFontMeasurer::isFontInstalled(const char* fontName, bool asRunFont) const {
    if (!fontName || !*fontName) return false;
    return SystemFont_IsFontNameExist(makeOwnedString(fontName).get(), asRunFont);
}

float QdSystemFontMeasurer::widthOfString(const char* fontName, float size, bool bold, const char* text) const {
    if (!fontName || !*fontName || !text || !*text) return 0;
    return SystemFont_GetFontWidthForString(makeOwnedString(fontName).get(), size, bold, makeOwnedString(text).get());
}
