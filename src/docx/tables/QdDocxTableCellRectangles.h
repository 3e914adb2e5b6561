// Tables drawn as one rectangle per cell: a stroked box round each cell, or
// a filled box under each cell with a white gap between neighbours. The
// table step takes the page's rectangles out of the ruling candidates (a
// box round a note, a shaded panel); these it keeps, as their edges are the
// table's ruling.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

// The rectangle paths of `paths` that tile a grid with one another: each
// lies edge to edge with a neighbour of the same height beside it or of the
// same width above or below it (touching, overlapping by its line, or apart
// by a small gap), the group of neighbours reaching over at least two rows
// and two columns, and at least half of its rectangles holding the middle
// of one of the `textRuns`.
QdRef<QdArray> tiledCellRectangles(const QdArray* paths, const QdArray* textRuns);

// The filled rectangle paths of `paths` that shade a band between two
// vertical `rules`: a rule along each side reaches over the rectangle's
// height, and the rectangle holds the middle of one of the `textRuns`. A
// table ruled only round its outline and shaded in bands has its rows
// nowhere else: the band's top and bottom are the row's edges.
QdRef<QdArray> shadedBandsBetweenRules(const QdArray* paths, const QdArray* rules, const QdArray* textRuns);
