// Drawing a page: its contents, then its annotations' appearances, through
// a content interpreter that reports what is painted to the receiver the
// caller hands in. The page itself knows nothing of who draws it.
#pragma once

#include <memory>

class PdfAnnotationList;
class PdfDrawingReceiver;
class PdfPageObject;

// Asked with its data before every object and every report while a page is
// drawn; a non-zero answer ends the drawing early.
using PdfAbortCheck = int (*)(void* data);

// How a page drawing ended. What was reported before a failure stands, so a
// failed page is reported only in part.
enum class PdfDrawResult : int {
    Drawn = 0,  // to its end, or up to a cancel
    OutOfMemory = 1,
    FileError = 2,
    Failed = 3,
};

// Draws the page, reporting to `receiver` (may be null: the contents then
// run without reports): user space under the page's own rotation plus
// `rotate`, the crop box as the page box unless `useMediaBox`. The
// annotations follow the contents when asked: the caller has weighed the
// reader's configuration.
PdfDrawResult drawPage(PdfPageObject& page, PdfDrawingReceiver* receiver, double hDPI, double vDPI, int rotate,
                       bool useMediaBox, bool crop, bool printing, PdfAbortCheck abortCheck, void* abortData,
                       bool drawAnnotations);
// The same for the part of the page (in pixels at the resolutions) given by
// the slice; a negative width or height draws the whole page.
PdfDrawResult drawPageSlice(PdfPageObject& page, PdfDrawingReceiver* receiver, double hDPI, double vDPI, int rotate,
                            bool useMediaBox, bool crop, int sliceX, int sliceY, int sliceWidth, int sliceHeight,
                            bool printing, PdfAbortCheck abortCheck, void* abortData, bool drawAnnotations);

// The page's annotations as the drawing draws them: read from its Annots,
// with the widgets' appearances made from the fields' values when the
// document's form asks for that (NeedAppearances), and FreeText
// annotations without an appearance given one from their text.
std::unique_ptr<PdfAnnotationList> readPageAnnotations(PdfPageObject& page);
