// Axial shading (type 2): colour varies along the line from (x0, y0) to
// (x1, y1) with the parameter t from t0 to t1.
#pragma once

#include "pdf/graphics/GfxShading.h"

class GfxAxialShading : public GfxShading {
public:
    static std::unique_ptr<GfxAxialShading> parse(const PdfDictionaryObject& dictionary);

    std::unique_ptr<GfxShading> copy() const override;

    // The colour at parameter t. Beyond the domain the colour of its nearer
    // end holds, as an extended shading paints it (NaN counts as t0); each
    // function i writes its outputs from component i on.
    void colorAt(double t, GfxColor& color) const;

    double getX0() const { return coords_[0]; }
    double getY0() const { return coords_[1]; }
    double getX1() const { return coords_[2]; }
    double getY1() const { return coords_[3]; }
    double getT0() const { return domain_[0]; }
    double getT1() const { return domain_[1]; }
    bool getExtendStart() const { return extendStart_; }
    bool getExtendEnd() const { return extendEnd_; }

    GfxAxialShading(const GfxAxialShading&) = default;

private:
    GfxAxialShading() : GfxShading(2) {}

    double coords_[4] = {};
    double domain_[2] = {0, 1};
    bool extendStart_ = false;
    bool extendEnd_ = false;
};
