/*
 * Holds a shape's path and paint settings and duplicates them on request. Colours go through
 * colorCopy() both when set and when the shape is copied, so no two shapes share a colour object,
 * while the path, clip paths and dash pattern are shared by reference.
 */
#include "pdf/imagekit/QdPdfShapePath.h"

#include "foundation/QdString.h"

QdPdfShapePath::QdPdfShapePath(QdPath* path) : path_(QdRef<QdPath>::retain(path)) {}

void QdPdfShapePath::setDashArray(QdObject* dashes, int32_t phase) {
    dashArray_ = QdRef<QdObject>::retain(dashes);
    dashPhase_ = phase;
}

// Adopting takes over the reference that new creates; retaining would add a second one. Null
// yields a default colour, so a colour never set is non-null in a copied shape.
QdRef<QdColor> QdPdfShapePath::colorCopy(const QdColor* color) {
    auto* copy = new QdColor;
    return QdRef<QdColor>::adopt(color ? copy->initWithColor(color) : copy);
}

QdObject* QdPdfShapePath::copy() const {
    auto* item = new QdPdfShapePath(path_.get());
    copyItemFieldsInto(item);
    item->fillColor_ = colorCopy(fillColor_.get());
    item->strokeColor_ = colorCopy(strokeColor_.get());
    // Shared, not cloned: a change made inside either array shows in both shapes.
    item->clipPaths_ = clipPaths_;
    item->dashArray_ = dashArray_;
    item->dashPhase_ = dashPhase_;
    item->fillOpacity = fillOpacity;
    item->strokeOpacity = strokeOpacity;
    item->filled = filled;
    item->stroked = stroked;
    item->strokeWeight = strokeWeight;
    return item;
}

const char* QdPdfShapePath::className() const {
    return "QdPdfShapePath";
}

const char* QdPdfShapePath::descriptionWithIndent(int32_t level) {
    QdRef<QdString> text = QdRef<QdString>::adopt(new QdString);
    text->initWithFormat("frame:(%f, %f, %f, %f), stroked:%d, filled:%d, strokeweight:%f",
                         static_cast<double>(displayX), static_cast<double>(displayY),
                         static_cast<double>(displayWidth), static_cast<double>(displayHeight), stroked ? 1 : 0,
                         filled ? 1 : 0, static_cast<double>(strokeWeight));
    return keepItemDescription(level, text->UTF8String());
}
