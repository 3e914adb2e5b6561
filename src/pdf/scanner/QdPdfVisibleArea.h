// The part of a page that a reader sees: its crop box within its media box,
// in the page's user space before the page's rotation. Pages that show
// different parts of one content stream through their boxes each report
// only their own part: the scanner drops characters, paths and images that
// lie wholly outside this area and keeps those that cross its edge.
#pragma once

#include "pdf/graphics/PdfMatrix.h"
#include "pdf/reader/PdfPageAttributes.h"

class PdfGraphicsState;
class PdfPageObject;

class QdPdfVisibleArea {
public:
    // Everything is visible.
    QdPdfVisibleArea() = default;
    explicit QdPdfVisibleArea(const PdfPageObject& page);

    // Whether any of the rectangle (x0, y0) .. (x1, y1), mapped by `m` into
    // user space, lies within the area; a rectangle touching its edge does.
    // Non-finite coordinates count as visible.
    bool showsRectangle(const PdfMatrix& m, double x0, double y0, double x1, double y1) const;
    // Whether any of the box of the character at the state's text position,
    // with its advance (dx, dy) in text space, lies within the area. Without
    // font metrics the character's origin decides.
    bool showsCharacter(const PdfGraphicsState& state, double dx, double dy) const;

    bool isBounded() const { return bounded_; }
    const PdfBox& box() const { return box_; }

private:
    bool bounded_ = false;
    PdfBox box_;
};
