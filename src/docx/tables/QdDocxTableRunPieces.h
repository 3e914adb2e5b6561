// A text run that reaches over the edges of table cells, cut into the
// pieces that each cell holds. A run merged from the characters of one
// text-showing operation may cross a ruling line (a row of a report drawn as
// one string, a sign shown with the amount before it), while every
// character belongs to the one cell it is drawn in.
#pragma once

#include <vector>

#include "foundation/QdRef.h"

class QdDocxRunText;

// Where each word of the run lies along its baseline is estimated from the
// run's frame, the PDF's own blank and the kinds of its characters (every
// character alike when the blank is as wide as the text's mean character,
// as in a fixed-pitch font). Consecutive words whose middles fall between
// the same two of the ascending `edges` make one piece, with the blanks
// after them up to the edge. A word that an edge crosses is parted only
// where a sign meets the rest of it (an amount's sign against its cell's
// edge). The pieces, left to right, are new runs with the run's properties
// and order over the part of its frame they take; none when the words all
// fall between the same two edges.
std::vector<QdRef<QdDocxRunText>> splitRunAtEdges(const QdDocxRunText* run, const std::vector<float>& edges);
