// Two columns that pictures hold apart. Where each column of a page holds
// text and pictures in turn, a block of text on one side stands beside a
// picture on the other, so no two lines of the two sides share a height and
// the layout reads the blocks as one column, alternately left and right:
// top to bottom, the text of the two columns then interleaves.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;

// The page's columns (QdDocxRunTextColumn, their sub-columns built, top to
// bottom) with each run of one-block columns that stand alternately on the
// two sides of a white channel, each beside a picture or a block of the
// other side, and not in column order, joined into one column whose two
// sub-columns are the left and the right blocks. The pictures are the
// page's images and shapes of some size; one crossing the channel (other
// than one behind the whole run) keeps the run apart. A run holds at most
// a few dozen blocks, and a page of a few hundred pictures is a drawing and
// is left as it is. A new array.
QdRef<QdArray> joinColumnsBesidePictures(const QdArray* columns, const QdDocxPage* page);
