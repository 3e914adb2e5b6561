/*
 * Renders a page to a picture, runs the recognition engine on it and prints the blocks it finds.
 * The switches are turned into table indexes, from which the options are built, and these supply
 * the resolution, languages and engine mode. The language data is checked before the page is
 * opened, so that missing data is reported without rendering. BlockPrinter receives the blocks
 * through the engine's delegate call, and its flag tells at the end whether that call came.
 */
#include "OCRCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "InspectedPage.h"
#include "converter/QdDocxPDFPageParserOCR.h"
#include "converter/ocr/QdOCRLanguages.h"
#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "converter/ocr/QdOCRTesseractAPI.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfPageImage.h"

namespace {

// An index into ocrResolutions, not a number of dots per inch.
constexpr int32_t kDefaultResolutionIndex = 5;

struct OCRArguments {
    PageArguments page;
    // Rows of the language table, between one and three after a successful parse; the default is
    // row 0.
    std::vector<int32_t> languageRows = {0};
    int32_t resolutionIndex = kDefaultResolutionIndex;
    bool preprocess = false;
};

// Codes of the language table joined by "+", in any case.
bool parseLanguages(const char* text, std::vector<int32_t>& rows) {
    rows.clear();
    const std::string value = text;
    size_t start = 0;
    while (rows.size() < 3) {
        const size_t plus = value.find('+', start);
        // For the last code plus is npos, so the count is huge and substr cuts it at the end of
        // the string.
        const int32_t row = ocrLanguageIndexForCode(value.substr(start, plus - start).c_str());
        if (row < 0) return false;
        rows.push_back(row);
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
    return false;
}

// The text must match a table entry exactly as it is printed, so "0300" or "300dpi" is refused
// even if 300 is in the table.
bool parseResolution(const char* text, int32_t& index) {
    for (size_t i = 0; i < std::size(ocrResolutions); ++i) {
        if (std::to_string(ocrResolutions[i]) == text) {
            index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// Takes out the recognition switches and leaves the rest to parsePageArguments. A switch lacking
// its value goes there too and is refused for its dash; so is -o, since no folder is asked for.
bool parseOCRArguments(std::span<char*> arguments, OCRArguments& out) {
    std::vector<char*> rest;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const bool hasValue = i + 1 < arguments.size();
        if (!strcmp(arguments[i], "--ocr-lang") && hasValue) {
            if (!parseLanguages(arguments[++i], out.languageRows)) return false;
        } else if (!strcmp(arguments[i], "--ocr-dpi") && hasValue) {
            if (!parseResolution(arguments[++i], out.resolutionIndex)) return false;
        } else if (!strcmp(arguments[i], "--ocr-preprocess")) {
            out.preprocess = true;
        } else {
            rest.push_back(arguments[i]);
        }
    }
    return parsePageArguments(rest, out.page);
}

const char* kindName(int32_t kind) {
    switch (kind) {
        case kOCRBlockText:
            return "text";
        case kOCRBlockRulingLine:
            return "line";
        case kOCRBlockPicture:
            return "picture";
        default:
            return "other";
    }
}

// Prints the blocks of each recognised picture.
class BlockPrinter : public QdOCRTesseractAPIDelegate {
public:
    // The flag is set before the loop, so a page on which no block was found still counts as
    // recognised.
    void ProcessProgress(QdOCRTesseractAPI*, int32_t, QdArray* blocks) override {
        recognised = true;
        for (QdObject* item : *blocks) {
            const auto* block = static_cast<const QdOCRRecognizedBlock*>(item);
            printf("%s\t%.1f\t%.0f %.0f %.0f %.0f\t%d\t%s\n", kindName(block->kind), block->confidence, block->box.x,
                   block->box.y, block->box.width, block->box.height, block->fontSize,
                   block->text ? block->text->UTF8String() : "");
        }
    }
    using QdOCRTesseractAPIDelegate::ProcessProgress;

    bool recognised = false;
};

}  // namespace

int inspectOCR(std::span<char*> arguments) {
    OCRArguments parsed;
    if (!parseOCRArguments(arguments, parsed)) return 2;
    // The second and third languages are passed as row plus one, so that 0 can mean none; the
    // first is passed as the plain row. Rows {0, 3} give 0, 4 and 0.
    const auto further = [&](size_t i) { return i < parsed.languageRows.size() ? parsed.languageRows[i] + 1 : 0; };
    const std::unique_ptr<QdPDFOCROptions> options(
        makeOCROptions(parsed.languageRows[0], further(1), further(2), parsed.resolutionIndex, parsed.preprocess));
    const std::string missing = missingOCRDataMessage(*options);
    if (!missing.empty()) {
        fprintf(stderr, "qd-inspect: %s\n", missing.c_str());
        return 1;
    }
    initializeInspectorStore();
    InspectedPage inspected(parsed.page);
    if (!inspected.isOk()) return 1;

    PageImage image;
    std::string reason;
    // A render that reports success but leaves no pixels is treated as a failure as well. Freeing
    // a null buffer does nothing.
    if (!QdPdfRenderPageToBuffer(&image, inspected.page(), options->dpi, &reason) || !image.data) {
        std::free(image.data);
        fprintf(stderr, "qd-inspect: page %d cannot be rendered: %s\n", parsed.page.page, reason.c_str());
        return 1;
    }
    BlockPrinter printer;
    const QdRef<QdString> dataPath = QdRef<QdString>::adopt(tessdataPath());
    QdOCRTesseractAPI api(&printer, options->languages, nullptr, nullptr, dataPath->UTF8String(),
                          kOCRPageSegmentationMode, options->engineMode);
    // The engine may fail to start although the data check passed. This exit comes before
    // recognizeImages gets the picture, so the pixel buffer is freed here.
    if (!api.tesseract || !api.tesseract->hasEngine()) {
        std::free(image.data);
        fprintf(stderr, "qd-inspect: the recognition engine did not start with \"%s\"\n", options->languages);
        return 1;
    }
    // The resolution and merge mode are set on the engine before recognition begins, since
    // recognizeImages delivers the blocks to the printer in the course of its work.
    api.tesseract->setResolution(image.resolution);
    api.tesseract->mergeMode = kOCRPageMergeMode;
    api.recognizeImages(&image, 1, image.resolution, options->isScanPreProcess, false);
    if (printer.recognised) return 0;
    fprintf(stderr, "qd-inspect: page %d was not recognised\n", parsed.page.page);
    return 1;
}
