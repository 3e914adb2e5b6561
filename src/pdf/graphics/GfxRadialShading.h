// Radial shading (type 3): colour varies between the circle (x0, y0, r0)
// and the circle (x1, y1, r1) with the parameter t from t0 to t1.
#pragma once

#include "pdf/graphics/GfxShading.h"

class GfxRadialShading : public GfxShading {
public:
    static std::unique_ptr<GfxRadialShading> parse(const PdfDictionaryObject& dictionary);

    std::unique_ptr<GfxShading> copy() const override;

    // The colour at parameter t, as GfxAxialShading::colorAt.
    void colorAt(double t, GfxColor& color) const;

    // x0, y0, r0, x1, y1, r1.
    const double* getCoords() const { return coords_; }
    double getT0() const { return domain_[0]; }
    double getT1() const { return domain_[1]; }
    bool getExtendStart() const { return extendStart_; }
    bool getExtendEnd() const { return extendEnd_; }

    GfxRadialShading(const GfxRadialShading&) = default;

private:
    GfxRadialShading() : GfxShading(3) {}

    double coords_[6] = {};
    double domain_[2] = {0, 1};
    bool extendStart_ = false;
    bool extendEnd_ = false;
};
