/*
 * Turns a PDF page into a model page by recognising its picture. parsePageOCR starts a fresh page,
 * has it rendered and hands the picture to the engine's API object, which was built with this
 * parser as its first argument. The results come in through DidAnalyzeLayoutPage, GetRectangles
 * and ProcessProgress, and the last of these sorts the blocks into text, line and picture runs on
 * the shared page. Layout follows once recognition has returned. The pixel scale and the crop box
 * must be set before blocks are collected, since both decide where a run lands.
 */
#include "converter/QdDocxPDFPageParserOCR.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "converter/QdDocxPDFPageParser.h"
#include "converter/ocr/QdOCRImageAnalysis.h"
#include "converter/ocr/QdOCRLanguages.h"
#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "converter/ocr/QdOCRText.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfPageImage.h"
#include "pdf/reader/PdfPageObject.h"

namespace {

// The source resolutions the engine takes.
constexpr int32_t kLowestEngineResolution = 70;
constexpr int32_t kHighestEngineResolution = 2400;
// Lines thinner than this on the page are drawn this thin.
constexpr float kThinnestLine = 0.1f;
// Block types of the engine's ruling lines.
constexpr int32_t kHorizontalLineBlock = 12;
// Orientations of a page turned a quarter.
constexpr int32_t kTurnedRight = 1;
constexpr int32_t kTurnedLeft = 3;
// Picture paths keep at most this many bytes.
constexpr size_t kLongestPicturePath = 1023;

// Compares whole strings, so a combined name such as "eng+deu" matches neither "eng" nor "deu".
// The text must not be null, because strcmp reads it.
bool isOneOf(const char* text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [text](const char* word) { return std::strcmp(text, word) == 0; });
}

// Words of these languages are parted by a third of an em, CJK text by a
// whole em, other languages by half an em; monospace by a whole em.
float spaceWidthFor(const QdOCRRecognizedBlock* block, float fontSize) {
    // Monospace is tested before the language and so wins over it. At font size 12 an "eng" block
    // gets 4, a "jpn" block 12 and an unlisted language 6, but a monospace "eng" block gets 12.
    if (block->isMonospace) return fontSize;
    if (isOneOf(block->recognitionLanguage, {"eng", "deu", "fra"})) return fontSize / 3;
    if (isOneOf(block->recognitionLanguage, {"chi_sim", "chi_tra", "jpn", "kor"})) return fontSize;
    return fontSize * 0.5f;
}

QdRGBA bytesOf(const QdColor* color) {
    // A missing colour counts as opaque black. Otherwise the casts cut off the fraction, so a
    // component of 0.5 gives 127, not 128.
    if (!color) return {0, 0, 0, 255};
    return {static_cast<int32_t>(color->red * 255), static_cast<int32_t>(color->green * 255),
            static_cast<int32_t>(color->blue * 255), static_cast<int32_t>(color->alpha * 255)};
}

// The result is a newly made object even when a colour is passed in, so the caller holds its own
// reference and not the block's.
QdRef<QdColor> colorOrBlack(const QdColor* color) {
    QdColor* made = new QdColor;
    if (color) {
        made->initWithColor(color);
    } else {
        made->initWithRGBA(0, 0, 0, 255);
    }
    return QdRef<QdColor>::adopt(made);
}

double dotsPerInch(float pixels, float points) {
    // A point is 1/72 inch, so 600 pixels across 144 points give 300. A zero or negative extent
    // falls back to 72, which avoids dividing by zero.
    return points > 0 ? std::round(pixels * 72.0 / points) : 72.0;
}

}  // namespace

// An empty result means that nothing is missing, so callers can test the string itself.
std::string missingOCRDataMessage(const QdPDFOCROptions& options) {
    const std::string folder = ocrDataFolder();
    const std::vector<std::string> missing =
        missingOCRLanguageData(folder, options.languages, options.isScanPreProcess);
    if (missing.empty()) return {};
    std::string message = "Missing OCR language data in " + folder + ":";
    for (size_t i = 0; i < missing.size(); ++i) {
        // The first entry follows the colon after a blank, later ones follow a comma, giving a
        // list of the form ": a (install p), b (install q)".
        message += (i > 0 ? ", " : " ") + missing[i] + " (install " + ocrLanguagePackage(missing[i].c_str()) + ")";
    }
    return message + ". VERDOCTA_TESSDATA names another folder.";
}

QdDocxPDFPageParserOCR::QdDocxPDFPageParserOCR(QdDocxDocument* document, QdPDFOptions* options,
                                               const QdCancelHandle& cancel)
    : options(options),
      cancel(cancel),
      document(document),
      measurer(document ? document->textMeasurer() : QdTextMeasurer::standIn()) {}

// The API object holds a pointer to this parser, so it goes first, while the page is still there.
// After that the parser's reference to the page is dropped, and whoever needs the page longer must
// hold one too.
QdDocxPDFPageParserOCR::~QdDocxPDFPageParserOCR() {
    delete ocrAPI;
    ocrAPI = nullptr;
    qdRelease(page);
}

bool QdDocxPDFPageParserOCR::isCancelled() const {
    return cancel.isCancelled();
}

// Returns a reference, so the fallback is a static object that outlives the call. It serves both
// when there are no options and when they carry no OCR part.
const QdPDFOCROptions& QdDocxPDFPageParserOCR::ocrOptions() const {
    static const QdPDFOCROptions defaults;
    return options && options->ocrOptions ? *options->ocrOptions : defaults;
}

int32_t QdDocxPDFPageParserOCR::requestedEngineMode() const {
    return ocrOptions().engineMode;
}

bool QdDocxPDFPageParserOCR::parsePageOCR(PdfPageObject* pdfPage, int32_t position, bool isFirst, bool isLast,
                                          bool plain) {
    // Cleared for each page, so a reason from an earlier page cannot linger. A false result with
    // an empty reason means unusable input or cancellation; rendering and engine failures fill it
    // in.
    failureReason_.clear();
    if (!document || !pdfPage || !pdfPage->isOk()) return false;
    beginPage(pdfPage, position, isFirst, isLast, plain);
    if (!recognizePage(pdfPage)) return false;
    // Lines and pictures are skipped once cancelled, so the page may be incomplete here and is not
    // laid out.
    if (isCancelled()) return false;
    // Must come after recognition, which is when the runs are added and the page size may still be
    // swapped.
    page->layoutPage(options, plain);
    return true;
}

void QdDocxPDFPageParserOCR::beginPage(PdfPageObject* pdfPage, int32_t position, bool isFirst, bool isLast,
                                       bool plain) {
    const QdDocxPageGeometry geometry = QdDocxPageGeometryForBoxes(QdPageBoxesOfPage(*pdfPage), pdfPage->rotate());
    rotation = geometry.rotation;
    mediaBox = geometry.mediaBox;
    cropBox = geometry.cropBox;
    pageMatrix = geometry.pageMatrix;
    pageScale = geometry.scale;
    plainText = plain;
    // The parser is reused from page to page, so the reference to the previous page is given up
    // before the pointer is overwritten.
    qdRelease(page);
    page =
        new QdDocxPage(pdfPage->number(), position, isFirst, isLast, cancel, cropBox.width, cropBox.height, pageMatrix);
    page->document = document;
    page->defaultFontSize = 12.0f;
}

void QdDocxPDFPageParserOCR::setImageResolution(int32_t dpi) {
    // Pixels per point of the PDF page, then per point of the model's page,
    // which the size limit may have shrunk.
    const double scale = dpi / 72.0 / pageScale;
    // At 300 dpi the scale is about 4.17 pixels per point with a page scale of 1, and about 8.33
    // with 0.5. A box 100 pixels wide thus becomes 24 or 12 points wide.
    ocrScaleX = ocrScaleY = static_cast<float>(scale);
}

bool QdDocxPDFPageParserOCR::recognizePage(PdfPageObject* pdfPage) {
    const QdPDFOCROptions& ocr = ocrOptions();
    PageImage image;
    std::string reason;
    // A huge page is drawn at a lower resolution than asked for, which the
    // record tells.
    if (!QdPdfRenderPageToBuffer(&image, pdfPage, ocr.dpi, &reason) || !image.data || image.resolution <= 0) {
        // free accepts null, so this serves both a render that left no buffer and one that left a
        // buffer but failed a later test.
        std::free(image.data);
        failureReason_ = "Page " + std::to_string(pdfPage->number()) + " could not be rendered for recognition" +
                         (reason.empty() ? "" : ": " + reason) + ".";
        return false;
    }
    const int32_t resolution = image.resolution;
    // Uses the resolution the page was really drawn at, not the requested one. It has to be set
    // before recognition starts, because the block handlers divide by the scale.
    setImageResolution(resolution);

    // The engine is built on first use and kept for later pages. Languages, data path and engine
    // mode are therefore those in force at the first page that gets this far.
    if (!ocrAPI) {
        QdRef<QdString> dataPath = QdRef<QdString>::adopt(tessdataPath());
        ocrAPI = new QdOCRTesseractAPI(this, ocr.languages, nullptr, nullptr, dataPath->UTF8String(),
                                       kOCRPageSegmentationMode, ocr.engineMode);
    }
    QdOCRTesseract* engine = ocrAPI->tesseract;
    if (!engine || !engine->hasEngine()) {
        std::free(image.data);
        QdRef<QdString> dataPath = QdRef<QdString>::adopt(tessdataPath());
        failureReason_ = std::string("The recognition engine did not start with the languages \"") + ocr.languages +
                         "\" (language data in " + dataPath->UTF8String() + ").";
        return false;
    }
    engineModeFellBack_ = engine->engineModeFellBack;
    // Only the figure told to the engine is clamped. A picture drawn at 50 dpi is announced as 70,
    // while the conversion to points goes on using 50.
    engine->setResolution(std::clamp(resolution, kLowestEngineResolution, kHighestEngineResolution));
    engine->mergeMode = kOCRPageMergeMode;
    ocrAPI->recognizeImages(&image, 1, resolution, ocr.isScanPreProcess, plainText != 0);
    return true;
}

bool QdDocxPDFPageParserOCR::isCJKLanguage() const {
    // Answers false until the first page has created the engine.
    return ocrAPI && ocrAPI->tesseract && ocrAPI->tesseract->isCJKLanguage;
}

QdRect QdDocxPDFPageParserOCR::pointsOf(QdRect pixels) const {
    // Scales about the origin without flipping, so y keeps growing downwards as in the picture. At
    // 300 dpi and page scale 1, a box at 300, 600 of 150 by 50 pixels becomes 72, 144 of 36 by 12
    // points. The scales must not be zero.
    return boundingRectUnderMatrix(pixels, QdMatrix{1 / ocrScaleX, 0, 0, 1 / ocrScaleY, 0, 0});
}

void QdDocxPDFPageParserOCR::DidAnalyzeLayoutPage(QdOCRTesseractAPI* api, int32_t) {
    if (!api || !api->tesseract || !page) return;
    const int32_t orientation = api->tesseract->orientation;
    // Other orientations leave width and height as they are, so only the two quarter turns go on.
    if (orientation != kTurnedRight && orientation != kTurnedLeft) return;
    // The picture was turned upright: the page it shows is turned too.
    std::swap(mediaBox.width, mediaBox.height);
    // A crop box of 612 by 792 becomes 792 by 612. The page was built with the unturned size, so
    // its section properties have to follow, and the picture handler later tests against the
    // turned box.
    std::swap(cropBox.width, cropBox.height);
    page->sectionProperties.pageWidth = cropBox.width;
    page->sectionProperties.pageHeight = cropBox.height;
}

QdRect* QdDocxPDFPageParserOCR::GetRectangles(QdOCRTesseractAPI* api, int32_t, const PageImage&, int32_t* count) {
    // Zeroed first, so that each early return of null comes with a count of 0. The count pointer
    // itself may be null.
    if (count) *count = 0;
    if (!api || !api->tesseract) return nullptr;
    const std::vector<QdRect> lines = api->tesseract->textLineRectangles();
    if (lines.empty()) return nullptr;
    // Nothing here keeps the array, so it passes to the caller, and being allocated with malloc it
    // must be released with free.
    auto* rectangles = static_cast<QdRect*>(std::malloc(lines.size() * sizeof(QdRect)));
    if (!rectangles) return nullptr;
    std::copy(lines.begin(), lines.end(), rectangles);
    if (count) *count = static_cast<int32_t>(lines.size());
    return rectangles;
}

void QdDocxPDFPageParserOCR::ProcessProgress(QdOCRTesseractAPI* api, int32_t, QdArray* blocks) {
    collectRecognizedBlocks(blocks, api && api->tesseract ? api->tesseract->inputImage() : nullptr);
}

void QdDocxPDFPageParserOCR::collectRecognizedBlocks(QdArray* blocks, Pix* image) {
    if (!blocks || !page) return;
    const float minimumConfidence = ocrOptions().minimumConfidence;
    for (QdObject* item : *blocks) {
        auto* block = static_cast<QdOCRRecognizedBlock*>(item);
        // The confidence must exceed the minimum: with a minimum of 60, a block at exactly 60 is
        // dropped. Written as a negation, the test also drops a NaN. It applies to lines and
        // pictures as well as text.
        if (!(block->confidence > minimumConfidence)) continue;
        switch (block->kind) {
            case kOCRBlockRulingLine:
                collectRecognizedBlock_Line(block);
                break;
            case kOCRBlockPicture:
                // The whole block array goes along because saving the picture takes the other
                // blocks into account as arguments too.
                collectRecognizedBlock_Image(block, blocks, image);
                break;
            case kOCRBlockText:
                collectRecognizedBlock_Text(block);
                break;
            default:
                break;
        }
    }
}

void QdDocxPDFPageParserOCR::collectRecognizedBlock_Text(QdOCRRecognizedBlock* block) {
    const QdRect r = pointsOf(block->box);
    const float ascenders = block->ascenders / ocrScaleY;
    const float descenders = block->descenders / ocrScaleY;
    const float baselineX = block->baselineX1 / ocrScaleX;
    const float baselineY = block->baselineY1 / ocrScaleY;
    const float bottom = r.y + r.height;
    // The engine's size is shrunk with the page: size 12 on a page scaled by 0.5 becomes 6.
    const float fontSize = static_cast<float>(block->fontSize) * pageScale;
    // Fills in zero, negative and NaN widths, and writes the value back into the block itself, not
    // just into the run.
    if (!(block->spaceWidth > 0)) block->spaceWidth = spaceWidthFor(block, fontSize);

    QdRef<QdDocxRunText> run = QdRef<QdDocxRunText>::adopt(new QdDocxRunText(runPropertiesForBlock(block)));
    run->measurer = &measurer;
    run->isRecognized = 1;
    run->fromAnnotation = 0;
    run->annotationIndex = 1;
    run->sourceTag = 1;
    // Recognised words keep the engine's order; pictures and lines count
    // on the page's own counter.
    run->zIndex = block->wordIndex;
    // A value of -1 marks the first index as not yet set; one that is already set stays.
    if (run->firstZIndex == -1) run->firstZIndex = block->wordIndex;
    run->showTextIndex = block->blockIndex;
    run->textObjectIndex = block->blockIndex;
    run->sequenceStart = block->wordIndex;

    QdGlyphGeometry& glyph = run->textGeometry;
    glyph.flag = false;
    glyph.angle = 0;
    glyph.topY = r.y;
    // Heights are measured up from the bottom of the box. With y 100, height 12, ascenders 8 and
    // descenders 3, the bottom is 112, topY2 is 101 and bottomY is 109.
    glyph.topY2 = bottom - ascenders - descenders;
    glyph.baseY = baselineY;
    glyph.bottomY = bottom - descenders;
    glyph.bottomY2 = bottom;
    glyph.topX = glyph.topX2 = 0;
    glyph.baseX = baselineX;
    glyph.bottomX = glyph.bottomX2 = 0;
    glyph.baselineStartX = r.x;
    glyph.baselineEndX = r.x + r.width;
    glyph.baselineStartY = glyph.baselineEndY = 0;
    glyph.bounds = r;
    glyph.topPoint = {r.x, r.y};
    glyph.bottomPoint = {r.x, bottom};
    glyph.emWidth = glyph.emHeight = fontSize;
    run->width = r.width;

    std::string text = block->text ? block->text->UTF8String() : "";
    // The blank becomes part of the text, yet the run's width stays that of the recognised box.
    if (block->needsSpaces) text += ' ';
    run->setText(QdString::stringWithUTF8String(text.c_str()));
    run->spaceWidth = block->spaceWidth;
    page->textRuns->addObject(run.get());
}

void QdDocxPDFPageParserOCR::collectRecognizedBlock_Line(QdOCRRecognizedBlock* block) {
    if (isCancelled()) return;
    const QdRect r = pointsOf(block->box);
    // With a scale of about 4.17, 2 pixels give 0.48 points, and a thickness of 0 is raised to
    // 0.1. The horizontal scale serves lines of both directions, as both scales are set to the
    // same value.
    const float thickness = std::max(kThinnestLine, block->thickness / ocrScaleX);

    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath);
    QdRect box;
    // Any other block type is taken as a vertical line. The path runs through the middle of the
    // recognised box, and the frame is as thick as the line, not as the box: with y 100, height 4
    // and thickness 1, the path lies at 102 and the frame spans 101.5 to 102.5.
    if (block->blockType == kHorizontalLineBlock) {
        const float y = r.y + r.height / 2;
        path->moveTo(r.x, y);
        path->lineTo(r.x + r.width, y);
        box = {r.x, y - thickness / 2, r.width, thickness};
    } else {
        const float x = r.x + r.width / 2;
        path->moveTo(x, r.y);
        path->lineTo(x, r.y + r.height);
        box = {x - thickness / 2, r.y, thickness, r.height};
    }

    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo);
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    info->opacity = 1.0f;
    info->lineWidth = thickness;
    info->filled = false;
    info->stroked = true;
    info->setStrokeColor(colorOrBlack(block->blockTextColor).get());
    info->setFillColor(colorOrBlack(nullptr).get());
    info->setStrokeOpacity(1.0f);
    info->setFillOpacity(1.0f);

    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath);
    run->isRecognized = 1;
    run->fromAnnotation = 0;
    run->annotationIndex = 0;
    run->sourceTag = 0;
    // Mind the pairing: zIndex draws on nextDrawingOrder, while drawingOrder draws on
    // nextPictureNumber. Pictures advance the same two counters, so lines and pictures are
    // numbered together in the order they are collected.
    run->zIndex = page->nextDrawingOrder++;
    if (run->firstZIndex == -1) run->firstZIndex = run->zIndex;
    run->drawingOrder = page->nextPictureNumber++;
    run->setPictInfo(info.get());
    run->updateFrame();
    run->runProperties = runPropertiesForBlock(block);
    run->setPath(path.get());
    QdRef<QdArray> points = QdRef<QdArray>::adopt(pathToPointArray(path.get()));
    run->setPoints(points.get());
    page->paths->addObject(run.get());
}

void QdDocxPDFPageParserOCR::collectRecognizedBlock_Image(QdOCRRecognizedBlock* block, QdArray* blocks, Pix* image) {
    if (isCancelled() || plainText || !document || !document->workFolder()) return;
    char name[64];
    // Page 3 with word index 17 gives "/tempMedia/image-3-17.png". Even the longest 32-bit page
    // number and 64-bit index make 53 characters, which fit the buffer with their terminator.
    std::snprintf(name, sizeof name, "/tempMedia/image-%d-%ld.png", page->pageNumber,
                  static_cast<long>(block->wordIndex));
    std::string path = std::string(document->workFolder()->UTF8String()) + name;
    // Too long a path drops the picture altogether, before a file is saved or a counter is
    // advanced.
    if (path.size() > kLongestPicturePath) return;
    if (image) saveBlockImage(image, block, blocks, path.c_str());

    const QdRect r = pointsOf(block->box);
    char identifier[32];
    std::snprintf(identifier, sizeof identifier, "Image-%ld", static_cast<long>(block->wordIndex));
    QdString* identifierText = QdString::stringWithUTF8String(identifier);
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo);
    info->transform = QdMatrix{0, 0, 0, 0, 0, 0};
    info->setImageID(identifierText);
    info->setFileName(identifierText);
    info->opacity = 1.0f;
    // The pixel size comes from the engine's box with fractions cut off, whereas the position and
    // size below are in points of the model's page.
    info->pixelWidth = static_cast<int32_t>(block->box.width);
    info->pixelHeight = static_cast<int32_t>(block->box.height);
    // The corners run clockwise from the top left, as y grows downwards.
    info->corners[0] = {r.x, r.y};
    info->corners[1] = {r.x + r.width, r.y};
    info->corners[2] = {r.x + r.width, r.y + r.height};
    info->corners[3] = {r.x, r.y + r.height};
    info->x = r.x;
    info->y = r.y;
    info->width = r.width;
    info->height = r.height;
    // Equals the render resolution when the page scale is 1. On a page shrunk to 0.5, 300 pixels
    // drawn at 300 dpi cover 36 points, which gives 600.
    info->hres = dotsPerInch(block->box.width, r.width);
    info->vres = dotsPerInch(block->box.height, r.height);
    info->rotation = 0;
    // A picture off the page keeps only its file.
    if (!rectsIntersect(r, {0, 0, cropBox.width, cropBox.height})) return;

    QdRef<QdDocxRunImage> run = QdRef<QdDocxRunImage>::adopt(new QdDocxRunImage);
    run->isRecognized = 1;
    run->fromAnnotation = 0;
    run->annotationIndex = 0;
    run->sourceTag = 1;
    run->zIndex = page->nextDrawingOrder++;
    if (run->firstZIndex == -1) run->firstZIndex = run->zIndex;
    run->drawingOrder = page->nextPictureNumber++;
    // The identifier string is not owned here, so the run retains it. The path string below is
    // newly allocated, so its first reference is adopted instead.
    run->imageID = QdRef<QdString>::retain(identifierText);
    run->imageFile = QdRef<QdString>::adopt((new QdString)->initWithFormat("%s", path.c_str()));
    run->setPictInfo(info.get());
    run->runProperties = runPropertiesForBlock(block);
    page->images->addObject(run.get());
}

QdDocxRunProperties QdDocxPDFPageParserOCR::runPropertiesForBlock(QdOCRRecognizedBlock* block) const {
    // Starts from the defaults, so properties the engine says nothing about keep their default
    // values.
    QdDocxRunProperties properties = makeDefaultRunProperties();
    const char* fontName = defaultFontName(block);
    // The same font name goes into each slot and the fallback, so the choice of slot makes no
    // difference to the font.
    for (QdRecordName& name : properties.fontNames) setRecordText(name, fontName);
    setRecordText(properties.fallbackFontName, fontName);
    properties.bold = block->isBold;
    properties.italic = block->isItalic;
    // Uses the same page scaling as the text handler's em size, and the two must stay in step.
    properties.size = properties.sizeCopy = static_cast<float>(block->fontSize) * pageScale;
    properties.scale = 100.0f;
    properties.color = bytesOf(block->blockTextColor);
    return properties;
}
