/*
 * Draws one page by running its content stream, then its annotations, through a single
 * PdfContentInterpreter built for the call. drawPage first settles rotation, page box and
 * clipping, because the interpreter takes them at construction. Contents and annotations each run
 * between saveState and restoreState, so graphics state left by the contents does not carry into
 * the annotations. readPageAnnotations builds a new list on each call and fills in appearances
 * before the list is walked. Standard exceptions raised on the way are turned into a PdfDrawResult
 * in drawPage.
 */
#include "pdf/scanner/PdfPageDrawing.h"

#include <cstdio>
#include <filesystem>
#include <ios>
#include <system_error>

#include "pdf/fonts/PdfFormFontTable.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfAnnotation.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfPageAttributes.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/PdfContentInterpreter.h"

namespace {

// Corrects by one turn at most, which covers sums from -360 to 719: 270 + 180 = 450 becomes 90,
// and -90 becomes 270.
int normalizedRotation(int rotate) {
    if (rotate >= 360) return rotate - 360;
    if (rotate < 0) return rotate + 360;
    return rotate;
}

// The part of the box that a slice in pixels at the resolutions covers,
// turned with the page.
PdfBox sliceBox(const PdfBox& box, int rotate, double sx, double sy, const PdfPixelSlice& slice) {
    const int x = slice.x;
    const int y = slice.y;
    const int w = slice.width;
    const int h = slice.height;
    // Pixel y grows downwards and PDF y upwards, so the unturned page measures y from box.y2. At
    // 90 and 270 the slice's x runs along the page's y axis, hence sx there scales y coordinates.
    // With a 612 × 792 box at the origin, 144 dpi (0.5 points per pixel) and a slice at 100,200 of
    // 300 × 400, rotation 0 gives 50,492 to 200,692 and rotation 90 gives 100,50 to 300,200.
    switch (rotate) {
        case 90:
            return {box.x1 + y * sy, box.y1 + x * sx, box.x1 + (y + h) * sy, box.y1 + (x + w) * sx};
        case 180:
            return {box.x2 - (x + w) * sx, box.y1 + y * sy, box.x2 - x * sx, box.y1 + (y + h) * sy};
        case 270:
            return {box.x2 - (y + h) * sy, box.y2 - (x + w) * sx, box.x2 - y * sy, box.y2 - x * sx};
        default:
            return {box.x1 + x * sx, box.y2 - (y + h) * sy, box.x1 + (x + w) * sx, box.y2 - y * sy};
    }
}

// A point is 1/72 inch, so 144 dpi gives 0.5. A resolution of zero or below counts as one point
// per pixel, which avoids dividing by zero.
double pointsPerPixel(double dpi) {
    return dpi > 0 ? 72.0 / dpi : 1.0;
}

// The form asks for its widgets' appearances to be made from the fields'
// values.
bool needsAppearances(const PdfDictionaryObject* acroForm) {
    if (!acroForm) return false;
    PdfObjectValue value;
    acroForm->valueForKey("NeedAppearances", value);
    // Anything but a boolean true counts as no, a number or name included.
    return value.isBoolean() && value.booleanValue();
}

// Fits QdCancelHandle to the PdfAbortCheck signature. The data is the request's cancel pointer and
// is used without a null test, so the request must carry a handle.
int cancelRequested(void* cancel) {
    return static_cast<const QdCancelHandle*>(cancel)->isCancelled() ? 1 : 0;
}

void drawPageAnnotations(PdfContentInterpreter& interpreter, PdfPageObject& page, bool printing) {
    const std::unique_ptr<PdfAnnotationList> annotations = readPageAnnotations(page);
    if (globalParams() && globalParams()->printsCommands() && annotations->count() > 0) {
        std::printf("***** Annotations\n");
    }
    for (int i = 0; i < annotations->count(); ++i) {
        // The state's number counts from 1, while draw() takes the index from 0.
        interpreter.state().annotationNumber = i + 1;
        annotations->annotationAt(i).draw(interpreter, printing, i);
    }
}

}  // namespace

std::unique_ptr<PdfAnnotationList> readPageAnnotations(PdfPageObject& page) {
    auto annotations = std::make_unique<PdfAnnotationList>(page.document(), page.crossRefTable(), page.annots());
    PdfObjectValue acroForm;
    // Without a document or catalog acroForm is never filled in, and the steps below have to work
    // without a form.
    if (PdfDocumentCatalog* catalog = page.document() ? page.document()->catalog() : nullptr) {
        catalog->acroForm().resolve(page.crossRefTable(), acroForm, 0);
    }
    const PdfFormFontTableReader fonts;
    const PdfDictionaryObject* form = acroForm.dictionaryValue();
    // needsAppearances answers false for a null form, so the dereference happens only with a
    // dictionary. The FreeText step takes the pointer itself and runs either way.
    if (needsAppearances(form)) annotations->buildFormAppearances(*form, fonts);
    annotations->buildFreeTextAppearances(page.annots(), form, fonts);
    return annotations;
}

// A failure ends the drawing; the interpreter owns its states and parsers,
// so nothing of the drawing outlives it.
PdfDrawResult drawPage(PdfPageObject& page, PdfDrawingReceiver* receiver, const PdfDrawRequest& request) {
    try {
        const int rotate = normalizedRotation(request.rotate + page.rotate());
        const PdfBox& base = request.useMediaBox ? page.mediaBox() : page.cropBox();
        PdfBox box = base;
        bool crop = request.crop;
        if (const std::optional<PdfPixelSlice>& slice = request.slice) {
            // The slice is measured on the page as turned, so it needs the summed rotation, not
            // the page's own. It is cut from the base box, whichever of the two boxes that is.
            box = sliceBox(base, rotate, pointsPerPixel(request.hDPI), pointsPerPixel(request.vDPI), *slice);
        } else if (!request.useMediaBox) {
            // The page box is already the crop box here, so clipping to it again would add
            // nothing. For a slice or the media box the request's own choice stands.
            crop = false;
        }
        if (globalParams() && globalParams()->printsCommands()) {
            const PdfBox& media = page.mediaBox();
            const PdfBox& cropped = page.cropBox();
            std::printf("***** MediaBox = ll:%g,%g ur:%g,%g\n", media.x1, media.y1, media.x2, media.y2);
            std::printf("***** CropBox = ll:%g,%g ur:%g,%g\n", cropped.x1, cropped.y1, cropped.x2, cropped.y2);
            std::printf("***** Rotate = %d\n", page.rotate());
        }
        // The handle is only read through the interpreter's abort data.
        PdfContentInterpreter interpreter(page.document(), receiver, page.resources().dictionaryValue(), request.hDPI,
                                          request.vDPI, box, crop ? &page.cropBox() : nullptr, rotate, &cancelRequested,
                                          const_cast<QdCancelHandle*>(request.cancel), page.fontCache());
        PdfObjectValue contents;
        page.contents().resolve(page.crossRefTable(), contents, 0);
        // A page without contents is still drawn: its annotations follow below.
        if (!contents.isNull()) {
            interpreter.saveState();
            interpreter.drawContents(contents, true);
            interpreter.restoreState();
        }
        if (request.drawAnnotations) {
            interpreter.saveState();
            // Set after saveState and before the first annotation, so that it holds for all of
            // them and not for the page contents.
            interpreter.state().drawingAnnotations = true;
            drawPageAnnotations(interpreter, page, request.printing);
            interpreter.restoreState();
        }
        return PdfDrawResult::Drawn;
    } catch (const std::bad_alloc&) {
        return PdfDrawResult::OutOfMemory;
    } catch (const std::ios_base::failure&) {
        return PdfDrawResult::FileError;
    } catch (const std::filesystem::filesystem_error&) {
        return PdfDrawResult::FileError;
    } catch (const std::exception&) {
        // The types caught above derive from std::exception as well, so this handler has to stay
        // last, or they would all be reported as Failed.
        return PdfDrawResult::Failed;
    }
}
