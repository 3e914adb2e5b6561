/*
 * Rebuilds a cross-reference table by reading the whole file instead of trusting its own index. A
 * line scan records object headers, trailers and stream ends; the dictionary of each recorded
 * object is then read to find object streams, cross-reference streams and catalogs. Object streams
 * come last, because their contents are weighed against the offsets the scan found. When
 * definitions compete, the later one in the file generally wins, as updates are appended. Scan
 * positions count from the start of the file, while table entries count from table_.start_, so the
 * code converts between the two throughout.
 */
#include "pdf/reader/PdfCrossRefRebuild.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "pdf/reader/BaseStream.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfObjectStreamTable.h"
#include "pdf/reader/PdfTokenReader.h"

namespace {

// Lines longer than this are taken in pieces.
constexpr int kLineBuffer = 256;
// The dictionary of a cross-reference or object stream fits in this many
// bytes; reading no further keeps a scan of binary data short.
constexpr int64_t kLargestStreamHead = 1 << 20;
// A trailer dictionary fits in this many bytes.
constexpr int64_t kLargestTrailer = 1 << 16;

// Takes raw bytes of binary data, where a plain char may be negative; std::isdigit would be
// undefined for those.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The result is a tail of the same text, so callers can work out its position from the difference
// in length.
std::string_view skipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && PdfTokenReader::isWhiteSpace(text[i])) ++i;
    return text.substr(i);
}

// Decimal digits at the start of `text`, saturating at INT_MAX; the text
// after them.
std::string_view readNumber(std::string_view text, int64_t& value) {
    value = 0;
    size_t i = 0;
    // Clamping after each digit keeps the next multiplication far inside 64 bits: "99999999999"
    // gives 2147483647 however many digits follow. Text without a leading digit gives 0 and comes
    // back whole.
    for (; i < text.size() && isDigit(text[i]); ++i) value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT_MAX);
    return text.substr(i);
}

// Reads a line as Stream::readLine does, but tells its length: a line may
// hold NUL bytes.
int readLineBytes(BaseStream& file, char* line, int size) {
    // -1 means the end of the file; an empty line returns 0, and the scan must go on after it.
    if (file.peekChar() < 0) return -1;
    int stored = 0;
    while (stored < size) {
        const int c = file.readChar();
        if (c < 0 || c == '\n') break;
        // CR, LF and CR LF each end one line.
        if (c == '\r') {
            if (file.peekChar() == '\n') file.readChar();
            break;
        }
        line[stored++] = static_cast<char>(c);
    }
    return stored;
}

PdfObjectValue nullValue() {
    PdfObjectValue value;
    value.initNull();
    return value;
}

}  // namespace

bool PdfCrossRefRebuild::run() {
    // The table may hold parts of a failed reading, and the steps below test for a free entry or a
    // missing trailer, so everything starts empty.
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
    // Tried only when neither a trailer with its keyword nor a cross-reference stream supplied a
    // dictionary naming the Root.
    if (table_.trailer_.isNone()) useTrailerWithoutKeyword();
    // Object streams of an encrypted file can only be read once the file is
    // unlocked.
    PdfObjectValue encrypt;
    if (const PdfDictionaryObject* trailer = table_.trailer_.dictionaryValue()) {
        // The raw value is enough: a reference already shows that the file is encrypted, without
        // looking up its target in a table still being built.
        trailer->rawValueForKey("Encrypt", encrypt);
    }
    // Without any trailer `encrypt` stays none and the object streams are read too, which may turn
    // up a catalog for the last resort below.
    if (encrypt.isNull() || encrypt.isNone()) {
        readObjectStreams();
    } else {
        table_.objectStreamsToIndex_ = objectStreams_;
    }
    // Comes after the object streams, since the catalog may lie in one of them.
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
        // Taken before the line is read, as reading moves the position on.
        const int64_t lineStart = file.position();
        const int length = readLineBytes(file, line, kLineBuffer);
        if (length < 0) break;
        takeLine(std::string_view(line, static_cast<size_t>(length)), lineStart);
    }
}

void PdfCrossRefRebuild::takeLine(std::string_view line, int64_t lineStart) {
    const std::string_view text = skipSpace(line);
    // The leading white space is added back: a line of 12 bytes with 9 left after skipping puts
    // the keyword 3 bytes after lineStart.
    const int64_t keywordPosition = lineStart + static_cast<int64_t>(line.size() - text.size());
    if (text.starts_with("trailer")) {
        takeTrailer(keywordPosition);
    } else if (text.starts_with("endstream")) {
        table_.streamEnds_.push_back(keywordPosition);
    } else if (!text.empty() && isDigit(text.front())) {
        takeObjectHeader(text, lineStart);
    }
    // Done for every line whatever it starts with: "1 0 obj null endobj 2 0 obj" begins with a
    // header and still holds a second one.
    takeObjectsAfterEnd(line, lineStart);
    noteTrailerCandidate(line, lineStart);
}

// Objects that follow an "endobj" on the same line: files whose line ends
// were lost still hold them.
void PdfCrossRefRebuild::takeObjectsAfterEnd(std::string_view line, int64_t lineStart) {
    constexpr std::string_view kEndObj = "endobj";
    for (size_t at = line.find(kEndObj); at != std::string_view::npos; at = line.find(kEndObj, at + 1)) {
        const std::string_view rest = skipSpace(line.substr(at + kEndObj.size()));
        if (!rest.empty() && isDigit(rest.front())) {
            // With lineStart 100 and the 14 bytes "endobj 7 0 obj", 7 bytes remain, so object 7 is
            // placed at 107.
            takeObjectHeader(rest, lineStart + static_cast<int64_t>(line.size() - rest.size()));
        }
    }
}

// A trailer whose keyword was damaged or lost is still a dictionary naming
// the Root: the dictionary opened last before each "/Root" is kept, to be
// read only when no trailer with its keyword turns up.
void PdfCrossRefRebuild::noteTrailerCandidate(std::string_view line, int64_t lineStart) {
    const size_t root = line.find("/Root");
    if (root != std::string_view::npos) {
        // On the same line the first "<<" is taken, so a nested dictionary ahead of "/Root" does
        // not hide the outer one. Otherwise the last "<<" of an earlier line serves, which is why
        // openDictionary_ is updated only at the end.
        const size_t open = line.substr(0, root).find("<<");
        const int64_t start = open != std::string_view::npos ? lineStart + static_cast<int64_t>(open) : openDictionary_;
        // A negative start is no position. A dictionary already kept last is not added again, and
        // beyond the limit the oldest candidate goes, as the newest are tried first.
        if (start >= 0 && (trailerCandidates_.empty() || trailerCandidates_.back() != start)) {
            trailerCandidates_.push_back(start);
            if (trailerCandidates_.size() > kTrailerCandidates) trailerCandidates_.pop_front();
        }
    }
    const size_t open = line.rfind("<<");
    if (open != std::string_view::npos) openDictionary_ = lineStart + static_cast<int64_t>(open);
}

bool PdfCrossRefRebuild::useTrailerWithoutKeyword() {
    // From the end of the file backwards, so the newest candidate that parses and names a Root
    // wins.
    for (auto start = trailerCandidates_.rbegin(); start != trailerCandidates_.rend(); ++start) {
        PdfObjectValue trailer = readObjectAt(*start, kLargestTrailer);
        if (!namesRoot(trailer)) continue;
        reportPdfError(PdfErrorCategory::SyntaxWarning, *start, "Trailer dictionary without its keyword");
        table_.trailer_ = std::move(trailer);
        return true;
    }
    return false;
}

PdfObjectValue PdfCrossRefRebuild::readObjectAt(int64_t position, int64_t length) {
    PdfObjectValue value;
    // The length bounds the parser on damaged data. If no stream can be made the value stays none,
    // which namesRoot refuses.
    std::unique_ptr<BaseStream> stream = table_.baseStream_->makeSubStream(position, true, length, nullValue());
    if (!stream) return value;
    PdfObjectParser parser(nullptr, std::make_unique<PdfTokenReader>(std::move(stream)), false);
    parser.readObject(value);
    return value;
}

bool PdfCrossRefRebuild::namesRoot(const PdfObjectValue& value) {
    const PdfDictionaryObject* dictionary = value.dictionaryValue();
    if (!dictionary) return false;
    // Read raw so that the reference itself is seen; a Root that is not a reference does not
    // count.
    PdfObjectValue root;
    dictionary->rawValueForKey("Root", root);
    return root.isRef();
}

void PdfCrossRefRebuild::takeTrailer(int64_t keywordPosition) {
    // 7 is the length of "trailer": parsing begins right after the keyword.
    std::unique_ptr<PdfObjectParser> parser = table_.parserAt(keywordPosition + 7 - table_.start_, nullptr, false);
    if (!parser) return;
    PdfObjectValue trailer;
    parser->readObject(trailer);
    // A trailer that does not parse or lacks a Root leaves the earlier one in place; otherwise the
    // later one replaces it. Its position is kept so that takeStreamObject can compare
    // cross-reference streams with it.
    if (!namesRoot(trailer)) return;
    table_.trailer_ = trailer;
    trailerPosition_ = keywordPosition;
}

// "number generation obj" at `position` defines the object there.
void PdfCrossRefRebuild::takeObjectHeader(std::string_view text, int64_t position) {
    int64_t number;
    int64_t generation;
    text = readNumber(text, number);
    // Object 0 is refused. Lines of an old cross-reference table also start with digits:
    // "0000000017 00000 n" reads as number 17, generation 0, and fails later for want of "obj".
    if (number <= 0 || text.empty() || !PdfTokenReader::isWhiteSpace(text.front())) return;
    text = skipSpace(text);
    if (text.empty() || !isDigit(text.front())) return;
    text = readNumber(text, generation);
    if (text.empty() || !PdfTokenReader::isWhiteSpace(text.front())) return;
    text = skipSpace(text);
    // The entry must be reserved before it is indexed below. Only the start of the word is
    // compared, so "obj<<" without a space is accepted.
    if (!text.starts_with("obj") || !table_.reserveEntry(number)) return;
    PdfCrossRefEntry& entry = table_.entries_[number];
    // A lower generation never replaces a higher one; with equal generations the later header
    // wins. With "5 0 obj" at 300 and again at 9000, the entry ends up at 9000.
    if (entry.type != PdfCrossRefEntry::Free && entry.generation > generation) return;
    table_.setEntry(static_cast<int>(number),
                    {position - table_.start_, static_cast<int>(generation), PdfCrossRefEntry::Uncompressed});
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
    // File order serves twice: the next object's offset bounds the current one, and objectStreams_
    // is filled so that later streams are read later.
    std::sort(objects.begin(), objects.end(),
              [](const ObjectStart& a, const ObjectStart& b) { return a.offset < b.offset; });
    const int64_t fileEnd = table_.fileSize_ - table_.start_;
    for (size_t i = 0; i < objects.size(); ++i) {
        // With objects at 100 and 400 and the file ending at 900, the lengths are 300 and 500
        // before the cap.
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
    // Confirms that a real header stands at the offset before what follows is taken as the object.
    if (!header[2].isCommand("obj")) return;
    PdfObjectValue value;
    parser.readObject(value);
    const PdfDictionaryObject* dictionary = value.dictionaryValue();
    if (!dictionary) return;
    if (dictionary->isOfType("ObjStm")) {
        // Only noted for now: whether it can be read depends on the trailer's Encrypt entry, which
        // is not settled until all objects have been seen.
        objectStreams_.push_back(object.number);
        return;
    }
    const int64_t position = table_.start_ + object.offset;
    takeCatalogCandidate(value, object.number, position);
    // Compared by position with the last trailer accepted, of either kind, so the one furthest
    // into the file is used.
    if (dictionary->isOfType("XRef") && namesRoot(value) && position > trailerPosition_) {
        table_.trailer_ = value;
        trailerPosition_ = position;
    }
}

void PdfCrossRefRebuild::indexObjectStreams(PdfCrossRefTable& table, const std::vector<int>& objectStreams) {
    // A fresh object carries only the list of streams. The table keeps its trailer and scanned
    // entries, and catalogs noted on the way are dropped with the object.
    PdfCrossRefRebuild rebuild(table);
    rebuild.objectStreams_ = objectStreams;
    rebuild.readObjectStreams();
}

void PdfCrossRefRebuild::readObjectStreams() {
    for (const int streamNumber : objectStreams_) {
        // Copied out because reserving entries below may move them.
        const int64_t streamOffset = table_.entries_[streamNumber].offset;
        PdfObjectStreamTable objectStream;
        try {
            if (!objectStream.initWithTable(&table_, streamNumber, 0)) continue;
        } catch (const std::bad_alloc&) {
            // Running out of memory costs the objects of this one stream, not the whole rebuild.
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Object stream {0:d} too large to be read", streamNumber);
            continue;
        }
        for (int index = 0; index < objectStream.count(); ++index) {
            const int number = objectStream.objectNumberAt(index);
            if (!table_.reserveEntry(number)) continue;
            const PdfCrossRefEntry& entry = table_.entries_[number];
            // The entry of an object stream must stay a file offset: turned into a compressed one,
            // it would spoil the offset read for that stream above.
            const bool isObjectStream =
                std::find(objectStreams_.begin(), objectStreams_.end(), number) != objectStreams_.end();
            // A compressed entry holds a stream number where others hold an offset, so its type is
            // tested before the offsets are compared; streams come in file order, so the later one
            // wins. For a stream at 2000, an object scanned at 500 is replaced and one at 3000
            // stays.
            const bool definedEarlier = entry.type == PdfCrossRefEntry::Free ||
                                        entry.type == PdfCrossRefEntry::Compressed || entry.offset < streamOffset;
            if (isObjectStream || !definedEarlier) continue;
            // Set before the catalog check, which reads the entry's type to choose the generation.
            table_.setEntry(number, {streamNumber, index, PdfCrossRefEntry::Compressed});
            PdfObjectValue value;
            objectStream.objectAt(index, number, value);
            takeCatalogCandidate(value, number, table_.start_ + streamOffset);
        }
    }
}

void PdfCrossRefRebuild::takeCatalogCandidate(const PdfObjectValue& value, int number, int64_t position) {
    const PdfDictionaryObject* dictionary = value.dictionaryValue();
    // An equal position is accepted: objects of one stream share its position, and the last
    // catalog among them wins.
    if (!dictionary || !dictionary->isOfType("Catalog") || position < catalogPosition_) return;
    catalogNumber_ = number;
    // For a compressed entry the generation field holds the index within the stream. The fourth
    // object of a stream has 3 there, yet its reference needs generation 0.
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
    // The new trailer holds nothing but the Root, which is what takeRoot is called for next.
    table_.trailer_.initDictionary(nullptr);
    table_.trailer_.dictionaryValue()->addEntry("Root", std::move(root));
    return true;
}
