/*
 * Opens a PDF file through the reader and prints its pages, one object, or the decoded bytes of
 * one stream. Each subcommand opens the file with openDocument, which sends the reader's errors to
 * standard error and so keeps them out of the listing. The object and stream subcommands share
 * openObject, which also looks the number up in the cross-reference table. They return 2 for bad
 * arguments, 1 when the work fails and 0 otherwise. A document has to pass isOk() before its
 * catalog or table is used.
 */
#include "ReaderCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/reader/Stream.h"

namespace {

struct Arguments {
    std::vector<const char*> positional;
    const char* password = nullptr;
};

// False on an option without its value or an unknown option.
bool parseArguments(std::span<char*> arguments, Arguments& out) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!strcmp(arguments[i], "--password")) {
            // The value is taken whatever it looks like, so a password may itself begin with "--".
            if (++i == arguments.size()) return false;
            out.password = arguments[i];
        } else if (!strncmp(arguments[i], "--", 2)) {
            return false;
        } else {
            // A single dash is no option here: "-5" lands among the positionals, and
            // parseObjectNumber then refuses it as negative.
            out.positional.push_back(arguments[i]);
        }
    }
    return true;
}

// A number of at least 0; −1 for anything else.
int parseObjectNumber(const char* text) {
    char* end;
    const long number = strtol(text, &end, 10);
    // `*text` refuses the empty string and `!*end` refuses trailing characters: "12" gives 12,
    // while "12x" stops at the x and gives −1.
    return *text && !*end && number >= 0 && number <= 0x7FFFFFFF ? static_cast<int>(number) : -1;
}

// A negative position means that the error has no place in the file, so none is printed.
void printReport(void*, PdfErrorCategory category, int64_t position, const char* message) {
    if (position >= 0) {
        fprintf(stderr, "%s (%lld): %s\n", pdfErrorCategoryName(category), static_cast<long long>(position), message);
    } else {
        fprintf(stderr, "%s: %s\n", pdfErrorCategoryName(category), message);
    }
}

// The password opens as owner and as user password, as the desktop
// front end passes it.
std::unique_ptr<PdfCoreDocument> openDocument(const char* path, const char* password) {
    // Set before the file is opened, so that errors met while opening are reported too.
    setPdfErrorCallback(printReport, nullptr);
    auto document = std::make_unique<PdfCoreDocument>();
    const PdfByteString passwordText(password ? password : "");
    // Without --password the reader gets null pointers, which keeps "no password" apart from an
    // empty password given on the command line.
    const PdfByteString* given = password ? &passwordText : nullptr;
    document->initWithFileName(std::make_unique<PdfByteString>(path), given, given, nullptr);
    return document;
}

void printBox(const char* name, const PdfBox& box) {
    printf(" %s [%g %g %g %g]", name, box.x1, box.y1, box.x2, box.y2);
}

// The object by number, under its entry's generation.
bool fetchByNumber(PdfCoreDocument& document, int number, PdfObjectValue& out) {
    PdfCrossRefTable* table = document.crossRefTable();
    const PdfCrossRefEntry* entry = table->entryAt(number);
    if (!entry) return false;
    // An entry of another type is asked for under generation 0, the generation the PDF format
    // gives to objects kept in object streams.
    const int generation = entry->type == PdfCrossRefEntry::Uncompressed ? entry->generation : 0;
    table->fetchObject(number, generation, out, 0);
    // True says that the table has an entry for the number; what the fetch made of it is in `out`.
    return true;
}

// Opens FILE and fetches NUM for the object and stream subcommands; an exit
// status other than 0 when that fails.
int openObject(std::span<char*> arguments, std::unique_ptr<PdfCoreDocument>& document, PdfObjectValue& object) {
    // The document goes back to the caller along with the object, so that it stays open while the
    // object is printed or its stream is read.
    Arguments parsed;
    if (!parseArguments(arguments, parsed) || parsed.positional.size() != 2) return 2;
    const int number = parseObjectNumber(parsed.positional[1]);
    if (number < 0) return 2;
    document = openDocument(parsed.positional[0], parsed.password);
    if (!document->isOk()) {
        fprintf(stderr, "qd-inspect: cannot open '%s' (error %d)\n", parsed.positional[0], document->errorCode());
        return 1;
    }
    if (!fetchByNumber(*document, number, object)) {
        fprintf(stderr, "qd-inspect: no object %d\n", number);
        return 1;
    }
    return 0;
}

}  // namespace

int inspectPages(std::span<char*> arguments) {
    Arguments parsed;
    if (!parseArguments(arguments, parsed) || parsed.positional.size() != 1) return 2;
    const std::unique_ptr<PdfCoreDocument> document = openDocument(parsed.positional[0], parsed.password);
    // Printed before the check, so a file that fails to open still gets its "open:" line with the
    // error code.
    printf("open: %d\n", document->errorCode());
    if (!document->isOk()) return 1;
    PdfDocumentCatalog& catalog = *document->catalog();
    printf("pages: %d\n", catalog.pageCount());
    // The catalog counts pages from 1, so the last page is pageCount() itself.
    for (int n = 1; n <= catalog.pageCount(); ++n) {
        const PdfPageObject* page = catalog.pageAtIndex(n);
        printf("page %d:", n);
        printBox("media", page->mediaBox());
        printBox("crop", page->cropBox());
        printf(" rotate %d\n", page->rotate());
        // Boxes and rotation are printed by now; `page` must not be used after this call.
        catalog.releasePage(n);
    }
    return 0;
}

int inspectObject(std::span<char*> arguments) {
    std::unique_ptr<PdfCoreDocument> document;
    // Declared after the document, so it is destroyed first, while the document still exists.
    PdfObjectValue object;
    if (const int status = openObject(arguments, document, object)) return status;
    object.printTo(stdout);
    printf("\n");
    return 0;
}

int inspectStream(std::span<char*> arguments) {
    std::unique_ptr<PdfCoreDocument> document;
    PdfObjectValue object;
    if (const int status = openObject(arguments, document, object)) return status;
    Stream* stream = object.streamValue();
    if (!stream) {
        fprintf(stderr, "qd-inspect: the object is not a stream (%s)\n", object.kindName());
        return 1;
    }
    // Decoding can ask for more memory than there is. Blocks written before that stay on standard
    // output, so the exit status is what tells a cut-off result from a whole one.
    try {
        stream->restart();
        uint8_t block[65536];
        // A block may come back shorter than the buffer, so just the `n` bytes read are written; 0
        // or less ends the loop.
        for (int n; (n = stream->readBlock(block, sizeof block)) > 0;) fwrite(block, 1, static_cast<size_t>(n), stdout);
        stream->closeStream();
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "qd-inspect: stream too large to be decoded\n");
        return 1;
    }
    // Pushes out what stdio still buffers, so that a write failing here, as on a full disk,
    // changes the exit status.
    return fflush(stdout) == 0 ? 0 : 1;
}
