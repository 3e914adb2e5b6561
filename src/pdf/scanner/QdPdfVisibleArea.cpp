#include "pdf/scanner/QdPdfVisibleArea.h"

#include <algorithm>
#include <cmath>

#include "pdf/fonts/GfxFont.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/reader/PdfPageObject.h"

namespace {

bool hasArea(const PdfBox& box) {
    return box.x2 > box.x1 && box.y2 > box.y1;
}

}  // namespace

// A crop box that leaves nothing of the media box is taken for a mistake, as
// readers show the media box then; without a media box either, nothing is
// dropped.
QdPdfVisibleArea::QdPdfVisibleArea(const PdfPageObject& page) {
    const PdfBox& crop = page.cropBox();
    const PdfBox& media = page.mediaBox();
    box_ = {std::max(crop.x1, media.x1), std::max(crop.y1, media.y1), std::min(crop.x2, media.x2),
            std::min(crop.y2, media.y2)};
    if (!hasArea(box_)) box_ = media;
    bounded_ = hasArea(box_);
}

bool QdPdfVisibleArea::showsRectangle(const PdfMatrix& m, double x0, double y0, double x1, double y1) const {
    if (!bounded_) return true;
    double xMin = INFINITY;
    double yMin = INFINITY;
    double xMax = -INFINITY;
    double yMax = -INFINITY;
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const auto& corner : corners) {
        double x = 0;
        double y = 0;
        transformPoint(m, corner[0], corner[1], x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) return true;
        xMin = std::min(xMin, x);
        yMin = std::min(yMin, y);
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
    }
    return xMax >= box_.x1 && xMin <= box_.x2 && yMax >= box_.y1 && yMin <= box_.y2;
}

// The character's box in text space spans its origin and its end, widened
// across the advance by the font's extent: from descent to ascent above the
// baseline in horizontal writing, half the size to each side in vertical
// writing.
bool QdPdfVisibleArea::showsCharacter(const PdfGraphicsState& state, double dx, double dy) const {
    if (!bounded_) return true;
    const PdfMatrix toUser = concatMatrices(state.getTextMatrix(), state.getCTM());
    const double x = state.textPositionX;
    const double y = state.textPositionY + state.rise;
    const GfxFont* font = state.font;
    const double ascent = font ? font->ascent() : 0;
    const double descent = font ? font->descent() : 0;
    if (!font || !std::isfinite(ascent) || !std::isfinite(descent) || !(ascent > descent)) {
        return showsRectangle(toUser, x, y, x, y);
    }
    const double size = state.fontSize;
    if (font->getWritingMode() == 1) {
        return showsRectangle(toUser, std::min(x, x + dx) - std::fabs(size) / 2, std::min(y, y + dy),
                              std::max(x, x + dx) + std::fabs(size) / 2, std::max(y, y + dy));
    }
    const double low = std::min(descent * size, ascent * size);
    const double high = std::max(descent * size, ascent * size);
    return showsRectangle(toUser, std::min(x, x + dx), std::min(y, y + dy) + low, std::max(x, x + dx),
                          std::max(y, y + dy) + high);
}
