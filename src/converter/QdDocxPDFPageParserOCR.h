// QdDocxPDFPageParserOCR: turns one PDF page into one laid-out QdDocxPage by
// recognising a picture of it, without reading its content stream. The docx
// exporter makes one parser per page when OCR is on, calls parsePageOCR
// once, hands the page model to the output document and destroys the parser.
//
// parsePageOCR places the page as the content page parser does (rotation,
// crop box, size limits), renders it at the OCR resolution, has a new
// recognition engine read the picture, and turns what the engine found into
// runs of the page model: words into horizontal text runs, ruling lines into
// stroked paths, pictures into image runs whose files are cut from the page
// picture (not in the plain output formats). The page's layout then runs as
// for any page.
//
// Pixel rectangles of the engine (origin top left, y down) become points of
// the page model: divided by the picture's resolution / 72 and multiplied by
// the page's size-limit scale, so that a page larger than the model allows
// keeps its runs on the model's page. Font sizes, which the engine gives in
// points of the PDF page, take the size-limit scale too.
//
// A page fails (parsePageOCR answers false and failureReason() says why)
// when it cannot be rendered or the engine does not start: a blank page
// would pass for one without text.
#pragma once

#include <cstdint>
#include <string>

#include "converter/ocr/QdOCRTesseractAPI.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdGeometry.h"

struct Pix;
class PdfPageObject;
class QdArray;
class QdDocxDocument;
class QdDocxPage;
class QdOCRRecognizedBlock;
class QdPDFOCROptions;
class QdPDFOptions;
class QdTextMeasurer;
struct QdDocxRunProperties;

// How the engine reads a page for the page model: automatic layout without
// orientation detection (the wrapper runs that itself when asked), and the
// words of a line closer than three line heights joined into one run.
inline constexpr int32_t kOCRPageSegmentationMode = 3;
inline constexpr int32_t kOCRPageMergeMode = 4;

// Why recognition with these options cannot start: the codes whose language
// data (with pre-processing, the orientation data "osd" too) is missing from
// the data folder, with the packages that ship it. Empty when all is there.
std::string missingOCRDataMessage(const QdPDFOCROptions& options);

class QdDocxPDFPageParserOCR : public QdOCRTesseractAPIDelegate {
public:
    // Borrows the document, the options (null: defaults) and the cancel
    // handle. The document's measurer is the one the page is built with.
    QdDocxPDFPageParserOCR(QdDocxDocument* document, QdPDFOptions* options, const QdCancelHandle& cancel);
    // Destroys the engine and releases the page model.
    ~QdDocxPDFPageParserOCR() override;
    QdDocxPDFPageParserOCR(const QdDocxPDFPageParserOCR&) = delete;
    QdDocxPDFPageParserOCR& operator=(const QdDocxPDFPageParserOCR&) = delete;

    // Builds and lays out the page model of the page; `position` is its
    // 1-based place among the converted pages, `plainText` is set for the
    // text, rtf, json and md formats. False when the document or the page is
    // missing or not ok, when the page could not be rendered or recognised
    // (failureReason() then says why), and after a cancel (the layout does
    // not run then).
    bool parsePageOCR(PdfPageObject* page, int32_t position, bool isFirst, bool isLast, bool plainText);

    // Why the last parsePageOCR failed; empty when it did not.
    const std::string& failureReason() const { return failureReason_; }
    // The engine runs in mode 1 because the mode of the options needs models
    // that are not installed.
    bool engineModeFellBack() const { return engineModeFellBack_; }
    // The engine mode of the options.
    int32_t requestedEngineMode() const;

    // The steps of parsePageOCR. The page's geometry and a new, empty page
    // model.
    void beginPage(PdfPageObject* page, int32_t position, bool isFirst, bool isLast, bool plainText);
    // The scales from pixels of a picture of the page at `dpi` to points of
    // the page model.
    void setImageResolution(int32_t dpi);
    // Turns the blocks (QdOCRRecognizedBlock) into runs of the page model;
    // pictures are cut from `image` (the engine's input image; null: their
    // files are not written).
    void collectRecognizedBlocks(QdArray* blocks, Pix* image);

    // The engine's reports.
    void DidAnalyzeLayoutPage(QdOCRTesseractAPI* api, int32_t pageIndex) override;
    QdRect* GetRectangles(QdOCRTesseractAPI* api, int32_t pageIndex, const PageImage& image, int32_t* count) override;
    void ProcessProgress(QdOCRTesseractAPI* api, int32_t pageIndex, QdArray* blocks) override;
    using QdOCRTesseractAPIDelegate::ProcessProgress;

    // The page model: one reference, owned.
    QdDocxPage* page = nullptr;
    // 0, 90, 180 or 270.
    int32_t rotation = 0;
    QdMatrix pageMatrix;
    QdRect mediaBox;
    // Its size is the model's page size (the size the exporter reports).
    QdRect cropBox;
    // The size-limit scale of the page (1 for pages within the limits).
    float pageScale = 1.0f;
    uint8_t plainText = 0;
    QdPDFOptions* options;
    const QdCancelHandle& cancel;
    QdDocxDocument* document;
    // The document's measurer (the stand-in without a document), carried by
    // every text run the parser makes.
    const QdTextMeasurer& measurer;
    // Pixels of the page picture per point of the page model.
    float ocrScaleX = 0;
    float ocrScaleY = 0;
    // The engine of the page; owned.
    QdOCRTesseractAPI* ocrAPI = nullptr;

private:
    bool isCancelled() const;
    const QdPDFOCROptions& ocrOptions() const;
    // A pixel rectangle in points of the page model.
    QdRect pointsOf(QdRect pixels) const;
    bool isCJKLanguage() const;
    // Renders the page and recognises it; false with failureReason_ set when
    // the page has no picture or the engine does not start.
    bool recognizePage(PdfPageObject* pdfPage);
    void collectRecognizedBlock_Text(QdOCRRecognizedBlock* block);
    void collectRecognizedBlock_Line(QdOCRRecognizedBlock* block);
    void collectRecognizedBlock_Image(QdOCRRecognizedBlock* block, QdArray* blocks, Pix* image);
    // The run properties of a recognised item: its font (the engine names
    // none, so the default of its language), bold, italic, size and colour.
    QdDocxRunProperties runPropertiesForBlock(QdOCRRecognizedBlock* block) const;

    std::string failureReason_;
    bool engineModeFellBack_ = false;
};
