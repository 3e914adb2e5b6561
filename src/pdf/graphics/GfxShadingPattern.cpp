/*
 * Pairs a parsed shading with the matrix it is drawn under. parse refuses the pattern when the
 * shading fails, while a missing matrix falls back to the identity.
 */
#include "pdf/graphics/GfxShadingPattern.h"

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfDictionaryObject.h"

// The unique pointer becomes a shared one here, which is what lets copy hand out the same shading
// without cloning it.
GfxShadingPattern::GfxShadingPattern(std::unique_ptr<GfxShading> shading, const PdfMatrix& matrix)
    : GfxPattern(2, "ShadingPattern"), shading_(std::move(shading)), matrix_(matrix) {}

std::unique_ptr<GfxShadingPattern> GfxShadingPattern::parse(const PdfDictionaryObject& dictionary) {
    PdfObjectValue shadingObject;
    dictionary.valueForKey("Shading", shadingObject);
    std::unique_ptr<GfxShading> shading = GfxShading::parse(shadingObject);
    if (!shading) return nullptr;
    PdfMatrix matrix = kIdentityMatrix;
    readOptionalNumbers(dictionary, "Matrix", 6, matrix.data());
    return std::make_unique<GfxShadingPattern>(std::move(shading), matrix);
}

std::unique_ptr<GfxPattern> GfxShadingPattern::copy() const {
    return std::make_unique<GfxShadingPattern>(*this);
}
