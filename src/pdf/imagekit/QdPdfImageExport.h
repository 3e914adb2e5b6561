// The image kit's exporters: a PDF image stream, with its colour map and
// its stencil, explicit or soft mask, written as an image file of the work
// folder. The scanner calls them through QdPdfImageStreamExporter; the
// tiling-pattern painter reads an image XObject on its own.
//
// Every exporter answers the path of the file it wrote (a new reference for
// the caller) or null when nothing was written. An image is written with
// one pixel per sample, or with fewer where `bound` asks for fewer (its
// masks alike, so that they stay in step): its pixels follow the size it is
// drawn at, whatever the file says its samples are. An image of more than
// QdBitmap::kMaxPixels samples is dropped before anything is allocated or
// decoded, however small it is drawn.
#pragma once

#include "pdf/graphics/GfxColor.h"
#include "pdf/imagekit/QdPdfImageSampling.h"

class PdfImageColorMap;
class QdString;
class Stream;

// "IMG_<name>_<random>.PNG" (name default "Image"): `width` × `height`
// pixels, the stream's samples through the colour map, rows the data no
// longer supplies black. Colour-key ranges and the inline flag are taken
// and have no effect.
QdString* ExportPDFStreamToImage(Stream* stream, int width, int height, const PdfImageColorMap* colorMap,
                                 const int* maskColors, bool inlineImg, const char* name, const QdString* folder,
                                 QdPdfPixelBound bound = {});

// A stencil mask painted in red, green, blue (16.16 fixed point), name
// default "Mask". A DCT-encoded mask that is not inline is copied as its
// JPEG data ("IMG_<name>_Mask1_<random>.JPEG", the paint lost); a 1-bit
// mask becomes the paint on transparency ("_Mask3_", the colour map's
// Decode says which samples paint); a deeper one a picture of its values
// through the colour map ("_Mask4_"). `invert` is already in the colour
// map's Decode.
QdString* ExportPDFStreamToImageMask(Stream* stream, int width, int height, const PdfImageColorMap* colorMap,
                                     bool invert, bool inlineImg, GfxColorComp red, GfxColorComp green,
                                     GfxColorComp blue, const char* name, const QdString* folder,
                                     QdPdfPixelBound bound = {});

// An image with an explicit mask: the image and the mask (in white) are
// exported under "<name>" and "<name>_Mask", then composed into
// "IMG_<name>_Masked_<random>.PNG" (CreateMaskedImageFile).
QdString* ExportPDFStreamToImageMasked(Stream* stream, int width, int height, const PdfImageColorMap* colorMap,
                                       Stream* maskStream, int maskWidth, int maskHeight,
                                       const PdfImageColorMap* maskColorMap, bool maskInvert, const char* name,
                                       const QdString* folder, QdPdfPixelBound bound = {});

// An image with a soft mask: as above with the soft mask exported as a gray
// picture under "<name>_SMask". The Matte colour is taken and not used.
QdString* ExportPDFStreamToImageMaskedSoft(Stream* stream, int width, int height, const PdfImageColorMap* colorMap,
                                           Stream* maskStream, int maskWidth, int maskHeight,
                                           const PdfImageColorMap* maskColorMap, const double* matte, const char* name,
                                           const QdString* folder, QdPdfPixelBound bound = {});

// An image XObject read from its own dictionary (no resources: a named
// colour space must be a device space), exported by the exporter its
// masks call for; a stencil mask is painted black.
QdString* ExportPDFImageXObjectToImage(Stream* stream, const char* name, const QdString* folder);
