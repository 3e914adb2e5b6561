#include "PdfCrossRefRebuild.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "BaseStream.h"
#include "PdfCrossRefTable.h"
#include "PdfDictionaryObject.h"
#include "PdfErrorReporter.h"
#include "PdfObjectParser.h"
#include "PdfObjectStreamTable.h"
#include "PdfTokenReader.h"

namespace {

// Lines longer than this are taken in pieces.
constexpr int kLineBuffer = 256;
// The dictionary of a cross-reference or object stream fits in this many
// bytes; reading no further keeps a scan of binary data short.
constexpr int64_t kLargestStreamHead = 1 << 20;

bool isLineSpace(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal digits at `text`, saturating at INT_MAX; the text after them.
const char* readNumber(const char* text, int64_t& value) {
    value = 0;
    for (; isDigit(*text); ++text) value = std::min<int64_t>(value * 10 + (*text - '0'), INT_MAX);
    return text;
}

bool startsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

PdfObjectValue nullValue() {
    PdfObjectValue value;
    value.initNull();
    return value;
}

}  // namespace

bool PdfCrossRefRebuild::run() {
    table_.entries_.clear();
    table_.largestObjectNumber_ = -1;
    table_.streamEnds_.clear();
    table_.trailer_ = PdfObjectValue();
    table_.rootNumber_ = -1;
    table_.rootGeneration_ = -1;
    table_.objectStream_.reset();
    table_.objectStreamsToIndex_.clear();
    scanLines();
    findStreamObjects();
    // Object streams of an encrypted file can only be read once the file is
    // unlocked.
    PdfObjectValue encrypt;
    if (const PdfDictionaryObject* trailer = table_.trailer_.dictionaryValue()) {
        trailer->rawValueForKey("Encrypt", encrypt);
    }
    if (encrypt.isNull() || encrypt.isNone()) {
        readObjectStreams();
    } else {
        table_.objectStreamsToIndex_ = objectStreams_;
    }
    if (table_.trailer_.isNone() && !useCatalogAsRoot()) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Couldn't find trailer dictionary");
        return false;
    }
    return table_.takeRoot();
}

void PdfCrossRefRebuild::scanLines() {
    BaseStream& file = *table_.baseStream_;
    file.restart();
    char line[kLineBuffer];
    for (;;) {
        const int64_t lineStart = file.position();
        if (!file.readLine(line, kLineBuffer)) break;
        takeLine(line, lineStart);
    }
}

void PdfCrossRefRebuild::takeLine(const char* line, int64_t lineStart) {
    const char* text = line;
    while (isLineSpace(*text)) ++text;
    const int64_t keywordPosition = lineStart + (text - line);
    if (startsWith(text, "trailer")) {
        takeTrailer(keywordPosition);
    } else if (startsWith(text, "endstream")) {
        table_.streamEnds_.push_back(keywordPosition);
    } else if (isDigit(*text)) {
        takeObjectHeader(text, lineStart);
    }
}

void PdfCrossRefRebuild::takeTrailer(int64_t keywordPosition) {
    std::unique_ptr<PdfObjectParser> parser = table_.parserAt(keywordPosition + 7 - table_.start_, nullptr, false);
    if (!parser) return;
    PdfObjectValue trailer;
    parser->readObject(trailer);
    const PdfDictionaryObject* dictionary = trailer.dictionaryValue();
    if (!dictionary) return;
    PdfObjectValue root;
    dictionary->rawValueForKey("Root", root);
    if (!root.isRef()) return;
    table_.trailer_ = trailer;
    trailerPosition_ = keywordPosition;
}

// "number generation obj" at a line start defines the object there.
void PdfCrossRefRebuild::takeObjectHeader(const char* text, int64_t lineStart) {
    int64_t number;
    int64_t generation;
    text = readNumber(text, number);
    if (number <= 0 || !isLineSpace(*text)) return;
    while (isLineSpace(*text)) ++text;
    if (!isDigit(*text)) return;
    text = readNumber(text, generation);
    if (!isLineSpace(*text)) return;
    while (isLineSpace(*text)) ++text;
    if (!startsWith(text, "obj") || !table_.reserveEntry(number)) return;
    PdfCrossRefEntry& entry = table_.entries_[number];
    if (entry.type != PdfCrossRefEntry::Free && entry.generation > generation) return;
    table_.setEntry(static_cast<int>(number),
                    {lineStart - table_.start_, static_cast<int>(generation), PdfCrossRefEntry::Uncompressed});
}

// Looks at the dictionary of every object found: cross-reference streams
// carry the trailer of files without a "trailer" keyword, and object streams
// hold objects that no line start shows.
void PdfCrossRefRebuild::findStreamObjects() {
    std::vector<ObjectStart> objects;
    for (int number = 0; number < table_.entryCount(); ++number) {
        const PdfCrossRefEntry& entry = table_.entries_[number];
        if (entry.type == PdfCrossRefEntry::Uncompressed) objects.push_back({entry.offset, number});
    }
    std::sort(objects.begin(), objects.end(),
              [](const ObjectStart& a, const ObjectStart& b) { return a.offset < b.offset; });
    const int64_t fileEnd = table_.fileSize_ - table_.start_;
    for (size_t i = 0; i < objects.size(); ++i) {
        const int64_t next = i + 1 < objects.size() ? objects[i + 1].offset : fileEnd;
        takeStreamObject(objects[i], std::min(next - objects[i].offset, kLargestStreamHead));
    }
}

void PdfCrossRefRebuild::takeStreamObject(const ObjectStart& object, int64_t length) {
    std::unique_ptr<BaseStream> head =
        table_.baseStream_->makeSubStream(table_.start_ + object.offset, true, length, nullValue());
    if (!head) return;
    PdfObjectParser parser(nullptr, std::make_unique<PdfTokenReader>(std::move(head)), false);
    PdfObjectValue header[3];
    for (PdfObjectValue& token : header) parser.readObject(token, true);
    if (!header[2].isCommand("obj")) return;
    PdfObjectValue value;
    parser.readObject(value);
    const PdfDictionaryObject* dictionary = value.dictionaryValue();
    if (!dictionary) return;
    if (dictionary->isOfType("ObjStm")) {
        objectStreams_.push_back(object.number);
        return;
    }
    const int64_t position = table_.start_ + object.offset;
    takeCatalogCandidate(value, object.number, position);
    PdfObjectValue root;
    dictionary->rawValueForKey("Root", root);
    if (dictionary->isOfType("XRef") && root.isRef() && position > trailerPosition_) {
        table_.trailer_ = value;
        trailerPosition_ = position;
    }
}

void PdfCrossRefRebuild::indexObjectStreams(PdfCrossRefTable& table, const std::vector<int>& objectStreams) {
    PdfCrossRefRebuild rebuild(table);
    rebuild.objectStreams_ = objectStreams;
    rebuild.readObjectStreams();
}

void PdfCrossRefRebuild::readObjectStreams() {
    for (const int streamNumber : objectStreams_) {
        const int64_t streamOffset = table_.entries_[streamNumber].offset;
        PdfObjectStreamTable objectStream;
        try {
            if (!objectStream.initWithTable(&table_, streamNumber, 0)) continue;
        } catch (const std::bad_alloc&) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Object stream {0:d} too large to be read", streamNumber);
            continue;
        }
        for (int index = 0; index < objectStream.count(); ++index) {
            const int number = objectStream.objectNumberAt(index);
            if (!table_.reserveEntry(number)) continue;
            const PdfCrossRefEntry& entry = table_.entries_[number];
            const bool isObjectStream =
                std::find(objectStreams_.begin(), objectStreams_.end(), number) != objectStreams_.end();
            const bool definedEarlier = entry.type == PdfCrossRefEntry::Free ||
                                        entry.type == PdfCrossRefEntry::Compressed || entry.offset < streamOffset;
            if (isObjectStream || !definedEarlier) continue;
            table_.setEntry(number, {streamNumber, index, PdfCrossRefEntry::Compressed});
            PdfObjectValue value;
            objectStream.objectAt(index, number, value);
            takeCatalogCandidate(value, number, table_.start_ + streamOffset);
        }
    }
}

void PdfCrossRefRebuild::takeCatalogCandidate(const PdfObjectValue& value, int number, int64_t position) {
    const PdfDictionaryObject* dictionary = value.dictionaryValue();
    if (!dictionary || !dictionary->isOfType("Catalog") || position < catalogPosition_) return;
    catalogNumber_ = number;
    catalogGeneration_ =
        table_.entries_[number].type == PdfCrossRefEntry::Uncompressed ? table_.entries_[number].generation : 0;
    catalogPosition_ = position;
}

// Stands in for the lost trailer with one that names the catalog.
bool PdfCrossRefRebuild::useCatalogAsRoot() {
    if (catalogNumber_ < 0) return false;
    reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "No trailer dictionary: object {0:d} is taken as the catalog",
                   catalogNumber_);
    PdfObjectValue root;
    root.initRef(catalogNumber_, catalogGeneration_);
    table_.trailer_.initDictionary(nullptr);
    table_.trailer_.dictionaryValue()->addEntry("Root", std::move(root));
    return true;
}
