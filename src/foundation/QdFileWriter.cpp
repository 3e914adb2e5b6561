/*
 * Puts text and bytes into one output file, either directly or through a deflate encoder. Text
 * passes through a UTF-8 walk that splits it into steps, decides for each step whether it is kept,
 * dropped or replaced, and hands the resulting chunks to writeBytes, which picks the encoder or
 * the plain file. Failures collect in writeFailed_, which blocks later writes, so callers may
 * ignore single results and ask once at the end. closeFile has to be called to finish a deflated
 * segment, because the destructor only closes the file.
 */
#include "foundation/QdFileWriter.h"

#include <cstring>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdFileUtils.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace {

const char kReplacementCharacter[] = "\xEF\xBF\xBD";
const size_t kCopyBlockSize = 4096;

// What one step of the UTF-8 walk found: `length` bytes that are either a
// well-formed character (`codePoint`) or an ill-formed sequence (codePoint -1),
// taken as the longest prefix of a valid sequence so that a cut character
// costs one replacement and the byte after it is read afresh.
struct Utf8Step {
    int32_t codePoint;
    size_t length;
};

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// Reads bytes[0] unchecked, so `available` must be at least 1. For E2 82 41 the lead asks for
// three bytes, 82 fits and 41 does not, so the step is {-1, 2} and 41 starts the next one. A
// character cut by the end of the text stops the same way, with the bytes that were there as its
// length.
Utf8Step nextUtf8Step(const unsigned char* bytes, size_t available) {
    unsigned char lead = bytes[0];
    if (lead < 0x80) return {lead, 1};
    size_t needed;
    // Only the second byte ever has a narrower range than 80..BF. Narrowing it is enough to shut
    // out overlong forms, surrogates and values above U+10FFFF, so the finished value needs no
    // range check.
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    int32_t value;
    if (inRange(lead, 0xC2, 0xDF)) {
        needed = 2;
        value = lead & 0x1F;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        needed = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) secondLow = 0xA0;   // overlong
        if (lead == 0xED) secondHigh = 0x9F;  // surrogates
    } else if (inRange(lead, 0xF0, 0xF4)) {
        needed = 4;
        value = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;   // overlong
        if (lead == 0xF4) secondHigh = 0x8F;  // above U+10FFFF
    } else {
        // Lands here for a continuation byte without a lead (80..BF), for C0 and C1, which could
        // only start overlong forms, and for F5..FF.
        return {-1, 1};
    }
    for (size_t i = 1; i < needed; ++i) {
        unsigned char low = i == 1 ? secondLow : 0x80;
        unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (i >= available || !inRange(bytes[i], low, high)) return {-1, i};
        // Each continuation byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 29 hex,
        // which is E9 hex.
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    return {value, needed};
}

// What replaces a step of the walk on its way out; null keeps the bytes.
const char* replacementFor(const Utf8Step& step, unsigned char lead, bool escapeMarkup) {
    // The empty string and null mean different things to the caller: "" drops the step, null
    // leaves its bytes in the current run. An ill-formed FE or FF is always a step of one byte, so
    // looking at the lead suffices.
    if (step.codePoint < 0) return (lead == 0xFE || lead == 0xFF) ? "" : kReplacementCharacter;
    switch (step.codePoint) {
        case '"':
            return escapeMarkup ? "&quot;" : nullptr;
        case '&':
            return escapeMarkup ? "&amp;" : nullptr;
        case '<':
            return escapeMarkup ? "&lt;" : nullptr;
        case '>':
            return escapeMarkup ? "&gt;" : nullptr;
        case '\t':
        case '\n':
        case '\r':
            return nullptr;
        case 0xFFFE:
        case 0xFFFF:
            return kReplacementCharacter;
        default:
            return step.codePoint < 0x20 ? "" : nullptr;
    }
}

// Hands the sanitized text to `sink` in as few chunks as it can: each run of
// bytes that stay as they are goes out whole.
template <class Sink>
void forEachSanitizedChunk(const char* bytes, size_t length, bool escapeMarkup, Sink sink) {
    if (!bytes) return;
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    size_t runStart = 0;
    size_t position = 0;
    while (position < length) {
        Utf8Step step = nextUtf8Step(text + position, length - position);
        const char* replacement = replacementFor(step, text[position], escapeMarkup);
        if (replacement) {
            // The pending run must go out before the replacement to keep the order. With markup
            // escaped, a<b reaches the sink as "a", then "&lt;", and the call after the loop sends
            // "b".
            if (position > runStart) sink(bytes + runStart, position - runStart);
            if (*replacement) sink(replacement, strlen(replacement));
            runStart = position + step.length;
        }
        position += step.length;
    }
    if (position > runStart) sink(bytes + runStart, position - runStart);
}

}  // namespace

// A null path is handled like a failed open: it is logged with an empty name and the writer starts
// out failed. The path is retained here and released in the destructor.
QdFileWriter::QdFileWriter(const QdString* path, bool writeBOM, const char* openFailureFormat, QdFileContent content)
    : path_(qdRetain(const_cast<QdString*>(path))) {
    if (path_) file_ = fopenUTF8(path_->UTF8String(), "wb");
    if (!file_) {
        debugLog(openFailureFormat, path_ ? path_->UTF8String() : "");
        writeFailed_ = true;
        return;
    }
    if (content == QdFileContent::Deflated) {
        encoder_ = std::make_unique<QdDeflateEncoder>(file_);
        if (encoder_->hasFailed()) writeFailed_ = true;
    }
    // Comes after the encoder is made, so that in a deflated writer the mark is compressed with
    // the rest instead of landing raw in front of the segment.
    if (writeBOM) writeBytes("\xEF\xBB\xBF", 3);
}

QdFileWriter::~QdFileWriter() {
    if (file_) fclose(file_);
    qdRelease(path_);
}

// The ferror test picks up failures of callers that wrote through file() directly, which
// writeFailed_ knows nothing of until closeFile. Misuse counts as an error here but does not stop
// writeBytes.
bool QdFileWriter::hasError() const {
    return writeFailed_ || misused_ || (file_ && ferror(file_));
}

// An empty write succeeds without reaching the file or the encoder. A short write sets
// writeFailed_ for good, and nothing in this class resets it.
bool QdFileWriter::writeBytes(const char* bytes, size_t length) {
    if (!file_ || writeFailed_ || !bytes) return false;
    if (length == 0) return true;
    const bool written = encoder_ ? encoder_->write(bytes, length) : fwrite(bytes, 1, length, file_) == length;
    if (!written) writeFailed_ = true;
    return !writeFailed_;
}

bool QdFileWriter::writeString(const char* text) {
    return text && writeBytes(text, strlen(text));
}

void QdFileWriter::writeEscaped(const char* bytes, size_t length) {
    writeSanitized(bytes, length, true);
}

// Results of the single chunks are not passed on; after a failed chunk writeBytes refuses the
// following ones, and hasError tells the caller.
void QdFileWriter::writeSanitized(const char* bytes, size_t length, bool escapeMarkup) {
    forEachSanitizedChunk(bytes, length, escapeMarkup,
                          [this](const char* chunk, size_t chunkLength) { writeBytes(chunk, chunkLength); });
}

std::string QdFileWriter::sanitizedText(const char* bytes, size_t length, bool escapeMarkup) {
    std::string text;
    forEachSanitizedChunk(bytes, length, escapeMarkup,
                          [&text](const char* chunk, size_t chunkLength) { text.append(chunk, chunkLength); });
    return text;
}

bool QdFileWriter::appendFileContents(FILE* source) {
    if (!source || !file_ || writeFailed_) return false;
    char block[kCopyBlockSize];
    size_t count;
    while ((count = fread(block, 1, sizeof block, source)) > 0) {
        if (!writeBytes(block, count)) return false;
    }
    // fread answers 0 both at the end and on an error. A read error is kept as a write failure
    // because the output now lacks part of the source. An empty source is a success.
    if (ferror(source)) writeFailed_ = true;
    return !writeFailed_;
}

// Calling this on a plain writer answers false but does not mark the writer as failed, so it can
// still be written to.
bool QdFileWriter::appendDeflatedContents(FILE* source, const QdDeflatedContent& content) {
    if (!source || !file_ || writeFailed_ || !encoder_) return false;
    if (!encoder_->appendSegment(source, content)) writeFailed_ = true;
    return !writeFailed_;
}

bool QdFileWriter::seekToEnd() {
    if (!file_ || writeFailed_) return false;
    return encoder_ || fseek(file_, 0, SEEK_END) == 0;
}

QdDeflatedContent QdFileWriter::deflatedContent() const {
    return encoder_ ? encoder_->content() : QdDeflatedContent();
}

bool QdFileWriter::closeFile() {
    if (!file_) return !hasError();
    // The encoder has to finish while the file is still open and before the flush, and ferror must
    // be read before fclose ends the stream. Each result is folded into writeFailed_, since the
    // stream cannot be asked afterwards.
    if (encoder_ && !writeFailed_ && !encoder_->finish()) writeFailed_ = true;
    if (ferror(file_) || fflush(file_) != 0) writeFailed_ = true;
    if (fclose(file_) != 0) writeFailed_ = true;
    // Keeps the destructor from closing the file again, and makes a second closeFile just repeat
    // the stored verdict.
    file_ = nullptr;
    return !hasError();
}

QdObject* QdFileWriter::copy() const {
    return nullptr;
}

std::string QdFileWriter::formatText(const char* format, va_list arguments) {
    QdRef<QdString> text = QdRef<QdString>::adopt(new QdString);
    text->appendFormatV(format, arguments);
    return std::string(text->UTF8String(), static_cast<size_t>(text->byteLength()));
}

void QdFileWriter::writeAttribute(const char* name, const char* value) {
    writeString(" ");
    writeString(name);
    writeString("=\"");
    // The value must not be null, as strlen reads it before the null check further down the walk.
    writeEscaped(value, strlen(value));
    writeString("\"");
}

void QdFileWriter::writeAttributeFormat(const char* name, const char* format, ...) {
    if (!format || !*format) return;
    va_list arguments;
    va_start(arguments, format);
    std::string value = formatText(format, arguments);
    va_end(arguments);
    // A virtual call, so the rules of an overriding writer apply to formatted values too. A
    // non-empty format whose result is empty still gets here.
    writeAttribute(name, value.c_str());
}
