// QdBrush and QdPen: what a drawing surface paints with. A brush is a solid
// colour, a bitmap repeating in both directions, or a two-colour linear
// gradient repeating beyond its axis; a pen strokes with a brush at a width
// and an optional dash pattern.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QdBitmap.h"
#include "QdGeometry.h"

// Straight (not premultiplied) alpha.
struct QdArgbColor {
    uint8_t alpha = 255, red = 0, green = 0, blue = 0;
};

class QdBrush {
public:
    enum class Kind { Solid, Texture, LinearGradient };

    static QdBrush solid(QdArgbColor color);
    // The bitmap repeats in both directions; `textureMatrix` maps its pixel
    // space to world space. Null texture paints nothing.
    static QdBrush texture(std::shared_ptr<const QdBitmap> bitmap, QdMatrix textureMatrix);
    // `startColor` at `start`, `endColor` at `end`, constant across the
    // axis, repeating beyond it in both directions.
    static QdBrush linearGradient(QdPoint start, QdArgbColor startColor, QdPoint end, QdArgbColor endColor);

    Kind kind() const { return kind_; }
    QdArgbColor color() const { return color_; }
    const std::shared_ptr<const QdBitmap>& bitmap() const { return bitmap_; }
    QdMatrix textureMatrix() const { return textureMatrix_; }
    QdPoint start() const { return start_; }
    QdPoint end() const { return end_; }
    QdArgbColor endColor() const { return endColor_; }

private:
    QdBrush() = default;

    Kind kind_ = Kind::Solid;
    // The solid colour, or the gradient's start colour.
    QdArgbColor color_;
    std::shared_ptr<const QdBitmap> bitmap_;
    QdMatrix textureMatrix_;
    QdPoint start_, end_;
    QdArgbColor endColor_;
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
