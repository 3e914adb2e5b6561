// The boxes of a PDF page and the choice of the one the page is shown by.
// The page parsers choose; the document model only ever sees the result.
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"

// The five boxes of a PDF page as the reader gives them: x1, y1, x2, y2 each.
struct QdPageBoxes {
    double mediaBox[4] = {0, 0, 0, 0};
    double cropBox[4] = {0, 0, 0, 0};
    double bleedBox[4] = {0, 0, 0, 0};
    double trimBox[4] = {0, 0, 0, 0};
    double artBox[4] = {0, 0, 0, 0};
};

// Box kind 0 MediaBox, 2 BleedBox, 3 TrimBox, 4 ArtBox, anything else
// CropBox, as {x, y, width, height}; an empty, degenerate or infinite box
// gives A4 {0, 0, 595, 842}; a rotation of 90 or 270 degrees (any integer,
// taken modulo 360) exchanges x with y and width with height.
QdRect SelectPageBox(const QdPageBoxes& boxes, int32_t boxKind, int32_t rotation);
