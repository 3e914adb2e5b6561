// Patch meshes: Coons patches (type 6), twelve boundary control points, and
// tensor-product patches (type 7), sixteen control points. Both are kept as
// 4 × 4 grids; the inner points of a Coons patch are derived from its
// boundary.
#pragma once

#include <vector>

#include "pdf/graphics/GfxShading.h"

class GfxMeshReader;
class Stream;

// Control point (i, j) is (x[i][j], y[i][j]): i runs along the patch's u
// direction, j along v, so (0, 0), (0, 3), (3, 3), (3, 0) are the corners.
// The corner colours are color[i][j] at point (3i, 3j).
struct GfxPatch {
    double x[4][4] = {};
    double y[4][4] = {};
    GfxColor color[2][2];
};

class GfxPatchMeshShading : public GfxShading {
public:
    // Data beyond this many patches is reported and ignored.
    static constexpr int kMaxPatches = 1 << 15;

    // `type` 6 or 7, from the shading's stream.
    static std::unique_ptr<GfxPatchMeshShading> parse(int type, Stream& stream);

    std::unique_ptr<GfxShading> copy() const override;

    int getPatchCount() const { return static_cast<int>(patches_.size()); }
    const GfxPatch& getPatch(int i) const { return patches_[i]; }

    GfxPatchMeshShading(const GfxPatchMeshShading&) = default;

private:
    explicit GfxPatchMeshShading(int type) : GfxShading(type) {}

    void readPatches(GfxMeshReader& reader);
    // The patch's points and colours after its flag; false when the data
    // ends first.
    bool readPatch(GfxMeshReader& reader, uint32_t flag, GfxPatch& patch) const;
    // Flags 1 to 3: the edge that the patch takes from the previous one.
    void shareEdge(uint32_t flag, GfxPatch& patch) const;

    std::vector<GfxPatch> patches_;
};
