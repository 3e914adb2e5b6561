// A shading pattern: a shading under its own matrix.
#pragma once

#include <memory>

#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfMatrix.h"

class PdfDictionaryObject;

class GfxShadingPattern : public GfxPattern {
public:
    // Null when the Shading entry cannot be parsed.
    static std::unique_ptr<GfxShadingPattern> parse(const PdfDictionaryObject& dictionary);

    GfxShadingPattern(std::unique_ptr<GfxShading> shading, const PdfMatrix& matrix);
    GfxShadingPattern(const GfxShadingPattern&) = default;

    std::unique_ptr<GfxPattern> copy() const override;

    const GfxShading& getShading() const { return *shading_; }
    const PdfMatrix& getMatrix() const { return matrix_; }

private:
    // A mesh may be large and the graphics state copies its patterns at
    // every save; the shading never changes, so copies share it.
    std::shared_ptr<const GfxShading> shading_;
    PdfMatrix matrix_;
};
