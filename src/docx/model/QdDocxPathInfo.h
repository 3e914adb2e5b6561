// QdDocxPathInfo: the paint of one vector path: fill and stroke colours and
// opacities, line width and dashes, with the 0 ... 255 caches that every
// comparison of path colours reads.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxRunPictInfo.h"
#include "docx/model/QdRGBA.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdRef.h"

class QdDocxPathInfo : public QdDocxRunPictInfo {
public:
    QdDocxPathInfo() = default;

    // Keep a copy of the colour (opaque black for null) and refresh the
    // matching cache: red, green, blue × 255 and alpha = opacity × 255, each
    // truncated; the colour's own alpha is not used.
    void setStrokeColor(const QdColor* color);
    void setFillColor(const QdColor* color);
    // Set an opacity and its alpha cache together.
    void setStrokeOpacity(float opacity);
    void setFillOpacity(float opacity);
    // `count` lengths as QdNumber doubles (no pattern when count < 1); the
    // phase is truncated in both cases.
    void setDashPattern(const double* lengths, int32_t count, double phase);

    // "#RRGGBB" (withHash) or "RRGGBB" of the fill (stroke) colour when
    // filled (stroked) and present, else of white; autoreleased text.
    const char* fillColorHex(bool withHash) const;
    const char* strokeColorHex(bool withHash) const;

    // A full copy; the colours go through the setters, the dash pattern is
    // shared.
    QdDocxPathInfo* copy() const override;
    const char* className() const override;

    const QdColor* fillColor() const { return fillColor_.get(); }
    const QdColor* strokeColor() const { return strokeColor_.get(); }
    float fillOpacity() const { return fillOpacity_; }
    float strokeOpacity() const { return strokeOpacity_; }
    // QdNumber doubles, points; null for a solid line.
    const QdArray* dashPattern() const { return dashPattern_.get(); }
    const QdRGBA& strokeRGBA() const { return strokeRGBA_; }
    const QdRGBA& fillRGBA() const { return fillRGBA_; }

    bool filled = false;
    bool stroked = false;
    // Points, already in page space.
    float lineWidth = 0.1f;
    // Points, truncated.
    int32_t dashPhase = 0;
    // The state's line cap, carried along.
    int32_t lineCap = 0;

protected:
    ~QdDocxPathInfo() override = default;

private:
    QdRef<QdColor> fillColor_;
    QdRef<QdColor> strokeColor_;
    float fillOpacity_ = 1.0f;
    float strokeOpacity_ = 1.0f;
    QdRef<QdArray> dashPattern_;
    QdRGBA strokeRGBA_;
    QdRGBA fillRGBA_;
};
