// QdBrush and QdPen: what a drawing surface paints with. A brush is a solid
// colour, a bitmap repeating in both directions, or a linear gradient of
// colour stops along an axis; a pen strokes with a brush at a width and an
// optional dash pattern.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/QdGeometry.h"
#include "platform/QdBitmap.h"

// Straight (not premultiplied) alpha.
struct QdArgbColor {
    uint8_t alpha = 255, red = 0, green = 0, blue = 0;
};

// A colour at a place along a gradient's axis, 0 at its start, 1 at its end.
struct QdGradientStop {
    double offset = 0;
    QdArgbColor color;
};

class QdBrush {
public:
    enum class Kind { Solid, Texture, LinearGradient };

    static QdBrush solid(QdArgbColor color);
    // The bitmap repeats in both directions; `textureMatrix` maps its pixel
    // space to world space. Null texture paints nothing.
    static QdBrush texture(std::shared_ptr<const QdBitmap> bitmap, QdMatrix textureMatrix);
    // The stops (offsets rising from 0 to 1) along the axis from `start` to
    // `end`, constant across it. Beyond an end its colour continues when
    // that end extends; nothing is painted there otherwise.
    static QdBrush linearGradient(QdPoint start, QdPoint end, std::vector<QdGradientStop> stops, bool extendStart,
                                  bool extendEnd);

    Kind kind() const { return kind_; }
    QdArgbColor color() const { return color_; }
    const std::shared_ptr<const QdBitmap>& bitmap() const { return bitmap_; }
    QdMatrix textureMatrix() const { return textureMatrix_; }
    QdPoint start() const { return start_; }
    QdPoint end() const { return end_; }
    const std::vector<QdGradientStop>& stops() const { return stops_; }
    bool extendsStart() const { return extendStart_; }
    bool extendsEnd() const { return extendEnd_; }

private:
    QdBrush() = default;

    Kind kind_ = Kind::Solid;
    QdArgbColor color_;
    std::shared_ptr<const QdBitmap> bitmap_;
    QdMatrix textureMatrix_;
    QdPoint start_, end_;
    std::vector<QdGradientStop> stops_;
    bool extendStart_ = false, extendEnd_ = false;
};

class QdPen {
public:
    // `width` in world units; 0 or less strokes one device pixel wide.
    QdPen(QdBrush brush, float width) : brush_(std::move(brush)), width_(width) {}

    const QdBrush& brush() const { return brush_; }
    float width() const { return width_; }

    // Dash and gap lengths in pen widths, each truncated to a whole number.
    // A pattern that is empty or holds a length below 1 after truncation
    // leaves the line solid.
    void setDashPattern(const std::vector<float>& lengths);
    // Dash and gap lengths in pen widths; empty for a solid line.
    const std::vector<int32_t>& dashPattern() const { return dashes_; }

private:
    QdBrush brush_;
    float width_;
    std::vector<int32_t> dashes_;
};
