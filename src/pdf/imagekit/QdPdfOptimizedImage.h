// Optimised saving: an image file re-encoded, or scaled down to the image
// resolution of the options, before it goes into the package.
#pragma once

#include <cstdint>

class QdString;

// The image is taken to be at 144 dpi: at `dpi` below 95% of that it is
// scaled down by dpi / 144. A scaled copy is saved as
// "IMG_<name>_Opt_<random>.JPEG" at `quality` (0 to 1), or as ".PNG" when
// a PNG file has transparency (judged on a 16-pixel grid). An image that is
// not scaled is re-encoded only when opaque, at least 512 × 512 pixels and
// `quality` at most 0.9. Answers the new file's path (a new reference for
// the caller), or null when the file is best kept as it is, is smaller than
// 32 pixels on a side, cannot be read, or the copy cannot be saved.
QdString* QdPdfSaveOptimizedImage(const QdString* imagePath, const char* name, const QdString* folder, int32_t dpi,
                                  float quality);
