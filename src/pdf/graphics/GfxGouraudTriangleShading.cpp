/*
 * Reads the vertices of a type 4 or type 5 mesh from its stream and records triangles as index
 * triples into the vertex list. Free-form triangles are formed while vertices arrive, driven by
 * each vertex's flag; a lattice is cut into triangles once all vertices are in. A stream that ends
 * early still yields a shading with what was read until then.
 */
#include "pdf/graphics/GfxGouraudTriangleShading.h"

#include "pdf/graphics/GfxMeshReader.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

std::unique_ptr<GfxGouraudTriangleShading> GfxGouraudTriangleShading::parse(int type, Stream& stream) {
    const PdfDictionaryObject& dictionary = *stream.streamDict();
    int verticesPerRow = 0;
    if (type == 5) {
        PdfObjectValue value;
        dictionary.valueForKey("VerticesPerRow", value);
        // A lattice needs two vertices to a row.
        if (!value.isInteger() || value.integerValue() < 2) {
            reportGraphicsError("Missing or invalid VerticesPerRow in shading dictionary");
            return nullptr;
        }
        verticesPerRow = value.integerValue();
    }
    std::unique_ptr<GfxGouraudTriangleShading> shading(new GfxGouraudTriangleShading(type));
    if (!shading->parseFunctions(dictionary, true) || !shading->init(dictionary)) return nullptr;
    // With functions, a vertex carries a single parameter for them instead of a full colour.
    const int components = shading->getFunctionCount() > 0 ? 1 : shading->getColorSpace().getComponentCount();
    GfxMeshReader reader(stream);
    if (!reader.init(dictionary, type == 4, components)) return nullptr;
    shading->readVertices(reader);
    if (type == 5) shading->buildLattice(verticesPerRow);
    return shading;
}

std::unique_ptr<GfxShading> GfxGouraudTriangleShading::copy() const {
    return std::make_unique<GfxGouraudTriangleShading>(*this);
}

void GfxGouraudTriangleShading::readVertices(GfxMeshReader& reader) {
    const bool freeForm = getType() == 4;
    int state = 0;
    for (;;) {
        uint32_t flag = 0;
        GfxGouraudVertex vertex;
        if (freeForm && !reader.readFlag(flag)) break;
        if (!reader.readPoint(vertex.x, vertex.y) || !reader.readColor(vertex.color)) break;
        reader.flush();
        // Tested only after a further vertex was read, so a mesh of exactly kMaxVertices is not
        // reported.
        if (getVertexCount() == kMaxVertices) {
            reportGraphicsError("Too many vertices in shading");
            break;
        }
        // Must come before the join, which takes the last vertex in the list as the newest.
        vertices_.push_back(vertex);
        if (freeForm) joinFreeFormVertex(flag, state);
    }
}

// Flag 0 starts a new triangle, which the next two vertices complete; flag 1
// shares the previous triangle's last edge, flag 2 the edge from its first
// to its last vertex.
void GfxGouraudTriangleShading::joinFreeFormVertex(uint32_t flag, int& state) {
    // state counts the vertices of the triangle begun, and 3 means one is complete. Vertices 0, 1,
    // 2 give {0, 1, 2} whatever their flags. For vertex 3, flag 1 then adds {1, 2, 3}, flag 2 or
    // higher adds {0, 2, 3}, and flag 0 sets state to 1 so that vertices 3, 4, 5 form the next
    // triangle.
    const int newest = getVertexCount() - 1;
    if (state < 2) {
        ++state;
    } else if (state == 2) {
        triangles_.push_back({newest - 2, newest - 1, newest});
        state = 3;
    } else if (flag == 0) {
        state = 1;
    } else {
        const std::array<int, 3> previous = triangles_.back();
        triangles_.push_back({flag == 1 ? previous[1] : previous[0], previous[2], newest});
    }
}

// Whole rows only: vertices after the last full row join no triangle.
void GfxGouraudTriangleShading::buildLattice(int verticesPerRow) {
    // Seven vertices at three to a row make two rows and leave the last one out. The first cell
    // gives {0, 1, 3} and {1, 3, 4}, which share the diagonal 1-3. parse has ensured at least two
    // per row, so the division is sound.
    const int rows = getVertexCount() / verticesPerRow;
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < verticesPerRow; ++c) {
            const int k = r * verticesPerRow + c;
            triangles_.push_back({k, k + 1, k + verticesPerRow});
            triangles_.push_back({k + 1, k + verticesPerRow, k + verticesPerRow + 1});
        }
    }
}
