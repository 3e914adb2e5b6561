/*
 * Inflates zlib data into a 32 KiB ring buffer that is both the output queue and the history that
 * matches copy from. Each read asks ensureReady for bytes; when none are left, refill runs
 * startBlock and then inflateSymbol or copyStored until enough is ready. The next write position
 * is index_ + ready_, wrapped. Two flags steer the loop, and the data is over only when both
 * endOfBlock_ and endOfData_ are set. They start out set, so nothing can be read until restart has
 * accepted the zlib header. With a predictor, the public reads go to it, and getRawChar gives the
 * bytes before prediction.
 */
#include "pdf/reader/filters/FlateStream.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pdf/reader/EOFStream.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/FilterSupport.h"

namespace {

constexpr int kWindowSize = 32768;
// Wrapping by mask works because the window size is a power of two.
constexpr int kWindowMask = kWindowSize - 1;
// Inflating stops adding to the window once this much is ready, which
// leaves room for the longest match behind the bytes not yet delivered.
constexpr int kRefillTarget = kWindowSize / 2;

constexpr int kEndOfBlock = 256;
constexpr int kLiteralLengthCodes = 288;
constexpr int kDistanceCodes = 30;
constexpr int kCodeLengthCodes = 19;

// Serves lengths and distances alike: the value is base plus the number in the extraBits bits that
// follow the symbol.
struct LengthCode {
    int extraBits;
    int base;
};

// Symbols 257 to 287; 286 and 287 give the longest length, as 285 does.
constexpr std::array<LengthCode, 31> kLengths = {{
    {0, 3},  {0, 4},   {0, 5},   {0, 6},   {0, 7},   {0, 8},   {0, 9},   {0, 10},  {1, 11},  {1, 13}, {1, 15},
    {1, 17}, {2, 19},  {2, 23},  {2, 27},  {2, 31},  {3, 35},  {3, 43},  {3, 51},  {3, 59},  {4, 67}, {4, 83},
    {4, 99}, {4, 115}, {5, 131}, {5, 163}, {5, 195}, {5, 227}, {0, 258}, {0, 258}, {0, 258},
}};

// The last entry reaches 24577 + 8191 = 32768, exactly the window size, so no distance asks for
// more than the window can hold.
constexpr std::array<LengthCode, kDistanceCodes> kDistances = {{
    {0, 1},     {0, 2},     {0, 3},     {0, 4},      {1, 5},      {1, 7},      {2, 9},     {2, 13},
    {3, 17},    {3, 25},    {4, 33},    {4, 49},     {5, 65},     {5, 97},     {6, 129},   {6, 193},
    {7, 257},   {7, 385},   {8, 513},   {8, 769},    {9, 1025},   {9, 1537},   {10, 2049}, {10, 3073},
    {11, 4097}, {11, 6145}, {12, 8193}, {12, 12289}, {13, 16385}, {13, 24577},
}};

// The lengths of the code length code arrive in this order, so an encoder can leave out the seldom
// used ones at the end. With a count of 4, only symbols 16, 17, 18 and 0 get a length.
constexpr std::array<int, kCodeLengthCodes> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                11, 4,  12, 3, 13, 2, 14, 1, 15};

}  // namespace

FlateStream::FlateStream(std::unique_ptr<Stream> source, const RowPredictorParameters& prediction)
    : FilterStream(std::move(source)), window_(kWindowSize) {
    if (prediction.predicts()) predictor_ = std::make_unique<RowPredictor>(this, prediction);
}

std::unique_ptr<Stream> FlateStream::create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters) {
    const RowPredictorParameters prediction = RowPredictorParameters::fromDictionary(parameters);
    // Parameters are checked only if they ask for prediction. The report needs the source's
    // position, so it comes before the source is moved away.
    if (prediction.predicts() && !prediction.valid()) {
        reportPdfError(PdfErrorCategory::SyntaxError, source->position(), "Bad predictor parameters in flate stream");
        return std::make_unique<EOFStream>(std::move(source));
    }
    return std::make_unique<FlateStream>(std::move(source), prediction);
}

void FlateStream::restart() {
    index_ = 0;
    ready_ = 0;
    history_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
    compressed_ = false;
    storedRemaining_ = 0;
    endOfBlock_ = true;
    // Both flags stay set while the source and the predictor restart, so a raw byte asked for in
    // that time gives -1 instead of using up the header. Only a good header opens the data.
    endOfData_ = true;
    source()->restart();
    if (predictor_) predictor_->restart();
    endOfData_ = !readHeader();
}

bool FlateStream::readHeader() {
    const int cmf = source()->readChar();
    const int flg = source()->readChar();
    // A source too short for the two header bytes ends the data without a report.
    if (cmf < 0 || flg < 0) return false;
    if ((cmf & 0x0f) != 8) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Unknown compression method in flate stream");
        return false;
    }
    // The two bytes, taken as a big-endian number, must be a multiple of 31: 0x78 0x9C is 30876 =
    // 31 × 996.
    if ((cmf * 256 + flg) % 31 != 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad FCHECK in flate stream");
        return false;
    }
    // This bit announces a preset dictionary, which would have to be in the window before the
    // first match; none is available here.
    if (flg & 0x20) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "FDICT bit set in flate stream");
        return false;
    }
    return true;
}

int FlateStream::readChar() {
    if (predictor_) return predictor_->readChar();
    return getRawChar();
}

int FlateStream::peekChar() {
    if (predictor_) return predictor_->peekChar();
    return ensureReady() ? window_[index_] : -1;
}

int FlateStream::getRawChar() {
    if (!ensureReady()) return -1;
    const int c = window_[index_];
    index_ = (index_ + 1) & kWindowMask;
    --ready_;
    return c;
}

int FlateStream::readBlock(uint8_t* buffer, int count) {
    if (predictor_) return predictor_->readBlock(buffer, count);
    int delivered = 0;
    while (delivered < count && ensureReady()) {
        // A copy stops at the end of the window array and the loop goes on from its start. With
        // index_ 32760, 20 bytes ready and 100 wanted, it copies 8 bytes, then 12. A count below
        // the one asked for means the data has ended.
        const int n = std::min({count - delivered, ready_, kWindowSize - index_});
        memcpy(buffer + delivered, window_.data() + index_, static_cast<size_t>(n));
        index_ = (index_ + n) & kWindowMask;
        ready_ -= n;
        delivered += n;
    }
    return delivered;
}

bool FlateStream::ensureReady() {
    // One refill may make nothing ready, as when the last block is empty or broken, so the flags
    // are tested again. Bytes made ready before a failure are still delivered, because the flags
    // count only once ready_ is 0.
    while (ready_ == 0) {
        if (endOfBlock_ && endOfData_) return false;
        refill();
    }
    return true;
}

// Every step either makes bytes ready, ends a block or consumes input, so
// the loop ends with the data.
void FlateStream::refill() {
    // A match adds at most 258 bytes to fewer than 16384, so it cannot overwrite undelivered ones.
    // A stored block may fill the whole window, which copyStored limits itself.
    while (ready_ < kRefillTarget && !(endOfBlock_ && endOfData_)) {
        if (endOfBlock_) {
            if (!startBlock()) return;
        } else if (!(compressed_ ? inflateSymbol() : copyStored())) {
            return;
        }
    }
}

bool FlateStream::startBlock() {
    int header;
    if (!readBits(3, header)) {
        fail("Bad block header in flate stream");
        return false;
    }
    // Set when the last block begins, not when it ends; its contents are still read because
    // endOfBlock_ is cleared below. Example: a first byte of 0x4B has the low bits 011, so this is
    // the last block and its type is 1, the fixed codes.
    if (header & 1) endOfData_ = true;
    switch (header >> 1) {
        case 0:
            if (!startStoredBlock()) return false;
            break;
        case 1:
            compressed_ = true;
            literals_ = &HuffmanTable::fixedLiterals();
            distances_ = &HuffmanTable::fixedDistances();
            break;
        case 2:
            if (!readDynamicTables()) {
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad dynamic code table in flate stream");
                fail("Bad block header in flate stream");
                return false;
            }
            compressed_ = true;
            literals_ = &dynamicLiterals_;
            distances_ = &dynamicDistances_;
            break;
        default:
            fail("Bad block header in flate stream");
            return false;
    }
    endOfBlock_ = false;
    return true;
}

// A stored block begins at the next byte boundary. The Huffman reader may
// already hold whole bytes past that boundary; they are the first bytes of
// LEN, NLEN and the data, so they are taken before the source.
bool FlateStream::startStoredBlock() {
    // The shift must come before the count changes. With 13 bits held, 5 are dropped and one whole
    // byte stays.
    bitBuffer_ >>= bitCount_ & 7;
    bitCount_ -= bitCount_ & 7;
    std::array<int, 4> bytes{};
    for (int& byte : bytes) {
        byte = readAlignedByte();
        if (byte < 0) {
            fail("Bad block header in flate stream");
            return false;
        }
    }
    const int length = bytes[0] | (bytes[1] << 8);
    const int complement = bytes[2] | (bytes[3] << 8);
    // NLEN is the one's complement of LEN in 16 bits: LEN 5 goes with 0xFFFA. The mask removes the
    // upper bits that ~ sets in an int. A mismatch is only reported, and decoding goes on with
    // LEN.
    if (complement != (~length & 0xffff)) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad uncompressed block length in flate stream");
    }
    compressed_ = false;
    storedRemaining_ = length;
    return true;
}

bool FlateStream::readDynamicTables() {
    int literalCount, distanceCount, lengthCodeCount;
    if (!readBits(5, literalCount) || !readBits(5, distanceCount) || !readBits(4, lengthCodeCount)) return false;
    literalCount += 257;
    distanceCount += 1;
    lengthCodeCount += 4;
    // Five bits give up to 32 distance codes, but only 30 have an entry in kDistances. This limit
    // keeps the index in inflateSymbol within that table.
    if (literalCount > kLiteralLengthCodes || distanceCount > kDistanceCodes) return false;

    std::array<uint8_t, kCodeLengthCodes> lengthCodeLengths{};
    for (int i = 0; i < lengthCodeCount; ++i) {
        int length;
        if (!readBits(3, length)) return false;
        lengthCodeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(length);
    }
    HuffmanTable lengthCode;
    if (!lengthCode.build(lengthCodeLengths.data(), kCodeLengthCodes)) return false;

    // Both sets of lengths form one sequence, since a repeat may run from the literal lengths into
    // the distance lengths. They are split only when the tables are built.
    std::array<uint8_t, kLiteralLengthCodes + kDistanceCodes> lengths{};
    if (!readCodeLengths(lengths.data(), literalCount + distanceCount, lengthCode)) return false;
    return dynamicLiterals_.build(lengths.data(), literalCount) &&
           dynamicDistances_.build(lengths.data() + literalCount, distanceCount);
}

bool FlateStream::readCodeLengths(uint8_t* lengths, int count, const HuffmanTable& lengthCode) {
    int previous = 0;
    int i = 0;
    while (i < count) {
        const int symbol = readSymbol(lengthCode);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            previous = symbol;
            continue;
        }
        int repeat;
        int value = 0;
        // Symbol 16 repeats the previous length 3 to 6 times; 17 and 18 write 3 to 10 and 11 to
        // 138 zeros. For example, 18 with extra bits 5 writes 16 zeros.
        if (symbol == 16) {
            if (!readBits(2, repeat)) return false;
            repeat += 3;
            value = previous;
        } else if (symbol == 17) {
            if (!readBits(3, repeat)) return false;
            repeat += 3;
        } else {
            if (!readBits(7, repeat)) return false;
            repeat += 11;
        }
        // Checked before the fill, which would otherwise write past the lengths that were
        // announced.
        if (i + repeat > count) return false;
        std::fill_n(lengths + i, repeat, static_cast<uint8_t>(value));
        i += repeat;
        // After a run of zeros, a following symbol 16 repeats zero, not the last length before the
        // run.
        previous = value;
    }
    return true;
}

// A distance may reach back to the first byte of the data and no further
// (the window holds nothing of this data before it).
bool FlateStream::inflateSymbol() {
    const int symbol = readSymbol(*literals_);
    if (symbol < 0) {
        fail("Unexpected end of file in flate stream");
        return false;
    }
    if (symbol < kEndOfBlock) {
        putByte(static_cast<uint8_t>(symbol));
        return true;
    }
    if (symbol == kEndOfBlock) {
        endOfBlock_ = true;
        return true;
    }
    // Symbol 266 has the entry {1, 13}, so its length is 13 or 14 depending on the extra bit.
    const LengthCode& lengthCode = kLengths[symbol - 257];
    int extra;
    if (!readBits(lengthCode.extraBits, extra)) {
        fail("Unexpected end of file in flate stream");
        return false;
    }
    const int length = lengthCode.base + extra;
    const int distanceSymbol = readSymbol(*distances_);
    // The test for a negative symbol must come first, as the symbol then indexes kDistances.
    if (distanceSymbol < 0 || !readBits(kDistances[distanceSymbol].extraBits, extra)) {
        fail("Unexpected end of file in flate stream");
        return false;
    }
    const int distance = kDistances[distanceSymbol].base + extra;
    if (distance > history_) {
        fail("Bad distance in flate stream");
        return false;
    }
    copyMatch(distance, length);
    return true;
}

// Copies in runs that wrap neither end of the window: apart runs by memcpy,
// overlapping ones (a distance shorter than the run repeats a pattern)
// forward byte by byte, as the format defines them.
void FlateStream::copyMatch(int distance, int length) {
    uint8_t* window = window_.data();
    int to = (index_ + ready_) & kWindowMask;
    // The mask also wraps a negative difference: to 10 and distance 20 give -10, which becomes
    // 32758.
    int from = (to - distance) & kWindowMask;
    for (int left = length; left > 0;) {
        const int n = std::min({left, kWindowSize - from, kWindowSize - to});
        if (std::abs(to - from) >= n) {
            memcpy(window + to, window + from, static_cast<size_t>(n));
        } else {
            // The forward order lets a run read bytes it has just written: distance 1 and length 5
            // repeat the last byte five times. At distance 32768 both positions are equal, and the
            // bytes already there are the right ones.
            for (int i = 0; i < n; ++i) window[to + i] = window[from + i];
        }
        to = (to + n) & kWindowMask;
        from = (from + n) & kWindowMask;
        left -= n;
    }
    ready_ += length;
    history_ = std::min(history_ + length, kWindowSize);
}

bool FlateStream::copyStored() {
    if (storedRemaining_ == 0) {
        endOfBlock_ = true;
        return true;
    }
    // Takes no more than the free part of the window, so undelivered bytes stay intact. The rest
    // of the block waits in storedRemaining_ for a later refill.
    int wanted = std::min(storedRemaining_, kWindowSize - ready_);
    // Whole bytes read ahead by the Huffman reader come before those still in the source, so they
    // are used up first.
    while (wanted > 0 && bitCount_ >= 8) {
        putByte(static_cast<uint8_t>(readAlignedByte()));
        --wanted;
        --storedRemaining_;
    }
    while (wanted > 0) {
        const int at = (index_ + ready_) & kWindowMask;
        const int chunk = std::min(wanted, kWindowSize - at);
        const int got = source()->readBlock(window_.data() + at, chunk);
        // What was read is counted before the check for a short read, so the bytes of a cut-off
        // block are still delivered.
        ready_ += got;
        history_ = std::min(history_ + got, kWindowSize);
        storedRemaining_ -= got;
        wanted -= got;
        if (got < chunk) {
            fail("Unexpected end of file in flate stream");
            return false;
        }
    }
    if (storedRemaining_ == 0) endOfBlock_ = true;
    return true;
}

void FlateStream::putByte(uint8_t byte) {
    window_[(index_ + ready_) & kWindowMask] = byte;
    ++ready_;
    if (history_ < kWindowSize) ++history_;
}

bool FlateStream::readBits(int count, int& value) {
    // Bits enter above those already held and leave at the bottom. Bits from bitCount_ up must be
    // zero, because new bytes are joined by OR. A count of 0 reads nothing and gives 0.
    while (bitCount_ < count) {
        const int c = source()->readChar();
        if (c < 0) return false;
        bitBuffer_ |= static_cast<uint32_t>(c) << bitCount_;
        bitCount_ += 8;
    }
    value = static_cast<int>(bitBuffer_ & ((1u << count) - 1));
    bitBuffer_ >>= count;
    bitCount_ -= count;
    return true;
}

int FlateStream::readSymbol(const HuffmanTable& table) {
    // Tries to hold enough bits for the longest code. At most 14 + 8 = 22 bits are then held,
    // which fit the 32-bit buffer. The end of the source is no error yet, as the last symbols may
    // have shorter codes.
    while (bitCount_ < table.maxLength()) {
        const int c = source()->readChar();
        if (c < 0) break;
        bitBuffer_ |= static_cast<uint32_t>(c) << bitCount_;
        bitCount_ += 8;
    }
    if (bitCount_ == 0) return -1;
    const HuffmanCode& code = table.lookUp(bitBuffer_);
    // Near the end, the missing bits are looked up as zeros. A code longer than the bits really
    // held is therefore refused, as is an entry without a code.
    if (code.length == 0 || code.length > bitCount_) return -1;
    bitBuffer_ >>= code.length;
    bitCount_ -= code.length;
    return code.symbol;
}

// After a stored block header has dropped the bits up to the byte
// boundary, the bit buffer holds whole bytes only.
int FlateStream::readAlignedByte() {
    if (bitCount_ >= 8) {
        const int byte = static_cast<int>(bitBuffer_ & 0xff);
        bitBuffer_ >>= 8;
        bitCount_ -= 8;
        return byte;
    }
    return source()->readChar();
}

void FlateStream::fail(const char* message) {
    reportPdfError(PdfErrorCategory::SyntaxError, position(), message);
    // Setting both flags stops refill and makes ensureReady return false once the ready bytes are
    // used up.
    endOfBlock_ = true;
    endOfData_ = true;
}

std::unique_ptr<PdfByteString> FlateStream::postScriptFilter(int psLevel, const char* indent) {
    // The filter text passes an empty dictionary, which could not describe the prediction, so
    // there is no filter text for such a stream.
    if (predictor_) return nullptr;
    return appendPostScriptFilter(source(), psLevel, 3, indent, "<< >> /FlateDecode filter\n");
}
