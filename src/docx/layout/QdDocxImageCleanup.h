// Merging of a page's touching pictures: image runs that belong together
// (pieces of one photo, tiles of a scan) are drawn into one image file, and
// a page of more than 1500 pictures becomes a single one.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;
class QdPDFOptions;

// More than 1500 image runs become one merged image; otherwise, when the
// options merge images (null options: the defaults), every group of
// touching images becomes one. Merging is strict unless the output is HTML
// in the flowing layout. Images whose merge wrote no file stay as they
// were; the page's objects are renumbered.
void mergeTouchingImages(QdDocxPage* page, const QdPDFOptions* options);

// The first image of `images` and every image connected to it through
// imagesShouldMerge, in the order they joined, as a new array. With
// `strict`, a painted image (a rasterised shading or pattern fill) never
// draws others in, a painted first image stays alone, and an image only
// joins when it was drawn right before or after an unpainted member.
QdRef<QdArray> touchingImageGroup(const QdArray* images, bool strict);
