// Drawing a page: its contents, then its annotations' appearances, through
// a content interpreter that reports what is painted to the receiver the
// caller hands in. The page itself knows nothing of who draws it.
#pragma once

#include <memory>
#include <optional>

#include "foundation/QdCancelHandle.h"

class PdfAnnotationList;
class PdfDrawingReceiver;
class PdfPageObject;

// The content interpreter's abort test, asked with its data before every
// object and every report; a non-zero answer ends the drawing early.
using PdfAbortCheck = int (*)(void* data);

// How a page drawing ended. What was reported before a failure stands, so a
// failed page is reported only in part.
enum class PdfDrawResult : int {
    Drawn = 0,  // to its end, or up to a cancel
    OutOfMemory = 1,
    FileError = 2,
    Failed = 3,
};

// A part of the page in pixels at the request's resolutions, from the top
// left of the page as it is turned.
struct PdfPixelSlice {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What a page drawing is asked for. A plain request draws the whole page at
// 72 dpi in its own rotation, with the crop box as the page box, for the
// screen, annotations included, and is never cancelled.
struct PdfDrawRequest {
    double hDPI = 72;
    double vDPI = 72;
    // Added to the page's own rotation; a multiple of 90.
    int rotate = 0;
    // The media box as the page box in place of the crop box.
    bool useMediaBox = false;
    // Clips to the crop box; only matters for a slice or with the media box.
    bool crop = true;
    // Draws the annotations as printed rather than as shown.
    bool printing = false;
    // The caller has weighed the reader's configuration.
    bool drawAnnotations = true;
    // Only this part of the page; none: the whole page.
    std::optional<PdfPixelSlice> slice;
    // Asked before every object and every report; once it answers cancelled
    // the drawing ends early. Never null.
    const QdCancelHandle* cancel = &QdCancelHandle::none();
};

// Draws the page as the request asks, reporting to `receiver` (may be null:
// the contents then run without reports): its contents, then its
// annotations when asked.
PdfDrawResult drawPage(PdfPageObject& page, PdfDrawingReceiver* receiver, const PdfDrawRequest& request);

// The page's annotations as the drawing draws them: read from its Annots,
// with the widgets' appearances made from the fields' values when the
// document's form asks for that (NeedAppearances), and FreeText
// annotations without an appearance given one from their text.
std::unique_ptr<PdfAnnotationList> readPageAnnotations(PdfPageObject& page);
