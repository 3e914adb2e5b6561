// Page images to and from the engine's image library. The library keeps a
// 32-bit pixel as one machine word with red in the top byte, then green,
// then blue, and its images have three samples (the low byte is unused).
#pragma once

#include "pdf/imagekit/PageImage.h"

struct Pix;

// A new 32-bit image of the record's pixels with its resolution, or null for
// a record without pixels, with a size of 0 or below, rows shorter than its
// pixels, or a pixel size other than 3 or 4 bytes. The record keeps its
// buffer.
Pix* pageImageToPix(const PageImage& image);

// A new record of the image's pixels (layout 5, 4 bytes a pixel, rows
// width × 4 apart, the image's horizontal resolution) in a buffer from
// malloc that the caller frees; images of another depth are converted to 32
// bits first. An empty record for no image or when memory runs out.
PageImage pixToPageImage(Pix* image);
