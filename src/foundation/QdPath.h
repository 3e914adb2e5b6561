// QdPath: the engine's vector path, with shape tests, its bounding box and
// winding orientation, subpath splitting and VML and SVG path text.
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"

class QdArray;
class QdString;

enum QdPathElementKind : int32_t {
    QdPathMoveTo = 0,
    QdPathLineTo = 1,
    // Control point (x1, y1) and end (x2, y2); nothing in the engine makes one.
    QdPathQuadCurveTo = 2,
    // Controls (x1, y1), (x2, y2) and end (x3, y3).
    QdPathCurveTo = 3,
    // Repeats the floats of the element before it.
    QdPathClose = 4,
};

struct QdPathElement {
    int32_t kind;
    float x1, y1, x2, y2, x3, y3;
};

enum QdFillMode : int32_t {
    QdFillNonZero = 0,
    QdFillEvenOdd = 1,
};

class QdPath : public QdObject {
public:
    QdPath();
    QdPath* initWithPath(const QdPath* other);

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    const QdPathElement& elementAtIndex(int32_t index) const { return elements_[index]; }
    const QdPathElement* begin() const { return elements_; }
    const QdPathElement* end() const { return elements_ + count_; }

    void reserveElements(int32_t n);
    // False when nothing is appended: a moveTo right after another replaces
    // its point.
    bool moveTo(float x, float y);
    bool lineTo(float x, float y);
    bool curveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    bool closePath();
    void applyTransform(float a, float b, float c, float d, float tx, float ty);
    // Owned by the caller.
    QdPath* transformedCopy(float a, float b, float c, float d, float tx, float ty) const;

    QdRect boundingBox() const;
    bool isRectangle(float tolerance);
    bool isBent(float tolerance) const;
    bool isSmallClosedShape() const;
    // 1 or 2 when every subpath winds that way, 3 when they differ.
    int32_t orientation();
    // Diagnostic text, valid until the calling thread's next call.
    const char* pathDescription() const;
    // One path per moveTo; owned by the caller.
    QdArray* subpaths() const;
    // One path per moveTo, or null when a segment is slanted or curved; owned
    // by the caller.
    QdArray* splitSubpaths(bool closeEach) const;
    // Owned by the caller.
    QdString* vmlPathString(float scale) const;
    QdString* svgPathString(float scale) const;

    QdObject* copy() const override;
    const char* className() const override;

    int32_t fillMode = QdFillNonZero;
    // Kept and copied with the path; the path's own operations never apply it.
    QdMatrix transform;

protected:
    ~QdPath() override;

private:
    void append(const QdPathElement& element);
    bool endsWith(int32_t kind) const;

    QdPathElement* elements_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t lastMoveTo_ = 0;
    int32_t orientation_ = 0;
    int32_t shape_ = 0;
};

// Winding of one closed point list: 1 when the shoelace sum is positive,
// otherwise 2.
int32_t pathOrientation(const QdPoint* points, int32_t count);
