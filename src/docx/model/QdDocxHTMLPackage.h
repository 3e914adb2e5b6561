// The HTML output: index.html, which inlines every page part into a small
// viewer (a style sheet and a script that ship with the program), with an
// optional navigation bar and thumbnails panel; then the package folder
// around it, zipped or moved to the output path.
//
// Options come from the conversion's word options: layoutMode (0 exact page
// layout, else text flow), showNavigationBar, htmlResourceMode (0 separate
// files; 1 style sheet and script inline; 2 also images up to 32 KB and the
// thumbnails inline; 3 everything inline) and zipHTMLOutput.
#pragma once

#include <string>

class QdDocxDocument;
class QdHTMLFileWriter;

// The viewer files of the bundle.
inline constexpr const char* kHTMLViewerStyleSheetName = "qd-pdf-viewer.css";
inline constexpr const char* kHTMLViewerScriptName = "qd-pdf-viewer.min.js";
inline constexpr const char* kHTMLExampleName = "example.html";

// Images up to this size are inline in resource mode 2.
inline constexpr long kHTMLInlineImageLimit = 32768;

// The folder of the viewer files beside the program.
std::string defaultHTMLBundleFolder();

// False, with the document's failure naming the file, when a viewer file the
// package needs is not a readable file; called before the first page.
bool checkHTMLBundle(QdDocxDocument* document);
// False, with the document's failure, when something already takes the
// output path: the package never replaces what is there.
bool checkHTMLOutputIsFree(QdDocxDocument* document);

// Completes and closes index.html after the last page was appended.
void writeHTMLIndex(QdDocxDocument* document);
// The navigation bar and thumbnails panel; nothing without the bar.
void writeHTMLNavigationBar(QdDocxDocument* document);
// Moves the images into the package, copies the viewer files, removes the
// work files and zips or moves the work folder to the output path. False,
// with the document's failure naming the path and the system's reason, when
// any step failed; the work folder is then removed, and the output path is
// left as it was.
bool writeHTMLPackage(QdDocxDocument* document);

// Writes every line of a text file whole, each on a new line at the writer's
// indentation and unescaped; a UTF-8 byte-order mark at its start is dropped.
// False when the file cannot be read.
bool copyFileLinesToHTML(QdHTMLFileWriter* writer, const std::string& path);
