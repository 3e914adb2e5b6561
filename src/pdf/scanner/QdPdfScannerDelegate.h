// QdPdfScannerDelegate: what a page parser implements to receive the drawing
// of one page from its QdPdfScanner.
//
// Every report passes the interpreter's current graphics state, valid only
// during the call: the CTM, text matrix and text position, font, colours,
// opacities, clip paths and the fields stamped for text are read from it.
// Coordinates are PDF user space; the state's CTM maps them onto the page's
// default user space. Objects handed over belong to the scanner: a delegate
// retains what it keeps.
#pragma once

#include <cstdint>

#include "pdf/graphics/PdfMatrix.h"

class GfxShading;
class PdfGraphicsState;
class QdPath;
class QdPdfScanner;
class QdPdfXObjectImage;
class QdString;

class QdPdfScannerDelegate {
public:
    virtual ~QdPdfScannerDelegate() = default;

    // One shown character code: its text (one character, or the few of a
    // ligature or a multi-unit mapping) and its advance in text space,
    // scaled by the font size and including character and word spacing and
    // the horizontal scaling; 0 for combining marks and glyphs without a
    // width, negative under negative spacing or scaling and in vertical
    // writing. The state's text position is still the character's origin.
    // The text may be the one reported for the same character before: a
    // receiver keeps it, if at all, without changing it.
    virtual void didScanText(QdPdfScanner* scanner, const PdfGraphicsState* state, QdString* text, float dx,
                             float dy) = 0;
    // An image exported to a file; its matrix maps the image's unit square
    // into user space.
    virtual void didScanImage(QdPdfScanner* scanner, const PdfGraphicsState* state, QdPdfXObjectImage* image) = 0;
    // A path painted with plain colour: its points in user space, the CTM as
    // its transform and its fill mode set from eoFill. Only the paints that
    // leave a mark are flagged.
    virtual void didScanPath(QdPdfScanner* scanner, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                             bool eoFill) = 0;
    // A path painted with a pattern (the state's fill or stroke pattern);
    // the delegate rasterises the pattern itself. Pattern space is mapped by
    // the pattern's Matrix and then `baseMatrix`, the base matrix of the
    // content stream that paints the path (not the CTM at paint time).
    virtual void didScanPathPattern(QdPdfScanner* scanner, const PdfGraphicsState* state, QdPath* path, bool stroke,
                                    bool fill, bool eoFill, const PdfMatrix& baseMatrix) = 0;
    // A shading painted over the state's clip, from `sh` or a shading
    // pattern; the shading carries its resource name.
    virtual void didScanShadingFill(QdPdfScanner* scanner, const PdfGraphicsState* state,
                                    const GfxShading* shading) = 0;
    // The resolution, in dots per inch, at which the delegate writes the
    // page's images: an image is exported with no more pixels than its
    // drawn size needs at it. 0 exports every image with one pixel per
    // sample.
    virtual int32_t imageResolution() const { return 0; }
};
