/*
 * Holds the drawing parameters of a content stream across nested save levels and narrows the
 * visible area as clips arrive. Saving puts a copy on top that owns the state below it; restoring
 * hands that lower state back with the path, current point and text position moved into it. Clips
 * are stored in the space the CTM maps to, so a later change of CTM does not move them. Both
 * colour spaces exist from construction on and null never replaces them, so readers need no check.
 */
#include "pdf/graphics/PdfGraphicsState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"

namespace {

struct BlendModeName {
    const char* name;
    int code;
};

constexpr BlendModeName kBlendModes[] = {
    {"Normal", 0},     {"Compatible", 0}, {"Multiply", 1},    {"Screen", 2},    {"Overlay", 3},     {"Darken", 4},
    {"Lighten", 5},    {"ColorDodge", 6}, {"ColorBurn", 7},   {"HardLight", 8}, {"SoftLight", 9},   {"Difference", 10},
    {"Exclusion", 11}, {"Hue", 12},       {"Saturation", 13}, {"Color", 14},    {"Luminosity", 15},
};

// The match is case-sensitive, and mode stays untouched when no entry fits.
bool findBlendMode(const char* name, int& mode) {
    for (const BlendModeName& entry : kBlendModes) {
        if (std::strcmp(entry.name, name) == 0) {
            mode = entry.code;
            return true;
        }
    }
    return false;
}

// Brings an angle in degrees, not a count of turns, into 0 to 359. In C++ % keeps the sign, hence
// the added 360: -90 stays -90, becomes 270 and ends as 270.
int normalizedQuarterTurns(int rotate) {
    return ((rotate % 360) + 360) % 360;
}

bool isEmpty(const PdfBox& box) {
    return box.x1 > box.x2 || box.y1 > box.y2;
}

// The bounding box of the rectangle's four corners mapped through m.
PdfBox mapBox(const PdfMatrix& m, const PdfBox& box) {
    const double xs[] = {box.x1, box.x1, box.x2, box.x2};
    const double ys[] = {box.y1, box.y2, box.y1, box.y2};
    PdfBox bounds;
    for (int i = 0; i < 4; ++i) {
        double x = 0;
        double y = 0;
        transformPoint(m, xs[i], ys[i], x, y);
        bounds = i == 0 ? PdfBox{x, y, x, y}
                        : PdfBox{std::min(bounds.x1, x), std::min(bounds.y1, y), std::max(bounds.x2, x),
                                 std::max(bounds.y2, y)};
    }
    return bounds;
}

}  // namespace

// The corners of pageBox may come in any order. clipBox_ can copy the sorted pageBox_ because that
// member is declared, and so initialised, earlier.
PdfGraphicsState::PdfGraphicsState(const PdfBox& pageBox, int rotate)
    : pageBox_{std::min(pageBox.x1, pageBox.x2), std::min(pageBox.y1, pageBox.y2), std::max(pageBox.x1, pageBox.x2),
               std::max(pageBox.y1, pageBox.y2)},
      rotate_(rotate),
      fillColorSpace_(std::make_unique<GfxDeviceGrayColorSpace>()),
      strokeColorSpace_(std::make_unique<GfxDeviceGrayColorSpace>()),
      clipBox_(pageBox_) {
    const bool quarterTurn = normalizedQuarterTurns(rotate) % 180 == 90;
    const double width = pageBox_.x2 - pageBox_.x1;
    const double height = pageBox_.y2 - pageBox_.y1;
    pageWidth_ = quarterTurn ? height : width;
    pageHeight_ = quarterTurn ? width : height;
}

PdfGraphicsState::PdfGraphicsState(double hDPI, double vDPI, const PdfBox& pageBox, int rotate, bool upsideDown)
    : PdfGraphicsState(pageBox, rotate) {
    hDPI_ = hDPI;
    vDPI_ = vDPI;
    upsideDown_ = upsideDown;
}

// Unlinks the saved states one by one, so that a deep chain never recurses.
PdfGraphicsState::~PdfGraphicsState() {
    // Each move assignment takes the inner link out before it deletes the outer state, whose own
    // destructor then finds nothing left to follow.
    std::unique_ptr<PdfGraphicsState> next = std::move(saved_.state);
    while (next) next = std::move(next->saved_.state);
}

std::unique_ptr<PdfGraphicsState> PdfGraphicsState::copy(bool copyPath) const {
    // SavedLink's copy constructor drops the link, so the new state has no saved state. The
    // private copy constructor rules out make_unique.
    std::unique_ptr<PdfGraphicsState> state(new PdfGraphicsState(*this));
    if (!copyPath) state->clearPath();
    return state;
}

std::unique_ptr<PdfGraphicsState> PdfGraphicsState::copyWithoutPath() {
    PdfPath path = std::exchange(path_, PdfPath());
    std::unique_ptr<PdfGraphicsState> state = copy();
    path_ = std::move(path);
    return state;
}

// The path is not part of what q saves: it moves up to the new top, where
// restore takes it back, so saving never copies it however long it is.
std::unique_ptr<PdfGraphicsState> PdfGraphicsState::save(std::unique_ptr<PdfGraphicsState> state) {
    if (!state) return state;
    std::unique_ptr<PdfGraphicsState> top = state->copyWithoutPath();
    top->path_ = std::exchange(state->path_, PdfPath());
    top->saved_.state = std::move(state);
    return top;
}

// Clip box, clip paths, CTM and colours come back as they were saved, while the path and the
// positions carry on from the discarded state. That state has lost its link by then, so it frees
// only itself.
std::unique_ptr<PdfGraphicsState> PdfGraphicsState::restore(std::unique_ptr<PdfGraphicsState> state) {
    if (!state || !state->saved_.state) return state;
    std::unique_ptr<PdfGraphicsState> saved = std::move(state->saved_.state);
    saved->path_ = std::move(state->path_);
    saved->currentX = state->currentX;
    saved->currentY = state->currentY;
    saved->textPositionX = state->textPositionX;
    saved->textPositionY = state->textPositionY;
    return saved;
}

void PdfGraphicsState::concatCTM(double a, double b, double c, double d, double e, double f) {
    ctm_ = concatMatrices({a, b, c, d, e, f}, ctm_);
}

void PdfGraphicsState::concatTextMatrix(double a, double b, double c, double d, double e, double f) {
    textMatrix_ = concatMatrices({a, b, c, d, e, f}, textMatrix_);
}

void PdfGraphicsState::shiftTextPosition(double dx, double dy) {
    textPositionX += dx;
    textPositionY += dy;
}

void PdfGraphicsState::setFillColorSpace(std::unique_ptr<GfxColorSpace> space) {
    if (space) fillColorSpace_ = std::move(space);
}

void PdfGraphicsState::setStrokeColorSpace(std::unique_ptr<GfxColorSpace> space) {
    if (space) strokeColorSpace_ = std::move(space);
}

void PdfGraphicsState::setTransferFunctions(TransferFunctions functions) {
    for (int i = 0; i < kTransferFunctionCount; ++i) transferFunctions_[i] = std::move(functions[i]);
}

void PdfGraphicsState::setLineDash(std::vector<double> dash, double phase) {
    const bool usable = std::all_of(dash.begin(), dash.end(), [](double d) { return std::isfinite(d) && d >= 0; });
    const double total = usable ? std::accumulate(dash.begin(), dash.end(), 0.0) : 0.0;
    // Catches a rejected or empty array, all zeros such as {0, 0}, and finite entries whose sum
    // overflows to infinity. {3, 0} sums to 3 and is kept.
    if (!(total > 0) || !std::isfinite(total)) dash.clear();
    lineDash_ = std::move(dash);
    lineDashPhase_ = std::isfinite(phase) && !lineDash_.empty() ? phase : 0.0;
}

// Each edge can only move inward. A box from x 150 to 200 against a clip from 0 to 100 leaves x1
// at 150 and x2 at 100, which isEmpty reports. A NaN edge fails its comparison and changes
// nothing.
void PdfGraphicsState::intersectClipBox(const PdfBox& box) {
    if (box.x1 > clipBox_.x1) clipBox_.x1 = box.x1;
    if (box.y1 > clipBox_.y1) clipBox_.y1 = box.y1;
    if (box.x2 < clipBox_.x2) clipBox_.x2 = box.x2;
    if (box.y2 < clipBox_.y2) clipBox_.y2 = box.y2;
}

void PdfGraphicsState::clipToPath() {
    PdfBox bounds{0, 0, 0, 0};
    path_.getBounds(ctm_, bounds);
    intersectClipBox(bounds);
}

// Half the line width reaches, in device space, at most its length times
// the length of the CTM's row for that axis, whatever the stroke direction.
void PdfGraphicsState::clipToStrokePath() {
    PdfBox bounds{0, 0, 0, 0};
    path_.getBounds(ctm_, bounds);
    const double halfWidth = std::fabs(lineWidth) / 2;
    // An infinite or NaN width leaves the path's own bounds unwidened. With a CTM that only scales
    // x by 2, a width of 3 gives dx = 1.5 * 2 = 3.
    if (std::isfinite(halfWidth)) {
        const double dx = halfWidth * std::hypot(ctm_[0], ctm_[2]);
        const double dy = halfWidth * std::hypot(ctm_[1], ctm_[3]);
        bounds = {bounds.x1 - dx, bounds.y1 - dy, bounds.x2 + dx, bounds.y2 + dy};
    }
    intersectClipBox(bounds);
}

void PdfGraphicsState::clipToRect(double xMin, double yMin, double xMax, double yMax) {
    intersectClipBox(mapBox(ctm_, {xMin, yMin, xMax, yMax}));
}

bool PdfGraphicsState::getUserClipBox(PdfBox& box) const {
    PdfMatrix inverse;
    if (isEmpty(clipBox_) || !invertMatrix(ctm_, inverse)) {
        box = {0, 0, 0, 0};
        return false;
    }
    box = mapBox(inverse, clipBox_);
    return true;
}

void PdfGraphicsState::saveClipPath(int clipType) {
    if (clipType == clipNone) return;
    // Stamping comes before the copy below, so the kept path carries the matrix it was built
    // under, whatever the CTM becomes later.
    path_.stamp(ctm_, clipType);
    if (path_.getSubpathCount() == 0) {
        reportGraphicsError("clip path is empty.");
        return;
    }
    // When add hands back a path, its bounds under its own stamped CTM go into the clip box, so it
    // still limits the drawing, if only as a rectangle.
    const std::shared_ptr<const PdfPath> oldest = clipPaths_.add(std::make_shared<const PdfPath>(path_));
    PdfBox bounds;
    if (oldest && oldest->getBounds(oldest->getCTM(), bounds)) intersectClipBox(bounds);
}

// Unknown names in an array are skipped, so [Foo Multiply] gives 1, but a non-name met before a
// known name fails. An array without any known name, even an empty one, succeeds with mode 0.
bool PdfGraphicsState::parseBlendMode(const PdfObjectValue& object, int& mode) {
    if (object.isName()) return findBlendMode(object.nameValue(), mode);
    if (!object.isArray()) return false;
    const PdfArrayObject& array = *object.arrayValue();
    PdfObjectValue item;
    for (int i = 0; i < array.count(); ++i) {
        array.itemAt(i, item);
        if (!item.isName()) return false;
        if (findBlendMode(item.nameValue(), mode)) return true;
    }
    mode = 0;
    return true;
}
