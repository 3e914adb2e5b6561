// One-page documents whose content runs through a content interpreter that
// reports to a real scanner, and a delegate and image exporter that record
// what arrives with the parts of the graphics state the tests look at.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "fonts/FontTestSupport.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/graphics/PdfImageColorMap.h"
#include "pdf/imagekit/QdPdfImageExporter.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/PdfContentInterpreter.h"
#include "pdf/scanner/PdfPageDrawing.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"
#include "pdf/scanner/QdPdfXObject.h"
#include "reader/DocumentTestSupport.h"
#include "reader/PdfErrorCapture.h"
#include "reader/ReaderTestSupport.h"

// The values are copied while the callback runs, because tests read them after the scan has ended.
// The derived types add what belongs to their kind of report.
struct ReportedState {
    PdfMatrix ctm;
    PdfBox clipBox;
    int clipPaths = 0;
    std::string formKey;
    // Page content reports 0; a form drawn by the page reports 1, and so does an annotation's
    // appearance.
    int formDepth = 0;
    // Kept apart from fillOpacity: a transparency group's alpha goes in here while its content
    // reports a fillOpacity of 1.
    float formOpacity = 1;
    double fillOpacity = 1;
    bool drawingAnnotations = false;
    // Is 0 while no text clips. Once the second text object of a page has shown glyphs in a
    // clipping mode, the paths after it report 2.
    int textClip = 0;

    explicit ReportedState(const PdfGraphicsState& state)
        : ctm(state.getCTM()),
          clipBox(state.getClipBox()),
          clipPaths(state.getClipPaths().count()),
          formKey(state.formNameKey),
          formDepth(state.formDepth),
          formOpacity(state.formOpacity),
          fillOpacity(state.fillOpacity),
          drawingAnnotations(state.drawingAnnotations),
          textClip(state.textClipObject) {}
};

struct ReportedText : ReportedState {
    std::string text;
    double dx;
    double dy;
    // x and y are the advance along the line since the text matrix was last set, not page
    // coordinates. The second character of a string has an x equal to the first one's dx, and T*
    // brings x back to 0.
    double x;
    double y;
    PdfMatrix textMatrix;
    double fontSize;
    double charSpacing;
    double wordSpacing;
    // A factor, not a percentage: 50 Tz arrives as 0.5.
    double horizScaling;
    double leading;
    double rise;
    int renderMode;
    int textObject;
    // Characters shown together share this number. It differs between neighbours that a shading
    // pattern gives different colours.
    int show;
    GfxRGB fillColor;

    ReportedText(const PdfGraphicsState& state, const std::string& text, double dx, double dy)
        : ReportedState(state),
          text(text),
          dx(dx),
          dy(dy),
          x(state.textPositionX),
          y(state.textPositionY),
          textMatrix(state.getTextMatrix()),
          fontSize(state.fontSize),
          charSpacing(state.charSpacing),
          wordSpacing(state.wordSpacing),
          horizScaling(state.horizScaling),
          leading(state.leading),
          rise(state.rise),
          renderMode(state.renderMode),
          textObject(state.textObjectIndex),
          show(state.showTextIndex) {
        // toRGB writes through its second argument, so the colour is set here and not in the
        // initializer list.
        state.getFillColorSpace().toRGB(state.fillColor, fillColor);
    }
};

struct ReportedPath : ReportedState {
    // Holds a reference of its own, so that the path can still be examined when the callback is
    // long over.
    QdRef<QdPath> path;
    bool stroke;
    bool fill;
    bool eoFill;
    // Tells which of the two path callbacks made the entry, since both fill the same list.
    bool pattern;
    double lineWidth;
    // Empty for a solid line.
    std::vector<double> dash;
    double dashPhase;
    GfxRGB strokeColor;
    GfxRGB fillColor;

    ReportedPath(const PdfGraphicsState& state, QdPath* path, bool stroke, bool fill, bool eoFill, bool pattern)
        : ReportedState(state),
          path(QdRef<QdPath>::retain(path)),
          stroke(stroke),
          fill(fill),
          eoFill(eoFill),
          pattern(pattern),
          lineWidth(state.lineWidth),
          dash(state.getLineDash()),
          dashPhase(state.getLineDashPhase()) {
        state.getStrokeColorSpace().toRGB(state.strokeColor, strokeColor);
        state.getFillColorSpace().toRGB(state.fillColor, fillColor);
    }
};

struct ReportedShading : ReportedState {
    std::string name;
    // The colour space of the state during the report, which is the shading's own and not the one
    // the page had set for fills.
    GfxColorSpaceKind fillSpace;

    ReportedShading(const PdfGraphicsState& state, const GfxShading& shading)
        : ReportedState(state), name(shading.getName()), fillSpace(state.getFillColorSpace().getKind()) {}
};

// What the exporter was asked to write, with the image's decoded bytes.
struct ExportedImage {
    QdPdfImageKind kind;
    std::string key;
    int width;
    int height;
    bool inlineImage;
    // Pairs of lowest and highest value, one pair per colour component: {10, 20} for a gray image.
    // Empty when the image has no colour key.
    std::vector<int> maskColors;
    bool invert;
    bool maskInvert;
    bool hasMatte;
    int maskWidth;
    // DeviceGray also stands for an image without a mask, so look at kind before drawing
    // conclusions from it.
    GfxColorSpaceKind maskSpace;
    std::string data;
};

// The scanner owns the exporter, so the records go into a vector that belongs to the fixture and
// must outlive the scanner.
class RecordingExporter : public QdPdfImageExporter {
public:
    explicit RecordingExporter(std::vector<ExportedImage>& images) : images_(images) {}

    QdString* exportImage(const QdPdfScannedImage& image, const char* safeKey, const QdString* mediaFolder) override {
        // The values are matched to the fields by position. A field added to ExportedImage needs
        // its value at the same place here.
        ExportedImage exported{
            image.kind,
            safeKey,
            image.width,
            image.height,
            image.inlineImage,
            {},
            image.invert,
            image.maskInvert,
            image.matte != nullptr,
            image.maskWidth,
            image.maskColorMap ? image.maskColorMap->getColorSpace().getKind() : GfxColorSpaceKind::DeviceGray,
            image.stream ? readAll(*image.stream) : ""};
        // maskColors is a bare pointer whose length follows from the colour map: one gray
        // component gives 2 numbers, three components give 6.
        if (image.maskColors) {
            exported.maskColors.assign(image.maskColors, image.maskColors + 2 * image.colorMap->getComponentCount());
        }
        // Stored before the path is formed, so the number in the file name starts at 1: the first
        // image, with key Im0, becomes IMG_Im0_1.png.
        images_.push_back(std::move(exported));
        auto* path =
            (new QdString)->initWithFormat("%s/IMG_%s_%zu.png", mediaFolder->UTF8String(), safeKey, images_.size());
        // The stream is a temporary and closes at the end of this statement, so the file is
        // written out before its path is returned.
        std::ofstream(path->UTF8String()) << "image";
        return path;
    }

private:
    std::vector<ExportedImage>& images_;
};

// Keeps one list per kind of report, each in order of arrival. The order between a text and a
// path, for instance, is not recorded.
class InterpreterRecorder : public QdPdfScannerDelegate {
public:
    void didScanText(QdPdfScanner*, const PdfGraphicsState* state, QdString* text, float dx, float dy) override {
        texts.emplace_back(*state, text->UTF8String(), dx, dy);
        // Runs after the entry is stored, so the callback can look at it or set the fixture's
        // cancelled flag in the middle of a drawing. The test for empty is needed because calling
        // an empty std::function throws.
        if (onReport) onReport();
    }
    void didScanImage(QdPdfScanner*, const PdfGraphicsState* state, QdPdfXObjectImage* image) override {
        // Only the key and the matrix are kept; the image's bytes are recorded by the exporter.
        images.emplace_back(image->nameKey(), state->getCTM());
        if (onReport) onReport();
    }
    void didScanPath(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                     bool eoFill) override {
        paths.emplace_back(*state, path, stroke, fill, eoFill, false);
        if (onReport) onReport();
    }
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                            bool eoFill, const PdfMatrix&) override {
        // Goes into the same list as plain paths, so their common order is kept. The pattern's
        // matrix is dropped.
        paths.emplace_back(*state, path, stroke, fill, eoFill, true);
        if (onReport) onReport();
    }
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState* state, const GfxShading* shading) override {
        shadings.emplace_back(*state, *shading);
        if (onReport) onReport();
    }

    std::string text() const {
        std::string all;
        for (const ReportedText& reported : texts) all += reported.text;
        return all;
    }

    std::vector<ReportedText> texts;
    std::vector<ReportedPath> paths;
    std::vector<ReportedShading> shadings;
    std::vector<std::pair<std::string, PdfMatrix>> images;
    // Runs after every report.
    std::function<void()> onReport;
};

// The first point of a reported path.
inline std::pair<float, float> firstPoint(const QdPath& path) {
    // The path must have at least one element.
    const QdPathElement& element = path.elementAtIndex(0);
    return {element.x1, element.y1};
}

// Reports whose message is the text.
inline int exactCount(const PdfErrorCapture& errors, const std::string& message) {
    int count = 0;
    // Compares whole messages, so that "No font in show" does not also count "No font in
    // show/space".
    for (const CapturedPdfError& error : errors.errors()) count += error.message == message ? 1 : 0;
    return count;
}

// A document of one 200 × 200 page. Its resources hold the fonts /F1
// (Helvetica), /F2 (Courier) and `fonts`, and `resources`; `objects` and
// `streams` are numbered from 10; `catalog` and `page` add entries to those
// dictionaries. The page's contents are object 4.
struct OnePageDocument {
    std::string content;
    std::string fonts;
    std::string resources;
    std::map<int, std::string> objects;
    std::map<int, std::pair<std::string, std::string>> streams;
    std::string catalog;
    // A test that sets this replaces the default and has to repeat /Contents, or the page has no
    // content.
    std::string page = "/Contents 4 0 R";

    std::string bytes() const {
        PdfFileBuilder builder;
        builder.addObject(1, "<</Type /Catalog /Pages 2 0 R " + catalog + ">>");
        builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
        builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + page +
                                 " /Resources <</Font <</F1 5 0 R /F2 6 0 R " + fonts + ">> " + resources + ">>>>");
        builder.addStream(4, "", content);
        builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
        builder.addObject(6, "<</Type /Font /Subtype /Type1 /BaseFont /Courier>>");
        // The highest object number plus one: 7 with the fixed objects alone, 21 once a test adds
        // object 20.
        int size = 7;
        // A number may appear in objects or in streams but not in both, since each entry adds an
        // object under its number.
        for (const auto& [number, body] : objects) {
            builder.addObject(number, body);
            size = std::max(size, number + 1);
        }
        for (const auto& [number, stream] : streams) {
            builder.addStream(number, stream.first, stream.second);
            size = std::max(size, number + 1);
        }
        builder.addXRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
        return builder.bytes();
    }
};

// Offers three ways to draw: run() feeds content straight to an interpreter, scan() goes through
// the scanner, and drawPage() can be cancelled. The members are in an order that matters, as they
// are destroyed from last to first.
class InterpreterTest : public testing::Test {
protected:
    // The scanner is built from delegate, folder and cancel, so these have to be declared before
    // it.
    InterpreterTest() : scanner(&delegate, QdString::stringWithUTF8String(folder.path().c_str()), cancel) {
        useFontStore();
        scanner.setImageExporter(std::make_unique<RecordingExporter>(exported));
    }

    void open(const OnePageDocument& description) {
        document = openDocument(folder, description.bytes());
        // The ASSERT macros return from the enclosing function, which is why open returns void.
        // They do not end the calling test.
        ASSERT_TRUE(document->isOk());
        // Pages count from 1. The pointer belongs to the document just opened, so it is fetched
        // anew on each call.
        page = document->catalog()->pageAtIndex(1);
        ASSERT_NE(page, nullptr);
    }

    // A fresh interpreter for the page, kept for the test to look at.
    PdfContentInterpreter& newInterpreter() {
        // Replaces the previous interpreter, so references from an earlier newInterpreter() or
        // state() no longer hold. The last argument, this, comes back as the data of abortCheck.
        interpreter = std::make_unique<PdfContentInterpreter>(
            document.get(), &scanner, page->resources().dictionaryValue(), 72, 72, page->mediaBox(), nullptr, 0,
            &InterpreterTest::abortCheck, this);
        return *interpreter;
    }

    // Runs the content on the page (opening a document without further
    // resources when none is open).
    void run(const std::string& content) {
        // A later run uses the same document. The graphics state starts afresh with the new
        // interpreter, but the recorded lists go on growing.
        if (!document) open({});
        newInterpreter().drawContents(streamValue(content), true);
    }

    // Needs an earlier run() or newInterpreter(); scan() and drawPage() do not set the fixture's
    // interpreter.
    PdfGraphicsState& state() { return interpreter->state(); }

    // Scans the page as the page parser does: a fresh image cache each time.
    int scan(bool annotations = true) { return scanner.scanPageAtIndex(page, 1, false, annotations); }

    // Draws the page as the scanner does, cancelled through `cancelled`.
    PdfDrawResult drawPage(bool annotations = true) {
        PdfDrawRequest request;
        request.drawAnnotations = annotations;
        request.cancel = &cancel;
        // The leading :: selects the free function; without it the name would find this member.
        return ::drawPage(*page, &scanner, request);
    }

    // Static so that it can be passed as a plain function pointer; the fixture travels in data. A
    // result other than 0 asks the interpreter to stop.
    static int abortCheck(void* data) {
        auto* test = static_cast<InterpreterTest*>(data);
        ++test->abortCalls;
        return test->cancelled.load() ? 1 : 0;
    }

    // Set by a test to cancel the drawing: the interpreter run on its own
    // asks abortCheck, a page drawing asks the cancel handle.
    std::atomic<bool> cancelled{false};
    // Keeps the address of cancelled, so a test can flip the flag although the handle itself is
    // const.
    const QdCancelHandle cancel{&cancelled};
    // Declared ahead of the scanner, document and interpreter, so the pool is drained only after
    // they are gone.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    PdfErrorCapture errors;
    InterpreterRecorder delegate;
    std::vector<ExportedImage> exported;
    QdPdfScanner scanner;
    std::unique_ptr<PdfCoreDocument> document;
    PdfPageObject* page = nullptr;
    // Was given bare pointers to the document and the scanner, so it stands after both and is
    // destroyed first.
    std::unique_ptr<PdfContentInterpreter> interpreter;
    int abortCalls = 0;
};
