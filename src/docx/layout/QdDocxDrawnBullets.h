// Bullets drawn as shapes. Some writers draw the bullet of a list item as a
// small filled dot or square left of the item's text instead of setting a
// bullet glyph: the text alone does not show where an item starts, and
// one-line items would run together as the lines of one paragraph.
#pragma once

#include "foundation/QdArray.h"

// Sets followsDrawnBullet on each line of `lines` (QdDocxRunTextLine) that
// has a drawn bullet among `paths` (QdDocxRunPath): a filled shape about as
// wide as high and at most about half the line's height, that ends left of
// the line within twice its height and whose middle lies between the line's
// top and its baseline.
void markLinesAfterDrawnBullets(const QdArray* lines, const QdArray* paths);
