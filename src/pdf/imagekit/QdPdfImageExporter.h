// What the scanner knows of one drawn image, and the interface through which
// it has the image written to a file of the work folder. The scanner asks
// only for images it has not exported on the current page yet.
#pragma once

#include "pdf/graphics/GfxColor.h"
#include "pdf/imagekit/QdPdfImageSampling.h"

class PdfImageColorMap;
class QdString;
class Stream;

enum class QdPdfImageKind {
    // Samples in a colour space, possibly with colour-key ranges.
    Plain,
    // A 1-bit stencil painted in the fill colour.
    StencilMask,
    // Samples with an explicit Mask stream.
    Masked,
    // Samples with an SMask stream.
    SoftMasked,
};

// The interpreter's values, valid during the report only.
struct QdPdfScannedImage {
    QdPdfImageKind kind = QdPdfImageKind::Plain;
    Stream* stream = nullptr;
    int width = 0;
    int height = 0;
    const PdfImageColorMap* colorMap = nullptr;
    bool inlineImage = false;
    // Plain: low and high sample value per component, or null.
    const int* maskColors = nullptr;
    // StencilMask: whether set bits are the unpainted ones, and the paint.
    bool invert = false;
    GfxRGB fillColor;
    // Masked and SoftMasked: the mask's samples.
    Stream* maskStream = nullptr;
    int maskWidth = 0;
    int maskHeight = 0;
    const PdfImageColorMap* maskColorMap = nullptr;
    // Masked: whether set mask bits are the visible ones.
    bool maskInvert = false;
    // SoftMasked: the Matte colour, one value per image component, or null.
    const double* matte = nullptr;
    // Set by the scanner, not the interpreter: the most pixels the drawing
    // needs (the image's drawn size at its delegate's resolution).
    QdPdfPixelBound bound;
};

class QdPdfImageExporter {
public:
    virtual ~QdPdfImageExporter() = default;
    // Writes the image into `mediaFolder` under a name made from `safeKey`;
    // the path of the file written (a new reference for the caller), or
    // null when nothing could be written.
    virtual QdString* exportImage(const QdPdfScannedImage& image, const char* safeKey, const QdString* mediaFolder) = 0;
};
