// How an image stream's samples become the pixels of its file: one pixel
// per sample, or fewer pixels where the image is drawn smaller than its
// samples. A pixel that stands for several samples averages a few of them
// (at most kQdPdfSampleTaps across and as many down), spread evenly over
// the part of the image it stands for: the colour work then follows the
// pixels written, not the samples stored, and no bitmap of the image's own
// size is ever made.
#pragma once

#include <cstdint>

class QdBitmap;
class Stream;

constexpr int kQdPdfSampleTaps = 4;

// The most pixels an image needs across and down where it is drawn, at the
// resolution its file is written at. A side of 0 leaves that side as the
// image has it.
struct QdPdfPixelBound {
    int32_t width = 0;
    int32_t height = 0;
};

// The pixel size of an image of width x height samples under the bound:
// each side the image's own or the bound's, whichever is smaller.
void QdPdfBoundedImageSize(int32_t width, int32_t height, QdPdfPixelBound bound, int32_t& outWidth, int32_t& outHeight);

// Writes one pixel of the bitmap (3 bytes blue, green, red, or 4 with
// alpha) from the samples of one image pixel.
using QdPdfPixelOfSamples = void (*)(const void* context, const uint8_t* samples, uint8_t* pixel);

// Fills the bitmap from the stream's `sourceWidth` x `sourceHeight` samples
// of `components` x `bits`, top row first. Each bitmap pixel averages the
// pixels `pixelOf` makes of its samples; with four bytes, the colour is
// weighted by alpha, so that a pixel partly covered keeps its colour. The
// number of bitmap rows filled: rows after the data ends are left as they
// were; -1 when the samples cannot be read at all.
int32_t QdPdfFillFromSamples(Stream& stream, int32_t sourceWidth, int32_t sourceHeight, int components, int bits,
                             QdBitmap& bitmap, QdPdfPixelOfSamples pixelOf, const void* context);
