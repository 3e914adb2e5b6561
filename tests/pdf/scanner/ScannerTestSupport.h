// A delegate that records what the scanner reports, with the parts of the
// graphics state the tests look at, and one-page PDF files to scan.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PdfFileBuilder.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/fonts/GfxFont.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"
#include "pdf/scanner/QdPdfXObject.h"

// Values copied out of the graphics state during one didScanText call, so that a test can compare
// them after the scan has moved on.
struct ScannedChar {
    std::string text;
    float dx, dy;
    PdfMatrix ctm, textMatrix;
    double textX, textY;
    std::string fontName;
    double fontSize;
    int renderMode;
    GfxRGB fill;
    // Only the number of clip paths is kept, not their shapes.
    int clipPathCount;
};

// One path report of either kind. The reference keeps the path object alive after the callback
// returns.
struct ScannedPath {
    QdRef<QdPath> path;
    bool stroke, fill, eoFill;
    // True when the report came through didScanPathPattern, false when it came through
    // didScanPath.
    bool pattern;
    double lineWidth;
    GfxRGB strokeColor, fillColor;
    int clipPathCount;
};

class RecordingDelegate : public QdPdfScannerDelegate {
public:
    void didScanText(QdPdfScanner*, const PdfGraphicsState* state, QdString* text, float dx, float dy) override {
        // The colour is converted through the current fill colour space, so tests compare RGB
        // whatever space the content stream chose.
        GfxRGB fill;
        state->getFillColorSpace().toRGB(state->fillColor, fill);
        // There may be no font, or a font without a name; both are recorded as an empty name.
        const PdfByteString* name = state->font ? state->font->name() : nullptr;
        chars.push_back({text->UTF8String(), dx, dy, state->getCTM(), state->getTextMatrix(), state->textPositionX,
                         state->textPositionY, name ? name->data() : "", state->fontSize, state->renderMode, fill,
                         state->getClipPaths().count()});
        // Called after the push, so the hook finds the new character as the last of chars. An
        // unset hook is skipped.
        if (afterText) afterText();
    }
    void didScanImage(QdPdfScanner*, const PdfGraphicsState*, QdPdfXObjectImage* image) override {
        // Takes a reference of its own, so the image can be looked at after the scan.
        images.push_back(QdRef<QdPdfXObjectImage>::retain(image));
    }
    void didScanPath(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                     bool eoFill) override {
        record(state, path, stroke, fill, eoFill, false);
    }
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                            bool eoFill, const PdfMatrix& baseMatrix) override {
        // Pushed for pattern reports alone: entry i belongs to the i-th path whose pattern flag is
        // true, which need not be paths[i].
        patternBaseMatrices.push_back(baseMatrix);
        record(state, path, stroke, fill, eoFill, true);
    }
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState*, const GfxShading* shading) override {
        shadings.push_back(shading->getName());
    }

    // Joins the reported strings in the order they came, adding no spaces or line breaks between
    // them.
    std::string text() const {
        std::string all;
        for (const ScannedChar& c : chars) all += c.text;
        return all;
    }

    std::vector<ScannedChar> chars;
    std::vector<ScannedPath> paths;
    std::vector<QdRef<QdPdfXObjectImage>> images;
    std::vector<std::string> shadings;
    // The base matrix of every pattern path report.
    std::vector<PdfMatrix> patternBaseMatrices;
    // Run after every character report.
    std::function<void()> afterText;

private:
    // Shared by both path callbacks. Both colours are converted whether or not the path is stroked
    // or filled, so a test should look at the flags before the colours.
    void record(const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill, bool eoFill, bool pattern) {
        ScannedPath scanned{QdRef<QdPath>::retain(path),  stroke, fill, eoFill, pattern, state->lineWidth, {}, {},
                            state->getClipPaths().count()};
        state->getStrokeColorSpace().toRGB(state->strokeColor, scanned.strokeColor);
        state->getFillColorSpace().toRGB(state->fillColor, scanned.fillColor);
        paths.push_back(scanned);
    }
};

// A one-page file (200 × 200 points) with the content stream, the page's
// resource entries and extra objects numbered from 10. Font /F1 is
// Helvetica, /F2 Courier.
inline std::string onePagePdf(const std::string& content, const std::string& resources = "",
                              const std::map<int, std::string>& objects = {},
                              const std::map<int, std::pair<std::string, std::string>>& streams = {}) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    // The resources text lands inside the /Resources dictionary after /Font, so callers pass bare
    // entries such as "/XObject <</X 10 0 R>>".
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources <</Font "
                      "<</F1 5 0 R /F2 6 0 R>> " +
                          resources + ">>>>");
    builder.addStream(4, "", content);
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addObject(6, "<</Type /Font /Subtype /Type1 /BaseFont /Courier>>");
    // Objects 1 to 6 are taken by the page itself. /Size has to be one more than the highest
    // object number, so an extra object 12 raises it to 13.
    int size = 7;
    for (const auto& [number, body] : objects) {
        builder.addObject(number, body);
        size = std::max(size, number + 1);
    }
    for (const auto& [number, stream] : streams) {
        // The first of the pair goes where the page's own content stream passes an empty string,
        // the second is the stream's data.
        builder.addStream(number, stream.first, stream.second);
        size = std::max(size, number + 1);
    }
    // Comes last, when the objects have been added and the highest number is known.
    builder.addXRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
    return builder.bytes();
}
