// What the page subcommands share: their arguments (FILE PAGE
// [--password PW], and -o DIR where a subcommand takes it), the converter's
// CMap configuration, and a page opened for the scanner with a work folder
// of its own.
#pragma once

#include <memory>
#include <span>
#include <string>

class PdfPageObject;
class QdPdfDocument;

struct PageArguments {
    const char* file = nullptr;
    int page = 0;
    const char* password = nullptr;
    const char* folder = nullptr;
};

// False for anything but FILE, a page number of at least 1, an optional
// password and, with `takesFolder`, an optional -o DIR.
bool parsePageArguments(std::span<char*> arguments, PageArguments& out, bool takesFolder = false);

// Loads the converter's CMap configuration beside the program, when it is
// there; every subcommand that reads fonts calls it first.
void initializeInspectorStore();

// The arguments' page, opened in the current autorelease pool, and a fresh
// temporary folder that is removed with the object. A failure to open
// either is printed on standard error.
class InspectedPage {
public:
    explicit InspectedPage(const PageArguments& arguments);
    ~InspectedPage();
    InspectedPage(const InspectedPage&) = delete;
    InspectedPage& operator=(const InspectedPage&) = delete;

    bool isOk() const { return page_ && !workFolder_.empty(); }
    PdfPageObject* page() const { return page_; }
    const std::string& workFolder() const { return workFolder_; }
    // The exit status of a scan that ended with `scanResult`: 0 when the page
    // was drawn to its end, else 1 after a message.
    int exitStatus(int scanResult) const;

private:
    PageArguments arguments_;
    std::unique_ptr<QdPdfDocument> document_;
    PdfPageObject* page_ = nullptr;
    std::string workFolder_;
};
