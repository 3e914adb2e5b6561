// QdPdfShapePath: a vector shape that the image kit draws: a path with its
// fill and stroke, their colours and opacities, a stroke weight, a dash
// pattern and the clip paths it is drawn under.
#pragma once

#include <cstdint>

#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "pdf/imagekit/QdPdfItem.h"

class QdPdfShapePath : public QdPdfItem {
public:
    // Retains the path.
    explicit QdPdfShapePath(QdPath* path);

    QdPath* path() const { return path_.get(); }
    // Null until set.
    const QdColor* fillColor() const { return fillColor_.get(); }
    const QdColor* strokeColor() const { return strokeColor_.get(); }
    // Keep a copy of the colour, or a default colour for null.
    void setFillColor(const QdColor* color) { fillColor_ = colorCopy(color); }
    void setStrokeColor(const QdColor* color) { strokeColor_ = colorCopy(color); }
    // QdPath items, or null.
    QdArray* clipPaths() const { return clipPaths_.get(); }
    void setClipPaths(QdArray* paths) { clipPaths_ = QdRef<QdArray>::retain(paths); }
    QdObject* dashArray() const { return dashArray_.get(); }
    void setDashArray(QdObject* dashes, int32_t phase);
    int32_t dashPhase() const { return dashPhase_; }

    QdObject* copy() const override;
    const char* className() const override;
    const char* descriptionWithIndent(int32_t level) override;

    float fillOpacity = 1.0f;
    float strokeOpacity = 1.0f;
    bool filled = false;
    bool stroked = false;
    float strokeWeight = 0.1f;

protected:
    ~QdPdfShapePath() override = default;

private:
    static QdRef<QdColor> colorCopy(const QdColor* color);

    QdRef<QdPath> path_;
    QdRef<QdColor> fillColor_;
    QdRef<QdColor> strokeColor_;
    QdRef<QdArray> clipPaths_;
    QdRef<QdObject> dashArray_;
    int32_t dashPhase_ = 0;
};
