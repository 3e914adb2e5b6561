// PdfDrawingReceiver: what receives the drawing of a page. The page drawing
// hands one to the content interpreter, which reports to it, with its
// current graphics state, every font selection, character, painted path,
// pattern paint, shading and image; the state is valid during the call only.
// QdPdfScanner is the receiver of a conversion.
#pragma once

#include <cstdint>

#include "pdf/graphics/PdfMatrix.h"

class GfxFont;
class GfxShading;
class PdfGraphicsState;
class PdfObjectValue;
struct QdPdfScannedImage;

class PdfDrawingReceiver {
public:
    virtual ~PdfDrawingReceiver() = default;

    // Tf selected the font.
    virtual void qdpdf_callBack_didScanFont(const PdfGraphicsState* state, GfxFont* font, double fontSize) = 0;
    // One decoded character code with its Unicode values (any count) and its
    // advance in text space, which may be 0 or negative.
    virtual void qdpdf_callBack_didScanText(const PdfGraphicsState* state, const uint32_t* unicode, int unicodeCount,
                                            double dx, double dy) = 0;
    // The state's current path was painted; the flags say which paints used
    // plain colour.
    virtual void qdpdf_callBack_didScanPath(const PdfGraphicsState* state, bool stroke, bool fill, bool eoFill) = 0;
    // The state's current path was painted; the flags say which paints used
    // a pattern. `nameKey` names the pattern within the form tree;
    // `baseMatrix` is the base matrix of the content stream painting it,
    // into which pattern space maps.
    virtual void qdpdf_callBack_didScanPathPattern(const PdfGraphicsState* state, bool stroke, bool fill, bool eoFill,
                                                   const char* nameKey, const PdfMatrix& baseMatrix) = 0;
    virtual void qdpdf_callBack_didScanShadingFill(const PdfGraphicsState* state, const GfxShading* shading,
                                                   const char* nameKey) = 0;
    // An image of any kind: plain samples (with colour-key ranges or not), a
    // stencil mask in the fill colour, samples with a Mask or with an SMask.
    // `ref` is the XObject's reference as found in the resources (null or
    // not a reference for inline images); `nameKey` names it within the
    // form tree.
    virtual void qdpdf_callBack_didScanImage(const PdfGraphicsState* state, const PdfObjectValue* ref,
                                             const QdPdfScannedImage& image, const char* nameKey) = 0;
};
