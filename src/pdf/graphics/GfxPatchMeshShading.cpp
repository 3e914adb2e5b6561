#include "pdf/graphics/GfxPatchMeshShading.h"

#include "pdf/graphics/GfxMeshReader.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

namespace {

struct GridIndex {
    int i;
    int j;
};

// The order in which a patch's control points appear in the data: the
// boundary counter-clockwise from (0, 0), then the four inner points.
// Coons patches stop after the twelve boundary points.
constexpr GridIndex kPointOrder[16] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                                       {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};
// The corner colours in data order, as indices of GfxPatch::color.
constexpr GridIndex kColorOrder[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// For flags 1, 2 and 3: the previous patch's points that become the new
// patch's points (0, 0) to (0, 3), and its colours that become the new
// colours (0, 0) and (0, 1).
constexpr GridIndex kSharedPoints[3][4] = {
    {{0, 3}, {1, 3}, {2, 3}, {3, 3}}, {{3, 3}, {3, 2}, {3, 1}, {3, 0}}, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}};
constexpr GridIndex kSharedColors[3][2] = {{{0, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}};

// The inner points of the tensor-product patch equal to a Coons patch.
void deriveInnerPoints(double (&p)[4][4]) {
    p[1][1] =
        (-4 * p[0][0] + 6 * (p[0][1] + p[1][0]) - 2 * (p[0][3] + p[3][0]) + 3 * (p[3][1] + p[1][3]) - p[3][3]) / 9;
    p[1][2] =
        (-4 * p[0][3] + 6 * (p[0][2] + p[1][3]) - 2 * (p[0][0] + p[3][3]) + 3 * (p[3][2] + p[1][0]) - p[3][0]) / 9;
    p[2][2] =
        (-4 * p[3][3] + 6 * (p[3][2] + p[2][3]) - 2 * (p[3][0] + p[0][3]) + 3 * (p[2][0] + p[0][2]) - p[0][0]) / 9;
    p[2][1] =
        (-4 * p[3][0] + 6 * (p[3][1] + p[2][0]) - 2 * (p[3][3] + p[0][0]) + 3 * (p[0][1] + p[2][3]) - p[0][3]) / 9;
}

}  // namespace

std::unique_ptr<GfxPatchMeshShading> GfxPatchMeshShading::parse(int type, Stream& stream) {
    const PdfDictionaryObject& dictionary = *stream.streamDict();
    std::unique_ptr<GfxPatchMeshShading> shading(new GfxPatchMeshShading(type));
    if (!shading->parseFunctions(dictionary, true) || !shading->init(dictionary)) return nullptr;
    const int components = shading->getFunctionCount() > 0 ? 1 : shading->getColorSpace().getComponentCount();
    GfxMeshReader reader(stream);
    if (!reader.init(dictionary, true, components)) return nullptr;
    shading->readPatches(reader);
    return shading;
}

std::unique_ptr<GfxShading> GfxPatchMeshShading::copy() const {
    return std::make_unique<GfxPatchMeshShading>(*this);
}

// A flag above 3 leaves the layout of the rest of the data unknown, so the
// data ends there. A patch that would share an edge with no previous patch
// is read past and dropped.
void GfxPatchMeshShading::readPatches(GfxMeshReader& reader) {
    uint32_t flag = 0;
    while (reader.readFlag(flag) && flag <= 3) {
        GfxPatch patch;
        if (!readPatch(reader, flag, patch)) break;
        reader.flush();
        if (flag != 0 && patches_.empty()) continue;
        if (getPatchCount() == kMaxPatches) {
            reportGraphicsError("Too many patches in shading");
            break;
        }
        if (flag != 0) shareEdge(flag, patch);
        if (getType() == 6) {
            deriveInnerPoints(patch.x);
            deriveInnerPoints(patch.y);
        }
        patches_.push_back(patch);
    }
}

bool GfxPatchMeshShading::readPatch(GfxMeshReader& reader, uint32_t flag, GfxPatch& patch) const {
    const int first = flag == 0 ? 0 : 4;
    const int points = getType() == 6 ? 12 : 16;
    for (int k = first; k < points; ++k) {
        const GridIndex at = kPointOrder[k];
        if (!reader.readPoint(patch.x[at.i][at.j], patch.y[at.i][at.j])) return false;
    }
    for (int k = flag == 0 ? 0 : 2; k < 4; ++k) {
        const GridIndex at = kColorOrder[k];
        if (!reader.readColor(patch.color[at.i][at.j])) return false;
    }
    return true;
}

void GfxPatchMeshShading::shareEdge(uint32_t flag, GfxPatch& patch) const {
    const GfxPatch& previous = patches_.back();
    for (int k = 0; k < 4; ++k) {
        const GridIndex from = kSharedPoints[flag - 1][k];
        patch.x[0][k] = previous.x[from.i][from.j];
        patch.y[0][k] = previous.y[from.i][from.j];
    }
    for (int k = 0; k < 2; ++k) {
        const GridIndex from = kSharedColors[flag - 1][k];
        patch.color[0][k] = previous.color[from.i][from.j];
    }
}
