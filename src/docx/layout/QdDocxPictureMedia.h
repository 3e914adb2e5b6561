// Picture media and wrapping: the last step of the page layout gives every
// image its final media file, decides for every image and path whether it
// can stand in front of the text, and anchors every picture-like run. The
// overlap tests it decides with also keep shape groups apart where an image
// was drawn between their paths.
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"

class QdDocxPage;
class QdDocxRunPict;
class QdPDFOptions;

// Drawing orders up to this bound count as "above" in the overlap tests.
inline constexpr int32_t kHighestDrawingOrder = 99999;

// The page box a picture covers: an image's frame (which holds a turned
// image's outline), a text path's box turned with it, else the bounds.
QdRect coveredBox(const QdDocxRunPict* picture);

// Overlap tests of a rectangle against the page's objects. The rectangle is
// narrowed first so that touching edges do not count: a side above 4 points
// loses 2 points at each end (6 and 3 for tables), a shorter side becomes a
// 0.2-point sliver at its middle.
// A text run (of class QdDocxRunText) drawn at lowestZ or later, by frame.
bool textOverlapsAbove(const QdDocxPage* page, QdRect rect, int32_t lowestZ);
// Any text box, by its bounds.
bool textBoxOverlaps(const QdDocxPage* page, QdRect rect);
// An image run drawn from lowestZ to highestZ, by frame.
bool imageOverlapsBetween(const QdDocxPage* page, QdRect rect, int32_t lowestZ, int32_t highestZ);
// A path run drawn at lowestZ or later, by bounds.
bool pathOverlapsAbove(const QdDocxPage* page, QdRect rect, int32_t lowestZ);
// A table drawn at lowestZ or later, or one whose text, drawn after the
// picture first drawn at firstZ, lies on the rectangle; by bounds.
bool tableOverlapsAbove(const QdDocxPage* page, QdRect rect, int32_t lowestZ, int32_t firstZ);

// Every image run with an image file gets a relationship of the output
// document, whose id replaces the run's. Nothing without a document.
void registerImageRelationships(QdDocxPage* page);

// The last layout step. Media: each image is saved optimised as "IMG_<i>"
// (i its place in `images`) beside the first image's file, at the options'
// image resolution and quality (null: the defaults); the run and its
// relationship move to the new file only when that file exists and the
// relationship could be moved, so a failed save keeps the original file.
// Wrapping: an image of opacity above 0.6 with no text, text box, table or
// path drawn over it, and a path with no text, text box, table or image
// drawn over it, stand in front of the text. Fading: then an image the
// PDF draws at an opacity below 1 (`drawnOpacity`) moves to a PNG copy with
// that opacity in its alpha and becomes opaque, when the copy could be
// saved and its relationship moved.
// Anchoring: images, paths, text boxes, text paths and floating tables, in
// that order.
void saveImageMedia(QdDocxPage* page, const QdPDFOptions* options);
