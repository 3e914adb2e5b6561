/*
 * Decodes LZW data one byte sequence at a time into a buffer that the read methods serve from.
 * Once it is used up, the next code is read, its sequence is unrolled from a table of prefix
 * links, and a table entry is formed from the previous code and the new sequence's first byte.
 * With a predictor, the public reads go through it, and it fetches the undecoded row bytes through
 * getRawChar. restart must come before the first read, since a new object starts out at its end.
 */
#include "pdf/reader/filters/LZWStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "pdf/reader/EOFStream.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/FilterSupport.h"

namespace {

constexpr int kClearTable = 256;
constexpr int kEndOfData = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kLastCode = 4096;

}  // namespace

LZWStream::LZWStream(std::unique_ptr<Stream> source, const RowPredictorParameters& prediction, int earlyChange)
    : FilterStream(std::move(source)), earlyChange_(earlyChange) {
    // The single-byte entries are written once here; resetTable moves nextCode_ back but leaves
    // them in place.
    for (int code = 0; code < 256; ++code) table_[code] = Entry{1, -1, static_cast<uint8_t>(code)};
    if (prediction.predicts()) predictor_ = std::make_unique<RowPredictor>(this, prediction);
}

std::unique_ptr<Stream> LZWStream::create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters) {
    const RowPredictorParameters prediction = RowPredictorParameters::fromDictionary(parameters);
    const int earlyChange = integerParameter(parameters, "EarlyChange", 1);
    if (prediction.predicts() && !prediction.valid()) {
        reportPdfError(PdfErrorCategory::SyntaxError, source->position(), "Bad predictor parameters in LZW stream");
        return std::make_unique<EOFStream>(std::move(source));
    }
    // Any other value would move the code-width changes away from the ones
    // the encoder made, and every later code would be misread.
    if (earlyChange != 0 && earlyChange != 1) {
        reportPdfError(PdfErrorCategory::SyntaxError, source->position(), "Bad EarlyChange parameter in LZW stream");
        return std::make_unique<EOFStream>(std::move(source));
    }
    return std::make_unique<LZWStream>(std::move(source), prediction, earlyChange);
}

void LZWStream::restart() {
    source()->restart();
    atEnd_ = false;
    bitBuffer_ = 0;
    bitCount_ = 0;
    resetTable();
    if (predictor_) predictor_->restart();
}

int LZWStream::readChar() {
    if (predictor_) return predictor_->readChar();
    return getRawChar();
}

int LZWStream::peekChar() {
    if (predictor_) return predictor_->peekChar();
    return sequenceReady() ? sequence_[sequenceIndex_] : -1;
}

int LZWStream::getRawChar() {
    return sequenceReady() ? sequence_[sequenceIndex_++] : -1;
}

int LZWStream::readBlock(uint8_t* buffer, int count) {
    if (predictor_) return predictor_->readBlock(buffer, count);
    int delivered = 0;
    while (delivered < count && sequenceReady()) {
        const int n = std::min(count - delivered, sequenceLength_ - sequenceIndex_);
        memcpy(buffer + delivered, sequence_.data() + sequenceIndex_, static_cast<size_t>(n));
        sequenceIndex_ += n;
        delivered += n;
    }
    return delivered;
}

bool LZWStream::sequenceReady() {
    while (sequenceIndex_ >= sequenceLength_) {
        if (!decodeSequence()) return false;
    }
    return true;
}

bool LZWStream::decodeSequence() {
    if (atEnd_) return false;
    int code = readCode();
    while (code == kClearTable) {
        resetTable();
        code = readCode();
    }
    if (code < 0 || code == kEndOfData) {
        atEnd_ = true;
        return false;
    }
    // Entries go up to code 4096, so nextCode_ at 4097 means the table is full. The reset sets
    // firstCode_, so decoding goes on only if the code just read is a single byte.
    if (nextCode_ > kLastCode) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad LZW stream - expected clear-table code");
        resetTable();
    }
    if (!unroll(code)) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad LZW stream - unexpected code");
        atEnd_ = true;
        return false;
    }
    if (firstCode_) {
        firstCode_ = false;
    } else {
        // Must run after unroll, which leaves the new first byte in sequence_[0], and before
        // previousCode_ is overwritten, as the entry is built from both.
        addEntry();
    }
    previousCode_ = code;
    sequenceIndex_ = 0;
    return true;
}

// Right after a table reset there is no previous sequence, so only a
// single-byte code can follow.
bool LZWStream::unroll(int code) {
    if (code < 256) {
        sequence_[0] = static_cast<uint8_t>(code);
        sequenceLength_ = 1;
        return true;
    }
    if (firstCode_ || code > nextCode_) return false;
    // The code names the entry addEntry is about to make: the previous sequence plus its own first
    // byte. sequence_ still holds the previous bytes, so one more is enough: "ab" becomes "aba".
    if (code == nextCode_) {
        sequenceLength_ = table_[previousCode_].length + 1;
        sequence_[sequenceLength_ - 1] = sequence_[0];
        return true;
    }
    sequenceLength_ = table_[code].length;
    for (int i = sequenceLength_ - 1; i >= 0; --i) {
        sequence_[i] = table_[code].last;
        code = table_[code].prefix;
    }
    return true;
}

void LZWStream::addEntry() {
    table_[nextCode_] = Entry{table_[previousCode_].length + 1, previousCode_, sequence_[0]};
    ++nextCode_;
    // With earlyChange_ 1, storing entry 510 makes nextCode_ 511 and reach 512, so the next code
    // has 10 bits; with 0 this happens one entry later. Past 2048 the width stays at 12.
    const int reach = nextCode_ + earlyChange_;
    if (reach == 512) {
        codeWidth_ = 10;
    } else if (reach == 1024) {
        codeWidth_ = 11;
    } else if (reach == 2048) {
        codeWidth_ = 12;
    }
}

int LZWStream::readCode() {
    while (bitCount_ < codeWidth_) {
        const int c = source()->readChar();
        if (c < 0) return -1;
        bitBuffer_ = (bitBuffer_ << 8) | static_cast<uint32_t>(c);
        bitCount_ += 8;
    }
    bitCount_ -= codeWidth_;
    // bitCount_ now counts the unread low bits: from empty, a 9-bit code takes two bytes and is
    // found above the 7 bits left over. Bits used earlier are masked off.
    return static_cast<int>((bitBuffer_ >> bitCount_) & ((1u << codeWidth_) - 1));
}

void LZWStream::resetTable() {
    // Old entries need no clearing, because unroll refuses codes above nextCode_ and builds the
    // one equal to it without the table.
    nextCode_ = kFirstFreeCode;
    codeWidth_ = 9;
    sequenceLength_ = 0;
    sequenceIndex_ = 0;
    firstCode_ = true;
}

std::unique_ptr<PdfByteString> LZWStream::postScriptFilter(int psLevel, const char* indent) {
    // The filter text below carries no predictor parameters, so predicted data gets no PostScript
    // filter.
    if (predictor_) return nullptr;
    std::string text = "<< ";
    if (earlyChange_ == 0) text += "/EarlyChange 0 ";
    text += ">> /LZWDecode filter\n";
    return appendPostScriptFilter(source(), psLevel, 2, indent, text.c_str());
}
