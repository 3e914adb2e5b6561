#include "pdf/reader/filters/CCITTFaxStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "pdf/reader/EOFStream.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/filters/FaxCodeTables.h"
#include "pdf/reader/filters/FilterSupport.h"

namespace {

constexpr int kEndOfLineBits = 0x001;
// What a run reader answers when the row cannot go on: the source ended or
// the next row's end-of-line came early.
constexpr int kRowCut = -1;

bool booleanParameter(const PdfDictionaryObject* parameters, const char* key, bool defaultValue) {
    if (!parameters) return defaultValue;
    PdfObjectValue value;
    parameters->valueForKey(key, value);
    return value.isBoolean() ? value.booleanValue() : defaultValue;
}

// Sets the pixels [from, to) of a packed row to 1.
void setPixels(uint8_t* row, int from, int to) {
    if (from >= to) return;
    const int firstByte = from >> 3;
    const int lastByte = (to - 1) >> 3;
    const auto firstMask = static_cast<uint8_t>(0xFF >> (from & 7));
    const auto lastMask = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
    if (firstByte == lastByte) {
        row[firstByte] |= firstMask & lastMask;
        return;
    }
    row[firstByte] |= firstMask;
    memset(row + firstByte + 1, 0xFF, static_cast<size_t>(lastByte - firstByte - 1));
    row[lastByte] |= lastMask;
}

}  // namespace

CCITTFaxStream::CCITTFaxStream(std::unique_ptr<Stream> source, const CCITTFaxParameters& parameters)
    : FilterStream(std::move(source)),
      parameters_(parameters),
      columns_(parameters.columns),
      codingLine_(static_cast<size_t>(columns_) + 1),
      referenceLine_(static_cast<size_t>(columns_) + 2),
      rowBytes_((static_cast<size_t>(columns_) + 7) / 8),
      rowIndex_(rowBytes_.size()) {}

std::unique_ptr<Stream> CCITTFaxStream::create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters) {
    CCITTFaxParameters values;
    values.k = integerParameter(parameters, "K", values.k);
    values.endOfLine = booleanParameter(parameters, "EndOfLine", values.endOfLine);
    values.encodedByteAlign = booleanParameter(parameters, "EncodedByteAlign", values.encodedByteAlign);
    values.columns = std::max(integerParameter(parameters, "Columns", values.columns), 1);
    values.rows = integerParameter(parameters, "Rows", values.rows);
    values.endOfBlock = booleanParameter(parameters, "EndOfBlock", values.endOfBlock);
    values.blackIs1 = booleanParameter(parameters, "BlackIs1", values.blackIs1);
    if (values.columns > kMaxColumns) {
        reportPdfError(PdfErrorCategory::SyntaxError, source->position(), "Bad CCITTFax Columns ({0:d})",
                       values.columns);
        return std::make_unique<EOFStream>(std::move(source));
    }
    return std::make_unique<CCITTFaxStream>(std::move(source), values);
}

// A stream that starts with an end-of-line has one before every row: the
// end-of-line search after a damaged row is switched on for good.
void CCITTFaxStream::restart() {
    source()->restart();
    atEnd_ = false;
    nextRowTwoDim_ = parameters_.k < 0;
    row_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
    sourceEnded_ = false;
    codingLine_[0] = columns_;
    current_ = 0;
    rowIndex_ = rowBytes_.size();

    while (lookBits(12) == 0) skipBits(1);
    if (lookBits(12) == kEndOfLineBits) {
        skipBits(12);
        parameters_.endOfLine = true;
    }
    if (parameters_.k > 0) {
        nextRowTwoDim_ = lookBits(1) == 0;
        skipBits(1);
    }
}

int CCITTFaxStream::readChar() {
    return rowReady() ? rowBytes_[rowIndex_++] : -1;
}

int CCITTFaxStream::peekChar() {
    return rowReady() ? rowBytes_[rowIndex_] : -1;
}

int CCITTFaxStream::readBlock(uint8_t* buffer, int count) {
    int delivered = 0;
    while (delivered < count && rowReady()) {
        const size_t n = std::min(static_cast<size_t>(count - delivered), rowBytes_.size() - rowIndex_);
        memcpy(buffer + delivered, rowBytes_.data() + rowIndex_, n);
        rowIndex_ += n;
        delivered += static_cast<int>(n);
    }
    return delivered;
}

bool CCITTFaxStream::rowReady() {
    if (rowIndex_ < rowBytes_.size()) return true;
    if (atEnd_) return false;
    // Without a bit left there is no row: decoding one would make it up.
    if (lookBits(1) < 0) {
        atEnd_ = true;
        return false;
    }
    rowError_ = false;
    rowCutByEndOfLine_ = false;
    if (nextRowTwoDim_) {
        decodeTwoDimRow();
    } else {
        decodeOneDimRow();
    }
    finishRow();
    drawRow();
    ++row_;
    return true;
}

// The previous row becomes the reference line. b indexes the reference
// element b1 of the coding standard: the first changing element right of
// the current one whose colour is opposite to the current colour.
void CCITTFaxStream::decodeTwoDimRow() {
    referenceCount_ = 0;
    for (size_t i = 0; i <= current_ && codingLine_[i] < columns_ && referenceCount_ < static_cast<size_t>(columns_);
         ++i) {
        referenceLine_[referenceCount_++] = codingLine_[i];
    }
    referenceLine_[referenceCount_++] = columns_;
    referenceLine_[referenceCount_++] = columns_;

    codingLine_[0] = 0;
    current_ = 0;
    size_t b = 0;
    int colour = kWhite;
    const auto passReferencesAtOrBefore = [&] {
        while (reference(b) <= element() && reference(b) < columns_) b += 2;
    };
    while (element() < columns_) {
        const int mode = readMode();
        switch (mode) {
            case static_cast<int>(FaxMode::Pass): {
                const int b2 = reference(b + 1);
                setElement(b2, colour);
                if (b2 < columns_) b += 2;
                break;
            }
            case static_cast<int>(FaxMode::Horizontal): {
                // Both runs are coded even when the first reaches the row's
                // end.
                const int firstRun = readRun(colour);
                const int secondRun = firstRun == kRowCut ? kRowCut : readRun(colour ^ 1);
                setElement(firstRun == kRowCut ? columns_ : element() + firstRun, colour);
                if (element() < columns_) {
                    setElement(secondRun == kRowCut ? columns_ : element() + secondRun, colour ^ 1);
                }
                passReferencesAtOrBefore();
                break;
            }
            case static_cast<int>(FaxMode::Vertical0):
            case static_cast<int>(FaxMode::VerticalRight1):
            case static_cast<int>(FaxMode::VerticalRight2):
            case static_cast<int>(FaxMode::VerticalRight3):
                setElement(reference(b) + mode - static_cast<int>(FaxMode::Vertical0), colour);
                colour ^= 1;
                if (element() < columns_) {
                    ++b;
                    passReferencesAtOrBefore();
                }
                break;
            case static_cast<int>(FaxMode::VerticalLeft1):
            case static_cast<int>(FaxMode::VerticalLeft2):
            case static_cast<int>(FaxMode::VerticalLeft3):
                setElementBack(reference(b) - (mode - static_cast<int>(FaxMode::VerticalRight3)), colour);
                colour ^= 1;
                if (element() < columns_) {
                    if (b > 0) {
                        --b;
                    } else {
                        ++b;
                    }
                    passReferencesAtOrBefore();
                }
                break;
            default:
                // A bad code ends the data; the row is completed in white.
                setElement(columns_, kWhite);
                atEnd_ = true;
                break;
        }
    }
}

void CCITTFaxStream::decodeOneDimRow() {
    codingLine_[0] = 0;
    current_ = 0;
    int colour = kWhite;
    while (element() < columns_) {
        const int run = readRun(colour);
        setElement(run == kRowCut ? columns_ : element() + run, colour);
        colour ^= 1;
    }
}

// Between rows: the end of a counted image, end-of-line codes, byte
// alignment, the tag bit of mixed coding, the end of the block, and after a
// damaged row the search for the next end-of-line.
void CCITTFaxStream::finishRow() {
    if (!parameters_.endOfBlock && row_ == static_cast<int64_t>(parameters_.rows) - 1) {
        atEnd_ = true;
        return;
    }
    bool endOfLineFound = false;
    // An end-of-line that cut the row is taken even where rows are only
    // byte-aligned: left in place it would cut every later row too, each
    // taking no bit, and the rows would never end.
    if (parameters_.endOfLine || !parameters_.encodedByteAlign || rowCutByEndOfLine_) {
        if (parameters_.endOfLine) {
            int bits;
            while ((bits = lookBits(12)) >= 0 && bits != kEndOfLineBits) skipBits(1);
        } else {
            while (lookBits(12) == 0) skipBits(1);
        }
        if (lookBits(12) == kEndOfLineBits) {
            skipBits(12);
            endOfLineFound = true;
        }
    }
    if (parameters_.encodedByteAlign && !endOfLineFound) bitCount_ -= bitCount_ % 8;
    if (lookBits(1) < 0) {
        atEnd_ = true;
        return;
    }
    if (parameters_.k > 0) {
        nextRowTwoDim_ = lookBits(1) == 0;
        skipBits(1);
    }
    if (parameters_.endOfBlock) {
        if (!parameters_.endOfLine && parameters_.encodedByteAlign &&
            lookBits(24) == ((kEndOfLineBits << 12) | kEndOfLineBits)) {
            skipBits(12);
            endOfLineFound = true;
        }
        if (endOfLineFound) {
            if (findEndOfBlock()) atEnd_ = true;
            return;
        }
    }
    // Only a damaged row whose end-of-line is not where it belongs needs
    // the search: one found in place already starts the next row.
    if (rowError_ && parameters_.endOfLine && !endOfLineFound) resynchronize();
}

// After one end-of-line: a second one ends the block (Group 4), and with
// one-dimensional or mixed coding four more complete the six of the
// return-to-control sequence.
bool CCITTFaxStream::findEndOfBlock() {
    if (lookBits(12) != kEndOfLineBits) return false;
    skipBits(12);
    if (parameters_.k > 0) skipBits(1);
    if (parameters_.k >= 0) {
        for (int i = 0; i < 4; ++i) {
            if (lookBits(12) != kEndOfLineBits) {
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad RTC code in CCITTFax stream");
            }
            skipBits(12);
            if (parameters_.k > 0) skipBits(1);
        }
    }
    return true;
}

// Skips to the next end-of-line followed by a bit (a tag bit or the first
// bit of a row) and past it.
void CCITTFaxStream::resynchronize() {
    int bits;
    while ((bits = lookBits(13)) >= 0 && (bits >> 1) != kEndOfLineBits) skipBits(1);
    if (bits < 0) {
        atEnd_ = true;
        return;
    }
    skipBits(12);
    if (parameters_.k > 0) {
        nextRowTwoDim_ = lookBits(1) == 0;
        skipBits(1);
    }
}

// Element i ends run i: white runs have even indices. The bits that pad
// the row to a whole byte are white.
void CCITTFaxStream::drawRow() {
    std::fill(rowBytes_.begin(), rowBytes_.end(), 0);
    int start = 0;
    for (size_t i = 0; i <= current_ && start < columns_; ++i) {
        const int end = std::min(codingLine_[i], columns_);
        if ((i & 1) == 0) setPixels(rowBytes_.data(), start, end);
        start = end;
    }
    setPixels(rowBytes_.data(), columns_, static_cast<int>(rowBytes_.size() * 8));
    if (parameters_.blackIs1) {
        for (uint8_t& byte : rowBytes_) byte = static_cast<uint8_t>(~byte);
    }
    rowIndex_ = 0;
}

// A run is its make-up codes and a terminating code; it stops growing at
// Columns, so that no sum of codes can overflow.
int CCITTFaxStream::readRun(int colour) {
    int run = 0;
    for (;;) {
        const int code = readRunCode(colour);
        if (code == kRowCut) return kRowCut;
        run = std::min(run + code, columns_);
        if (code < kFaxFirstMakeUp) return run;
    }
}

// One run-length code. A bad code is skipped one bit at a time, each bit
// counting as a run of 1; an end-of-line is left for the end of the row.
int CCITTFaxStream::readRunCode(int colour) {
    const bool white = colour == kWhite;
    const int bits = lookBits(white ? kFaxWhiteLookupBits : kFaxBlackLookupBits);
    if (bits < 0) return kRowCut;
    const FaxCodeEntry& entry = white ? FaxCodeTables::lookUpWhiteRun(static_cast<uint32_t>(bits))
                                      : FaxCodeTables::lookUpBlackRun(static_cast<uint32_t>(bits));
    if (entry.length == 0) {
        reportPdfError(
            PdfErrorCategory::SyntaxError, position(),
            white ? "Bad white code ({0:04x}) in CCITTFax stream" : "Bad black code ({0:04x}) in CCITTFax stream",
            bits);
        skipBits(1);
        return 1;
    }
    if (entry.value == kFaxEndOfLine) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "CCITTFax row is wrong length ({0:d})", element());
        rowError_ = true;
        rowCutByEndOfLine_ = true;
        return kRowCut;
    }
    skipBits(entry.length);
    return entry.value;
}

// A FaxMode, or -1 for a bad code or the end of the source.
int CCITTFaxStream::readMode() {
    const int bits = lookBits(kFaxModeLookupBits);
    const FaxCodeEntry* entry = bits < 0 ? nullptr : &FaxCodeTables::lookUpMode(static_cast<uint32_t>(bits));
    if (!entry || entry->length == 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad two dim code ({0:04x}) in CCITTFax stream",
                       std::max(bits, 0));
        return -1;
    }
    skipBits(entry->length);
    return entry->value;
}

// Ends the run of `colour` at `position` when that lies right of the
// current element: a new element when the current one ends a run of the
// other colour, else the current one moves. A row is cut at Columns.
void CCITTFaxStream::setElement(int position, int colour) {
    if (position <= element()) return;
    if (position > columns_) {
        reportPdfError(PdfErrorCategory::SyntaxError, this->position(), "CCITTFax row is wrong length ({0:d})",
                       position);
        rowError_ = true;
        position = columns_;
    }
    if (static_cast<int>(current_ & 1) != colour) ++current_;
    codingLine_[current_] = position;
}

// As setElement, and a position left of the current element takes back the
// elements it passes.
void CCITTFaxStream::setElementBack(int position, int colour) {
    if (position >= element()) {
        setElement(position, colour);
        return;
    }
    if (position < 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, this->position(), "Invalid CCITTFax code");
        rowError_ = true;
        position = 0;
    }
    while (current_ > 0 && position <= codingLine_[current_ - 1]) --current_;
    codingLine_[current_] = position;
}

// A vertical-left step near the row's end can leave b past the closing
// Columns entries; a pass code then reads b + 1. Every entry past the live
// ones is Columns, the end of the reference row.
int CCITTFaxStream::reference(size_t index) const {
    return index < referenceCount_ ? referenceLine_[index] : columns_;
}

// The next `count` bits (at most 24), most significant first; at the end of
// the source the bits left padded with zeros, or −1 when none is left.
int CCITTFaxStream::lookBits(int count) {
    while (bitCount_ < count && !sourceEnded_) {
        const int c = source()->readChar();
        if (c < 0) {
            sourceEnded_ = true;
            break;
        }
        bitBuffer_ = (bitBuffer_ << 8) | static_cast<uint32_t>(c);
        bitCount_ += 8;
    }
    if (bitCount_ == 0) return -1;
    const uint32_t mask = (1u << count) - 1;
    if (bitCount_ < count) return static_cast<int>((bitBuffer_ << (count - bitCount_)) & mask);
    return static_cast<int>((bitBuffer_ >> (bitCount_ - count)) & mask);
}

void CCITTFaxStream::skipBits(int count) {
    bitCount_ = std::max(bitCount_ - count, 0);
}

std::unique_ptr<PdfByteString> CCITTFaxStream::postScriptFilter(int psLevel, const char* indent) {
    std::string text = "<< ";
    if (parameters_.k != 0) text += "/K " + std::to_string(parameters_.k) + " ";
    if (parameters_.endOfLine) text += "/EndOfLine true ";
    if (parameters_.encodedByteAlign) text += "/EncodedByteAlign true ";
    text += "/Columns " + std::to_string(columns_) + " ";
    if (parameters_.rows != 0) text += "/Rows " + std::to_string(parameters_.rows) + " ";
    if (!parameters_.endOfBlock) text += "/EndOfBlock false ";
    if (parameters_.blackIs1) text += "/BlackIs1 true ";
    text += ">> /CCITTFaxDecode filter\n";
    return appendPostScriptFilter(source(), psLevel, 2, indent, text.c_str());
}
