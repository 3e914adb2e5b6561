/*
 * Hands a scanned image to the export function for its kind, passing on the fields which that kind
 * needs. The path that function answers is returned unchanged, so a null from it reaches the
 * caller too.
 */
#include "pdf/imagekit/QdPdfImageStreamExporter.h"

#include "pdf/imagekit/QdPdfImageExport.h"

QdString* QdPdfImageStreamExporter::exportImage(const QdPdfScannedImage& image, const char* safeKey,
                                                const QdString* mediaFolder) {
    switch (image.kind) {
        case QdPdfImageKind::Plain:
            return ExportPDFStreamToImage(image.stream, image.width, image.height, image.colorMap, image.maskColors,
                                          image.inlineImage, safeKey, mediaFolder, image.bound);
        case QdPdfImageKind::StencilMask:
            // A stencil has no colours of its own to mask out, so the fill colour goes along,
            // split into its components, where the plain case passes maskColors.
            return ExportPDFStreamToImageMask(image.stream, image.width, image.height, image.colorMap, image.invert,
                                              image.inlineImage, image.fillColor.r, image.fillColor.g,
                                              image.fillColor.b, safeKey, mediaFolder, image.bound);
        case QdPdfImageKind::Masked:
            return ExportPDFStreamToImageMasked(image.stream, image.width, image.height, image.colorMap,
                                                image.maskStream, image.maskWidth, image.maskHeight, image.maskColorMap,
                                                image.maskInvert, safeKey, mediaFolder, image.bound);
        // Differs from the Masked case in passing the matte where that one passes the invert flag.
        case QdPdfImageKind::SoftMasked:
            return ExportPDFStreamToImageMaskedSoft(image.stream, image.width, image.height, image.colorMap,
                                                    image.maskStream, image.maskWidth, image.maskHeight,
                                                    image.maskColorMap, image.matte, safeKey, mediaFolder, image.bound);
    }
    // Reached only by a kind that has no case above, as each case returns.
    return nullptr;
}
