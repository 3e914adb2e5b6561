#include "docx/model/QdDocxPathInfo.h"

#include <cmath>

#include "foundation/QdNumber.h"

namespace {

// A 0 ... 1 value as a truncated byte. Untrusted input can carry values out
// of range or not numbers at all; those are held to the byte range, so that
// the caches stay comparable and the conversion is always defined.
int32_t truncatedByte(float value) {
    float scaled = value * 255.0f;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<int32_t>(scaled);
}

// A copy of the colour, or opaque black for null.
QdRef<QdColor> ownedColor(const QdColor* color) {
    if (color) return QdRef<QdColor>::adopt((new QdColor())->initWithColor(color));
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(0, 0, 0, 255));
}

void fillCache(QdRGBA& cache, const QdColor& color, float opacity) {
    cache.red = truncatedByte(color.red);
    cache.green = truncatedByte(color.green);
    cache.blue = truncatedByte(color.blue);
    cache.alpha = truncatedByte(opacity);
}

// The phase as an integer; out-of-range and non-finite phases become 0.
int32_t truncatedPhase(double phase) {
    if (!std::isfinite(phase) || std::fabs(phase) >= 2147483647.0) return 0;
    return static_cast<int32_t>(phase);
}

// "RRGGBB" of the colour when used and present, else of white.
const char* colorHexText(bool used, const QdColor* color, bool withHash) {
    const char* text = colorHexOrWhite(used, color);
    return withHash ? text : text + 1;
}

}  // namespace

void QdDocxPathInfo::setStrokeColor(const QdColor* color) {
    strokeColor_ = ownedColor(color);
    fillCache(strokeRGBA_, *strokeColor_, strokeOpacity_);
}

void QdDocxPathInfo::setFillColor(const QdColor* color) {
    fillColor_ = ownedColor(color);
    fillCache(fillRGBA_, *fillColor_, fillOpacity_);
}

void QdDocxPathInfo::setStrokeOpacity(float opacity) {
    strokeOpacity_ = opacity;
    strokeRGBA_.alpha = truncatedByte(opacity);
}

void QdDocxPathInfo::setFillOpacity(float opacity) {
    fillOpacity_ = opacity;
    fillRGBA_.alpha = truncatedByte(opacity);
}

void QdDocxPathInfo::setDashPattern(const double* lengths, int32_t count, double phase) {
    dashPattern_ = QdRef<QdArray>();
    if (lengths && count >= 1) {
        dashPattern_ = QdRef<QdArray>::adopt(new QdArray());
        for (int32_t i = 0; i < count; ++i) dashPattern_->addDouble(lengths[i]);
    }
    dashPhase = truncatedPhase(phase);
}

const char* QdDocxPathInfo::fillColorHex(bool withHash) const {
    return colorHexText(filled, fillColor_.get(), withHash);
}

const char* QdDocxPathInfo::strokeColorHex(bool withHash) const {
    return colorHexText(stroked, strokeColor_.get(), withHash);
}

QdDocxPathInfo* QdDocxPathInfo::copy() const {
    auto* info = new QdDocxPathInfo();
    copyPictInfoFieldsTo(info);
    info->filled = filled;
    info->stroked = stroked;
    info->lineWidth = lineWidth;
    info->fillOpacity_ = fillOpacity_;
    info->strokeOpacity_ = strokeOpacity_;
    // A description without a colour keeps none, so that its hex texts
    // still answer white.
    if (fillColor_) info->setFillColor(fillColor_.get());
    if (strokeColor_) info->setStrokeColor(strokeColor_.get());
    info->fillRGBA_ = fillRGBA_;
    info->strokeRGBA_ = strokeRGBA_;
    info->dashPattern_ = dashPattern_;
    info->dashPhase = dashPhase;
    info->lineCap = lineCap;
    return info;
}

const char* QdDocxPathInfo::className() const {
    return "QdDocxPathInfo";
}
