/*
 * Builds brushes through named factories, each setting the fields its kind uses and leaving the
 * rest at their defaults, and reduces pen dash lengths to whole numbers.
 */
#include "platform/QdBrush.h"

#include <cmath>

QdBrush QdBrush::solid(QdArgbColor color) {
    QdBrush brush;
    brush.color_ = color;
    return brush;
}

QdBrush QdBrush::texture(std::shared_ptr<const QdBitmap> bitmap, QdMatrix textureMatrix) {
    QdBrush brush;
    brush.kind_ = Kind::Texture;
    brush.bitmap_ = std::move(bitmap);
    brush.textureMatrix_ = textureMatrix;
    return brush;
}

QdBrush QdBrush::linearGradient(QdPoint start, QdPoint end, std::vector<QdGradientStop> stops, bool extendStart,
                                bool extendEnd) {
    QdBrush brush;
    brush.kind_ = Kind::LinearGradient;
    brush.start_ = start;
    brush.end_ = end;
    brush.stops_ = std::move(stops);
    brush.extendStart_ = extendStart;
    brush.extendEnd_ = extendEnd;
    return brush;
}

// A refused length also drops those already taken, so the pen ends up solid: {2.9, 1} is kept as
// {2, 1}, while {3, 0.5} leaves an empty pattern.
void QdPen::setDashPattern(const std::vector<float>& lengths) {
    dashes_.clear();
    for (float length : lengths) {
        // Also refuses a length that is not a number or does not fit.
        if (!(length >= 1 && length < 1e6f)) {
            dashes_.clear();
            return;
        }
        dashes_.push_back(static_cast<int32_t>(std::trunc(length)));
    }
}
