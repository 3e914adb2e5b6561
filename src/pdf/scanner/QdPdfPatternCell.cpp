/*
 * Turns a tiling pattern's cell into a list of recorded paints and fills or strokes shapes with
 * repeats of it. The constructor runs the cell's content stream once through an interpreter whose
 * receiver appends one item per paint, and then builds the cells of tiling patterns nested inside.
 * Painting replays the items into a picture, either of the whole area or of a tile of whole steps,
 * and uses that picture as a texture brush. Matrices are joined with the one applied first on the
 * left, and pattern space is the common ground between the recorded items and the device.
 */
#include "pdf/scanner/QdPdfPatternCell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/GfxShadingPattern.h"
#include "pdf/graphics/GfxTilingPattern.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/imagekit/QdPdfImageExporter.h"
#include "pdf/imagekit/QdPdfImageStreamExporter.h"
#include "pdf/imagekit/QdPdfPathConversion.h"
#include "pdf/imagekit/QdPdfRasterContext.h"
#include "pdf/imagekit/QdPdfShadingRaster.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/scanner/PdfContentInterpreter.h"
#include "pdf/scanner/PdfDrawingReceiver.h"
#include "platform/QdBitmap.h"
#include "platform/QdDrawingSurface.h"
#include "platform/QdGraphicsPath.h"

namespace {

// Up to this many places are drawn one by one, straight into a picture of
// the fill of at most kMostSinglePixels; more go through a tile.
constexpr int64_t kMostSinglePlaces = 64;
// As many pixels as a square of 4096 by 4096.
constexpr double kMostSinglePixels = double(int64_t{1} << 24);
// Drawing an image costs as much as a path per this many of its pixels.
constexpr double kImagePixelsPerDraw = 2048;
// A tile holds whole steps, as many as make it this many pixels wide (up
// to kMostTileSteps), so that rounding it to whole pixels hardly bends the
// steps.
constexpr double kSmallestTileSide = 64;
constexpr double kMostTileSteps = 64;
// Places are counted within this far from the cell.
constexpr double kFarthestPlace = double(int64_t{1} << 30);

// The drawing side keeps its matrices in floats, so products are worked out as PdfMatrix doubles
// where possible and converted last.
QdMatrix toQdMatrix(const PdfMatrix& m) {
    return matrixFromDoubles(m.data());
}

PdfMatrix toPdfMatrix(QdMatrix m) {
    return {m.a, m.b, m.c, m.d, m.tx, m.ty};
}

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128. An opacity that is not finite counts
// as opaque, because casting NaN to an integer is undefined.
uint8_t alphaOf(double opacity) {
    return static_cast<uint8_t>(std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) * 255 + 0.5 : 255);
}

QdArgbColor withAlpha(QdArgbColor color, double opacity) {
    color.alpha = alphaOf(opacity);
    return color;
}

// A pattern that is neither tiling nor shading has no matrix to ask for and gets the identity.
PdfMatrix patternMatrixOf(const GfxPattern& pattern) {
    if (const auto* tiling = dynamic_cast<const GfxTilingPattern*>(&pattern)) return tiling->getMatrix();
    if (const auto* shading = dynamic_cast<const GfxShadingPattern*>(&pattern)) return shading->getMatrix();
    return kIdentityMatrix;
}

std::unique_ptr<QdGraphicsPath> rectanglePath(double x0, double y0, double x1, double y1) {
    auto path = std::make_unique<QdGraphicsPath>(QdGraphicsFillMode::Winding);
    const QdPoint corners[4] = {
        {float(x0), float(y0)}, {float(x1), float(y0)}, {float(x1), float(y1)}, {float(x0), float(y1)}};
    for (int i = 0; i < 3; ++i) path->addLine(corners[i], corners[i + 1]);
    path->closeFigure();
    return path;
}

// The state's current path in user space, or, mapped by `m`, in another;
// figures stay open, which a fill closes by itself.
std::shared_ptr<const QdGraphicsPath> pathOf(const PdfGraphicsState& state, const PdfMatrix* m) {
    // adopt() takes over the reference the call returns, so each early return below releases it.
    QdRef<QdPath> path = QdRef<QdPath>::adopt(QdPdfCreateQdPathFromPath(&state.getPath(), true));
    if (!path) return nullptr;
    if (m) {
        path = QdRef<QdPath>::adopt(path->transformedCopy((*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]));
        if (!path) return nullptr;
    }
    return GraphicsPathFromQdPath(path.get(), false);
}

// One clip path together with the matrix that was in force for it. A content stream can change its
// matrix between a clip and a later paint, so the item's own ctm cannot stand in for this one.
struct ClipShape {
    // User space, under its own fill rule.
    std::shared_ptr<const QdGraphicsPath> path;
    PdfMatrix ctm;
};
using ClipSet = std::shared_ptr<const std::vector<ClipShape>>;

// A pattern painting inside the cell: a tiling pattern's own cell, made
// once, or a shading pattern.
struct NestedPaint {
    // A copy held by the item, because drawing happens after the interpreter and its graphics
    // state are gone.
    std::shared_ptr<const GfxPattern> pattern;
    // Null for a shading pattern, and for a tiling pattern until runNestedCells() has run.
    // drawItem() chooses its way of painting by this pointer.
    std::shared_ptr<const QdPdfPatternCell> cell;
    // The nested pattern's space into this cell's pattern space.
    QdMatrix toCell;
    // The colour for an uncoloured pattern, the pen width in this cell's pattern space, and a
    // depth one more than this cell's.
    QdPdfPatternPaint paint;
    bool stroke = false;
};

}  // namespace

// One recorded paint, holding all that a replay needs without the interpreter. `kind` decides
// which fields count; ctm and clips are set for every kind, and drawItem() applies the clips
// before it paints.
struct QdPdfPatternCell::Item {
    enum class Kind { Path, Image, Shading, Pattern };
    Kind kind = Kind::Path;
    // The item's user space into pattern space.
    PdfMatrix ctm = kIdentityMatrix;
    // Never null in a recorded item: without clips it points to an empty list. Consecutive items
    // may share one list, so it is const.
    ClipSet clips;
    // Path: user space; Pattern: pattern space.
    std::shared_ptr<const QdGraphicsPath> path;
    bool fill = false;
    bool stroke = false;
    QdArgbColor fillColor;
    QdArgbColor strokeColor;
    // In user space, like the dashes; the item's ctm scales both when the path is stroked.
    double lineWidth = 1;
    // Dash and gap lengths in user space; empty for a solid line.
    std::vector<double> dashes;
    // Drawn into the unit square, its first row at the top.
    std::shared_ptr<const QdBitmap> image;
    std::shared_ptr<const GfxShading> shading;
    // The fill comes before the stroke, so that the stroke lands on top.
    std::vector<NestedPaint> nested;
};

namespace {

// The pen measures dashes in line widths, whole ones only; a hairline
// stays solid.
QdPen penOf(const QdPdfPatternCell::Item& item) {
    // Dividing by the width undoes the pen's unit: a dash of 6 at a line width of 2 becomes 3. A
    // width of 0 would divide by zero, hence the test below.
    QdPen pen(QdBrush::solid(item.strokeColor), static_cast<float>(item.lineWidth));
    if (item.lineWidth > 0 && !item.dashes.empty()) {
        std::vector<float> lengths;
        for (double dash : item.dashes) lengths.push_back(static_cast<float>(dash / item.lineWidth));
        pen.setDashPattern(lengths);
    }
    return pen;
}

}  // namespace

// Receives the interpreter's callbacks while the cell's constructor runs and appends to the cell's
// items_ in paint order, which is also the order of replay. It holds references to the cell and
// the folder and lives no longer than that constructor.
class QdPdfPatternCell::Recorder : public PdfDrawingReceiver {
public:
    Recorder(QdPdfPatternCell& cell, bool uncoloured, const QdString* folder)
        : cell_(cell), uncoloured_(uncoloured), folder_(folder) {}

    // The interpreter's abort check: recording ends once the cell is full.
    static int isFull(void* data) {
        // The interpreter hands back the pointer given to it next to this function, which is the
        // recorder itself.
        auto* recorder = static_cast<Recorder*>(data);
        if (static_cast<int>(recorder->cell_.items_.size()) < kMostItems) return 0;
        if (!recorder->reportedFull_) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                           "Tiling pattern cell paints more than {0:d} times: the rest is left out", kMostItems);
            // The check can be asked again after it has said stop; the flag keeps the message to
            // one per cell.
            recorder->reportedFull_ = true;
        }
        return 1;
    }

    void qdpdf_callBack_didScanFont(const PdfGraphicsState*, GfxFont*, double) override {}
    void qdpdf_callBack_didScanText(const PdfGraphicsState*, const uint32_t*, int, double, double) override {}

    void qdpdf_callBack_didScanPath(const PdfGraphicsState* state, bool stroke, bool fill, bool) override {
        // A non-marking colour space leaves nothing on the page, so that half of the paint is
        // dropped. If both halves go, the path is not even converted.
        fill = fill && !state->getFillColorSpace().isNonMarking();
        stroke = stroke && !state->getStrokeColorSpace().isNonMarking();
        std::shared_ptr<const QdGraphicsPath> path = (fill || stroke) ? pathOf(*state, nullptr) : nullptr;
        if (!path) return;
        Item& item = add(Item::Kind::Path, *state);
        item.path = std::move(path);
        item.fill = fill;
        item.stroke = stroke;
        item.fillColor = colorOf(state->getFillColorSpace(), state->fillColor, state->fillOpacity);
        item.strokeColor = colorOf(state->getStrokeColorSpace(), state->strokeColor, state->strokeOpacity);
        item.lineWidth = state->lineWidth;
        item.dashes = state->getLineDash();
    }

    // An uncoloured cell has no colours of its own, patterns included.
    void qdpdf_callBack_didScanPathPattern(const PdfGraphicsState* state, bool stroke, bool fill, bool, const char*,
                                           const PdfMatrix& baseMatrix) override {
        // The depth limit ends patterns that paint themselves, directly or through one another:
        // each nested cell is built one level deeper, and at the last level pattern paints are no
        // longer recorded.
        if (uncoloured_ || cell_.paint_.depth + 1 >= kMostDepth) return;
        std::shared_ptr<const QdGraphicsPath> path = pathOf(*state, &state->getCTM());
        if (!path) return;
        Item& item = add(Item::Kind::Pattern, *state);
        // The path was already mapped by the CTM above. Keeping that CTM here as well would apply
        // it twice.
        item.ctm = kIdentityMatrix;
        item.path = std::move(path);
        // A line width in user space, as long in pattern space on average.
        const PdfMatrix& ctm = state->getCTM();
        // The square root of the determinant is the mean scale: a matrix scaling by 2 across and 8
        // up gives 4, so a line width of 3 becomes 12.
        const double scale = std::sqrt(std::fabs(ctm[0] * ctm[3] - ctm[1] * ctm[2]));
        const auto width = static_cast<float>(state->lineWidth * scale);
        if (fill && state->getFillPattern()) {
            item.nested.push_back(nested(*state->getFillPattern(), baseMatrix,
                                         QdPdfUncolouredPatternColor(state->getFillColorSpace(), state->fillColor),
                                         width, false));
        }
        if (stroke && state->getStrokePattern()) {
            item.nested.push_back(nested(*state->getStrokePattern(), baseMatrix,
                                         QdPdfUncolouredPatternColor(state->getStrokeColorSpace(), state->strokeColor),
                                         width, true));
        }
    }

    void qdpdf_callBack_didScanShadingFill(const PdfGraphicsState* state, const GfxShading* shading,
                                           const char*) override {
        // A shading brings its own colours, which an uncoloured cell must not show.
        if (uncoloured_ || !shading) return;
        Item& item = add(Item::Kind::Shading, *state);
        item.shading = shading->copy();
    }

    void qdpdf_callBack_didScanImage(const PdfGraphicsState* state, const PdfObjectValue*,
                                     const QdPdfScannedImage& image, const char*) override {
        // Images go through a file, so without a folder they are skipped. In an uncoloured cell a
        // stencil mask is the one kind that takes its colour from outside.
        if (!folder_ || (uncoloured_ && image.kind != QdPdfImageKind::StencilMask)) return;
        QdPdfScannedImage painted = image;
        if (uncoloured_) {
            // Colour bytes are scaled to the graphics state's range: 0 stays 0 and 255 becomes
            // kGfxColorOne. The multiplication comes first, since dividing first would leave 0 for
            // every value below 255.
            const QdArgbColor color = cell_.paint_.color;
            painted.fillColor.r = color.red * kGfxColorOne / 255;
            painted.fillColor.g = color.green * kGfxColorOne / 255;
            painted.fillColor.b = color.blue * kGfxColorOne / 255;
        }
        QdPdfImageStreamExporter exporter;
        QdRef<QdString> file = QdRef<QdString>::adopt(exporter.exportImage(painted, "PatternCell", folder_));
        if (!file) return;
        // The file is only a way into pixels.
        std::shared_ptr<const QdBitmap> bitmap = QdBitmap::load(file->UTF8String());
        // Deleted before the bitmap is tested, so that a file that fails to load does not stay in
        // the folder either.
        std::remove(file->UTF8String());
        if (!bitmap) return;
        // Added only once the pixels are there; drawItem() uses the image without a null test.
        Item& item = add(Item::Kind::Image, *state);
        item.image = std::move(bitmap);
    }

private:
    // Appends an item with the state's matrix and clips, which the caller then completes. Callers
    // do all that can fail beforehand, so that no half-filled item is left in the list.
    Item& add(Item::Kind kind, const PdfGraphicsState& state) {
        Item& item = cell_.items_.emplace_back();
        item.kind = kind;
        item.ctm = state.getCTM();
        item.clips = clipsOf(state);
        return item;
    }

    // An uncoloured cell replaces the colour but keeps the state's own opacity: the alpha of the
    // paint's colour is overwritten.
    QdArgbColor colorOf(const GfxColorSpace& space, const GfxColor& color, double opacity) const {
        return withAlpha(uncoloured_ ? cell_.paint_.color : QdPdfOpaqueColor(space, color), opacity);
    }

    // The state's clip paths; consecutive paints under the same ones share
    // them.
    ClipSet clipsOf(const PdfGraphicsState& state) {
        const ClipPathRing& ring = state.getClipPaths();
        std::vector<const PdfPath*> paths;
        for (int i = 0; i < ring.count(); ++i) paths.push_back(&ring.at(i));
        if (clips_ && paths == clipSource_) return clips_;
        auto shapes = std::make_shared<std::vector<ClipShape>>();
        QdRef<QdArray> array = QdRef<QdArray>::adopt(QdPdfCreateClipPathArray(&ring, true));
        for (QdObject* object : *array) {
            const auto* path = static_cast<QdPath*>(object);
            // A clip that yields no shape is left out of the list and so does not restrict the
            // paint.
            std::shared_ptr<const QdGraphicsPath> shape = GraphicsPathFromQdPath(path, true);
            if (shape) shapes->push_back({std::move(shape), toPdfMatrix(path->transform)});
        }
        clipSource_ = std::move(paths);
        clips_ = std::move(shapes);
        return clips_;
    }

    NestedPaint nested(const GfxPattern& pattern, const PdfMatrix& baseMatrix, QdArgbColor color, float width,
                       bool stroke) {
        NestedPaint paint;
        paint.pattern = pattern.copy();
        // The nested pattern's own matrix applies first, then the base matrix the interpreter
        // reports for this content stream.
        paint.toCell = toQdMatrix(concatMatrices(patternMatrixOf(pattern), baseMatrix));
        paint.paint.color = color;
        paint.paint.strokeWidth = width;
        paint.paint.depth = cell_.paint_.depth + 1;
        paint.stroke = stroke;
        return paint;
    }

public:
    // The cells of the tiling patterns painted inside this one, run once
    // each (a pattern painted with the same colour and width shares its
    // cell) and only now that this cell's content stream is read through.
    void runNestedCells() {
        for (Item& item : cell_.items_) {
            for (NestedPaint& paint : item.nested) {
                const auto* tiling = dynamic_cast<const GfxTilingPattern*>(paint.pattern.get());
                if (!tiling) continue;
                const QdArgbColor color = paint.paint.color;
                // A reference to the map's slot, null on first use; filling it below also stores
                // the cell for later paints. The depth needs no place in the key, as it is the
                // same for all paints recorded in one cell.
                std::shared_ptr<const QdPdfPatternCell>& cell =
                    nestedCells_[tiling->getName() + "/" + std::to_string(color.red) + "," +
                                 std::to_string(color.green) + "," + std::to_string(color.blue) + "/" +
                                 std::to_string(paint.paint.strokeWidth)];
                if (!cell) cell = std::make_shared<const QdPdfPatternCell>(*tiling, paint.paint, folder_);
                paint.cell = cell;
            }
        }
    }

private:
    QdPdfPatternCell& cell_;
    bool uncoloured_;
    // Null when images are not to be drawn; nested cells are given the same folder.
    const QdString* folder_;
    bool reportedFull_ = false;
    std::vector<const PdfPath*> clipSource_;
    ClipSet clips_;
    std::map<std::string, std::shared_ptr<const QdPdfPatternCell>> nestedCells_;
};

// Normalises the box and the steps, then records the content. The sign of a step does not matter,
// since the grid runs both ways from the origin, and the box may name any two opposite corners.
QdPdfPatternCell::QdPdfPatternCell(const GfxTilingPattern& pattern, const QdPdfPatternPaint& paint,
                                   const QdString* folder)
    : xStep_(std::fabs(pattern.getXStep())), yStep_(std::fabs(pattern.getYStep())), paint_(paint) {
    const double* box = pattern.getBBox();
    bbox_[0] = std::min(box[0], box[2]);
    bbox_[1] = std::min(box[1], box[3]);
    bbox_[2] = std::max(box[0], box[2]);
    bbox_[3] = std::max(box[1], box[3]);
    // Nothing of a cell without area shows.
    if (!(bbox_[2] > bbox_[0] && bbox_[3] > bbox_[1]) || !(xStep_ > 0 && yStep_ > 0)) return;
    // Paint type 2 is an uncoloured pattern, which takes its colour from the paint instead of its
    // content.
    Recorder recorder(*this, pattern.getPaintType() == 2, folder);
    const PdfBox pageBox{bbox_[0], bbox_[1], bbox_[2], bbox_[3]};
    PdfContentInterpreter interpreter(nullptr, &recorder, pattern.getResources().dictionaryValue(), 72, 72, pageBox,
                                      nullptr, 0, &Recorder::isFull, &recorder);
    interpreter.drawContents(pattern.getContentStream(), true);
    recorder.runNestedCells();
}

// Defined here because Item is complete only in this file, and destroying the items needs the
// whole type.
QdPdfPatternCell::~QdPdfPatternCell() = default;

// The range of grid places, both ends included, whose cells overlap the box. With a cell from 0 to
// 10, a step of 10 and a box from 0 to 30, i runs from floor(-1) + 1 = 0 to ceil(3) - 1 = 2.
QdPdfPatternCell::Places QdPdfPatternCell::placesOver(double x0, double y0, double x1, double y1) const {
    const auto index = [](double value) {
        // Clamped before the cast, because converting a double outside the integer's range is
        // undefined; the limit also keeps the product of both counts within 64 bits.
        return static_cast<int64_t>(std::isnan(value) ? 0 : std::clamp(value, -kFarthestPlace, kFarthestPlace));
    };
    // The cell at i meets the box when bbox x min + i × XStep < x1 and
    // bbox x max + i × XStep > x0; a cell that only touches it adds nothing.
    Places places;
    places.i0 = index(std::floor((x0 - bbox_[2]) / xStep_) + 1);
    places.i1 = index(std::ceil((x1 - bbox_[0]) / xStep_) - 1);
    places.j0 = index(std::floor((y0 - bbox_[3]) / yStep_) + 1);
    places.j1 = index(std::ceil((y1 - bbox_[1]) / yStep_) - 1);
    return places;
}

// An estimate in units of one path drawn. A cell holding a single image of 1024 by 1024 pixels
// costs 1 + 1 + 512 = 514. A nested pattern counts as one item, whatever its own cell holds.
double QdPdfPatternCell::drawsPerPlace() const {
    // The cell's box counts as one.
    double draws = 1;
    for (const Item& item : items_) {
        draws += 1;
        if (item.image) draws += double(item.image->width()) * double(item.image->height()) / kImagePixelsPerDraw;
    }
    return draws;
}

// Cuts the range of places down towards the budget of kMostDraws, keeping the middle ones, and
// reports that cells are missing.
QdPdfPatternCell::Places QdPdfPatternCell::affordable(Places places) const {
    const double draws = double(places.count()) * drawsPerPlace();
    if (draws <= double(kMostDraws)) return places;
    reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                   "Tiling pattern is too costly to draw in full: some of its cells are left out");
    // The root, because both directions shrink by it: at four times the budget each keeps half.
    const double keep = std::sqrt(double(kMostDraws) / draws);
    const auto narrow = [keep](int64_t& first, int64_t& last) {
        const int64_t count = last - first + 1;
        // At least one place stays, even if that one alone is over the budget. With keep at 0.5,
        // places 0 to 99 become 25 to 74.
        const int64_t kept = std::max<int64_t>(1, static_cast<int64_t>(double(count) * keep));
        first += (count - kept) / 2;
        last = first + kept - 1;
    };
    narrow(places.i0, places.i1);
    narrow(places.j0, places.j1);
    return places;
}

// Replays the items at each place into a new surface and returns its pixels; null when the surface
// cannot be created. `toPicture` takes pattern space to the picture's pixels. Where cells overlap,
// later places cover earlier ones, row by row.
std::shared_ptr<const QdBitmap> QdPdfPatternCell::drawn(int32_t width, int32_t height, const PdfMatrix& toPicture,
                                                        const Places& places) const {
    std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(width, height);
    if (!surface) return nullptr;
    const std::unique_ptr<QdGraphicsPath> cellBox = rectanglePath(bbox_[0], bbox_[1], bbox_[2], bbox_[3]);
    for (int64_t j = places.j0; j <= places.j1; ++j) {
        for (int64_t i = places.i0; i <= places.i1; ++i) {
            const PdfMatrix toDevice = concatMatrices({1, 0, 0, 1, double(i) * xStep_, double(j) * yStep_}, toPicture);
            // Saved and restored around each place, because clips only ever narrow: without it the
            // second cell would be clipped by the first one's box.
            surface->save();
            surface->setTransform(toQdMatrix(toDevice));
            surface->intersectClip(*cellBox);
            for (const Item& item : items_) drawItem(*surface, item, toDevice);
            surface->restore();
        }
    }
    return surface->toBitmap();
}

void QdPdfPatternCell::drawItem(QdDrawingSurface& surface, const Item& item, const PdfMatrix& toDevice) const {
    surface.save();
    for (const ClipShape& clip : *item.clips) {
        // Each clip is intersected under its own matrix, so the item's matrix can be set only
        // after this loop.
        surface.setTransform(toQdMatrix(concatMatrices(clip.ctm, toDevice)));
        surface.intersectClip(*clip.path);
    }
    surface.setTransform(toQdMatrix(concatMatrices(item.ctm, toDevice)));
    switch (item.kind) {
        case Item::Kind::Path:
            if (item.fill) surface.fillPath(*item.path, QdBrush::solid(item.fillColor));
            if (item.stroke) surface.strokePath(*item.path, penOf(item));
            break;
        case Item::Kind::Image:
            surface.setInterpolation(QdInterpolation::NearestNeighbor);
            // The height is negative because y points up in the unit square: the first row lies at
            // y = 1 and the last at y = 0.
            surface.drawBitmap(*item.image, {0, 1, 1, -1});
            break;
        case Item::Kind::Shading: {
            // A shading fill paints all of the cell its clip leaves.
            surface.setTransform(toQdMatrix(toDevice));
            const std::unique_ptr<QdGraphicsPath> cellBox = rectanglePath(bbox_[0], bbox_[1], bbox_[2], bbox_[3]);
            // The box is in pattern space while the shading's coordinates are in the item's user
            // space, so the item's matrix goes along as the shading's matrix instead of into the
            // surface.
            QdPdfFillPathWithShading(surface, *cellBox, *item.shading, toQdMatrix(item.ctm));
            break;
        }
        case Item::Kind::Pattern:
            for (const NestedPaint& nested : item.nested) {
                if (nested.cell) {
                    // The item's ctm is the identity, so the surface's transform now stands for
                    // this cell's pattern space, the space that both the path and toCell lead
                    // into.
                    nested.cell->paint(surface, *item.path, nested.toCell, nested.stroke);
                } else {
                    QdPdfFillPathWithPattern(surface, *item.path, *nested.pattern, nested.toCell, nested.stroke,
                                             nested.paint, nullptr);
                }
            }
            break;
    }
    surface.restore();
}

// Fills the shape, or strokes it with the paint's width. The shape is in the surface's current
// space, called world here, and `toWorld` leads there from pattern space.
void QdPdfPatternCell::paint(QdDrawingSurface& surface, const QdGraphicsPath& shape, QdMatrix toWorld,
                             bool stroke) const {
    if (items_.empty()) return;
    const PdfMatrix toDevice = concatMatrices(toPdfMatrix(toWorld), toPdfMatrix(surface.transform()));
    PdfMatrix toPattern;
    PdfMatrix deviceToWorld;
    // A matrix without an inverse squashes the pattern to a line or a point, and nothing is
    // painted. Past this test the steps measured in device pixels below are above zero.
    if (!invertMatrix(toDevice, toPattern) || !invertMatrix(toPdfMatrix(surface.transform()), deviceToWorld)) return;
    const float width = stroke ? std::max(paint_.strokeWidth, 0.0f) : 0.0f;
    const QdRect area = QdPdfPaintableArea(surface, shape, width);
    // Written as a negation so that an area with NaN sides also ends here.
    if (!(area.width >= 1 && area.height >= 1)) return;

    // The area's box in pattern space.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // Rotation or skew can put any corner at an extreme, so all four are mapped: the remainder
    // picks left or right, the quotient top or bottom.
    for (int corner = 0; corner < 4; ++corner) {
        double x = 0;
        double y = 0;
        transformPoint(toPattern, area.x + (corner % 2) * area.width, area.y + (corner / 2) * area.height, x, y);
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    const Places places = placesOver(x0, y0, x1, y1);
    std::shared_ptr<const QdBitmap> picture;
    QdMatrix pictureToWorld;
    // Drawing places directly avoids resampling and has to pass three limits: the number of
    // places, the estimated draws and the pixels of the area.
    const bool single = places.count() <= kMostSinglePlaces &&
                        double(places.count()) * drawsPerPlace() <= double(kMostDraws) &&
                        double(area.width) * double(area.height) <= kMostSinglePixels;
    if (single) {
        // Moves the area's corner to the picture's origin, so that one picture pixel is one device
        // pixel.
        picture = drawn(static_cast<int32_t>(area.width), static_cast<int32_t>(area.height),
                        concatMatrices(toDevice, {1, 0, 0, 1, -double(area.x), -double(area.y)}), places);
        // The way back: picture to device by the same offset, then device to world, because the
        // brush's matrix leads into the space the shape is in.
        pictureToWorld = toQdMatrix(concatMatrices({1, 0, 0, 1, double(area.x), double(area.y)}, deviceToWorld));
    } else {
        // Device pixels along one step, each way.
        const double stepX = xStep_ * std::hypot(toDevice[0], toDevice[1]);
        const double stepY = yStep_ * std::hypot(toDevice[2], toDevice[3]);
        // For a step of 5 pixels, 64 / 5 rounds up to 13 steps and a tile 65 pixels wide. A step
        // of 0.1 would ask for 640 and is held to 64 steps.
        double stepsX = std::clamp(std::ceil(kSmallestTileSide / stepX), 1.0, kMostTileSteps);
        double stepsY = std::clamp(std::ceil(kSmallestTileSide / stepY), 1.0, kMostTileSteps);
        // A tile of fewer steps when a cell paints so much that drawing it
        // over all of them would cost too much.
        while ((stepsX > 1 || stepsY > 1) &&
               double(placesOver(0, 0, stepsX * xStep_, stepsY * yStep_).count()) * drawsPerPlace() >
                   double(kMostDraws)) {
            // Halves the longer side, rounding up, so 13 goes to 7, 4, 2 and 1. The loop ends at
            // one step each way at the latest; affordable() deals with a cell that is still too
            // costly then.
            double& larger = stepsX >= stepsY ? stepsX : stepsY;
            larger = std::ceil(larger / 2);
        }
        double tileWidth = stepsX * stepX;
        double tileHeight = stepsY * stepY;
        if (tileWidth * tileHeight > double(kMostTilePixels)) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                           "Tiling pattern cell is too large to draw in full: drawn coarser");
            // The root spreads the reduction over both sides: a tile of four times the allowed
            // pixels is halved each way.
            const double shrink = std::sqrt(double(kMostTilePixels) / (tileWidth * tileHeight));
            tileWidth *= shrink;
            tileHeight *= shrink;
        }
        const auto pixels = [](double length) {
            return static_cast<int32_t>(std::clamp(std::round(length), 1.0, double(QdDrawingSurface::kMaxSide)));
        };
        const int32_t width = pixels(tileWidth);
        const int32_t height = pixels(tileHeight);
        const double spanX = stepsX * xStep_;
        const double spanY = stepsY * yStep_;
        // Scales by the rounded size, so that the whole steps fill the tile exactly edge to edge.
        // The places include neighbours that reach in from outside: with a cell from 0 to 15 and a
        // step of 10, a tile from 0 to 20 takes places -1, 0 and 1, and its edges match when
        // repeated.
        picture = drawn(width, height, {width / spanX, 0, 0, height / spanY, 0, 0},
                        affordable(placesOver(0, 0, spanX, spanY)));
        // Stretches the tile's pixels back over the steps they stand for, then follows the pattern
        // into world space.
        pictureToWorld = multiplyMatrices({float(spanX / width), 0, 0, float(spanY / height), 0, 0}, toWorld);
    }
    if (!picture) return;
    surface.save();
    surface.setSmoothing(true);
    // A directly drawn picture matches the device pixel for pixel and needs no blending; a tile is
    // scaled or turned on its way and does.
    surface.setInterpolation(single ? QdInterpolation::NearestNeighbor : QdInterpolation::Bilinear);
    const QdBrush brush = QdBrush::texture(picture, pictureToWorld);
    if (stroke) {
        surface.strokePath(shape, QdPen(brush, width));
    } else {
        surface.fillPath(shape, brush);
    }
    surface.restore();
}
