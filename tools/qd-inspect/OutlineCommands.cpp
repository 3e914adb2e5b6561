/*
 * Opens a document without the scanner and prints its outline items, each with its title and link
 * action as text. Titles go through utf8Title, which keeps an item on one line, and actions
 * through linkActionText, which is also there for other subcommands. A go-to action needs the
 * catalog, because its destination may name a page object whose number has to be searched for.
 * Parser messages go to standard error, apart from the listing.
 */
#include "OutlineCommands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "pdf/reader/LinkAction.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfOutlineTree.h"

namespace {

// The bytes are copied by length, not up to a NUL, and a null string gives an empty one.
std::string textOf(const PdfByteString* text) {
    return text ? std::string(text->data(), text->length()) : "";
}

// The number of the page whose object is `reference`, or 0.
int pageNumberOf(PdfObjectRef reference, PdfDocumentCatalog& catalog) {
    for (int n = 1; n <= catalog.pageCount(); ++n) {
        // An empty reference means the page's object is not known yet; loading the page fills it
        // in. The search stops at the match, so the pages after it are not loaded here.
        if (catalog.pageReference(n) == PdfObjectRef{}) catalog.pageAtIndex(n);
        if (catalog.pageReference(n) == reference) return n;
    }
    return 0;
}

// Without an explicit destination only the name is shown; it is not looked up. A page number
// stored in the destination is printed as it is, with no check against the page count.
std::string goToText(const PdfLinkDestination* destination, const PdfByteString* name, PdfDocumentCatalog& catalog) {
    if (!destination) return "goto:name=" + textOf(name);
    const int page = destination->isPageReference() ? pageNumberOf(destination->pageReference(), catalog)
                                                    : destination->pageNumber();
    return "goto:page=" + std::to_string(page);
}

// Writes one to four bytes by the size of the code. U+20AC takes the third branch: 0xE0 | 2, 0x80
// | 2 and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Titles hold UTF-16 code units: pairs are joined here and a lone surrogate
// is shown as U+FFFD. Control characters would break the line and its
// columns: they become spaces; the codes PDFDocEncoding leaves undefined (0)
// are dropped.
std::string utf8Title(const std::vector<uint32_t>& title) {
    std::string out;
    for (size_t i = 0; i < title.size(); ++i) {
        uint32_t code = title[i];
        if (code == 0) continue;
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < title.size() && title[i + 1] >= 0xDC00 &&
            title[i + 1] <= 0xDFFF) {
            // The increment also steps over the low half. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (title[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Reached by a high half without a low one after it, also at the end of the title, and
            // by a low half on its own.
            code = 0xFFFD;
        } else if (code < 0x20 || code == 0x7F) {
            code = ' ';
        }
        appendUtf8(out, code);
    }
    return out;
}

void printReport(void*, PdfErrorCategory category, int64_t, const char* message) {
    fprintf(stderr, "%s: %s\n", pdfErrorCategoryName(category), message);
}

}  // namespace

// The kind decides which class the action is cast to, so each case must name the class that
// reports that kind.
std::string linkActionText(const LinkAction* action, PdfDocumentCatalog& catalog) {
    if (!action) return "-";
    switch (action->kind()) {
        case LinkActionKind::GoTo: {
            const auto* goTo = static_cast<const LinkGoTo*>(action);
            return goToText(goTo->destination(), goTo->namedDestination(), catalog);
        }
        case LinkActionKind::GoToR:
            return "gotor:" + textOf(static_cast<const LinkGoToR*>(action)->fileName());
        case LinkActionKind::Launch:
            return "launch:" + textOf(static_cast<const LinkLaunch*>(action)->fileName());
        case LinkActionKind::URI:
            return "uri:" + textOf(static_cast<const LinkURI*>(action)->uri());
        case LinkActionKind::Named:
            return "named:" + textOf(static_cast<const LinkNamed*>(action)->name());
        case LinkActionKind::Movie:
            return "movie";
        case LinkActionKind::Unknown:
            return "unknown:" + textOf(static_cast<const LinkUnknown*>(action)->type());
    }
    // Reached only for a kind value outside the cases above, which have no default branch.
    return "-";
}

int inspectOutline(std::span<char*> arguments) {
    std::vector<const char*> positional;
    const char* password = nullptr;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!strcmp(arguments[i], "--password") && i + 1 < arguments.size()) {
            password = arguments[++i];
        } else if (arguments[i][0] == '-') {
            return 2;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 1) return 2;
    // Set before the document is opened, so that messages from reading its structure are shown
    // too.
    setPdfErrorCallback(printReport, nullptr);
    auto document = std::make_unique<PdfCoreDocument>();
    const PdfByteString passwordText(password ? password : "");
    // A null pointer means that no password was given, which differs from an empty one given with
    // --password. The same value is passed for both password arguments.
    const PdfByteString* given = password ? &passwordText : nullptr;
    document->initWithFileName(std::make_unique<PdfByteString>(positional[0]), given, given, nullptr);
    if (!document->isOk()) {
        fprintf(stderr, "qd-inspect: cannot open %s (error %d)\n", positional[0], document->errorCode());
        return 1;
    }
    PdfDocumentCatalog& catalog = *document->catalog();
    PdfOutlineTree outline;
    // The outline is built from the document's catalog and cross-reference table. The document is
    // declared first and so outlives it.
    outline.initWithValue(catalog.outlines(), document->crossRefTable());
    for (int i = 0; i < outline.itemCount(); ++i) {
        const PdfOutlineItem& item = outline.itemAt(i);
        printf("%s\t%s\n", utf8Title(item.title()).c_str(), linkActionText(item.action(), catalog).c_str());
    }
    // Output may still be buffered here; flushing it lets a failed write, such as on a full disk,
    // show in the exit status.
    return fflush(stdout) == 0 ? 0 : 1;
}
