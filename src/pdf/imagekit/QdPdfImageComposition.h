// An image and its mask composed into one image with alpha: the mask's
// values become the image's alpha.
#pragma once

#include <memory>

#include "platform/QdBitmap.h"

class QdString;

// Loads both files and saves their composition as
// "IMG_<name>_Masked_<random>.PNG" (name default "Masked") in the folder:
// the path (a new reference for the caller), or null when a file cannot be
// loaded, the composition is blank or nothing could be written.
QdString* CreateMaskedImageFile(const QdString* imagePath, const QdString* maskPath, const char* name,
                                const QdString* folder);

// The composition, W × H pixels for the larger width and the larger height
// of the two, each scaled to that size by nearest neighbour at pixel
// centres. Its colour is the image's (over opaque red where the image has
// alpha) and its alpha the mask's value: the mask's alpha where it has one
// below 255, else its luminance (pure white 254). Null when either bitmap
// is empty, W × H is over QdBitmap::kMaxPixels, or no pixel has an alpha
// of 3 or more.
std::unique_ptr<QdBitmap> createImageWithMaskBitmap(const QdBitmap& image, const QdBitmap& mask);
