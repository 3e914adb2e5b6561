/*
 * Tells font formats apart by their leading bytes and, for CFF data, reads on to the first Top
 * DICT to separate CID-keyed fonts from 8-bit ones. The signature tests run in a fixed order; an
 * OpenType wrapper leads through its table directory to the same CFF check that bare CFF data
 * gets, and the answer is then mapped to the OpenType kinds. Positions taken from file data are
 * added up in 64 bits and compared with INT32_MAX before they are narrowed, because the reader
 * takes int positions.
 */
#include "pdf/fonts/FontFileIdentifier.h"

#include <cstdint>
#include <new>

namespace {

// The table records follow a 12-byte header, so record i starts at 12 + 16 * i: the third one, i =
// 2, at 44.
constexpr int kOpenTypeRecordStart = 12;
constexpr int kOpenTypeRecordSize = 16;
constexpr int kROSOperator = 30;
constexpr int kEscapeOperator = 12;
constexpr int kOperandsBeforeROS = 3;

bool isValidOffSize(int offSize) {
    return offSize >= 1 && offSize <= 4;
}

// The position just past the INDEX at pos; −1 when it cannot be read.
int64_t skipIndex(Reader& reader, int64_t pos) {
    int count;
    if (pos > INT32_MAX || !reader.getU16BE(static_cast<int>(pos), count)) return -1;
    // An empty INDEX is only its two-byte count, with no offset size or offsets after it.
    if (count == 0) return pos + 2;
    const int offSize = reader.getByte(static_cast<int>(pos + 2));
    if (!isValidOffSize(offSize)) return -1;
    // The last of the count + 1 offsets tells where the data ends, so the entries themselves need
    // not be read.
    const int64_t lastOffsetPos = pos + 3 + static_cast<int64_t>(count) * offSize;
    uint32_t lastOffset;
    if (lastOffsetPos > INT32_MAX || !reader.getUVarBE(static_cast<int>(lastOffsetPos), offSize, lastOffset) ||
        lastOffset > INT32_MAX) {
        return -1;
    }
    // Offsets count from the byte before the data, hence pos + 2 and not pos + 3. With pos 4,
    // count 1, offSize 1 and last offset 10, the offsets sit at 7 and 8, the data fills 9 to 17,
    // and the result is 4 + 2 + 2 + 10 = 18.
    return pos + 2 + static_cast<int64_t>(count + 1) * offSize + lastOffset;
}

// Whether the first Top DICT starts with the ROS operator after its three
// operands, as every CID-keyed CFF font's does.
FontFileKind checkTopDict(Reader& reader, int64_t start, int64_t end) {
    int64_t pos = start;
    for (int operand = 0; operand < kOperandsBeforeROS; ++operand) {
        // A step may carry pos past end, so the bounds are tested again before each read.
        if (pos >= end || pos > INT32_MAX) return FontFileKind::CFF8Bit;
        const int byte = reader.getByte(static_cast<int>(pos));
        // The first byte of a number gives its length: 28 starts a three-byte integer, 29 a
        // five-byte one, 247 to 254 a two-byte one, and 32 to 246 are whole numbers in one byte.
        // Anything else, such as an operator, means that the DICT does not open with three
        // integers.
        if (byte == 28) {
            pos += 3;
        } else if (byte == 29) {
            pos += 5;
        } else if (byte >= 247 && byte <= 254) {
            pos += 2;
        } else if (byte >= 32 && byte <= 246) {
            pos += 1;
        } else {
            return FontFileKind::CFF8Bit;
        }
    }
    // The operator takes two bytes, 12 and 30, so both must lie before end. In 248 27 248 28 139
    // 12 30 the operands take pos from 0 to 2, 4 and 5, where the operator is found.
    if (pos + 1 < end && pos + 1 <= INT32_MAX && reader.getByte(static_cast<int>(pos)) == kEscapeOperator &&
        reader.getByte(static_cast<int>(pos + 1)) == kROSOperator) {
        return FontFileKind::CFFCID;
    }
    return FontFileKind::CFF8Bit;
}

FontFileKind checkCFF(Reader& reader, int start) {
    if (reader.getByte(start) != 1 || reader.getByte(start + 1) != 0) return FontFileKind::Unknown;
    const int headerSize = reader.getByte(start + 2);
    if (headerSize < 0 || !isValidOffSize(reader.getByte(start + 3))) return FontFileKind::Unknown;
    // The header states its own size, so a longer header is skipped correctly. The name INDEX
    // comes next, and the Top DICT INDEX starts where that one ends.
    const int64_t topIndex = skipIndex(reader, static_cast<int64_t>(start) + headerSize);
    if (topIndex < 0 || topIndex > INT32_MAX - 3) return FontFileKind::Unknown;
    const int q = static_cast<int>(topIndex);
    int count;
    if (!reader.getU16BE(q, count) || count == 0) return FontFileKind::Unknown;
    const int offSize = reader.getByte(q + 2);
    if (!isValidOffSize(offSize)) return FontFileKind::Unknown;
    uint32_t first;
    uint32_t second;
    if (!reader.getUVarBE(q + 3, offSize, first) || !reader.getUVarBE(q + 3 + offSize, offSize, second) ||
        first >= 0x80000000u || second >= 0x80000000u || second < first) {
        return FontFileKind::Unknown;
    }
    // The same one-based offsets as in skipIndex: with q = 18, count 1 and offSize 1, base is 22,
    // and a first offset of 1 points to byte 23, right after the offsets at 21 and 22.
    const int64_t base = q + 2 + static_cast<int64_t>(count + 1) * offSize;
    return checkTopDict(reader, base + first, base + second);
}

FontFileKind checkOpenType(Reader& reader) {
    int tableCount;
    if (!reader.getU16BE(4, tableCount)) return FontFileKind::Unknown;
    for (int i = 0; i < tableCount; ++i) {
        const int record = kOpenTypeRecordStart + kOpenTypeRecordSize * i;
        if (!reader.cmp(record, "CFF ")) continue;
        int offset;
        // INT32_MAX is turned away because checkCFF goes on to read start + 1, which would
        // overflow.
        if (!reader.getS32BE(record + 8, offset) || offset < 0 || offset == INT32_MAX) {
            return FontFileKind::Unknown;
        }
        switch (checkCFF(reader, offset)) {
            case FontFileKind::CFF8Bit:
                return FontFileKind::OpenTypeCFF8Bit;
            case FontFileKind::CFFCID:
                return FontFileKind::OpenTypeCFFCID;
            default:
                return FontFileKind::Unknown;
        }
    }
    return FontFileKind::Unknown;
}

bool isPFB(Reader& reader) {
    uint32_t length;
    if (reader.getByte(0) != 0x80 || reader.getByte(1) != 0x01 || !reader.getU32LE(2, length)) return false;
    // The text begins after the six-byte segment header. The length tests make sure the segment
    // holds the whole signature, which is 16 or 11 characters long.
    return (length > 15 && reader.cmp(6, "%!PS-AdobeFont-1")) || (length > 10 && reader.cmp(6, "%!FontType1"));
}

FontFileKind identify(Reader& reader) {
    if (reader.cmp(0, "%!PS-AdobeFont-1") || reader.cmp(0, "%!FontType1")) return FontFileKind::Type1PFA;
    if (isPFB(reader)) return FontFileKind::Type1PFB;
    // This test must stay ahead of the CFF tests below: the bytes 00 01 00 00 also have 1 and 0 at
    // positions 1 and 2, and would be taken for CFF data starting at byte 1.
    if ((reader.getByte(0) == 0x00 && reader.getByte(1) == 0x01 && reader.getByte(2) == 0x00 &&
         reader.getByte(3) == 0x00) ||
        reader.cmp(0, "true")) {
        return FontFileKind::TrueType;
    }
    if (reader.cmp(0, "ttcf")) return FontFileKind::TrueTypeCollection;
    if (reader.cmp(0, "OTTO")) return checkOpenType(reader);
    if (reader.getByte(0) == 1 && reader.getByte(1) == 0) return checkCFF(reader, 0);
    // Accepts CFF data that has one extra byte in front of it.
    if (reader.getByte(1) == 1 && reader.getByte(2) == 0) return checkCFF(reader, 1);
    return FontFileKind::Unknown;
}

}  // namespace

FontFileKind identifyFontStream(FontByteSource source, void* data) {
    // A decoding stream under the source may run out of memory.
    try {
        // The reader is created inside the try block, so an allocation failure during its
        // construction is reported as NoMemory too.
        StreamReader reader(source, data, kMaxFontFileSize);
        return identify(reader);
    } catch (const std::bad_alloc&) {
        return FontFileKind::NoMemory;
    }
}
