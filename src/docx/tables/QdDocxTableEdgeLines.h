// The ruling lines along one cell edge and the border style they draw.
#pragma once

#include <cstdint>

#include "docx/model/QdRGBA.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxTableLine;

// The lines overlapping the edge by more than max(minimumOverlap, 2),
// smallest overlap first.
QdRef<QdArray> linesAlongEdge(const QdArray* lines, float startX, float startY, float minimumOverlap, float endX,
                              float endY);
// One line per position (within 0.25), the thickest; null for null or empty.
QdRef<QdArray> keepThickestParallelLines(const QdArray* lines);
// Border-style index of one to three lines along the edge (1 none, 23 for
// more than three); `measure` receives what the style operations measure.
int32_t borderStyleForEdgeLines(const QdArray* lines, float* measure, float x1, float y1, float x2, float y2,
                                const QdRGBA& background);
int32_t borderStyleForLine(QdDocxTableLine* line, float* measure, float x1, float y1, float x2, float y2,
                           const QdRGBA& background);
