// Gouraud-shaded triangle meshes: free-form (type 4), where a flag per
// vertex says how it joins the previous triangle, and lattice-form (type 5),
// rows of VerticesPerRow vertices.
#pragma once

#include <array>
#include <vector>

#include "pdf/graphics/GfxShading.h"

class GfxMeshReader;
class Stream;

struct GfxGouraudVertex {
    double x = 0;
    double y = 0;
    GfxColor color;
};

class GfxGouraudTriangleShading : public GfxShading {
public:
    // Data beyond this many vertices is reported and ignored, so that a
    // small compressed stream cannot fill the memory.
    static constexpr int kMaxVertices = 1 << 18;

    // `type` 4 or 5, from the shading's stream.
    static std::unique_ptr<GfxGouraudTriangleShading> parse(int type, Stream& stream);

    std::unique_ptr<GfxShading> copy() const override;

    int getVertexCount() const { return static_cast<int>(vertices_.size()); }
    const GfxGouraudVertex& getVertex(int i) const { return vertices_[i]; }
    int getTriangleCount() const { return static_cast<int>(triangles_.size()); }
    // Three indices into the vertices.
    const std::array<int, 3>& getTriangle(int i) const { return triangles_[i]; }

    GfxGouraudTriangleShading(const GfxGouraudTriangleShading&) = default;

private:
    explicit GfxGouraudTriangleShading(int type) : GfxShading(type) {}

    void readVertices(GfxMeshReader& reader);
    // Type 4: the triangle, if any, that the newest vertex completes.
    void joinFreeFormVertex(uint32_t flag, int& state);
    void buildLattice(int verticesPerRow);

    std::vector<GfxGouraudVertex> vertices_;
    std::vector<std::array<int, 3>> triangles_;
};
