/*
 * Chooses the pattern parser from the integer PatternType, looked up in the stream's dictionary or
 * in the object itself. The tiling parser receives the whole object, the shading parser just the
 * dictionary, and an unknown or non-integer type gives null.
 */
#include "pdf/graphics/GfxPattern.h"

#include "pdf/graphics/GfxShadingPattern.h"
#include "pdf/graphics/GfxTilingPattern.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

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
