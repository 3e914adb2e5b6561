/*
 * Loads the objects packed into one PDF object stream and hands out copies of them by index.
 * Loading fetches the stream, checks its dictionary, reads the header of number and offset pairs,
 * then parses the objects. Header and objects are read from the same decoded stream, moving
 * forward only, so these steps must run in this order. A short-lived parser is confined to each
 * range that has a known end, and the rest of that range is read off before the next parser
 * starts.
 */
#include "pdf/reader/PdfObjectStreamTable.h"

#include <utility>

#include "pdf/reader/EmbedStream.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfReferenceResolver.h"
#include "pdf/reader/PdfTokenReader.h"

namespace {

PdfObjectValue nullValue() {
    PdfObjectValue value;
    value.initNull();
    return value;
}

// A parser over the next `length` bytes of the decoded object stream (all
// that is left when not limited), which it reads without consuming more.
PdfObjectParser embeddedParser(PdfReferenceResolver* table, Stream* data, bool limited, int64_t length) {
    auto embed = std::make_unique<EmbedStream>(data, nullValue(), limited, length);
    return PdfObjectParser(table, std::make_unique<PdfTokenReader>(std::move(embed)), false);
}

// Reads what the parser's look-ahead left of its limited range, so that the
// decoded stream stands right after that range.
void drain(PdfObjectParser& parser) {
    if (Stream* stream = parser.currentStream()) {
        while (stream->readChar() >= 0) {}
    }
}

}  // namespace

bool PdfObjectStreamTable::initWithTable(PdfReferenceResolver* table, int number, int recursion) {
    number_ = number;
    ok_ = false;
    objects_.clear();
    objectNumbers_.clear();
    PdfObjectValue stream;
    table->fetchObject(number, 0, stream, recursion + 1);
    if (!stream.isStream() || !stream.streamValue()->streamDict()) return false;
    const PdfDictionaryObject* dictionary = stream.streamValue()->streamDict();
    PdfObjectValue count;
    PdfObjectValue first;
    dictionary->valueForKey("N", count, recursion + 1);
    dictionary->valueForKey("First", first, recursion + 1);
    // Zero is refused as well, which is why readObjects may call offsets.front() without a check
    // of its own.
    if (!count.isInteger() || count.integerValue() <= 0) return false;
    if (count.integerValue() > kMaxObjects) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Too many objects in an object stream");
        return false;
    }
    if (!first.isInteger() || first.integerValue() < 0) return false;

    Stream* data = stream.streamValue();
    data->restart();
    std::vector<int> offsets;
    if (!readHeader(table, data, count.integerValue(), first.integerValue(), offsets)) return false;
    readObjects(table, data, offsets);
    ok_ = true;
    return true;
}

bool PdfObjectStreamTable::readHeader(PdfReferenceResolver* table, Stream* data, int count, int first,
                                      std::vector<int>& offsets) {
    // The limit of `first` bytes keeps header parsing from running into the first object.
    PdfObjectParser parser = embeddedParser(table, data, true, first);
    for (int i = 0; i < count; ++i) {
        PdfObjectValue objectNumber;
        PdfObjectValue offset;
        parser.readObject(objectNumber, true);
        parser.readObject(offset, true);
        // Offsets may repeat but not fall, because the data is read forward and the gap between
        // neighbours becomes a length. Offsets 0, 15, 15 pass; 0, 15, 9 fail the whole stream.
        if (!objectNumber.isInteger() || !offset.isInteger() || objectNumber.integerValue() < 0 ||
            offset.integerValue() < 0 || (!offsets.empty() && offset.integerValue() < offsets.back())) {
            return false;
        }
        objectNumbers_.push_back(objectNumber.integerValue());
        offsets.push_back(offset.integerValue());
    }
    drain(parser);
    return true;
}

// Offsets count from First, where the header ends: bytes before the first
// object are skipped.
void PdfObjectStreamTable::readObjects(PdfReferenceResolver* table, Stream* data, const std::vector<int>& offsets) {
    for (int skipped = 0; skipped < offsets.front() && data->readChar() >= 0; ++skipped) {}
    objects_.resize(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        const bool last = i + 1 == offsets.size();
        // Offsets 0, 15, 40 give lengths 15 and 25. The last object has no successor to bound it,
        // so its 0 is ignored and it may read to the end of the data; nothing follows it, so it
        // needs no drain.
        const int64_t length = last ? 0 : int64_t{offsets[i + 1]} - offsets[i];
        PdfObjectParser parser = embeddedParser(table, data, !last, length);
        parser.readObject(objects_[i]);
        if (!last) drain(parser);
    }
}

int PdfObjectStreamTable::objectNumberAt(int index) const {
    if (index < 0 || index >= static_cast<int>(objectNumbers_.size())) return -1;
    return objectNumbers_[index];
}

void PdfObjectStreamTable::objectAt(int index, int objectNumber, PdfObjectValue& out) const {
    // The bound is count(), the size of objects_. After a header that failed halfway,
    // objectNumbers_ can hold entries while objects_ is empty.
    if (index < 0 || index >= count() || objectNumbers_[index] != objectNumber) {
        out.initNull();
        return;
    }
    objects_[index].copyTo(out);
}
