// QdPdfPatternCell: the cell of a tiling pattern, drawn the way the pattern
// tiles the plane. The cell's content stream runs once through the content
// interpreter; what it paints (filled and stroked paths, images, shadings
// and patterns, each under its clip) is kept in pattern space and drawn
// again, cut to the BBox, at every place of the lattice of XStep and YStep
// that shows. A few places are drawn one by one; many are drawn into one
// tile of whole steps that repeats.
//
// An uncoloured pattern (PaintType 2) paints everything in the colour it is
// given and draws no images but stencil masks. Text is not drawn. The work
// is bounded: the cell keeps at most kMostItems paints and draws at most
// kMostDraws of them (paints times places, an image counting by its size)
// for one fill, and a tile has at most kMostTilePixels; beyond that the
// picture comes out coarser, with a message.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/QdGeometry.h"
#include "pdf/graphics/PdfMatrix.h"
#include "pdf/scanner/QdPdfPatternPainting.h"

class GfxTilingPattern;
class QdBitmap;
class QdDrawingSurface;
class QdGraphicsPath;
class QdString;

class QdPdfPatternCell {
public:
    static constexpr int kMostItems = 1 << 13;
    static constexpr int64_t kMostDraws = int64_t{1} << 15;
    static constexpr int64_t kMostTilePixels = int64_t{1} << 22;
    // Patterns painted inside cells nest at most this deep.
    static constexpr int kMostDepth = 2;

    // Runs the cell of `pattern`; the cell lies `paint.depth` cells deep.
    // Images of the cell pass through files of `folder` (none are drawn
    // without one).
    QdPdfPatternCell(const GfxTilingPattern& pattern, const QdPdfPatternPaint& paint, const QdString* folder);
    ~QdPdfPatternCell();
    QdPdfPatternCell(const QdPdfPatternCell&) = delete;
    QdPdfPatternCell& operator=(const QdPdfPatternCell&) = delete;

    // Fills the shape (the surface's world space) with the pattern, or
    // strokes it `paint.strokeWidth` wide; `toWorld` maps pattern space
    // into world space.
    void paint(QdDrawingSurface& surface, const QdGraphicsPath& shape, QdMatrix toWorld, bool stroke) const;

    struct Item;

private:
    class Recorder;
    // The places (i, j) of the lattice, i × XStep and j × YStep from the
    // cell, from i0 to i1 and j0 to j1.
    struct Places {
        int64_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
        int64_t count() const { return i1 < i0 || j1 < j0 ? 0 : (i1 - i0 + 1) * (j1 - j0 + 1); }
    };

    // The places whose cell meets the box of pattern space.
    Places placesOver(double x0, double y0, double x1, double y1) const;
    // What drawing the cell at one place costs, in draws of a path; an
    // image counts by its pixels.
    double drawsPerPlace() const;
    // At most kMostDraws draws, with a message when places are left out.
    Places affordable(Places places) const;
    // A picture of `width` × `height` pixels onto which pattern space maps
    // by `toPicture`, with the cell drawn at the places.
    std::shared_ptr<const QdBitmap> drawn(int32_t width, int32_t height, const PdfMatrix& toPicture,
                                          const Places& places) const;
    void drawItem(QdDrawingSurface& surface, const Item& item, const PdfMatrix& toDevice) const;

    double bbox_[4] = {};
    double xStep_ = 1;
    double yStep_ = 1;
    QdPdfPatternPaint paint_;
    std::vector<Item> items_;
};
