// QdDrawingSurface: a bitmap to draw on, for the image kit's clipping,
// pattern and merging steps. Paths, bitmaps and brushes are drawn under a
// world transform and clipped by a QdRegion; the drawing state (transform,
// clip, smoothing, interpolation) is saved and restored on a stack.
//
// The pixels live in a cairo image surface (premultiplied alpha); cairo only
// rasterises. Pixels are converted from and to a QdBitmap's straight alpha
// when a bitmap is taken in and given back, so that pixel arithmetic stays
// on QdBitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/QdGeometry.h"
#include "platform/QdBitmap.h"
#include "platform/QdBrush.h"
#include "platform/QdGraphicsPath.h"
#include "platform/QdRegion.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

enum class QdInterpolation {
    NearestNeighbor,
    Bilinear,
    // The best filter at hand, for scaling photographs.
    HighQuality,
};

class QdDrawingSurface {
public:
    // The largest side cairo draws on.
    static constexpr int32_t kMaxSide = 32767;

    // Transparent black. Null when a side is below 1 or above kMaxSide,
    // the area exceeds QdBitmap::kMaxPixels or memory runs out.
    static std::unique_ptr<QdDrawingSurface> create(int32_t width, int32_t height);
    // The bitmap's pixels (BGR24 as opaque); null as for create().
    static std::unique_ptr<QdDrawingSurface> fromBitmap(const QdBitmap& bitmap);
    ~QdDrawingSurface();
    QdDrawingSurface(const QdDrawingSurface&) = delete;
    QdDrawingSurface& operator=(const QdDrawingSurface&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // World transform: world coordinates to device pixels. Nothing is drawn
    // while it is not invertible.
    QdMatrix transform() const { return state_.transform; }
    void setTransform(QdMatrix m) { state_.transform = m; }
    // `m` applies first, then the current transform.
    void concatTransform(QdMatrix m);

    // Anti-aliased edges for fills, strokes and clips; off samples pixel
    // centres.
    void setSmoothing(bool on) { state_.smoothing = on; }
    bool smoothing() const { return state_.smoothing; }
    void setInterpolation(QdInterpolation interpolation) { state_.interpolation = interpolation; }
    QdInterpolation interpolation() const { return state_.interpolation; }

    // Transform, clip, smoothing and interpolation. A restore without a
    // save does nothing.
    void save();
    void restore();

    // The clip, in device space; the whole plane at first.
    const QdRegion& clip() const { return state_.clip; }
    void intersectClip(const QdRegion& deviceRegion);
    // The area the path fills under its fill mode, in world coordinates.
    void intersectClip(const QdGraphicsPath& path);
    void resetClip() { state_.clip = QdRegion(); }
    // The clip's bounds in world coordinates, not limited to the surface;
    // empty when the transform is not invertible.
    QdRect clipBounds() const;
    bool isClipEmpty() const { return state_.clip.isEmpty(); }
    // Nothing of the clip lies on the surface.
    bool isVisibleClipEmpty() const;

    // The path is in world coordinates; open figures count as closed.
    void fillPath(const QdGraphicsPath& path, const QdBrush& brush);
    void fillRect(QdRect rect, const QdBrush& brush);
    void strokePath(const QdGraphicsPath& path, const QdPen& pen);
    // The whole bitmap scaled into the world rectangle (a negative width or
    // height mirrors it), filtered by the interpolation, at the opacity (0
    // to 1).
    void drawBitmap(const QdBitmap& bitmap, QdRect destination, float opacity = 1.0f);

    // BGRA32 with straight alpha; null when memory runs out.
    std::unique_ptr<QdBitmap> toBitmap() const;
    // The same for the pixels of one rectangle, which must lie on the
    // surface; null otherwise.
    std::unique_ptr<QdBitmap> toBitmap(int32_t left, int32_t top, int32_t width, int32_t height) const;

private:
    struct State {
        QdMatrix transform;
        QdRegion clip;
        bool smoothing = true;
        QdInterpolation interpolation = QdInterpolation::Bilinear;
    };
    class DrawingScope;

    QdDrawingSurface(cairo_surface_t* surface, int32_t width, int32_t height);
    // Sets cairo's source to the brush under the current world transform;
    // false when it paints nothing.
    bool setSource(const QdBrush& brush);
    void fillDevicePolygons(const QdRegionShape& shape, const QdBrush& brush);

    cairo_surface_t* surface_;
    cairo_t* cairo_;
    int32_t width_;
    int32_t height_;
    State state_;
    std::vector<State> saved_;
};
