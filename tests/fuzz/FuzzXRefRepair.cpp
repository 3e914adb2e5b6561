// Whole files through the cross-reference reader: opened as a document
// (header, sections, encryption, catalog, page tree, and the rebuild when
// those fail), then every object fetched and the first pages loaded; and the
// rebuild run on its own over the same bytes, as a damaged file gets it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDocumentCatalog.h"

namespace {

constexpr int kMaxObjectsFetched = 4096;
constexpr int kMaxPagesLoaded = 8;
// Stream bytes decoded per input in all, so that a large seed stays quick.
constexpr size_t kStreamBytesRead = 1 << 20;

void fetchEveryObject(PdfCrossRefTable& table) {
    size_t budget = kStreamBytesRead;
    const int last = std::min(table.entryCount(), kMaxObjectsFetched);
    for (int number = 0; number < last; ++number) {
        const PdfCrossRefEntry* entry = table.entryAt(number);
        if (!entry || !entry->isSet()) continue;
        // An entry in an object stream keeps its index where the
        // generation would be; such objects have generation 0.
        const int generation = entry->type == PdfCrossRefEntry::Compressed ? 0 : entry->generation;
        PdfObjectValue object;
        table.fetchObject(number, generation, object, 0);
        if (object.isStream() && budget > 0) budget -= fuzz::drain(*object.streamValue(), budget);
    }
}

void openAsDocument(const uint8_t* data, size_t size) {
    const fuzz::MemoryFile file(data, size);
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(file.path().c_str()), nullptr, nullptr, nullptr);
    if (!document.isOk()) return;
    fetchEveryObject(*document.crossRefTable());
    PdfDocumentCatalog* catalog = document.catalog();
    const int pages = std::min(catalog->pageCount(), kMaxPagesLoaded);
    for (int page = 1; page <= pages; ++page) catalog->pageAtIndex(page);
}

void rebuild(const uint8_t* data, size_t size) {
    std::unique_ptr<MemStream> stream = fuzz::streamOver(data, size);
    PdfCrossRefTable table;
    if (table.initWithStream(stream.get(), true)) fetchEveryObject(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUpReader();
    openAsDocument(data, size);
    rebuild(data, size);
    return 0;
}
