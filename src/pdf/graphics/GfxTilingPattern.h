// A tiling pattern: a content stream repeated over a lattice of cells.
#pragma once

#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/PdfMatrix.h"
#include "pdf/reader/PdfObjectValue.h"

class GfxTilingPattern : public GfxPattern {
public:
    // Null unless the object is a stream; missing or bad entries are
    // reported and take their defaults.
    static std::unique_ptr<GfxTilingPattern> parse(const PdfObjectValue& object);

    std::unique_ptr<GfxPattern> copy() const override;

    // 1 coloured, 2 uncoloured.
    int getPaintType() const { return paintType_; }
    int getTilingType() const { return tilingType_; }
    // x min, y min, x max, y max as the BBox gives them.
    const double* getBBox() const { return bbox_; }
    // Never 0.
    double getXStep() const { return xStep_; }
    double getYStep() const { return yStep_; }
    // A dictionary, or Null when the pattern has none.
    const PdfObjectValue& getResources() const { return resources_; }
    const PdfMatrix& getMatrix() const { return matrix_; }
    const PdfObjectValue& getContentStream() const { return contentStream_; }

    GfxTilingPattern(const GfxTilingPattern&) = default;

private:
    GfxTilingPattern() : GfxPattern(1, "TilingPattern") {}

    int paintType_ = 1;
    int tilingType_ = 1;
    double bbox_[4] = {0, 0, 1, 1};
    double xStep_ = 1;
    double yStep_ = 1;
    PdfObjectValue resources_;
    PdfMatrix matrix_ = kIdentityMatrix;
    PdfObjectValue contentStream_;
};
