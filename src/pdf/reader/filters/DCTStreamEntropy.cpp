// The entropy-coded data of a DCT stream: bits with their byte stuffing,
// Huffman symbols, magnitudes, restart markers, and the baseline and
// progressive blocks (ITU-T T.81, annexes F and G).
#include <algorithm>
#include <climits>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/DCTStream.h"
#include "pdf/reader/filters/DCTTransform.h"

namespace {

// Coefficients are kept in 16 bits, as wide as any 8-bit image needs;
// hostile values saturate there.
int16_t saturated(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

int saturatedSum(int a, int b) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT_MIN, INT_MAX));
}

// A magnitude of `size` bits: the lower half of the range stands for the
// negative values.
int extend(int bits, int size) {
    return bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
}

}  // namespace

bool DCTStream::refillInput() {
    inputPos_ = 0;
    inputEnd_ = std::max(source()->readBlock(input_.data(), static_cast<int>(input_.size())), 0);
    return inputEnd_ > 0;
}

void DCTStream::resetEntropy() {
    bitBuffer_ = 0;
    bitCount_ = 0;
    entropyEnded_ = false;
    restartCounter_ = restartInterval_;
    endOfBandRun_ = 0;
    for (Component& component : components_) component.previousDC = 0;
}

// Before an MCU (or a block of a one-component scan) once the interval has
// counted down: the bits left of the previous interval are padding, the
// marker must be the next in the cycle D0..D7.
bool DCTStream::handleRestart() {
    bitBuffer_ = 0;
    bitCount_ = 0;
    const int marker = readMarker();
    if (marker != expectedRestartMarker_) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT data: incorrect restart marker");
        return false;
    }
    expectedRestartMarker_ = 0xd0 + ((expectedRestartMarker_ + 1) & 7);
    resetEntropy();
    return true;
}

// Fills the bit buffer to at least 57 bits while data lasts. An 0xFF byte
// is data only when 0x00 follows it (after any further 0xFF bytes);
// anything else is a marker, which ends the entropy-coded data.
void DCTStream::fillBits() {
    while (bitCount_ <= 56 && !entropyEnded_) {
        int byte = nextByte();
        if (byte == 0xff) {
            int next;
            do {
                next = nextByte();
            } while (next == 0xff);
            if (next != 0) {
                pendingMarker_ = next;
                byte = -1;
            }
        }
        if (byte < 0) {
            entropyEnded_ = true;
            break;
        }
        bitBuffer_ |= static_cast<uint64_t>(byte) << (56 - bitCount_);
        bitCount_ += 8;
    }
}

// A read that needs more bits than the data before a marker or the source's
// end holds: reported when a marker cut the data; always false.
bool DCTStream::bitsExhausted() {
    if (pendingMarker_ >= 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT data: missing 00 after ff");
    }
    return false;
}

int DCTStream::readEntropyBit() {
    int bit;
    return readBits(1, bit) ? bit : -1;
}

bool DCTStream::readBits(int count, int& value) {
    if (count == 0) {
        value = 0;
        return true;
    }
    if (bitCount_ < count) {
        fillBits();
        if (bitCount_ < count) return bitsExhausted();
    }
    value = static_cast<int>(bitBuffer_ >> (64 - count));
    bitBuffer_ <<= count;
    bitCount_ -= count;
    return true;
}

bool DCTStream::readMagnitude(int size, int& value) {
    if (!readBits(size, value)) return false;
    if (size > 0) value = extend(value, size);
    return true;
}

int DCTStream::readHuffmanSymbol(const DCTHuffmanTable& table) {
    if (bitCount_ < 16) fillBits();
    const DCTHuffmanTable::ShortCode code =
        table.lookUp(static_cast<uint32_t>(bitBuffer_ >> (64 - DCTHuffmanTable::kLookaheadBits)));
    if (code.length == 0) return readHuffmanSymbolSlowly(table);
    if (code.length > bitCount_) {
        bitsExhausted();
        return -1;
    }
    bitBuffer_ <<= code.length;
    bitCount_ -= code.length;
    return code.symbol;
}

// Codes longer than the lookup array covers, and codes that do not exist.
int DCTStream::readHuffmanSymbolSlowly(const DCTHuffmanTable& table) {
    for (int length = DCTHuffmanTable::kLookaheadBits + 1; length <= 16; ++length) {
        if (length > bitCount_) {
            bitsExhausted();
            return -1;
        }
        const int symbol = table.symbolOf(static_cast<uint32_t>(bitBuffer_ >> (64 - length)), length);
        if (symbol >= 0) {
            bitBuffer_ <<= length;
            bitCount_ -= length;
            return symbol;
        }
    }
    reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad Huffman code in DCT stream");
    return -1;
}

bool DCTStream::decodeBlock(Component& component, int16_t* block) {
    return progressive_ ? readProgressiveBlock(component, block) : readBaselineBlock(component, block);
}

// Every AC symbol but 0x00 (end of block) skips its run of zeros and puts
// its value after them; 0xF0 puts a zero, so it covers 16 positions. A run
// past the end ends the block.
bool DCTStream::readBaselineBlock(Component& component, int16_t* block) {
    std::fill_n(block, 64, 0);
    if (!readDCValue(component)) return false;
    block[0] = saturated(component.previousDC);

    const DCTHuffmanTable& ac = acTables_[component.acTable];
    for (int index = 1; index < 64;) {
        const int symbol = readHuffmanSymbol(ac);
        if (symbol < 0) return false;
        if (symbol == 0) break;
        int value;
        if (!readMagnitude(symbol & 0x0f, value)) return false;
        index += symbol >> 4;
        if (index < 64) block[kDCTZigZag[index]] = static_cast<int16_t>(value);
        ++index;
    }
    return true;
}

// One scan's contribution to a block: its DC bits and its band of AC
// coefficients from first to last, at bit position Al.
bool DCTStream::readProgressiveBlock(Component& component, int16_t* block) {
    if (spectralFirst_ == 0) {
        if (approximationHigh_ == 0) {
            if (!readDCFirst(component, block)) return false;
        } else {
            const int bit = readEntropyBit();
            if (bit < 0) return false;
            block[0] = saturated(block[0] + (int64_t{bit} << approximationLow_));
        }
    }
    if (spectralLast_ == 0) return true;
    return approximationHigh_ == 0 ? readACFirst(component, block) : readACRefinement(component, block);
}

// The next DC difference added to the component's running DC value. No
// 8-bit image has a difference category above 11; above 16 the magnitude
// could not even be read.
bool DCTStream::readDCValue(Component& component) {
    const int size = readHuffmanSymbol(dcTables_[component.dcTable]);
    if (size < 0) return false;
    if (size > 16) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT data: DC difference category {0:d}", size);
        return false;
    }
    int difference;
    if (!readMagnitude(size, difference)) return false;
    component.previousDC = saturatedSum(component.previousDC, difference);
    return true;
}

bool DCTStream::readDCFirst(Component& component, int16_t* block) {
    if (!readDCValue(component)) return false;
    block[0] = saturated(block[0] + (int64_t{component.previousDC} << approximationLow_));
    return true;
}

// First pass over a band: values at bit position Al; 0xF0 skips 16 zeros;
// an end-of-band symbol (low nibble 0, high nibble r below 15) covers this
// block and 2^r + (r more bits) - 1 more.
bool DCTStream::readACFirst(Component& component, int16_t* block) {
    if (endOfBandRun_ > 0) {
        --endOfBandRun_;
        return true;
    }
    const DCTHuffmanTable& ac = acTables_[component.acTable];
    for (int index = std::max(spectralFirst_, 1); index <= spectralLast_; ++index) {
        const int symbol = readHuffmanSymbol(ac);
        if (symbol < 0) return false;
        const int run = symbol >> 4;
        const int size = symbol & 0x0f;
        if (size == 0 && run < 15) {
            int extra;
            if (!readBits(run, extra)) return false;
            endOfBandRun_ = (1 << run) + extra - 1;
            return true;
        }
        int value;
        if (!readMagnitude(size, value)) return false;
        index += run;
        if (index > spectralLast_) break;
        if (size != 0) block[kDCTZigZag[index]] = saturated(int64_t{value} << approximationLow_);
    }
    return true;
}

// A later pass over a band adds one bit at position Al. A newly non-zero
// coefficient comes as a symbol (its run of zeros to skip) with its sign
// bit right after it; then come the correction bits of the non-zero
// coefficients it passes, in order. An end-of-band run corrects the rest of
// the band of this block and of the blocks it covers.
bool DCTStream::readACRefinement(Component& component, int16_t* block) {
    int index = std::max(spectralFirst_, 1);
    if (endOfBandRun_ == 0) {
        const DCTHuffmanTable& ac = acTables_[component.acTable];
        while (index <= spectralLast_) {
            const int symbol = readHuffmanSymbol(ac);
            if (symbol < 0) return false;
            int run = symbol >> 4;
            int value = 0;
            if ((symbol & 0x0f) != 0) {
                const int sign = readEntropyBit();
                if (sign < 0) return false;
                value = sign ? 1 << approximationLow_ : -(1 << approximationLow_);
            } else if (run < 15) {
                int extra;
                if (!readBits(run, extra)) return false;
                endOfBandRun_ = (1 << run) + extra;
                break;
            }
            while (index <= spectralLast_) {
                int16_t& coefficient = block[kDCTZigZag[index++]];
                if (coefficient != 0) {
                    if (!refineCoefficient(coefficient)) return false;
                } else if (run == 0) {
                    if (value != 0) coefficient = saturated(value);
                    break;
                } else {
                    --run;
                }
            }
        }
    }
    if (endOfBandRun_ > 0) {
        for (; index <= spectralLast_; ++index) {
            int16_t& coefficient = block[kDCTZigZag[index]];
            if (coefficient != 0 && !refineCoefficient(coefficient)) return false;
        }
        --endOfBandRun_;
    }
    return true;
}

// A correction bit of 1 adds 2^Al to the magnitude; a bit already set is
// left alone, so that damaged data cannot push a value ever further.
bool DCTStream::refineCoefficient(int16_t& coefficient) {
    const int bit = readEntropyBit();
    if (bit < 0) return false;
    const int step = 1 << approximationLow_;
    if (bit && (coefficient & step) == 0) coefficient = saturated(coefficient + (coefficient > 0 ? step : -step));
    return true;
}
