#include "QdSystemFontMeasurer.h"

#include <cstring>

#include "QdRef.h"
#include "QdString.h"
#include "SystemFont.h"

namespace {

// Owned here rather than autoreleased: measuring may happen outside a pool.
QdRef<QdString> stringOf(const char* text) {
    return QdRef<QdString>::adopt((new QdString())->initWithBytes(static_cast<int32_t>(strlen(text)), text));
}

}  // namespace

const QdSystemFontMeasurer& QdSystemFontMeasurer::shared() {
    static const QdSystemFontMeasurer measurer;
    return measurer;
}

bool QdSystemFontMeasurer::isFontInstalled(const char* fontName, bool asRunFont) const {
    if (!fontName || !*fontName) return false;
    return SystemFont_IsFontNameExist(stringOf(fontName).get(), asRunFont);
}

float QdSystemFontMeasurer::widthOfString(const char* fontName, float size, bool bold, const char* text) const {
    if (!fontName || !*fontName || !text || !*text) return 0;
    return SystemFont_GetFontWidthForString(stringOf(fontName).get(), size, bold, stringOf(text).get());
}
