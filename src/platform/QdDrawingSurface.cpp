/*
 * Paints paths, rectangles and bitmaps with cairo onto a premultiplied ARGB32 image and copies the
 * result out with straight alpha. Transform, clip, smoothing and interpolation live in state_, and
 * save and restore work on a stack of its copies; DrawingScope sets cairo's own state from it for
 * one call at a time. A drawing call opens that scope, sets its source under the world transform,
 * then adds its path and paints. Fills reach cairo as device-space polygons cut to kCairoWindow,
 * while strokes go in as world-space curves and are refused when a point lies outside it.
 */
#include "platform/QdDrawingSurface.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// cairo keeps device coordinates in 24.8 fixed point: polygons are cut to
// this window first, which keeps every point inside it unchanged.
constexpr double kCairoWindow = double(int64_t{1} << 22);

// Drops one reference, not necessarily the surface itself: a cairo pattern or context that still
// refers to the surface keeps it alive after the handle is gone.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfaceHandle = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct PatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using PatternHandle = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Inverts x' = a*x + c*y + tx, y' = b*x + d*y + ty. Scaling by 2 and moving by 10 in x gives a =
// 0.5 and tx = -5. When this returns false, `inverse` may already hold unusable values.
bool invertMatrix(QdMatrix m, QdMatrix& inverse) {
    double determinant = double(m.a) * m.d - double(m.b) * m.c;
    if (!std::isfinite(determinant) || determinant == 0) return false;
    double a = m.d / determinant, b = -m.b / determinant, c = -m.c / determinant, d = m.a / determinant;
    inverse = {float(a), float(b), float(c), float(d), float(-(a * m.tx + c * m.ty)), float(-(b * m.tx + d * m.ty))};
    // A tiny but nonzero determinant can give values that fit a double and overflow a float, so
    // the narrowed results are checked as well.
    return std::isfinite(inverse.a) && std::isfinite(inverse.b) && std::isfinite(inverse.c) &&
           std::isfinite(inverse.d) && std::isfinite(inverse.tx) && std::isfinite(inverse.ty);
}

cairo_matrix_t cairoMatrix(QdMatrix m) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return matrix;
}

// Adding 127 before the division rounds to the nearest value: 100 at alpha 128 is 12927 / 255,
// stored as 50.
uint8_t premultiply(uint8_t component, uint8_t alpha) {
    return static_cast<uint8_t>((component * alpha + 127) / 255);
}

// Reverses premultiply with rounding: 50 at alpha 128 is (12750 + 64) / 128 = 100. Alpha must not
// be 0, as it is the divisor. The cap at 255 covers a component larger than its alpha.
uint8_t unpremultiply(uint32_t component, uint32_t alpha) {
    return static_cast<uint8_t>(std::min<uint32_t>(255, (component * 255 + alpha / 2) / alpha));
}

SurfaceHandle newImageSurface(int32_t width, int32_t height) {
    // The area is multiplied in 64 bits, since the product of two 32-bit sides could overflow
    // before the comparison.
    if (width < 1 || height < 1 || width > QdDrawingSurface::kMaxSide || height > QdDrawingSurface::kMaxSide ||
        int64_t{width} * height > QdBitmap::kMaxPixels) {
        return nullptr;
    }
    SurfaceHandle surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // cairo reports failure through an error surface rather than a null pointer, so the status is
    // what tells; the handle releases that surface too.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

// A cairo copy of the bitmap, alpha premultiplied.
SurfaceHandle imageSurfaceOf(const QdBitmap& bitmap) {
    SurfaceHandle surface = newImageSurface(bitmap.width(), bitmap.height());
    if (!surface) return nullptr;
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    int bytes = bitmap.bytesPerPixel();
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        const uint8_t* in = bitmap.row(y);
        // cairo's ARGB32 is a 32-bit word in the machine's byte order with alpha on top, so pixels
        // are assembled as whole words rather than byte by byte. Rows are stepped by cairo's
        // stride, not the bitmap's.
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int32_t x = 0; x < bitmap.width(); ++x, in += bytes) {
            uint8_t alpha = bytes == 4 ? in[3] : 255;
            out[x] = uint32_t{alpha} << 24 | uint32_t{premultiply(in[2], alpha)} << 16 |
                     uint32_t{premultiply(in[1], alpha)} << 8 | premultiply(in[0], alpha);
        }
    }
    // The pixels were written behind cairo's back; this tells it to drop anything it has cached
    // about them.
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// A clear stop keeps the neighbouring stop's colour and changes just the alpha, so no foreign
// colour is brought in at the edge.
void addColorStop(cairo_pattern_t* pattern, double offset, QdArgbColor c, bool clear) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                                      clear ? 0.0 : c.alpha / 255.0);
}

// A gradient that stops at an end is drawn along an axis lengthened there by
// its own length, clear beyond that end, so that one padded pattern serves
// every combination of extended and stopped ends.
PatternHandle linearGradientPattern(const QdBrush& brush) {
    const QdPoint start = brush.start(), end = brush.end();
    const std::vector<QdGradientStop>& stops = brush.stops();
    if (start == end || stops.empty()) return nullptr;
    // The lengthening is counted in axis lengths. With neither end extended, `length` is 3 and
    // offsets 0, 0.5 and 1 land at 1/3, 1/2 and 2/3 of the longer axis; with both extended,
    // offsets are unchanged.
    const double before = brush.extendsStart() ? 0 : 1, after = brush.extendsEnd() ? 0 : 1;
    const double dx = end.x - start.x, dy = end.y - start.y, length = 1 + before + after;
    PatternHandle pattern(cairo_pattern_create_linear(start.x - before * dx, start.y - before * dy, end.x + after * dx,
                                                      end.y + after * dy));
    auto place = [&](double offset) { return (std::clamp(offset, 0.0, 1.0) + before) / length; };
    // cairo keeps stops at equal offsets in the order they were added. The clear stop must
    // therefore come before the first real one here, and after the last one below, to give a hard
    // edge instead of a fade.
    if (before > 0) addColorStop(pattern.get(), place(stops.front().offset), stops.front().color, true);
    for (const QdGradientStop& stop : stops) addColorStop(pattern.get(), place(stop.offset), stop.color, false);
    if (after > 0) addColorStop(pattern.get(), place(stops.back().offset), stops.back().color, true);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    return pattern;
}

cairo_filter_t filterOf(QdInterpolation interpolation) {
    switch (interpolation) {
        case QdInterpolation::NearestNeighbor:
            return CAIRO_FILTER_NEAREST;
        case QdInterpolation::Bilinear:
            return CAIRO_FILTER_BILINEAR;
        case QdInterpolation::HighQuality:
            return CAIRO_FILTER_BEST;
    }
    return CAIRO_FILTER_BILINEAR;
}

// One side of the window cut from a closed polygon: the points where
// `inside` holds, with the crossings of that side added.
template <typename Inside, typename Cross>
std::vector<QdDevicePoint> cutPolygon(const std::vector<QdDevicePoint>& polygon, Inside inside, Cross cross) {
    std::vector<QdDevicePoint> result;
    for (size_t i = 0; i < polygon.size(); ++i) {
        // The modulo joins the last point back to the first, so the closing edge is cut like the
        // others.
        QdDevicePoint from = polygon[i], to = polygon[(i + 1) % polygon.size()];
        bool fromInside = inside(from), toInside = inside(to);
        if (fromInside) result.push_back(from);
        // `cross` is called just for edges whose ends lie on different sides of the line, which
        // keeps its divisor from being zero.
        if (fromInside != toInside) result.push_back(cross(from, to));
    }
    return result;
}

// Each pass cuts the result of the one before it. A crossing is found by linear interpolation: the
// edge from (0, 0) to (20, 10) meets x = 10 at y = 0 + 10 * 10 / 20 = 5. A polygon wholly outside
// comes back empty.
std::vector<QdDevicePoint> cutToWindow(std::vector<QdDevicePoint> polygon) {
    const double w = kCairoWindow;
    auto crossX = [](double x) {
        return [x](QdDevicePoint p, QdDevicePoint q) {
            return QdDevicePoint{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)};
        };
    };
    auto crossY = [](double y) {
        return [y](QdDevicePoint p, QdDevicePoint q) {
            return QdDevicePoint{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y};
        };
    };
    polygon = cutPolygon(
        polygon, [w](QdDevicePoint p) { return p.x >= -w; }, crossX(-w));
    polygon = cutPolygon(
        polygon, [w](QdDevicePoint p) { return p.x <= w; }, crossX(w));
    polygon = cutPolygon(
        polygon, [w](QdDevicePoint p) { return p.y >= -w; }, crossY(-w));
    return cutPolygon(
        polygon, [w](QdDevicePoint p) { return p.y <= w; }, crossY(w));
}

// The shape's polygons as cairo's path, in device space.
void addShapePath(cairo_t* cairo, const QdRegionShape& shape) {
    // The points are already in device space, so cairo's matrix must be the identity when this is
    // called, or they would be transformed twice.
    cairo_new_path(cairo);
    for (const std::vector<QdDevicePoint>& polygon : shape.polygons) {
        std::vector<QdDevicePoint> cut = cutToWindow(polygon);
        // Fewer than three points enclose no area, and an empty result has no cut[0] to start
        // from. If no polygon remains the path is empty, and clipping to it hides everything.
        if (cut.size() < 3) continue;
        cairo_move_to(cairo, cut[0].x, cut[0].y);
        for (size_t i = 1; i < cut.size(); ++i) cairo_line_to(cairo, cut[i].x, cut[i].y);
        cairo_close_path(cairo);
    }
    cairo_set_fill_rule(
        cairo, shape.fillMode == QdGraphicsFillMode::Alternate ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

// Points are in world space: cairo transforms them by the matrix in force as they are added, so
// the world transform must already be set.
void addGraphicsPath(cairo_t* cairo, const QdGraphicsPath& path) {
    cairo_new_path(cairo);
    for (const QdGraphicsFigure& figure : path.figures()) {
        for (size_t i = 0; i < figure.points.size(); ++i) {
            QdPoint p = figure.points[i];
            // A Bezier point takes the two after it as second control point and end, and the extra
            // step of 2 passes over them. With a start and three Bezier points, i = 1 passes the
            // test as 3 < 4; with just two, they become straight lines.
            if (i == 0) {
                cairo_move_to(cairo, p.x, p.y);
            } else if (figure.kinds[i] == QdGraphicsPointKind::Bezier && i + 2 < figure.points.size()) {
                QdPoint q = figure.points[i + 1], r = figure.points[i + 2];
                cairo_curve_to(cairo, p.x, p.y, q.x, q.y, r.x, r.y);
                i += 2;
            } else {
                cairo_line_to(cairo, p.x, p.y);
            }
        }
        if (figure.closed) cairo_close_path(cairo);
    }
}

// Whether every point of the path lies where cairo's fixed point holds it
// under the transform.
bool fitsCairo(const QdGraphicsPath& path, QdMatrix m) {
    for (const QdGraphicsFigure& figure : path.figures()) {
        for (QdPoint p : figure.points) {
            double x = double(m.a) * p.x + double(m.c) * p.y + m.tx;
            double y = double(m.b) * p.x + double(m.d) * p.y + m.ty;
            // Written as a negated `<=` so that a coordinate that is not a number fails too.
            // Bezier control points count as well as end points.
            if (!(std::abs(x) <= kCairoWindow && std::abs(y) <= kCairoWindow)) return false;
        }
    }
    return true;
}

}  // namespace

// One drawing call: cairo's state set from ours (clip in device space,
// smoothing, world transform) and restored at the end. `active()` is false
// when nothing can show: an empty visible clip or a transform that cairo
// refuses.
class QdDrawingSurface::DrawingScope {
public:
    explicit DrawingScope(QdDrawingSurface& surface) : cairo_(surface.cairo_) {
        const State& state = surface.state_;
        QdMatrix inverse;
        // Returning before cairo_save leaves `active_` false, so the destructor does not restore
        // what was never saved. Giving cairo a singular matrix would put the context into an error
        // state that lasts beyond this call.
        if (!invertMatrix(state.transform, inverse) || surface.isVisibleClipEmpty()) return;
        cairo_save(cairo_);
        cairo_set_antialias(cairo_, state.smoothing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        // Clips are added while the matrix is still the identity, as their points are device
        // coordinates. Each cairo_clip intersects with the clip so far, so the result is the area
        // common to all shapes.
        for (const auto& shape : state.clip.shapes()) {
            addShapePath(cairo_, *shape);
            cairo_clip(cairo_);
        }
        cairo_matrix_t matrix = cairoMatrix(state.transform);
        cairo_set_matrix(cairo_, &matrix);
        active_ = true;
    }
    ~DrawingScope() {
        if (active_) cairo_restore(cairo_);
    }
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

    bool active() const { return active_; }

private:
    cairo_t* cairo_;
    bool active_ = false;
};

// Takes over the caller's reference to `surface`. cairo_create adds one of its own, which is why
// the destructor releases both the context and the surface.
QdDrawingSurface::QdDrawingSurface(cairo_surface_t* surface, int32_t width, int32_t height)
    : surface_(surface), cairo_(cairo_create(surface)), width_(width), height_(height) {}

QdDrawingSurface::~QdDrawingSurface() {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

std::unique_ptr<QdDrawingSurface> QdDrawingSurface::create(int32_t width, int32_t height) {
    SurfaceHandle surface = newImageSurface(width, height);
    if (!surface) return nullptr;
    std::unique_ptr<QdDrawingSurface> result(new QdDrawingSurface(surface.release(), width, height));
    // cairo_create does not return null on failure either. Returning here destroys `result`, which
    // frees the context and the surface.
    if (cairo_status(result->cairo_) != CAIRO_STATUS_SUCCESS) return nullptr;
    return result;
}

// The surface starts as a premultiplied copy, so drawing on it leaves `bitmap` as it was.
std::unique_ptr<QdDrawingSurface> QdDrawingSurface::fromBitmap(const QdBitmap& bitmap) {
    SurfaceHandle surface = imageSurfaceOf(bitmap);
    if (!surface) return nullptr;
    std::unique_ptr<QdDrawingSurface> result(new QdDrawingSurface(surface.release(), bitmap.width(), bitmap.height()));
    if (cairo_status(result->cairo_) != CAIRO_STATUS_SUCCESS) return nullptr;
    return result;
}

void QdDrawingSurface::concatTransform(QdMatrix m) {
    // `m` is the left factor and the current transform the right one; matrix products depend on
    // order, so swapping them changes the result.
    state_.transform = multiplyMatrices(m, state_.transform);
}

void QdDrawingSurface::save() {
    saved_.push_back(state_);
}

void QdDrawingSurface::restore() {
    // A restore without a matching save leaves the current state alone.
    if (saved_.empty()) return;
    state_ = std::move(saved_.back());
    saved_.pop_back();
}

void QdDrawingSurface::intersectClip(const QdRegion& deviceRegion) {
    state_.clip.intersect(deviceRegion);
}

void QdDrawingSurface::intersectClip(const QdGraphicsPath& path) {
    // The path is placed by the transform in force now; changing the transform later does not move
    // the clip.
    state_.clip.intersect(QdRegion::fromPath(path, state_.transform));
}

QdRect QdDrawingSurface::clipBounds() const {
    QdMatrix toWorld;
    if (!invertMatrix(state_.transform, toWorld)) return {};
    return state_.clip.boundsIn(toWorld);
}

bool QdDrawingSurface::isVisibleClipEmpty() const {
    return state_.clip.isEmptyWithin({0, 0, float(width_), float(height_)});
}

// Must run while the world transform is set, because cairo fixes a source to the matrix in force
// when it is set. False means there is nothing to paint with, and callers then draw nothing.
bool QdDrawingSurface::setSource(const QdBrush& brush) {
    auto byte = [](uint8_t value) { return value / 255.0; };
    switch (brush.kind()) {
        case QdBrush::Kind::Solid: {
            QdArgbColor c = brush.color();
            cairo_set_source_rgba(cairo_, byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
            return true;
        }
        case QdBrush::Kind::Texture: {
            QdMatrix toTexture;
            // cairo's pattern matrix runs from world space to texture pixels, the reverse of
            // textureMatrix, hence the inverse: a texture enlarged by 2 gets 0.5, so world x = 10
            // reads pixel x = 5.
            if (!brush.bitmap() || !invertMatrix(brush.textureMatrix(), toTexture)) return false;
            SurfaceHandle texture = imageSurfaceOf(*brush.bitmap());
            if (!texture) return false;
            PatternHandle pattern(cairo_pattern_create_for_surface(texture.get()));
            cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(pattern.get(), filterOf(state_.interpolation));
            cairo_matrix_t matrix = cairoMatrix(toTexture);
            cairo_pattern_set_matrix(pattern.get(), &matrix);
            // cairo holds its own references to the pattern and its surface, so both local handles
            // may let go on return.
            cairo_set_source(cairo_, pattern.get());
            return true;
        }
        case QdBrush::Kind::LinearGradient: {
            PatternHandle pattern = linearGradientPattern(brush);
            if (!pattern) return false;
            cairo_set_source(cairo_, pattern.get());
            return true;
        }
    }
    return false;
}

void QdDrawingSurface::fillDevicePolygons(const QdRegionShape& shape, const QdBrush& brush) {
    DrawingScope scope(*this);
    if (!scope.active() || !setSource(brush)) return;
    // The source stays where the world transform put it; the polygons are
    // already in device space.
    cairo_identity_matrix(cairo_);
    addShapePath(cairo_, shape);
    cairo_fill(cairo_);
}

void QdDrawingSurface::fillPath(const QdGraphicsPath& path, const QdBrush& brush) {
    // Going through device polygons lets fills be cut to cairo's window, so a shape reaching far
    // off the surface still paints its visible part.
    QdRegion area = QdRegion::fromPath(path, state_.transform);
    if (!area.shapes().empty()) fillDevicePolygons(*area.shapes().front(), brush);
}

void QdDrawingSurface::fillRect(QdRect rect, const QdBrush& brush) {
    QdGraphicsPath path(QdGraphicsFillMode::Winding);
    QdPoint corners[4] = {{rect.x, rect.y},
                          {rect.x + rect.width, rect.y},
                          {rect.x + rect.width, rect.y + rect.height},
                          {rect.x, rect.y + rect.height}};
    // Three lines are enough: closing the figure supplies the fourth side.
    for (int i = 0; i < 3; ++i) path.addLine(corners[i], corners[i + 1]);
    path.closeFigure();
    fillPath(path, brush);
}

void QdDrawingSurface::strokePath(const QdGraphicsPath& path, const QdPen& pen) {
    // Outlines beyond cairo's fixed point would wrap around onto the
    // surface.
    if (!fitsCairo(path, state_.transform)) return;
    DrawingScope scope(*this);
    if (!scope.active() || !setSource(pen.brush())) return;
    addGraphicsPath(cairo_, path);
    double width = pen.width();
    if (!(width > 0)) {
        // A hairline: one device pixel whatever the transform.
        cairo_identity_matrix(cairo_);
        width = 1;
    }
    cairo_set_line_width(cairo_, width);
    std::vector<double> dashes;
    // Dash lengths are counted in pen widths: {3, 1} at width 2 becomes 6 and 2. For a hairline
    // they are device pixels. An empty list turns dashing off.
    for (int32_t length : pen.dashPattern()) dashes.push_back(length * width);
    cairo_set_dash(cairo_, dashes.data(), static_cast<int>(dashes.size()), 0);
    cairo_stroke(cairo_);
}

void QdDrawingSurface::drawBitmap(const QdBitmap& bitmap, QdRect destination, float opacity) {
    // A zero side would make the scale below singular, which cairo treats as an error on the whole
    // context.
    if (destination.width == 0 || destination.height == 0) return;
    DrawingScope scope(*this);
    if (!scope.active()) return;
    SurfaceHandle image = imageSurfaceOf(bitmap);
    if (!image) return;
    // Moving before scaling keeps the destination's corner in world units. After both, one unit is
    // one bitmap pixel, so a 100 pixel wide bitmap drawn 50 wide is scaled by 0.5 and the
    // rectangle is given in pixels.
    cairo_translate(cairo_, destination.x, destination.y);
    cairo_scale(cairo_, destination.width / bitmap.width(), destination.height / bitmap.height());
    cairo_set_source_surface(cairo_, image.get(), 0, 0);
    // This pattern belongs to the context and must not be destroyed here.
    cairo_pattern_t* pattern = cairo_get_source(cairo_);
    cairo_pattern_set_filter(pattern, filterOf(state_.interpolation));
    // Edge pixels reach the rectangle's border rather than fading out.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cairo_, 0, 0, bitmap.width(), bitmap.height());
    if (opacity >= 1) {
        cairo_fill(cairo_);
        return;
    }
    // cairo_fill takes no opacity, so the rectangle becomes a clip and the paint is limited to it.
    // The scope's restore removes that clip afterwards.
    cairo_clip(cairo_);
    cairo_paint_with_alpha(cairo_, std::max(opacity, 0.0f));
}

std::unique_ptr<QdBitmap> QdDrawingSurface::toBitmap() const {
    return toBitmap(0, 0, width_, height_);
}

std::unique_ptr<QdBitmap> QdDrawingSurface::toBitmap(int32_t left, int32_t top, int32_t width, int32_t height) const {
    // Subtracting from the surface's size avoids the overflow that left + width could cause. On a
    // surface 100 wide, left 90 with width 20 fails because 20 > 10.
    if (left < 0 || top < 0 || width < 1 || height < 1 || width > width_ - left || height > height_ - top) {
        return nullptr;
    }
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(width, height, QdPixelFormat::BGRA32);
    if (!bitmap) return nullptr;
    // Drawing that cairo still holds back must reach the image before its memory is read.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int32_t y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(top + y) * stride) + left;
        uint8_t* out = bitmap->row(y);
        for (int32_t x = 0; x < width; ++x, out += 4) {
            uint32_t pixel = in[x];
            uint32_t alpha = pixel >> 24;
            // Clear pixels stay at the 0 the bitmap was created with, and skipping them keeps
            // unpremultiply from dividing by 0. The loop header still advances `out`.
            if (alpha == 0) continue;
            out[0] = unpremultiply(pixel & 0xff, alpha);
            out[1] = unpremultiply(pixel >> 8 & 0xff, alpha);
            out[2] = unpremultiply(pixel >> 16 & 0xff, alpha);
            out[3] = static_cast<uint8_t>(alpha);
        }
    }
    return bitmap;
}
