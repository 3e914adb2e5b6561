// Border styles of ruling paths: which WordprocessingML border (single,
// dashed, dotted, double, thick-thin, triple or none) the paths along one
// border of a table or cell show. The answers index borderStyleName.
#pragma once

#include <cstdint>

#include "docx/model/QdRGBA.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxRunPath;

// The border line being judged, page points.
struct QdBorderSegment {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The style one path shows against the background colour.
int32_t borderStyleForPath(QdDocxRunPath* run, const QdBorderSegment& segment, const QdRGBA& background);
// The runs without those lying within 1 point of one already kept; null for
// null or empty.
QdRef<QdArray> lineGroupForBorder(const QdArray* runs);
// Two or three parallel lines; `gap` receives the gap between them where
// the style writes it out.
int32_t borderStyleForTwoLines(const QdArray* group, float* gap, float gapHint, const QdBorderSegment& segment,
                               const QdRGBA& background);
int32_t borderStyleForThreeLines(const QdArray* group, float* gap, const QdBorderSegment& segment,
                                 const QdRGBA& background);
// The style of a border group of any size: 1 "nil" for none, 23 "triple"
// for more than three.
int32_t borderStyleForLines(const QdArray* group, float* gap, const QdBorderSegment& segment,
                            const QdRGBA& background);
