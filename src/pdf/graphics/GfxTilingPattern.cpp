/*
 * Builds a tiling pattern from a stream object. Only a missing stream dictionary stops the parse;
 * other bad entries leave usable defaults, so the getters can be called without checks.
 */
#include "pdf/graphics/GfxTilingPattern.h"

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/Stream.h"

namespace {

// A missing or non-integer entry gives a warning and 1; the -1 says that no file position is
// known.
int readType(const PdfDictionaryObject& dictionary, const char* key, const char* warning) {
    PdfObjectValue value;
    dictionary.valueForKey(key, value);
    if (value.isInteger()) return value.integerValue();
    reportPdfError(PdfErrorCategory::SyntaxWarning, -1, warning);
    return 1;
}

// A step of 0 would make every cell land on the same place and a tiling
// loop never advance, so it counts as missing.
double readStep(const PdfDictionaryObject& dictionary, const char* key, const char* message) {
    PdfObjectValue value;
    dictionary.valueForKey(key, value);
    // Negative steps pass unchanged; only 0 and non-numbers are replaced by 1.
    if (value.isNumber() && value.numberValue() != 0) return value.numberValue();
    reportGraphicsError(message);
    return 1;
}

}  // namespace

std::unique_ptr<GfxTilingPattern> GfxTilingPattern::parse(const PdfObjectValue& object) {
    const PdfDictionaryObject* dictionary = object.isStream() ? object.streamValue()->streamDict() : nullptr;
    if (!dictionary) return nullptr;
    // make_unique cannot reach the private default constructor, hence the plain new.
    std::unique_ptr<GfxTilingPattern> pattern(new GfxTilingPattern());
    pattern->paintType_ = readType(*dictionary, "PaintType", "Invalid or missing PaintType in pattern");
    pattern->tilingType_ = readType(*dictionary, "TilingType", "Invalid or missing TilingType in pattern");
    PdfObjectValue bbox;
    dictionary->valueForKey("BBox", bbox);
    // The shape is tested here because readOptionalNumbers would skip a bad box without a report.
    // The box then stays 0, 0, 1, 1.
    if (bbox.isArray() && bbox.arrayValue()->count() == 4) {
        readOptionalNumbers(*dictionary, "BBox", 4, pattern->bbox_);
    } else {
        reportGraphicsError("Invalid or missing BBox in pattern");
    }
    pattern->xStep_ = readStep(*dictionary, "XStep", "Invalid or missing XStep in pattern");
    pattern->yStep_ = readStep(*dictionary, "YStep", "Invalid or missing YStep in pattern");
    dictionary->valueForKey("Resources", pattern->resources_);
    if (!pattern->resources_.isDictionary()) {
        reportGraphicsError("Invalid or missing Resources in pattern");
        // valueForKey may have stored some other kind of object; clearing it keeps the promise
        // that resources are a dictionary or Null.
        pattern->resources_.initNull();
    }
    // Matrix is optional, so its absence goes unreported and leaves the identity.
    readOptionalNumbers(*dictionary, "Matrix", 6, pattern->matrix_.data());
    pattern->contentStream_ = object;
    return pattern;
}

std::unique_ptr<GfxPattern> GfxTilingPattern::copy() const {
    return std::make_unique<GfxTilingPattern>(*this);
}
