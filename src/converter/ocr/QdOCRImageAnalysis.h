// Measurements on a recognised page image that the engine does not give:
// the colours of a word and its background, whether a line is bold, how
// thick a ruling line is, where pictures stand, and a picture cut out as a
// file.
//
// Images are Leptonica images. The colour analyses read the engine's input
// image at 32 bits per pixel (red in the top byte, then green, then blue);
// other depths give no measurement. The gray value of a pixel is the whole
// part of 0.299 red + 0.587 green + 0.114 blue.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/QdGeometry.h"

struct Pix;
typedef struct Pix PIX;
class QdArray;
class QdOCRRecognizedBlock;

// Sets the block's text and background colours from the pixels in and
// around its box: a ring around the box decides whether the background is
// light, and the darkest (on light) or brightest (on dark) pixel inside is
// the text colour. A box entirely outside the image keeps its colours.
void estimateColors(QdOCRRecognizedBlock* block, PIX* image);

// True when the dark strokes crossing every third row of `rect` are, on
// average, wider than a regular weight of the line's height would make
// them. False for rectangles under 10 pixels on a side.
bool isBoldByStrokeWidth(PIX* image, QdRect rect);

// Sets the thickness of a ruling line (kind 1) from its box: the longest run
// of rows (horizontal line, block type 12) or columns (vertical, 13) that
// are dark over a fifth of their length; 1 for other block types.
void lineThickness(QdOCRRecognizedBlock* block, PIX* image);

// Picture blocks (count 1, owned by the caller) for the foreground regions
// of the 1-bit `thresholded` image outside the text lines that are wider
// and taller than 12 points; null without a 1-bit image. `textLines`: the
// text-line rectangles of the page; `haveLayout` false when the engine gave
// no iterator (the warning then goes to standard error). The blocks are
// numbered from firstId + 1 in the order the regions are found.
QdArray* detectPictureRegions(PIX* thresholded, const std::vector<QdRect>& textLines, bool haveLayout,
                              int32_t resolution, int32_t imageWidth, int32_t imageHeight, int32_t firstId);

// Writes the part of `image` under the block's box to `path` as PNG, with
// the text lines of the other blocks (pictures aside) that overlap it
// painted out in their background colour (white when they have none).
// The file appears whole or not at all. True when it was written.
bool saveBlockImage(PIX* image, const QdOCRRecognizedBlock* block, QdArray* blocks, const char* path);
