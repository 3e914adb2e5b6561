// verdocta-test-documents FOLDER
//
// Writes the documents the desktop program's tests use into FOLDER, built
// with the tests' PDF builder, so that the window driver's check needs no
// file from elsewhere. Prints one line a document: NAME<TAB>PAGES. Exits 0
// once all are written, 1 when one cannot be, 2 for bad arguments.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "conversion/TestDocuments.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: verdocta-test-documents FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const struct {
        const char* name;
        int pageCount;
        std::string bytes;
    } documents[] = {
        {"one.pdf", 1, shortDocument(1)},
        {"four.pdf", 4, shortDocument(4)},
        {"long.pdf", kLongDocumentPages, longDocument()},
    };
    for (const auto& document : documents) {
        try {
            writeFile(folder / document.name, document.bytes);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "verdocta-test-documents: %s\n", failure.what());
            return 1;
        }
        std::printf("%s\t%d\n", document.name, document.pageCount);
    }
    return 0;
}
