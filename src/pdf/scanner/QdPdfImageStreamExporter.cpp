/*
 * Sends a scanned image to the export function that fits its kind, and hands that function's
 * result back unchanged. The image record carries the fields of every kind together, and each
 * branch passes on just those its kind needs.
 */
#include "QdPdfImageStreamExporter.h"

#include "QdPdfImageExport.h"

// The caller owns the returned path: QdPdfPatternCell.cpp, for one, adopts the reference and
// treats null as an image that was not written.
QdString* QdPdfImageStreamExporter::exportImage(const QdPdfScannedImage& image, const char* safeKey,
                                                const QdString* mediaFolder) {
    switch (image.kind) {
        case QdPdfImageKind::Plain:
            return ExportPDFStreamToImage(image.stream, image.width, image.height, image.colorMap, image.maskColors,
                                          image.inlineImage, safeKey, mediaFolder);
        case QdPdfImageKind::StencilMask:
            // A stencil has no colours of its own, so the fill colour goes along, one component at
            // a time.
            return ExportPDFStreamToImageMask(image.stream, image.width, image.height, image.colorMap, image.invert,
                                              image.inlineImage, image.fillColor.r, image.fillColor.g,
                                              image.fillColor.b, safeKey, mediaFolder);
        case QdPdfImageKind::Masked:
            return ExportPDFStreamToImageMasked(image.stream, image.width, image.height, image.colorMap,
                                                image.maskStream, image.maskWidth, image.maskHeight, image.maskColorMap,
                                                image.maskInvert, safeKey, mediaFolder);
        case QdPdfImageKind::SoftMasked:
            return ExportPDFStreamToImageMaskedSoft(image.stream, image.width, image.height, image.colorMap,
                                                    image.maskStream, image.maskWidth, image.maskHeight,
                                                    image.maskColorMap, image.matte, safeKey, mediaFolder);
    }
    // Reached when `kind` holds none of the values above.
    return nullptr;
}
