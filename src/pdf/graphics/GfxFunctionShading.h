// Function-based shading (type 1): the colour at (x, y) is the functions'
// output there.
#pragma once

#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfMatrix.h"

class GfxFunctionShading : public GfxShading {
public:
    static std::unique_ptr<GfxFunctionShading> parse(const PdfDictionaryObject& dictionary);

    std::unique_ptr<GfxShading> copy() const override;

    // The colour at (x, y) of the domain, each held to its range first (NaN
    // counts as the minimum).
    void colorAt(double x, double y, GfxColor& color) const;

    // x min, x max, y min, y max, in the order of the Domain array.
    const double* getDomain() const { return domain_; }
    const PdfMatrix& getMatrix() const { return matrix_; }

    GfxFunctionShading(const GfxFunctionShading&) = default;

private:
    GfxFunctionShading() : GfxShading(1) {}

    double domain_[4] = {0, 1, 0, 1};
    PdfMatrix matrix_ = kIdentityMatrix;
};
