// Shapes to images: vector drawings made of many paths (logos, charts, maps)
// do not survive as editable shapes in a word-processing document, so the
// page's paths are gathered into groups of neighbours and every dense group
// is drawn into one image that takes the paths' place.
//
// Paths are found by their frame (QdDocxRunPath::pathFrame); a path is
// "large" when its frame is wider and higher than 48 points and covers more
// than 75% of the page.
#pragma once

#include <cstdint>

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;
class QdDocxRunImage;
class QdPDFOptions;

// Past this many paths a page is never grouped: all its paths become one
// picture at once.
inline constexpr int32_t kMostPathsGrouped = 2000;

// Step 15 of the page layout, for .docx and HTML output. Conversion is
// wanted when the options ask for it (null: the defaults), when the page has
// more than 30 paths, or when its paths hold more than 150 elements in all.
// A page of more than kMostPathsGrouped paths becomes one image of them all;
// otherwise every dense group of neighbouring paths (within 16 points)
// becomes an image. A group's paths leave `paths` only once its image was
// added, so a group that gives no image (one path, a failed drawing, no
// output document) stays as shapes. Polls the page's cancel flag.
void convertPathsToImages(QdDocxPage* page, const QdPDFOptions* options);

// HTML output in the flowing layout (the options' layoutMode 1), which
// groups paths wider and keeps every group.
bool isFlowingHTMLLayout(const QdDocxPage* page, const QdPDFOptions* options);

// The paths (two or more) drawn into "Merge<N>Paths" in the work folder's
// "tempMedia"; a new image run (retain count 1) taking its drawing order
// from the last path, or null for fewer than two paths, a page without an
// output document, or a drawing that wrote no file.
QdDocxRunImage* rasterizePathGroup(const QdDocxPage* page, const QdArray* paths);

// The groups of neighbouring paths to draw, each sorted by zIndex, as a new
// array of path arrays. dx and dy (negative) grow each path's frame on every
// side before it is compared. A group is cut where an image drawn between
// its paths overlaps them. With `flowingLayout` (HTML in flowing layout) dx
// is doubled, dy halved and every group kept; otherwise only dense groups
// are kept. Stops early, with the groups found so far, once the page's
// cancel flag is set.
QdRef<QdArray> groupPathsByProximity(const QdDocxPage* page, const QdArray* paths, float dx, float dy,
                                     bool flowingLayout);

// The groups of neighbouring paths as `groupPathsByProximity` finds them
// outside the flowing layout, the sparse groups (a plain rectangle) kept too.
QdRef<QdArray> groupEveryPathByProximity(const QdDocxPage* page, const QdArray* paths, float dx, float dy);

// The first path and, in the order the paths join, every path connected to
// it: a path joins when its frame, grown by −dx and −dy on every side,
// overlaps the frame of a path of the group by more than 0.01 both ways,
// when it comes from an annotation exactly when the first path does, and
// when it is not large. Among the paths that could join, the one earliest in
// `paths` joins first. A large first path that covers most of the page, or
// that paints nothing but white, stays alone. A new array.
QdRef<QdArray> collectConnectedPaths(const QdDocxPage* page, const QdArray* paths, float dx, float dy);
