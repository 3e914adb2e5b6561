/*
 * Builds objects by recursive descent over a window of two tokens, first_ and second_, which shift
 * moves forward by one. readObject guards readObjectAt, which hands arrays and dictionaries to
 * their own readers and the rest to takeSimpleValue; the containers call readObjectAt again for
 * their items, one level deeper. A dictionary followed by "stream" has its data located by file
 * position, after which the window is refilled behind the data. inlineImage_ is shared by shift
 * and readObjectAt and stops token reading while the caller takes an inline image's bytes from the
 * stream.
 */
#include "pdf/reader/PdfObjectParser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "pdf/reader/BaseStream.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfFileKey.h"
#include "pdf/reader/PdfReferenceResolver.h"
#include "pdf/reader/PdfTokenReader.h"

namespace {

constexpr char kEndstream[] = "endstream";
constexpr int kEndstreamLength = sizeof kEndstream - 1;
// Bytes looked at before "endstream" for the end of line that precedes it.
constexpr int kEndOfLineWindow = 64;
constexpr int kScanBlock = 4096;

bool isOpening(const PdfObjectValue& token) {
    return token.isCommand("[") || token.isCommand("<<");
}

bool isClosing(const PdfObjectValue& token) {
    return token.isCommand("]") || token.isCommand(">>");
}

bool isBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\0';
}

PdfObjectValue nullValue() {
    PdfObjectValue value;
    value.initNull();
    return value;
}

}  // namespace

PdfObjectParser::PdfObjectParser(PdfReferenceResolver* table, std::unique_ptr<PdfTokenReader> reader, bool allowStreams)
    : table_(table), reader_(std::move(reader)), allowStreams_(allowStreams) {
    reader_->readToken(first_);
    reader_->readToken(second_);
}

PdfObjectParser::~PdfObjectParser() = default;

Stream* PdfObjectParser::currentStream() const {
    return reader_->currentStream();
}

int64_t PdfObjectParser::position() const {
    return reader_->position();
}

void PdfObjectParser::readObject(PdfObjectValue& out, bool simpleOnly, const PdfFileKey* key, int objectNumber,
                                 int generation, int recursion) {
    // An exception from a nested item lands here too, so the outermost object becomes Error as a
    // whole, not just the item that failed.
    try {
        readObjectAt(out, simpleOnly, key, objectNumber, generation, recursion);
    } catch (const std::bad_alloc&) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Object too large to be read");
        out.initError();
    }
}

void PdfObjectParser::readObjectAt(PdfObjectValue& out, bool simpleOnly, const PdfFileKey* key, int objectNumber,
                                   int generation, int depth) {
    // State 2 means "ID" has gone to the caller, who has since read the image data; both tokens
    // are read afresh from where the stream now stands.
    if (inlineImage_ == 2) {
        reader_->readToken(first_);
        reader_->readToken(second_);
        inlineImage_ = 0;
    }
    if (simpleOnly || !isOpening(first_)) {
        takeSimpleValue(out, key, objectNumber, generation);
    } else if (depth >= PdfReferenceResolver::kMaxRecursion) {
        // Depth starts at the caller's fetch recursion, so fetches and nesting draw on one limit.
        // The object becomes null and its container goes on.
        skipNestedObject();
        out.initNull();
    } else if (first_.isCommand("[")) {
        readArray(out, key, objectNumber, generation, depth);
    } else {
        readDictionary(out, key, objectNumber, generation, depth);
    }
}

void PdfObjectParser::readArray(PdfObjectValue& out, const PdfFileKey* key, int objectNumber, int generation,
                                int depth) {
    shift();
    out.initArray(table_);
    PdfArrayObject* array = out.arrayValue();
    // Each pass takes at least one token, so broken input still reaches the end; a stray ">>"
    // becomes an item.
    while (!first_.isCommand("]") && !first_.isEof()) {
        PdfObjectValue item;
        readObjectAt(item, false, key, objectNumber, generation, depth + 1);
        array->addItem(std::move(item));
    }
    if (first_.isEof()) reportPdfError(PdfErrorCategory::SyntaxError, position(), "End of file inside array");
    shift();
}

void PdfObjectParser::readDictionary(PdfObjectValue& out, const PdfFileKey* key, int objectNumber, int generation,
                                     int depth) {
    shift();
    out.initDictionary(table_);
    PdfDictionaryObject* dictionary = out.dictionaryValue();
    while (!first_.isCommand(">>") && !first_.isEof()) {
        if (!first_.isName()) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Dictionary key must be a name object");
            shift();
            continue;
        }
        const std::string name = first_.nameValue();
        shift();
        if (first_.isEof() || first_.isError()) break;
        PdfObjectValue value;
        readObjectAt(value, false, key, objectNumber, generation, depth + 1);
        dictionary->addEntry(name.c_str(), std::move(value));
    }
    if (first_.isEof()) reportPdfError(PdfErrorCategory::SyntaxError, position(), "End of file inside dictionary");
    // first_ is still ">>" here: shifting before this test would make the reader lex the stream's
    // raw bytes as a token.
    if (allowStreams_ && second_.isCommand("stream")) {
        if (!readStreamBody(out, key, objectNumber, generation, depth)) out.initError();
    } else {
        shift();
    }
}

// Drops an array or dictionary nested beyond the limit with everything
// inside it, so that its closing brackets do not end the containers around it.
void PdfObjectParser::skipNestedObject() {
    if (!depthReported_) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Objects nested too deeply");
        depthReported_ = true;
    }
    // Both bracket kinds share one counter. For "[ [ 1 ] 2 ]" it runs 1, 2, 2, 1, 1, 0, and the
    // loop ends with first_ just behind the object.
    int nesting = 0;
    do {
        if (first_.isEof()) return;
        if (isOpening(first_)) ++nesting;
        if (isClosing(first_)) --nesting;
        shift();
    } while (nesting > 0);
}

void PdfObjectParser::takeSimpleValue(PdfObjectValue& out, const PdfFileKey* key, int objectNumber, int generation) {
    if (first_.isInteger()) {
        const int number = first_.integerValue();
        shift();
        // For "12 0 R" the window now holds 0 and R, giving a reference to object 12, generation
        // 0. For "12 0 5" it holds 0 and 5, so 12 is returned and 0 starts the next object.
        if (first_.isInteger() && second_.isCommand("R")) {
            out.initRef(number, first_.integerValue());
            shift();
            shift();
        } else {
            out.initInteger(number);
        }
        return;
    }
    out = std::move(first_);
    if (out.isString() && key) decryptString(out, *key, objectNumber, generation);
    shift();
}

void PdfObjectParser::decryptString(PdfObjectValue& value, const PdfFileKey& key, int objectNumber, int generation) {
    // Declared before the stream, so the encrypted bytes outlive the stream that is made over
    // them. The plain text is collected in blocks because its length need not equal the encrypted
    // length.
    const PdfObjectValue encrypted = std::move(value);
    const PdfByteString* bytes = encrypted.stringValue();
    auto source =
        std::make_unique<MemStream>(reinterpret_cast<const uint8_t*>(bytes->data()), 0, bytes->length(), nullValue());
    std::unique_ptr<Stream> stream = Stream::createDecryptFilter(std::move(source), key, objectNumber, generation);
    stream->restart();
    PdfByteString plain;
    uint8_t block[256];
    for (int n; (n = stream->readBlock(block, sizeof block)) > 0;) {
        plain.appendBytes(reinterpret_cast<const char*>(block), n);
    }
    stream->closeStream();
    value.initString(std::move(plain));
}

bool PdfObjectParser::readStreamBody(PdfObjectValue& dictionary, const PdfFileKey* key, int objectNumber,
                                     int generation, int depth) {
    reader_->skipToNextLine();
    Stream* current = reader_->currentStream();
    // The data is cut out of the root stream by position, and a position in a decoded stream means
    // nothing there.
    if (!current || current->rootStream() != current) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Stream object inside a decoded stream");
        return false;
    }
    const int64_t start = reader_->position();
    PdfObjectValue length;
    dictionary.dictionaryValue()->valueForKey("Length", length, depth + 1);
    const int64_t dataLength = locateStreamData(start, length);
    if (first_.isCommand("endstream")) shift();

    // A length of −1 makes an unlimited substream, with 0 passed as its length. The substream gets
    // a copy of the dictionary, which initWithStream replaces below.
    std::unique_ptr<BaseStream> data = current->rootStream()->makeSubStream(
        start, dataLength >= 0, std::max<int64_t>(dataLength, 0), PdfObjectValue(dictionary));
    if (!data) return false;
    std::unique_ptr<Stream> stream = std::move(data);
    // Decryption sits beneath the filter chain, since PDF encrypts stream data after encoding it.
    if (key) stream = Stream::createDecryptFilter(std::move(stream), *key, objectNumber, generation);
    stream = Stream::applyFilterChain(std::move(stream), dictionary);
    dictionary.initWithStream(std::move(stream));
    return true;
}

// The length of the data that starts at `start` (−1: up to the end of the
// file), with the tokens repositioned after it. A stated length is trusted
// when "endstream" follows the data; otherwise the data ends before the next
// "endstream", unless "endobj" follows the stated data and no "endstream"
// comes before that.
int64_t PdfObjectParser::locateStreamData(int64_t start, const PdfObjectValue& length) {
    const bool lengthOk = length.isInteger() && length.integerValue() >= 0;
    if (!lengthOk) reportPdfError(PdfErrorCategory::SyntaxError, start, "Bad 'Length' attribute in stream");
    const int64_t stated = lengthOk ? length.integerValue() : -1;
    bool endobjFollows = false;
    if (lengthOk) {
        restartTokensAt(start + stated);
        if (first_.isCommand("endstream")) return stated;
        endobjFollows = first_.isCommand("endobj");
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Missing 'endstream'");
    }
    int64_t keyword = -1;
    const int64_t end = findStreamDataEnd(start, keyword);
    // Say start is 1000 and Length 50, but the data is 80 bytes and a line feed: the keyword is at
    // 1081 and 80 is returned. If "endobj" stood at 1050 instead, a keyword at 3000 would belong
    // to a later object, so 50 is kept.
    if (end >= 0 && !(endobjFollows && keyword > start + stated)) {
        restartTokensAt(keyword);
        return end - start;
    }
    // Neither a length nor a keyword is known here, so the data takes the rest of the file and the
    // tokens restart at its end.
    if (!lengthOk) restartTokensAt(0, -1);
    return stated;
}

// The end of the stream data that starts at `start`, before the end of line
// that precedes the next "endstream"; −1 when there is none.
int64_t PdfObjectParser::findStreamDataEnd(int64_t start, int64_t& keywordPosition) {
    int64_t recorded;
    if (table_ && table_->getStreamEnd(start, recorded)) {
        keywordPosition = recorded;
    } else {
        keywordPosition = searchEndstream(start);
        if (keywordPosition < 0) return -1;
    }
    return trimEndOfLine(start, keywordPosition);
}

int64_t PdfObjectParser::searchEndstream(int64_t start) {
    // A scan without a match runs to the end of the file; the note it leaves in the table spares
    // later calls that work.
    if (table_ && table_->knowsNoEndstreamFrom(start)) return -1;
    std::unique_ptr<BaseStream> scan =
        reader_->currentStream()->rootStream()->makeSubStream(start, false, 0, nullValue());
    if (!scan) return -1;
    scan->restart();
    uint8_t block[kScanBlock];
    // Kept across blocks, so that a keyword split between two reads can still match.
    int matched = 0;
    int64_t position = start;
    for (int n; (n = scan->readBlock(block, kScanBlock)) > 0;) {
        for (int i = 0; i < n; ++i, ++position) {
            if (block[i] == kEndstream[matched]) {
                if (++matched == kEndstreamLength) return position - (kEndstreamLength - 1);
            } else {
                // "e" is the only prefix of the keyword that recurs inside it.
                matched = block[i] == 'e' ? 1 : 0;
            }
        }
    }
    if (table_) table_->noteNoEndstreamFrom(start);
    return -1;
}

// The data ends before the end of line (CR LF, LF or CR) that precedes the
// "endstream" line; blanks on that line before the keyword are not data.
int64_t PdfObjectParser::trimEndOfLine(int64_t start, int64_t keywordPosition) {
    const int64_t from = std::max(start, keywordPosition - kEndOfLineWindow);
    // True when the keyword lies at or before start, as for an empty stream; the result is then
    // start, a length of 0.
    if (from >= keywordPosition) return std::max(start, keywordPosition);
    std::unique_ptr<BaseStream> window =
        reader_->currentStream()->rootStream()->makeSubStream(from, true, keywordPosition - from, nullValue());
    if (!window) return keywordPosition;
    window->restart();
    uint8_t bytes[kEndOfLineWindow];
    int j = window->readBlock(bytes, static_cast<int>(keywordPosition - from));
    while (j > 0 && isBlank(bytes[j - 1])) --j;
    // For "abc", CR, LF with start 100 and the keyword at 105, j goes from 5 to 3 and the end is
    // 103. Just one line end is removed; earlier ones are data.
    if (j > 0 && bytes[j - 1] == '\n') {
        --j;
        if (j > 0 && bytes[j - 1] == '\r') --j;
        return from + j;
    }
    if (j > 0 && bytes[j - 1] == '\r') return from + j - 1;
    return keywordPosition;
}

void PdfObjectParser::restartTokensAt(int64_t position, int direction) {
    reader_->currentStream()->setPos(position, direction);
    reader_->readToken(first_);
    reader_->readToken(second_);
    inlineImage_ = 0;
}

void PdfObjectParser::shift() {
    // State 1 means "ID" is in first_; the shift made when it is returned moves to 2. A shift in
    // state 2 goes back to 0 and resumes reading tokens.
    if (inlineImage_ > 0) {
        inlineImage_ = inlineImage_ == 1 ? 2 : 0;
    } else if (second_.isCommand("ID")) {
        // Takes the one character after "ID", so that the stream stands on the first byte of the
        // image data.
        reader_->readChar();
        inlineImage_ = 1;
    }
    first_ = std::move(second_);
    if (inlineImage_ == 0) {
        reader_->readToken(second_);
    } else {
        // Reading a token here would consume image bytes.
        second_.initNull();
    }
}
