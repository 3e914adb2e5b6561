#include "GfxPattern.h"

#include "GfxShadingPattern.h"
#include "GfxTilingPattern.h"
#include "PdfDictionaryObject.h"
#include "Stream.h"

GfxPattern::~GfxPattern() = default;

std::unique_ptr<GfxPattern> GfxPattern::parse(const PdfObjectValue& object) {
    const PdfDictionaryObject* dictionary =
        object.isStream() ? object.streamValue()->streamDict() : object.dictionaryValue();
    if (!dictionary) return nullptr;
    PdfObjectValue type;
    dictionary->valueForKey("PatternType", type);
    if (!type.isInteger()) return nullptr;
    if (type.integerValue() == 1) return GfxTilingPattern::parse(object);
    // A shading pattern is a plain dictionary; a stream cannot be one.
    if (type.integerValue() == 2 && object.isDictionary()) return GfxShadingPattern::parse(*dictionary);
    return nullptr;
}
