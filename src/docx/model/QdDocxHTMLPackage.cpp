/*
 * Writes the index.html of a conversion and turns the run's work folder into the finished output,
 * a folder or a zip archive. writeHTMLIndex sends the head, the optional navigation bar with its
 * thumbnails, the page parts and the script through the document's writer. writeHTMLPackage comes
 * after it: it moves the images and thumbnails, copies the viewer files, deletes the page parts
 * and renames the result to the output path. Both halves read the same options, because what
 * index.html refers to by relative path has to be put there by the packaging. Failures are
 * recorded on the document, and a recorded failure keeps writeHTMLPackage from starting.
 */
#include "docx/model/QdDocxHTMLPackage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxPackage.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdBase64.h"
#include "foundation/QdFileUtils.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"

namespace {

// Relative to the program folder; defaultHTMLBundleFolder makes the full path.
constexpr const char* kBundleFolder = "/Resources.bundle/QdPDF2HTML.bundle";
// Three bytes long, the count that copyFileLinesToHTML erases when a viewer file starts with it.
constexpr const char* kUTF8ByteOrderMark = "\xEF\xBB\xBF";
// Shared by the outlined icons. startStrokeIcon finds the "fill" entry by its name to leave it
// out, so renaming that entry would bring the fill back to the colour scheme icons.
constexpr const char* kStrokeIconAttributes[][2] = {
    {"width", "24"},
    {"height", "24"},
    {"viewBox", "0 0 24 24"},
    {"fill", "none"},
    {"stroke", "var(--color-svg-stroke)"},
    {"stroke-width", "2"},
    {"stroke-linecap", "round"},
    {"stroke-linejoin", "round"},
};
constexpr const char* kButtonStyle = "display: flex; align-items: center; gap: 5px;";

// The four options the HTML output depends on. Layout mode 0 is the exact layout, any other value
// the text flow. Resource mode 0 keeps the style sheet and script as files, and other values write
// them into index.html; from 2 on thumbnails are inline too. Images are files below 2, inline up
// to a size limit at 2, and all inline from 3 on.
struct HTMLOptions {
    int32_t layoutMode = 0;
    int32_t showNavigationBar = 1;
    int32_t resourceMode = 0;
    int32_t zip = 0;
};

// Falls back to a default-constructed option set when the document has no options or no word
// options. The values are copied out, so nothing returned points into the local defaults.
HTMLOptions htmlOptions(const QdDocxDocument* document) {
    const QdPDF2WordOptions defaults;
    const QdPDF2WordOptions* options =
        document->options && document->options->wordOptions ? document->options->wordOptions.get() : &defaults;
    // Filled by position: the order here has to follow the field order of HTMLOptions, since a
    // swap of two integers would compile without complaint.
    return {options->layoutMode, options->showNavigationBar, options->htmlResourceMode, options->zipHTMLOutput};
}

// For the file functions that take UTF-16. Callers use c_str() on the temporary within the same
// call; a pointer kept longer would dangle.
std::u16string widePath(const std::string& path) {
    return utf16FromUtf8(path.data(), path.size());
}

// "/tmp/run/a.png" gives "a.png"; a path without a slash comes back whole, and one that ends in a
// slash gives an empty name.
std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
    return fileExistsW(widePath(path).c_str());
}

// stat follows symbolic links, so a link to a regular file passes, while a folder or a dangling
// link does not.
bool isRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The output's name without its extension: the page title and the name the
// navigation bar shows.
std::string documentTitle(const QdDocxDocument* document) {
    // The folder is cut off first, so that a dot in a folder name is not taken for the start of an
    // extension.
    const std::string name = lastComponent(document->outputPath()->UTF8String());
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "report.v2.html" becomes "report.v2". A name whose only dot
    // comes first, such as ".html", is kept whole, as the title would otherwise be empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Position 7 gives "IMG_P00007.JPEG". The files in the thumbnails folder have to carry the same
// names, because both the relative links and the inline reading build them here. Positions of more
// than five digits just make the name longer, and 32 bytes hold any int32_t.
std::string thumbnailName(int32_t position) {
    char name[32];
    snprintf(name, sizeof name, "IMG_P%05d.JPEG", position);
    return name;
}

void writeEmptyElement(QdHTMLFileWriter* writer, const char* name,
                       std::initializer_list<std::pair<const char*, const char*>> attributes) {
    writer->writeStartElement(name);
    for (const auto& [attribute, value] : attributes) writer->writeAttribute(attribute, value);
    writer->writeEndElement(true);
}

// Leaves the svg element open: the caller may still add attributes, then writes the shapes and
// closes it. Without the fill attribute the icon's fill is left to CSS or to the SVG default.
void startStrokeIcon(QdHTMLFileWriter* writer, bool withFill = true) {
    writer->writeStartElement("svg");
    for (const auto& [name, value] : kStrokeIconAttributes) {
        // The std::string makes this a comparison of the text; comparing the two char pointers
        // would only compare addresses.
        if (withFill || std::string(name) != "fill") writer->writeAttribute(name, value);
    }
}

void writePath(QdHTMLFileWriter* writer, const char* d) {
    writeEmptyElement(writer, "path", {{"d", d}});
}

// `stroked` is for lines in an svg without stroke attributes of its own, as in the font size
// buttons. Lines in a zoom icon inherit the stroke from the svg that startStrokeIcon opened.
void writeLine(QdHTMLFileWriter* writer, const char* x1, const char* y1, const char* x2, const char* y2, bool stroked) {
    writer->writeStartElement("line");
    writer->writeAttribute("x1", x1);
    writer->writeAttribute("y1", y1);
    writer->writeAttribute("x2", x2);
    writer->writeAttribute("y2", y2);
    if (stroked) {
        writer->writeAttribute("stroke", "var(--color-svg-stroke)");
        writer->writeAttribute("stroke-width", "2");
    }
    writer->writeEndElement(true);
}

// End points in the units of the icon's view box, kept as text because they go into the attributes
// unchanged.
struct Line {
    const char* x1;
    const char* y1;
    const char* x2;
    const char* y2;
};

// Leaves the button open for its icon; the caller owes the matching writeEndElement.
void startButton(QdHTMLFileWriter* writer, const char* className, const char* onclick) {
    writer->writeStartElement("button");
    writer->writeAttribute("class", className);
    writer->writeAttribute("onclick", onclick);
    writer->writeAttribute("style", kButtonStyle);
}

// A circle with the sign made by the lines inside it: one line for minus, two parallel ones for
// reset, two crossing ones for plus. The two closing calls at the end are for the svg and the
// button.
void writeZoomButton(QdHTMLFileWriter* writer, const char* onclick, std::initializer_list<Line> lines) {
    startButton(writer, "qd-pdf-navbar-item-button-zoom", onclick);
    startStrokeIcon(writer);
    writeEmptyElement(writer, "circle", {{"cx", "12"}, {"cy", "12"}, {"r", "10"}});
    for (const Line& line : lines) writeLine(writer, line.x1, line.y1, line.x2, line.y2, false);
    writer->writeEndElement(false);
    writer->writeEndElement(false);
}

// A letter "A" followed by the lines, grouped and moved when `translated`.
void writeFontSizeButton(QdHTMLFileWriter* writer, const char* onclick, bool translated,
                         std::initializer_list<Line> lines) {
    startButton(writer, "qd-pdf-navbar-item-button-fontSize", onclick);
    writer->writeStartElement("svg");
    writer->writeAttribute("width", "24");
    writer->writeAttribute("height", "24");
    writer->writeAttribute("viewBox", "0 0 24 24");
    writer->writeStartElement("text");
    // The letter is centred at 40% of the width, left of the middle, which leaves the right edge
    // of the 24-unit box for the sign.
    for (const auto& [name, value] : {std::pair{"x", "40%"},
                                      {"y", "55%"},
                                      {"text-anchor", "middle"},
                                      {"dominant-baseline", "middle"},
                                      {"font-size", "18"},
                                      {"fill", "var(--color-svg-fill)"},
                                      {"font-weight", "bold"}}) {
        writer->writeAttribute(name, value);
    }
    writer->writeText(false, "A", false);
    writer->writeEndElement(true);
    // The group lets a sign be given from its own corner: with translate(17,8) the line from (0,3)
    // to (6,3) is drawn from (17,11) to (23,11). The minus of the decrease button is given in box
    // coordinates already and needs no group.
    if (translated) {
        writer->writeStartElement("g");
        writer->writeAttribute("transform", "translate(17,8)");
    }
    for (const Line& line : lines) writeLine(writer, line.x1, line.y1, line.x2, line.y2, true);
    // The group was opened under the same condition; closing it unconditionally would end the svg
    // early and shift each end tag after it.
    if (translated) writer->writeEndElement(false);
    writer->writeEndElement(false);
    writer->writeEndElement(false);
}

// The preview button calls the same togglePagePreview() as the close button of the thumbnails
// panel, so either can hide the panel.
void writeNavigationBarLeft(QdHTMLFileWriter* writer, const std::string& title) {
    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-navbar-item-left");
    startButton(writer, "togglePreviewBtn", "pdfViewer.togglePagePreview()");
    startStrokeIcon(writer);
    writeEmptyElement(writer, "rect", {{"x", "3"}, {"y", "3"}, {"width", "18"}, {"height", "18"}, {"rx", "2"}});
    writePath(writer, "M9 3v18");
    writer->writeEndElement(false);
    writer->writeEndElement(false);
    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-navbar-title");
    writer->writeStartElement("p");
    writer->writeAttribute("id", "qd-pdf-file-name");
    writer->writeText(false, title.c_str(), false);
    writer->writeEndElement(true);
    writer->writeEndElement(false);
    writer->writeEndElement(false);
}

// The centre div is written in both layouts and is just empty in the text flow, so the bar keeps
// its three parts.
void writeNavigationBarCenter(QdHTMLFileWriter* writer, int32_t layoutMode) {
    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-navbar-item-center");
    // Zooming is for the exact layout; the text flow changes its font size.
    if (layoutMode == 0) {
        writeZoomButton(writer, "pdfViewer.zoomOut()", {{"8", "12", "16", "12"}});
        writeZoomButton(writer, "pdfViewer.resetZoom()", {{"8", "10", "16", "10"}, {"8", "14", "16", "14"}});
        writeZoomButton(writer, "pdfViewer.zoomIn()", {{"12", "8", "12", "16"}, {"8", "12", "16", "12"}});
    }
    writer->writeEndElement(false);
}

// Takes no layout mode: the font size, print and colour scheme buttons are in the markup of both
// layouts.
void writeNavigationBarRight(QdHTMLFileWriter* writer) {
    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-navbar-item-right");
    writeFontSizeButton(writer, "pdfViewer.decreaseFontSize()", false, {{"17", "10", "23", "10"}});
    writeFontSizeButton(writer, "pdfViewer.resetFontSize()", true, {{"0", "0", "6", "0"}, {"0", "3", "6", "3"}});
    writeFontSizeButton(writer, "pdfViewer.increaseFontSize()", true, {{"0", "3", "6", "3"}, {"3", "0", "3", "6"}});

    writer->writeStartElement("button");
    writer->writeAttribute("onclick", "window.print()");
    writer->writeAttribute("style", kButtonStyle);
    writer->writeStartElement("svg");
    writer->writeAttribute("width", "24");
    writer->writeAttribute("height", "24");
    writer->writeAttribute("viewBox", "0 0 24 24");
    writer->writeAttribute("fill", "var(--color-svg-fill)");
    writePath(
        writer,
        "M19 8H5c-1.66 0-3 1.34-3 3v6h4v4h12v-4h4v-6c0-1.66-1.34-3-3-3zm-3 11H8v-5h8v5zm3-7c-.55 0-1-.45-1-1s.45-1 "
        "1-1 1 .45 1 1-.45 1-1 1zm-1-9H6v4h12V3z");
    writer->writeEndElement(false);
    writer->writeEndElement(false);

    // This button has an id but no onclick attribute, and it holds both icons, light and dark,
    // each with an id of its own.
    writer->writeStartElement("button");
    writer->writeAttribute("id", "qd-pdf-color-scheme");
    writer->writeAttribute("style", kButtonStyle);
    startStrokeIcon(writer, false);
    // Attributes can still be added here because startStrokeIcon has written no child yet. The id
    // has to come before the circle.
    writer->writeAttribute("id", "qd-pdf-color-scheme-light");
    writeEmptyElement(writer, "circle", {{"cx", "12"}, {"cy", "12"}, {"r", "5"}});
    writePath(writer,
              "M12 1v2M12 21v2M4.22 4.22l1.42 1.42M18.36 18.36l1.42 1.42M1 12h2M21 12h2M4.22 19.78l1.42-1.42M18.36 "
              "5.64l1.42-1.42");
    writer->writeEndElement(false);
    startStrokeIcon(writer, false);
    writer->writeAttribute("id", "qd-pdf-color-scheme-dark");
    writePath(writer, "M21 12.79A9 9 0 1 1 11.21 3 7 7 0 0 0 21 12.79z");
    writer->writeEndElement(false);
    writer->writeEndElement(false);
    writer->writeEndElement(false);
}

// The thumbnail's source: its file in the package, or inline from the work
// folder when the resource mode inlines thumbnails. An inline thumbnail that
// cannot be read fails the package, which would not carry its file.
void writeThumbnailSource(QdHTMLFileWriter* writer, QdDocxDocument* document, int32_t position, int32_t resourceMode) {
    // The same name serves the linked and the inline case, so a change of resource mode changes
    // only where the picture is read from.
    const std::string name = thumbnailName(position);
    // The same limit as in moveThumbnails, which puts the files at this relative path. The two
    // tests have to change together, or the links would point at nothing.
    if (resourceMode < 2) {
        writer->writeAttribute("src", ("images/thumbnails/" + name).c_str());
        return;
    }
    // Read from the work folder, so index.html has to be written before the packaging deletes
    // tempMedia.
    const std::string path = std::string(document->workFolder()->UTF8String()) + "/tempMedia/thumbnails/" + name;
    // Cleared so that a failure which sets no system error is not explained by an older one.
    errno = 0;
    // The text is freed with free(), which the unique_ptr does on both the success and the failure
    // path.
    const std::unique_ptr<char, decltype(&free)> uri(dataURIForImageFile(path.c_str(), true, nullptr), &free);
    if (uri) {
        writer->writeAttribute("src", uri.get());
    } else {
        document->recordFailure(withSystemReason("Cannot read the thumbnail " + path, errno));
    }
}

// Written with the class "hidden", so the panel starts closed until a script or style shows it.
// The panel's id belongs to the outer div, and the items go into the inner content div.
void writeThumbnailsPanel(QdHTMLFileWriter* writer, QdDocxDocument* document, int32_t resourceMode) {
    writer->writeCommentFormat("=== PDF Thumbnails Panel ===");
    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-panel hidden");
    writer->writeAttribute("id", "qd-pdf-panel");

    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-panel-header");
    startStrokeIcon(writer);
    // A page with a folded corner and two lines of text, drawn as four separate paths.
    for (const char* d :
         {"M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z", "M14 2v6h6", "M9 12h6", "M9 16h6"}) {
        writePath(writer, d);
    }
    writer->writeEndElement(false);
    writer->writeStartElement("button");
    writer->writeAttribute("class", "qd-pdf-panel-close-btn");
    writer->writeAttribute("onclick", "pdfViewer.togglePagePreview()");
    writer->writeAttribute("style", "font-weight: bold;");
    // The two bytes are the UTF-8 form of the multiplication sign, which serves as the closing
    // cross.
    writer->writeText(false, "\xC3\x97", false);
    writer->writeEndElement(true);
    writer->writeEndElement(false);

    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-panel-content");
    writer->writeAttribute("id", "qd-pdf-panel-content");
    // One thumbnail for each page the content shows, and no other.
    for (const auto& [position, path] : document->htmlPageParts()) {
        writer->writeStartElement("div");
        writer->writeAttribute("class", "qd-pdf-panel-content-item-thumbnail");
        // The page's position goes into the item's id, its data attribute, the scroll target and
        // the label. The page part of that position has to carry the id qd-pdf-page-N for the
        // click to find it.
        writer->writeAttributeFormat("id", "qd-pdf-panel-content-item-%d", position);
        writer->writeAttributeFormat("data-page-number", "%d", position);
        writer->writeStartElement("button");
        writer->writeAttributeFormat("onclick", "pdfViewer.scrollPDFToPreviewPageSelected('qd-pdf-page-%d')", position);
        writer->writeStartElement("div");
        writer->writeAttribute("class", "thumbnail-image");
        writer->writeStartElement("img");
        writeThumbnailSource(writer, document, position, resourceMode);
        writer->writeEndElement(true);
        writer->writeEndElement(false);
        writer->writeEndElement(false);
        writer->writeStartElement("div");
        writer->writeAttribute("class", "thumbnails-info");
        writer->writeStartElement("p");
        writer->writeTextFormat(false, "Page %d", position);
        writer->writeEndElement(true);
        writer->writeEndElement(false);
        writer->writeEndElement(false);
    }
    writer->writeEndElement(false);
    writer->writeEndElement(false);
}

void writeHead(QdHTMLFileWriter* writer, QdDocxDocument* document, const HTMLOptions& options) {
    writer->writeStartElement("head");
    writer->writeStartElement("title");
    // The navigation bar calls documentTitle too, so the browser's title and the name in the bar
    // agree.
    writer->writeText(false, documentTitle(document).c_str(), false);
    writer->writeEndElement(true);
    writeEmptyElement(writer, "meta", {{"http-equiv", "Content-Type"}, {"content", "text/html; charset=utf-8"}});
    writeEmptyElement(writer, "meta",
                      {{"name", "viewport"},
                       {"content", "width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=0"}});
    writeEmptyElement(writer, "link",
                      {{"name", "Company"}, {"content", "Orvanta Software Co., LTD, Powered by Orvanta PDF SDK"}});
    writeEmptyElement(writer, "link", {{"name", "Generator"}});
    writeEmptyElement(writer, "link", {{"name", "Version"}, {"content", "1.8.6"}});

    writer->writeCommentFormat("=== PDF Viewer CSS Styles ===");
    // Inline the style sheet is read straight from the viewer bundle. The linked one is named
    // relative to index.html, and assemblePackage copies it there in mode 0 alone.
    if (options.resourceMode != 0) {
        writer->writeStartElement("style");
        writer->writeAttribute("type", "text/css");
        const std::string path = document->htmlBundlePath(kHTMLViewerStyleSheetName);
        // Writing goes on after the failure, so the elements stay balanced; the recorded failure
        // later stops the package.
        if (!copyFileLinesToHTML(writer, path)) document->recordFailure("Cannot read the viewer file " + path);
        writer->writeEndElement(false);
    } else {
        writeEmptyElement(writer, "link", {{"rel", "stylesheet"}, {"href", kHTMLViewerStyleSheetName}});
    }

    writer->writeCommentFormat("=== PDF Page CSS style for printing, updated after page loading ===");
    writer->writeStartElement("style");
    writer->writeAttribute("type", "text/css");
    writer->writeAttribute("id", "qd-pdf-css-style-print");
    writer->writeAttribute("media", "print");
    writer->writeText(true, "@page { size: auto; margin: 0; }", true);
    writer->writeEndElement(false);

    // Only for the text flow: on narrow screens its columns are stacked as blocks. In the exact
    // layout such a rule would break the positions of the page.
    if (options.layoutMode != 0) {
        writer->writeCommentFormat("=== Hide Elements on screens smaller than or equal to 576px ===");
        writer->writeStartElement("style");
        writer->writeAttribute("type", "text/css");
        writer->writeText(true, "@media (max-width: 576px){ .qd-pdf-viewer div.column { display: block; } }", true);
        writer->writeEndElement(false);
    }
    writer->writeEndElement(false);
}

// The page parts, copied as they are: each was indented for this place.
void writePageContent(QdHTMLFileWriter* writer, QdDocxDocument* document) {
    writer->writeCommentFormat("=== PDF Content ===");
    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-container");
    writer->writeAttribute("id", "qd-pdf-container");
    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-content");
    writer->writeAttribute("id", "qd-pdf-content");
    // The largest page size goes along as attributes with two decimals: 612 is written as
    // "612.00".
    writer->writeAttributeFormat("qd-pdf-page-width", "%0.2f", document->maxPageWidth);
    writer->writeAttributeFormat("qd-pdf-page-height", "%0.2f", document->maxPageHeight);
    // The parts are copied in as raw bytes, so the container's start tag has to be finished before
    // the loop.
    writer->writeText(false, nullptr, true);
    for (const auto& [position, path] : document->htmlPageParts()) {
        FILE* part = fopenUTF8(path.c_str(), "rb");
        errno = 0;
        if (!part || !writer->appendFileContents(part)) {
            document->recordFailure(withSystemReason("Cannot copy the page part " + path + " into index.html", errno));
        }
        if (part) fclose(part);
    }
    // The end tag on a line of its own at its element's indentation.
    writer->setDepth(writer->depth() - 1);
    writer->writeText(true, nullptr, true);
    // Undoes the step back made for the end tag's indentation. Without it the elements closed
    // afterwards would be one level off.
    writer->setDepth(writer->depth() + 1);
    writer->writeEndElement(true);
    writer->writeEndElement(false);
}

void writeBody(QdHTMLFileWriter* writer, QdDocxDocument* document, const HTMLOptions& options) {
    writer->writeStartElement("body");
    writer->writeCommentFormat("=== PDF Viewer ===");
    writer->writeStartElement("div");
    writer->writeAttribute(
        "class", options.layoutMode == 0 ? "qd-pdf-viewer exact-page-layout" : "qd-pdf-viewer text-flow-layout");
    writer->writeAttribute("id", "qd-pdf-viewer");
    // Leaves room above the pages for the navigation bar, so it is set only when there is one.
    if (options.showNavigationBar != 0) writer->writeAttribute("style", "padding-top: 42px;");
    // Writes through document->htmlWriter(), so that has to be the writer in use here; otherwise
    // the bar would land outside this body. It writes nothing when the bar is switched off.
    writeHTMLNavigationBar(document);
    writePageContent(writer, document);

    writer->writeCommentFormat("=== Import scripts ===");
    // The script comes after the content, so the bar, the panel and the pages exist when the
    // browser runs it.
    writer->writeStartElement("script");
    if (options.resourceMode != 0) {
        const std::string path = document->htmlBundlePath(kHTMLViewerScriptName);
        if (!copyFileLinesToHTML(writer, path)) document->recordFailure("Cannot read the viewer file " + path);
        writer->writeEndElement(false);
    } else {
        writer->writeAttribute("src", kHTMLViewerScriptName);
        writer->writeEndElement(true);
    }
    writer->writeEndElement(false);
    writer->writeEndElement(false);
}

// Every mode needs them all: the style sheet and the script are files of the
// package or inline in index.html.
constexpr const char* kViewerFiles[] = {kHTMLViewerStyleSheetName, kHTMLViewerScriptName, kHTMLExampleName};

// Keeps the file's name, as index.html links the style sheet and script by that name. The target
// folder is still the work folder.
bool copyViewerFile(QdDocxDocument* document, const char* name, const std::string& folder) {
    const std::string source = document->htmlBundlePath(name);
    const std::string target = folder + "/" + name;
    errno = 0;
    if (copyFileW(widePath(source).c_str(), widePath(target).c_str())) return true;
    document->recordFailure(withSystemReason("Cannot copy the viewer file " + source + " to " + target, errno));
    return false;
}

// Whether the image goes into the images folder, or is inline in the pages.
bool imageIsAFile(const std::string& path, int32_t resourceMode) {
    // The order of the tests matters: modes from 3 on have no image files and modes below 2 have
    // only files, so the size counts in mode 2 alone.
    if (resourceMode >= 3) return false;
    if (resourceMode < 2) return true;
    // A file that cannot be measured was not inlined either.
    struct stat status;
    // An image of exactly the limit counts as inline; one byte more makes it a file. The code that
    // writes the pages has to draw the line at the same place, or an image would be missing or
    // carried twice.
    return stat(path.c_str(), &status) != 0 || status.st_size > kHTMLInlineImageLimit;
}

// Moves each image file once; answers how many moved, or -1 after a failure.
int moveImages(QdDocxDocument* document, const std::string& folder, int32_t resourceMode) {
    // Holds full paths, so it catches a file listed twice. Two different files of the same name
    // pass it and meet the check of the target below.
    std::set<std::string> seen;
    int moved = 0;
    for (const std::string& path : document->mediaFiles()) {
        // Empty paths, repeats and inline images are passed over without counting as failures. An
        // inline image stays where it is.
        if (path.empty() || !seen.insert(path).second || !imageIsAFile(path, resourceMode)) continue;
        const std::string target = folder + "/images/" + lastComponent(path);
        // Another image of the same name is already there, and the pages
        // refer to that one.
        if (exists(target)) continue;
        // A rename and not a copy, so the image has to be on the same file system as the work
        // folder; across file systems the call fails.
        if (rename(path.c_str(), target.c_str()) != 0) {
            document->recordFailure(withSystemReason("Cannot move the image " + path + " into the package", errno));
            return -1;
        }
        ++moved;
    }
    // Counts real moves only: for a/x.png, a/x.png and b/x.png the answer is 1. The caller takes 0
    // as a sign that the images folder may be empty.
    return moved;
}

// Thumbnails stay files in resource modes 0 and 1; answers whether they moved,
// and false after a failure (recorded).
bool moveThumbnails(QdDocxDocument* document, const std::string& folder, const HTMLOptions& options, bool* moved) {
    *moved = false;
    if (options.showNavigationBar < 1 || options.resourceMode >= 2) return true;
    const std::string source = folder + "/tempMedia/thumbnails";
    // A run without a thumbnails folder is no failure; `moved` stays false.
    if (!exists(source)) return true;
    const std::string target = folder + "/images/thumbnails";
    // The whole folder moves in one rename, which needs the images folder above it to exist;
    // assemblePackage creates that first.
    if (rename(source.c_str(), target.c_str()) != 0) {
        document->recordFailure(withSystemReason("Cannot move the thumbnails into " + target, errno));
        return false;
    }
    *moved = true;
    return true;
}

// Has to run after index.html is written and after the moves: the page parts are copied into
// index.html, and tempMedia is where the thumbnails come from.
bool removeWorkFiles(QdDocxDocument* document, const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& path : document->pageFilePaths()) paths.push_back(path);
    paths.push_back(folder + "/tempMedia");
    for (const std::string& path : paths) {
        if (!deleteFileOrDirectoryW(widePath(path).c_str())) {
            document->recordFailure(withSystemReason("Cannot remove " + path, errno));
            return false;
        }
    }
    return true;
}

// The process's file mode mask, read without changing it (umask(2) would,
// for a moment, for every thread).
mode_t currentUmask() {
    FILE* status = fopen("/proc/self/status", "r");
    // The usual mask, kept when /proc cannot be opened or has no such line, since sscanf leaves it
    // unchanged unless it matches.
    unsigned mask = 022;
    if (!status) return mask;
    char line[256];
    while (fgets(line, sizeof line, status)) {
        // The value is octal: "Umask: 0022" reads as 022, and placeOutput then gives the folder
        // 0777 & ~022, that is 0755. The space in the format also matches a tab.
        if (sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    fclose(status);
    return mask;
}

// Renames without ever replacing what is at `target`, apart from this
// process's own reservation of the name.
int renameWithoutReplacing(const std::string& source, const std::string& target) {
    // The reservation occupies the name, so the rename below would fail on it. If another process
    // takes the name between the two calls, the rename fails with EEXIST and leaves that file
    // alone.
    if (fileNameReservationOwner(target.c_str()) == getpid()) releaseFileNameReservation(target.c_str());
    // The kernel tests and renames in one step, which a separate check for existence could not do.
    // Answers 0 or the errno value.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    return errno;
}

// The archive is made inside the work folder, so that a run killed while
// zipping leaves nothing but its work folder.
constexpr const char* kArchiveName = "/package.zip";

bool placeOutput(QdDocxDocument* document, const std::string& folder, const HTMLOptions& options) {
    const std::string output = document->outputPath()->UTF8String();
    std::string source = folder;
    if (options.zip != 0) {
        // From here on `source` differs from `folder`, and the later steps use that to tell an
        // archive from a plain folder.
        source = folder + kArchiveName;
        errno = 0;
        if (!zipPackageFolder(folder, source)) {
            document->recordFailure(withSystemReason("Cannot zip the package into " + output, errno));
            return false;
        }
    } else if (const int failure = unmarkRunFolder(folder); failure != 0) {
        document->recordFailure(withSystemReason("Cannot write the output " + output, failure));
        return false;
    }
    // The work folder is private to the run; the output folder gets the
    // mode any new folder of the user's would.
    if (source == folder) chmod(folder.c_str(), 0777 & ~currentUmask());
    const int failure = renameWithoutReplacing(source, output);
    if (failure != 0) {
        document->recordFailure(failure == EEXIST || failure == ENOTEMPTY
                                    ? "Cannot write the output " + output + ": something of that name exists"
                                    : withSystemReason("Cannot write the output " + output, failure));
        return false;
    }
    // The archive has been moved out, so the rest of the work folder can go. Without zipping the
    // folder itself has become the output and must not be deleted. The result is ignored because
    // the output is already in place.
    if (source != folder) deleteFileOrDirectoryW(widePath(folder).c_str());
    return true;
}

// Images, thumbnails and viewer files into the work folder, work files out.
bool assemblePackage(QdDocxDocument* document, const std::string& folder) {
    const HTMLOptions options = htmlOptions(document);
    const std::string images = folder + "/images";
    // Created before it is known whether anything goes in, because both moves below need it as
    // their target.
    if (!ensureDirectory(widePath(images).c_str())) {
        document->recordFailure(withSystemReason("Cannot create " + images, errno));
        return false;
    }
    const int movedImages = moveImages(document, folder, options.resourceMode);
    bool movedThumbnails = false;
    // A failure is already recorded by the function that met it, so this only stops.
    if (movedImages < 0 || !moveThumbnails(document, folder, options, &movedThumbnails)) return false;
    // Nothing was moved, so the package should not carry an empty images folder.
    if (movedImages == 0 && !movedThumbnails) deleteFileOrDirectoryW(widePath(images).c_str());
    // Only mode 0 links these two files; in the other modes their text is already in index.html.
    if (options.resourceMode == 0 && (!copyViewerFile(document, kHTMLViewerStyleSheetName, folder) ||
                                      !copyViewerFile(document, kHTMLViewerScriptName, folder))) {
        return false;
    }
    // The example file goes along in every mode. The work files are removed last, once nothing
    // needs them.
    return copyViewerFile(document, kHTMLExampleName, folder) && removeWorkFiles(document, folder);
}

}  // namespace

// Returns a copy of the text, so the caller does not depend on the lifetime of the string object
// behind it.
std::string defaultHTMLBundleFolder() {
    return pathInProgramFolder(QdString::stringWithUTF8String(kBundleFolder))->UTF8String();
}

// Stops at the first file that is missing, so one run reports one file. All are required in every
// mode, even those that will be inlined.
bool checkHTMLBundle(QdDocxDocument* document) {
    for (const char* name : kViewerFiles) {
        const std::string path = document->htmlBundlePath(name);
        // access() alone would also accept a readable folder of that name.
        if (!isRegularFile(path) || access(path.c_str(), R_OK) != 0) {
            document->recordFailure("Missing viewer file " + path);
            return false;
        }
    }
    return true;
}

// An early answer only. The name can still be taken while the run goes on, so
// renameWithoutReplacing decides at the end. A name reserved by this process counts as free.
bool checkHTMLOutputIsFree(QdDocxDocument* document) {
    const std::string output = document->outputPath()->UTF8String();
    if (!exists(output) || fileNameReservationOwner(output.c_str()) == getpid()) return true;
    document->recordFailure("Cannot write the output " + output + ": something of that name exists");
    return false;
}

// Reads the whole file before it writes a line, so a read error leaves nothing half-written in the
// HTML. An empty file succeeds and writes nothing.
bool copyFileLinesToHTML(QdHTMLFileWriter* writer, const std::string& path) {
    FILE* file = fopenUTF8(path.c_str(), "rb");
    if (!file) return false;
    std::string content;
    char buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
    // fread returns 0 at the end of the file and after an error alike; ferror tells them apart.
    const bool complete = !ferror(file);
    fclose(file);
    if (!complete) return false;
    // The text lands in the middle of index.html, where the mark would be a stray character in
    // front of the first rule or statement.
    if (content.starts_with(kUTF8ByteOrderMark)) content.erase(0, 3);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        size_t lineEnd = end;
        // "a\r\nb" gives the lines "a" and "b". The test against `start` keeps an empty line from
        // looking at the character before it.
        if (lineEnd > start && content[lineEnd - 1] == '\r') --lineEnd;
        writer->writeText(true, content.substr(start, lineEnd - start).c_str(), true);
        // Steps over the line feed. After a final line feed `start` equals the size, so no extra
        // empty line is written; without one it passes the size and the loop ends too.
        start = end + 1;
    }
    return true;
}

// Reads the options itself because it gets only the document. The thumbnails panel belongs to the
// bar: without the bar there is no button to open it, so both are left out.
void writeHTMLNavigationBar(QdDocxDocument* document) {
    const HTMLOptions options = htmlOptions(document);
    if (options.showNavigationBar == 0) return;
    QdHTMLFileWriter* writer = document->htmlWriter();
    writer->writeCommentFormat("=== PDF Navigation Bar ===");
    writer->writeStartElement("div");
    writer->writeAttribute("class", "qd-pdf-navbar");
    writer->writeAttribute("id", "qd-pdf-navbar");
    writeNavigationBarLeft(writer, documentTitle(document));
    writeNavigationBarCenter(writer, options.layoutMode);
    writeNavigationBarRight(writer);
    writer->writeEndElement(false);
    writeThumbnailsPanel(writer, document, options.resourceMode);
}

void writeHTMLIndex(QdDocxDocument* document) {
    QdHTMLFileWriter* writer = document->htmlWriter();
    // Without an open writer there is nothing to write to; this returns without recording a
    // failure of its own.
    if (!writer || !writer->isOpen()) return;
    const HTMLOptions options = htmlOptions(document);
    writeHead(writer, document, options);
    writeBody(writer, document, options);
    // writeHead and writeBody close what they open, so this ends an element that was already open
    // when the function was called.
    writer->writeEndElement(false);
    errno = 0;
    // A failed close counts as a failed run, since index.html may then be incomplete.
    if (!writer->close()) {
        document->recordFailure(withSystemReason(
            "Cannot write " + std::string(document->workFolder()->UTF8String()) + "/index.html", errno));
    }
}

// A package that could not be completed or placed goes with the work
// folder: a failed run leaves nothing behind.
bool writeHTMLPackage(QdDocxDocument* document) {
    // Failures recorded while the pages or index.html were written end the run here, before any
    // file is moved.
    if (document->hasFailed()) return false;
    const std::string folder = document->workFolder()->UTF8String();
    // placeOutput runs only after a complete assembly, so a half-filled folder never reaches the
    // output path.
    if (assemblePackage(document, folder) && placeOutput(document, folder, htmlOptions(document))) return true;
    deleteFileOrDirectoryW(widePath(folder).c_str());
    return false;
}
