/*
 * Turns the common command-line words into a PageArguments, sets up the font configuration, and
 * opens the page with a temporary work folder. A subcommand parses first, then initialises the
 * store, then constructs InspectedPage and checks isOk before it uses the page. The constructor
 * stops at the first failure, which leaves the page null or the folder name empty, and isOk tests
 * just these two.
 */
#include "InspectedPage.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/QdString.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"

namespace fs = std::filesystem;

// On failure out may already hold a password or folder, so callers should use it only after a true
// result.
bool parsePageArguments(std::span<char*> arguments, PageArguments& out, bool takesFolder) {
    std::vector<const char*> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // A switch that is the last word has no value, fails this test and is refused below as an
        // unknown dash word.
        if (!strcmp(arguments[i], "--password") && i + 1 < arguments.size()) {
            out.password = arguments[++i];
        } else if (takesFolder && !strcmp(arguments[i], "-o") && i + 1 < arguments.size()) {
            out.folder = arguments[++i];
        } else if (arguments[i][0] == '-') {
            return false;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2) return false;
    char* end;
    const long page = strtol(positional[1], &end, 10);
    // The whole word must be a number: "3x" stops at the x, and an empty word gives 0. The upper
    // limit keeps the cast to int exact.
    if (*end || page < 1 || page > 0x7FFFFFFF) return false;
    out.file = positional[0];
    out.page = static_cast<int>(page);
    return true;
}

void initializeInspectorStore() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // If the program's own path cannot be read, the parameters are set up with an empty
    // configuration path.
    const std::string config =
        error ? std::string()
              : (program.parent_path() / "Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile").string();
    QdPdfInitializeGlobalParams(config.c_str(), &PdfFontMapLoader::instance());
}

InspectedPage::InspectedPage(const PageArguments& arguments) : arguments_(arguments) {
    QdString* password = arguments.password ? QdString::stringWithUTF8String(arguments.password) : nullptr;
    document_ =
        std::make_unique<QdPdfDocument>(QdString::stringWithUTF8String(arguments.file), nullptr, password, password);
    if (!document_->isOk()) {
        fprintf(stderr, "qd-inspect: cannot open %s (error %d)\n", arguments.file, document_->errorCode());
        return;
    }
    page_ = document_->getPage(arguments.page);
    if (!page_) {
        fprintf(stderr, "qd-inspect: no page %d in %s\n", arguments.page, arguments.file);
        return;
    }
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer.
    std::string folder = (fs::temp_directory_path() / "qd-inspect-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        perror("qd-inspect: work folder");
        return;
    }
    // The member is set only once the folder exists, so the destructor never removes a folder that
    // was not made here.
    workFolder_ = folder;
}

InspectedPage::~InspectedPage() {
    std::error_code ignored;
    if (!workFolder_.empty()) fs::remove_all(workFolder_, ignored);
}

int InspectedPage::exitStatus(int scanResult) const {
    if (scanResult == QdPdfScanDrawn) return 0;
    fprintf(stderr, "qd-inspect: page %d ended with %d\n", arguments_.page, scanResult);
    return 1;
}
