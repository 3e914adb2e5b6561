/*
 * Converts a single page in a throwaway document and prints the pictures that the parser placed on
 * it, without finishing the document. The two switches become conversion options, which reach the
 * code both through the shared context and through the parser's constructor. The document must
 * have begun before the parser is made on it. Afterwards the images and paths are read from the
 * parser's page, which still lies in memory, and the work folder vanishes with InspectedPage.
 */
#include "PictureCommands.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "InspectedPage.h"
#include "converter/QdDocxPDFPageParser.h"
#include "converter/QdOptionDefaults.h"
#include "converter/QdSystemFontMeasurer.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdConversionContext.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

// Both default to on; the command line can only turn them off.
struct PictureSwitches {
    bool convertShapes = true;
    bool mergeImages = true;
};

// The conversion's options: the desktop defaults without OCR, as
// verdocta-convert makes them, with the two picture switches.
std::unique_ptr<QdPDFOptions> pictureOptions(const PictureSwitches& switches) {
    QdGeneralSettings general;
    general.enableOCRTextRecognition = "0";
    QdWordSettings word;
    word.convertShapes = switches.convertShapes ? 1 : 0;
    word.mergeImages = switches.mergeImages ? 1 : 0;
    return makeConversionOptions(general, word);
}

// Prints one line with the fields common to both run classes. The box is passed in because the
// caller gets it differently: frame() for an image, pathFrame for a path. A run without an anchor
// paragraph is shown as placed on the page.
void printPicture(const char* runClass, const char* kind, QdRect box, const QdDocxRunPict* run, const char* file) {
    printf("%s\t%s\t%.2f\t%.2f\t%.2f\t%.2f\t%d\t%d\t%s\t%s\n", runClass, kind, static_cast<double>(box.x),
           static_cast<double>(box.y), static_cast<double>(box.width), static_cast<double>(box.height), run->zIndex,
           run->wrapMode, run->anchorParagraph ? "paragraph" : "page", file);
}

// Cuts the folder off, as the work folder's name differs on each run: "media/a.png" gives "a.png".
// A name without a slash stays whole, and a null path gives a dash.
std::string lastPathComponent(const QdString* path) {
    if (!path) return "-";
    const std::string text = path->UTF8String();
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Images come before paths whatever their order on the page, so the order of lines does not show
// which picture lies on top; zIndex is printed for that. The casts rely on each list holding its
// own run class.
void printPictures(const QdDocxPage& page) {
    for (QdObject* item : *page.images) {
        const auto* image = static_cast<const QdDocxRunImage*>(item);
        printPicture("image", "image", image->frame(), image, lastPathComponent(image->imageFile.get()).c_str());
    }
    for (QdObject* item : *page.paths) {
        const auto* path = static_cast<const QdDocxRunPath*>(item);
        // A path run has no file column to fill, so a dash keeps the number of columns the same.
        printPicture("path", QdDocxRunPath::kindName(path->kind), path->pathFrame, path, "-");
    }
}

}  // namespace

int inspectPictures(std::span<char*> arguments) {
    std::vector<char*> rest;
    PictureSwitches switches;
    for (char* argument : arguments) {
        // The picture switches are removed here since parsePageArguments would refuse them; it
        // also refuses -o, as no folder is asked for.
        if (!strcmp(argument, "--no-shapes-to-images")) {
            switches.convertShapes = false;
        } else if (!strcmp(argument, "--no-merge-images")) {
            switches.mergeImages = false;
        } else {
            rest.push_back(argument);
        }
    }
    PageArguments parsed;
    if (!parsePageArguments(rest, parsed)) return 2;
    setPdfErrorQuiet(true);
    initializeInspectorStore();
    QdAutoReleasePoolScope pool;
    InspectedPage inspected(parsed);
    if (!inspected.isOk()) return 1;

    const std::unique_ptr<QdPDFOptions> options = pictureOptions(switches);
    // The context is reset first so that the options are set on a fresh one. It gets a bare
    // pointer, and options is declared before the document and the parser so that it outlives
    // both.
    QdConversionContext::resetSharedContext();
    QdConversionContext::sharedContext()->options = options.get();
    // The document's own work folder, with its media, lies inside the
    // inspected page's, and goes with it.
    const std::string output = inspected.workFolder() + "/page.docx";
    QdDocxDocument document(QdString::stringWithUTF8String("docx"), QdString::stringWithUTF8String(output.c_str()), 1,
                            QdSystemFontMeasurer::shared());
    if (!document.beginDocument()) {
        fprintf(stderr, "qd-inspect: cannot begin a document: %s\n", document.errorMessage().c_str());
        return 1;
    }
    QdDocxPDFPageParser parser(&document, QdCancelHandle::none(), options.get());
    const bool drawn = parser.parsePage(inspected.page(), 1, true, true, false);
    // The page is printed even if drawing stopped early, so a status of 1 can follow a partial
    // list. A null page prints nothing.
    if (parser.page) printPictures(*parser.page);
    if (drawn) return 0;
    fprintf(stderr, "qd-inspect: page %d was not drawn to its end\n", parsed.page);
    return 1;
}
