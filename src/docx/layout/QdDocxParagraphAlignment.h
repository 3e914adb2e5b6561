// The alignment of paragraphs guessed from the edges of their lines: of a
// whole column, of one line against its column, of three one-line
// paragraphs, and whether one-line paragraphs wrap like one paragraph.
// Alignment codes are those of the paragraph properties: 0 left, 1 right,
// 2 center, 3 both, 4 distribute.
#pragma once

#include <cstdint>

#include "foundation/QdArray.h"
#include "foundation/QdGeometry.h"

class QdDocxRunTextLine;

// What countAlignedLines compares.
enum QdLineEdgeMode : int32_t { QdLeftEdges = 0, QdRightEdges = 1, QdCentres = 2, QdBothEdges = 3 };

// The largest number of lines whose edge (or centre) lies within 3 points of
// one line's; 0 for null or empty.
int32_t countAlignedLines(const QdArray* lines, int32_t mode);
// The alignment of a column of lines (its first line set aside) with the
// lines' union `linesBox` in the column rectangle `column`.
int32_t detectColumnAlignment(const QdArray* lines, QdRect linesBox, QdRect column);
// The alignment of one line, from its edges against `region` and the
// previous line (may be null), starting from the column's `alignment`.
int32_t detectLineAlignment(const QdDocxRunTextLine* line, const QdDocxRunTextLine* previous, int32_t alignment,
                            QdRect region, QdRect column);
// Whether consecutive one-line paragraphs look like the wrapped lines of one
// paragraph of that alignment: each next first word would not have fitted
// on the line before. The list must not be empty.
bool wrapsLikeOneParagraph(const QdArray* paragraphs, int32_t alignment);
// The alignment that the first lines of exactly three paragraphs share; 0
// for any other count.
int32_t alignmentOfThreeParagraphs(const QdArray* paragraphs);
