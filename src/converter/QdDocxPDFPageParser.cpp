// Page set-up, scanning and the hand-off to the layout.
#include "converter/QdDocxPDFPageParser.h"

#include <algorithm>

#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdPDFOptions.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfPageAttributes.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfScanner.h"

namespace {

// The size limits of a page in the model, points.
constexpr double kLongestSide = 1583.0;
constexpr double kShortestSide = 7.0;
// A crop box whose longer side is shorter than this has no size to scale.
constexpr float kSmallestPage = 1e-3f;
// The box a page without a usable crop box gets, as the box choice gives.
constexpr QdRect kFallbackBox{0, 0, 595, 842};

// Below 100 horizontal runs, more runs in rotated text boxes than outside
// them (and more than 2) make the page worth scanning again turned.
constexpr int32_t kFewHorizontalRuns = 100;
constexpr int32_t kFewestRotatedRuns = 2;

enum PageBoxKind : int32_t { MediaBoxKind = 0, CropBoxKind = 1 };

bool annotationsAreDrawn(const QdPDFOptions* options) {
    const bool asked = !options || options->isParserAnnots > 0;
    return asked && (!globalParams() || globalParams()->drawsAnnotations());
}

bool isQuarterTurn(int32_t rotation) {
    return rotation == 90 || rotation == 270;
}

QdRect turned(QdRect box, int32_t rotation) {
    return isQuarterTurn(rotation) ? QdRect{box.y, box.x, box.height, box.width} : box;
}

// The crop box before any turn, or the fallback box when it has no size.
QdRect usableCropBox(const QdPageBoxes& boxes) {
    QdRect box = SelectPageBox(boxes, CropBoxKind, 0);
    return std::max(box.width, box.height) < kSmallestPage ? kFallbackBox : box;
}

// The factor that brings a page of the size within the limits; the long
// side's limit wins when the page is too narrow for both.
double sizeScale(double width, double height) {
    const double longest = std::max(width, height);
    const double shortest = std::min(width, height);
    if (longest > kLongestSide) return kLongestSide / longest;
    if (shortest < kShortestSide) return std::min(kShortestSide / shortest, kLongestSide / longest);
    return 1.0;
}

// The quarter turn of a page of the size (after the turn) onto top-left,
// y-down coordinates, with exact entries: a page far from the origin keeps
// its precision.
QdMatrix quarterTurn(float width, float height, int32_t rotation) {
    switch (rotation) {
        case 90:
            return {0, 1, 1, 0, 0, 0};
        case 180:
            return {-1, 0, 0, 1, width, 0};
        case 270:
            return {0, -1, -1, 0, width, height};
        default:
            return {1, 0, 0, -1, 0, height};
    }
}

void copyBox(const PdfBox& box, double (&out)[4]) {
    out[0] = box.x1;
    out[1] = box.y1;
    out[2] = box.x2;
    out[3] = box.y2;
}

// Vertical writing stands upright: its boxes do not count as turned text.
int32_t runCountOfTurnedTextBoxes(const QdArray* textBoxes) {
    int32_t count = 0;
    for (QdObject* item : *textBoxes) {
        const auto* box = static_cast<QdDocxRunTextBox*>(item);
        if (!box->verticalWriting) count += box->collectSectionRuns()->count();
    }
    return count;
}

}  // namespace

QdDocxPageGeometry QdDocxPageGeometryForBoxes(const QdPageBoxes& boxes, int32_t rotation) {
    QdDocxPageGeometry geometry;
    geometry.rotation = PdfPageAttributes::normalizeRotation(rotation);
    geometry.mediaBox = SelectPageBox(boxes, MediaBoxKind, geometry.rotation);
    // The crop box's corner is moved to the origin before the page is
    // turned, so that it becomes the page's top left at every rotation.
    const QdRect crop = usableCropBox(boxes);
    const QdRect page = turned(crop, geometry.rotation);
    const auto scale = static_cast<float>(sizeScale(page.width, page.height));
    const QdMatrix turn = quarterTurn(page.width, page.height, geometry.rotation);
    geometry.pageMatrix = multiplyMatrices(multiplyMatrices(translationMatrix(-crop.x, -crop.y), turn),
                                           QdMatrix{scale, 0, 0, scale, 0, 0});
    geometry.cropBox = {page.x, page.y, page.width * scale, page.height * scale};
    geometry.scale = scale;
    return geometry;
}

QdPageBoxes QdPageBoxesOfPage(const PdfPageObject& page) {
    const PdfPageAttributes& attributes = page.attributes();
    QdPageBoxes boxes;
    copyBox(attributes.mediaBox(), boxes.mediaBox);
    copyBox(attributes.cropBox(), boxes.cropBox);
    copyBox(attributes.bleedBox(), boxes.bleedBox);
    copyBox(attributes.trimBox(), boxes.trimBox);
    copyBox(attributes.artBox(), boxes.artBox);
    return boxes;
}

QdDocxPDFPageParser::QdDocxPDFPageParser(QdDocxDocument* document, const QdCancelHandle& cancel, QdPDFOptions* options)
    : options(options),
      cancel(cancel),
      drawsAnnotations(annotationsAreDrawn(options)),
      document(document),
      measurer(document ? document->textMeasurer() : QdTextMeasurer::standIn()),
      fontStyles_(measurer) {}

QdDocxPDFPageParser::~QdDocxPDFPageParser() {
    qdRelease(page);
}

bool QdDocxPDFPageParser::isCancelled() const {
    return cancel.isCancelled();
}

bool QdDocxPDFPageParser::parsePage(PdfPageObject* pdfPage, int32_t position, bool isFirst, bool isLast, bool plain) {
    if (!pdfPage) return false;
    const int result = scanPage(pdfPage, position, isFirst, isLast, plain);
    if (page) page->layoutPage(options, plain);
    return result == QdPdfScanDrawn;
}

int QdDocxPDFPageParser::scanPage(PdfPageObject* pdfPage, int32_t position, bool isFirst, bool isLast, bool plain) {
    if (!pdfPage) return QdPdfScanNoPage;
    setupPageGeometry(pdfPage, 0);
    plainText = plain;
    int result = scanPageIntoModel(pdfPage, position, isFirst, isLast, plain);
    const int32_t turn = result == QdPdfScanDrawn && !isCancelled() ? correctiveRotation() : 0;
    if (turn > 0) {
        setupPageGeometry(pdfPage, turn);
        result = scanPageIntoModel(pdfPage, position, isFirst, isLast, plain);
    }
    return result;
}

void QdDocxPDFPageParser::setupPageGeometry(const PdfPageObject* pdfPage, int32_t extraRotation) {
    const QdDocxPageGeometry geometry =
        QdDocxPageGeometryForBoxes(QdPageBoxesOfPage(*pdfPage), pdfPage->rotate() - extraRotation);
    rotation = geometry.rotation;
    mediaBox = geometry.mediaBox;
    cropBox = geometry.cropBox;
    pageMatrix = geometry.pageMatrix;
}

int QdDocxPDFPageParser::scanPageIntoModel(PdfPageObject* pdfPage, int32_t position, bool isFirst, bool isLast,
                                           bool plain) {
    if (!pdfPage || !pdfPage->isOk()) return QdPdfScanNoPage;
    currentGlyph = QdDocxGlyphRecord();
    previousGlyph = QdDocxGlyphRecord();
    atLineStart = 1;
    somethingPainted_ = false;
    lastTextPaint_ = QdTextPaint::Filled;
    smallestWidths_.clear();
    qdRelease(page);
    page =
        new QdDocxPage(pdfPage->number(), position, isFirst, isLast, cancel, cropBox.width, cropBox.height, pageMatrix);
    page->document = document;
    page->defaultFontSize = 12.0f;
    int result = QdPdfScanNoPage;
    {
        QdPdfScanner pageScanner(this, document ? document->workFolder() : nullptr, cancel);
        scanner = &pageScanner;
        result = pageScanner.scanPageAtIndex(pdfPage, position, plain, drawsAnnotations);
        scanner = nullptr;
    }
    // The interpreter's states are gone with the drawing.
    state = nullptr;
    if (!isCancelled()) {
        flushTextBox();
        flushTextPath();
    }
    return result;
}

// The page is turned only when the text at the boxes' commonest turn
// outnumbers the upright text by itself: a diagram of labels turned every
// way (a timeline's upside-down notes, a margin's vertical label) is read as
// it stands, not turned upside down.
int32_t QdDocxPDFPageParser::correctiveRotation() const {
    const int32_t horizontal = page->textRuns->count();
    const int32_t rotated = runCountOfTurnedTextBoxes(page->textBoxes.get());
    if (horizontal >= kFewHorizontalRuns || rotated <= kFewestRotatedRuns || rotated <= horizontal) return 0;
    const int32_t turn = dominantTextBoxRotation(page->textBoxes.get());
    return runCountOfTextBoxesAt(page->textBoxes.get(), turn) > horizontal ? turn : 0;
}
