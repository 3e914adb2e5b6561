// Symbol dictionaries and text regions, pattern dictionaries and halftone
// regions: the segments that build images out of smaller bitmaps. Symbols
// are decoded one by one, refined from earlier ones, built from several
// placed symbols, or cut from one collective bitmap per height class; a text
// region places symbols chosen by ID along strips. Patterns are cut from one
// collective bitmap; a halftone region places the pattern that each cell's
// decoded gray value selects.
//
// Counts, sizes and positions come from the file: symbol and pattern counts
// are bounded before anything is allocated, positions are summed in 64 bits
// (what lands outside a bitmap draws nothing), and every decoded symbol,
// copy and placed instance is charged to the stream's work budget.
#include <algorithm>
#include <initializer_list>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/filters/JBIG2CodeTableSegment.h"
#include "pdf/reader/filters/JBIG2HuffmanTables.h"
#include "pdf/reader/filters/JBIG2Stream.h"

namespace {

// Symbol and pattern counts beyond it are refused: symbol arrays and the
// symbol ID contexts (two per code) are sized by them.
constexpr uint64_t kMaxSymbolCount = uint64_t{1} << 20;

// Positions are kept within ±2^40 so that adding a decoded value (below
// 2^33 in size) never overflows; anything that far out lands outside.
constexpr int64_t kFarPosition = int64_t{1} << 40;

// The clamp comes after the addition, so a running position saturates at the limit instead of
// creeping towards overflow however many deltas a strip adds. Position and delta must be small
// enough for that one sum to fit in 64 bits.
int64_t addPosition(int64_t position, int64_t delta) {
    return std::clamp(position + delta, -kFarPosition, kFarPosition);
}

// Saturates rather than truncates: a plain cast would turn an offset of 2^32 + 5 into 5 and bring
// a far-off reference bitmap back into view, while the clamp leaves it at INT32_MAX.
int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Bits of a symbol ID: those of count − 1; for 0 or 1 symbols one bit when
// Huffman-coded, else none.
uint32_t symbolCodeLength(uint64_t symbolCount, bool huffman) {
    // The loop below would give 0 for both counts. Huffman-coded data still spends one bit on the
    // ID when there is a single symbol, so that case is settled first.
    if (symbolCount <= 1) return huffman ? 1 : 0;
    // Finds the smallest width with 2^bits >= symbolCount. For 5 symbols it passes 1, 2 and 4 and
    // stops at 8, giving 3 bits. Such a code can also spell 5 to 7, so readers of an ID must still
    // compare it with the number of symbols.
    uint32_t bits = 0;
    while ((uint64_t{1} << bits) < symbolCount) ++bits;
    return bits;
}

// Draws `source` with its top left corner at (x, y) when any of it falls
// on `destination`.
void drawClipped(JBIG2Bitmap& destination, const JBIG2Bitmap& source, int64_t x, int64_t y, int combinationOperator) {
    // The test is made in 64 bits, before the narrowing below. Once it passes, x lies between
    // -source.width() and destination.width(), and y likewise for the heights, so both casts keep
    // their value. A far position that was cast first could wrap round and land on the bitmap.
    if (x >= destination.width() || y >= destination.height() || x + source.width() <= 0 || y + source.height() <= 0) {
        return;
    }
    destination.combineAt(source, static_cast<int32_t>(x), static_cast<int32_t>(y), combinationOperator);
}

// Huffman-coded segments carry MMR and arithmetic data with its size. The
// MMR and arithmetic decoders read ahead of what they use, so such data is
// cut out into a buffer of its own: the decoder then never takes bytes of
// the codes that follow. The bytes count as read by the segment; false when
// the input ends first.
bool readOwnBytes(Stream* input, int64_t size, uint32_t& segmentBytes, std::vector<uint8_t>& bytes) {
    // The buffer grows as bytes arrive, so a size the input cannot back allocates no more than the
    // input delivers. A size of 0 succeeds with an empty buffer. When the input ends early, the
    // bytes already taken stay counted in segmentBytes.
    bytes.clear();
    for (int64_t i = 0; i < size; ++i) {
        const int c = input->readChar();
        if (c < 0) return false;
        bytes.push_back(static_cast<uint8_t>(c));
        ++segmentBytes;
    }
    return true;
}

// One integer of a Huffman-coded segment (with its table) or of an
// arithmetic-coded one (with the integer type's contexts). False for the
// out-of-band value.
class IntegerReader {
public:
    IntegerReader(bool huffman, JBIG2HuffmanReader& huffmanReader, MQArithmeticDecoder& arithmeticDecoder)
        : huffman_(huffman), huffmanReader_(huffmanReader), arithmeticDecoder_(arithmeticDecoder) {}

    // The argument that belongs to the other coding is ignored, so callers pass a null table for
    // fields that are read this way only in arithmetic-coded data.
    bool read(const JBIG2HuffmanLine* table, MQContextStates& states, int64_t& value) {
        if (huffman_) return huffmanReader_.decodeValue(table, value);
        return arithmeticDecoder_.decodeInteger(states, value);
    }
    // A field without an out-of-band value: 0 stands in for a code that
    // matches nothing.
    int64_t readValue(const JBIG2HuffmanLine* table, MQContextStates& states) {
        // The second assignment matters: a failed read may have left something else in value, and
        // callers of this form have no way to see that the read failed.
        int64_t value = 0;
        if (!read(table, states, value)) value = 0;
        return value;
    }

private:
    bool huffman_;
    JBIG2HuffmanReader& huffmanReader_;
    MQArithmeticDecoder& arithmeticDecoder_;
};

// What the referred-to segments of a symbol dictionary or text region give:
// the input symbols in order of reference, the code tables in order of
// reference, and the last symbol dictionary (whose contexts may be reused).
struct ReferredSegments {
    // Borrowed pointers: the bitmaps belong to the referred-to dictionaries, which must stay alive
    // while the list is in use.
    std::vector<JBIG2Bitmap*> symbols;
    std::vector<const JBIG2CodeTable*> codeTables;
    // Null when no symbol dictionary was referred to; callers test it before asking for saved
    // contexts.
    const JBIG2SymbolDict* lastDictionary = nullptr;
    // The text region decoder refuses a segment with this set; the symbol dictionary decoder goes
    // on with what was found.
    bool missing = false;
    bool tooManySymbols = false;
};

template <class Lookup>
ReferredSegments gatherReferredSegments(const std::vector<uint32_t>& referredTo, Lookup segmentWithNumber) {
    // The order of referredTo fixes the symbol IDs: dictionaries with 3 and 2 symbols supply IDs 0
    // to 2 and 3 to 4, and a new dictionary's own symbols then start at 5. A dictionary listed
    // twice contributes its symbols twice. Segments of other kinds are passed over.
    ReferredSegments referred;
    for (uint32_t number : referredTo) {
        JBIG2Segment* segment = segmentWithNumber(number);
        if (!segment) {
            referred.missing = true;
        } else if (segment->kind() == JBIG2SegmentKind::SymbolDict) {
            const auto* dictionary = static_cast<const JBIG2SymbolDict*>(segment);
            // Tested before anything is appended, so the list never grows past the limit even if
            // the same large dictionary is referred to many times. The callers check the flag
            // before they use the symbols.
            if (referred.symbols.size() + dictionary->symbolCount() > kMaxSymbolCount) {
                referred.tooManySymbols = true;
                continue;
            }
            for (uint32_t i = 0; i < dictionary->symbolCount(); ++i) referred.symbols.push_back(dictionary->symbol(i));
            referred.lastDictionary = dictionary;
        } else if (segment->kind() == JBIG2SegmentKind::CodeTable) {
            referred.codeTables.push_back(static_cast<const JBIG2CodeTable*>(segment));
        }
    }
    return referred;
}

// Chooses the Huffman table of one field: a standard table for the small
// selections, else the next referred-to code table.
class TableChooser {
public:
    explicit TableChooser(const std::vector<const JBIG2CodeTable*>& userTables) : userTables_(userTables) {}

    // `standard` lists the table numbers of selections 0, 1, ...; a larger
    // selection takes the next user table. Null when none is left.
    const JBIG2HuffmanLine* choose(uint32_t selection, std::initializer_list<int> standard) {
        // With the list {4, 5}, selection 0 gives table 4, 1 gives table 5, and 2 or 3 takes a
        // user table. Taking one advances next_, so the order of the calls decides which field
        // gets which table: callers must ask for the fields in the order the segment assigns them,
        // and only for fields that are in use.
        if (selection < standard.size()) return JBIG2HuffmanTables::standardTable(standard.begin()[selection]);
        if (next_ >= userTables_.size()) return nullptr;
        return userTables_[next_++]->table();
    }

private:
    // Held by reference, so the list must outlive the chooser.
    const std::vector<const JBIG2CodeTable*>& userTables_;
    size_t next_ = 0;
};

// The symbol ID code table of a Huffman text region: 35 run-code lengths,
// then the symbols' code lengths coded with the run codes. False when the
// data ends or matches no run code.
bool readSymbolIdTable(JBIG2HuffmanReader& reader, uint32_t symbolCount, std::vector<JBIG2HuffmanLine>& table) {
    // Run codes carry their meaning in the value. From 0x103 with 2 extra bits come 0x103 to
    // 0x106, which repeat the previous length 3 to 6 times. From 0x203 with 3 bits come 3 to 10
    // zeros, and from 0x20B with 7 bits come 11 to 138 zeros. The loop below subtracts 0x100 or
    // 0x200 to get the count back.
    static constexpr int32_t kRunValues[3] = {0x103, 0x203, 0x20B};
    static constexpr uint32_t kRunExtraBits[3] = {2, 3, 7};
    std::vector<JBIG2HuffmanLine> runCodes;
    for (int32_t i = 0; i < 35; ++i) {
        const uint32_t prefixLength = reader.readBits(4);
        if (i < 32) {
            runCodes.push_back({i, prefixLength, 0, 0});
        } else {
            runCodes.push_back({kRunValues[i - 32], prefixLength, kRunExtraBits[i - 32], 0});
        }
    }
    // The end line closes the list, so it has to be appended before the codes are assigned from
    // the prefix lengths.
    runCodes.push_back({0, 0, kJBIG2HuffmanEnd, 0});
    JBIG2HuffmanReader::buildTable(runCodes);

    std::vector<uint32_t> lengths;
    lengths.reserve(symbolCount);
    while (lengths.size() < symbolCount) {
        int64_t value;
        // The end of the data is tested after each code, so a large symbol count stops where the
        // input does instead of being filled from bits that are not there.
        if (!reader.decodeValue(runCodes.data(), value) || reader.readPastEnd()) return false;
        // A run may overshoot the last symbol. Cutting it to what is left keeps lengths at exactly
        // symbolCount entries: with 2 symbols left, a run of 6 adds 2.
        const size_t left = symbolCount - lengths.size();
        if (value <= 0x100) {
            lengths.push_back(static_cast<uint32_t>(value));
        } else if (value <= 0x200) {
            // The first run has no previous length: it repeats 0.
            const uint32_t previous = lengths.empty() ? 0 : lengths.back();
            lengths.insert(lengths.end(), std::min<size_t>(left, static_cast<size_t>(value - 0x100)), previous);
        } else {
            lengths.insert(lengths.end(), std::min<size_t>(left, static_cast<size_t>(value - 0x200)), 0);
        }
    }
    table.clear();
    // The line's value is the symbol's index and it has no extra bits, so decoding a code yields
    // the ID directly. With no symbols the table holds just its end line.
    for (uint32_t i = 0; i < symbolCount; ++i) table.push_back({static_cast<int32_t>(i), lengths[i], 0, 0});
    table.push_back({0, 0, kJBIG2HuffmanEnd, 0});
    JBIG2HuffmanReader::buildTable(table);
    return true;
}

}  // namespace

// Reads the header, gathers the input symbols, decodes the new ones height class by height class,
// and copies the exported ones into a new dictionary segment. The result goes straight back
// through dispatchSegment, so false here ends the parsing of the whole stream, unlike a failure in
// the region decoders, which return nothing.
bool JBIG2Stream::decodeSymbolDictionarySegment(uint32_t number, uint32_t, const std::vector<uint32_t>& referredTo) {
    auto unexpectedEnd = [this] {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
        return false;
    };
    uint32_t flags;
    if (!readUInt16(flags)) return unexpectedEnd();
    const bool huffman = flags & 1;
    const bool refineAggregate = (flags >> 1) & 1;
    const bool contextUsed = (flags >> 8) & 1;
    const bool contextRetained = (flags >> 9) & 1;
    const int templateId = static_cast<int>((flags >> 10) & 3);
    const int refinementTemplate = static_cast<int>((flags >> 12) & 1);

    int8_t atX[4] = {}, atY[4] = {};
    // The adaptive pixels are in the header only for arithmetic coding: four for template 0, one
    // for the others. With Huffman coding the arrays stay zero and are merely passed along with
    // the MMR call.
    if (!huffman && !readAtPixels(templateId == 0 ? 4 : 1, atX, atY)) return unexpectedEnd();
    int8_t refinementAtX[2] = {}, refinementAtY[2] = {};
    if (refineAggregate && refinementTemplate == 0 && !readAtPixels(2, refinementAtX, refinementAtY)) {
        return unexpectedEnd();
    }
    uint32_t exportedCount, newCount;
    if (!readUInt32(exportedCount) || !readUInt32(newCount)) return unexpectedEnd();

    const ReferredSegments referred =
        gatherReferredSegments(referredTo, [this](uint32_t n) { return segmentWithNumber(n); });
    // Kept in 64 bits so that adding a 32-bit newCount cannot wrap round and slip under the limit.
    const uint64_t inputCount = referred.symbols.size();
    if (referred.tooManySymbols || inputCount + newCount > kMaxSymbolCount) {
        reportSyntaxError("Too many input symbols in JBIG2 symbol dictionary");
        return unexpectedEnd();
    }
    // Checked here because the dictionary is created with this many places before a single export
    // run has been read.
    if (exportedCount > kMaxSymbolCount) {
        reportSyntaxError("Too many exported symbols in JBIG2 symbol dictionary");
        return false;
    }
    // Counts the new symbols as well as the input ones, since a refined symbol may name either.
    // With 5 input and 4 new symbols the length is 4 bits from the start, although fewer symbols
    // exist while the first ones are decoded. The count limit keeps the length to 20 bits at most.
    const uint32_t codeLength = symbolCodeLength(inputCount + newCount, huffman);

    const JBIG2HuffmanLine *heightTable = nullptr, *widthTable = nullptr, *sizeTable = nullptr,
                           *aggregateTable = nullptr;
    if (huffman) {
        // User tables are handed out in the order of these four calls. Reordering them would give
        // a field the table meant for another.
        TableChooser chooser(referred.codeTables);
        heightTable = chooser.choose((flags >> 2) & 3, {4, 5});
        widthTable = chooser.choose((flags >> 4) & 3, {2, 3});
        sizeTable = chooser.choose((flags >> 6) & 1, {1});
        aggregateTable = chooser.choose((flags >> 7) & 1, {1});
        if (!heightTable || !widthTable || !sizeTable || !aggregateTable) {
            reportSyntaxError("Missing code table in JBIG2 symbol dictionary");
            return false;
        }
        huffmanReader_.resetBits();
    } else {
        // Contexts continue from the last referred-to dictionary only if the flag asks for it and
        // there is such a dictionary; otherwise null starts them fresh. Decoding may begin only
        // after the whole header has been read, as the coded data follows it directly.
        resetGenericStates(templateId, contextUsed && referred.lastDictionary
                                           ? referred.lastDictionary->genericRegionStates()
                                           : nullptr);
        resetIntegerStates(codeLength);
        arithmeticDecoder_.beginDecoding();
    }
    // Set up for Huffman coding too: a single refined symbol is arithmetic-coded even there, from
    // bytes of its own.
    if (refineAggregate) {
        resetRefinementStates(refinementTemplate, contextUsed && referred.lastDictionary
                                                      ? referred.lastDictionary->refinementRegionStates()
                                                      : nullptr);
    }

    // `symbols` holds the input symbols (owned by their dictionaries) and
    // then the new ones (owned by `newSymbols` until they are exported as
    // copies).
    std::vector<JBIG2Bitmap*> symbols(referred.symbols);
    // Growing this vector moves the owning pointers, not the bitmaps, so the raw pointers in
    // symbols stay valid until the method returns.
    std::vector<std::unique_ptr<JBIG2Bitmap>> newSymbols;
    newSymbols.reserve(newCount);
    IntegerReader integers(huffman, huffmanReader_, arithmeticDecoder_);

    // One symbol refined from one earlier symbol. Huffman-coded, its
    // arithmetic data comes with its size and is decoded from its own bytes.
    auto decodeRefinedSymbol = [&](int32_t width, int32_t height, std::unique_ptr<JBIG2Bitmap>& symbol) {
        uint32_t id;
        int64_t dx = 0, dy = 0, dataSize = 0;
        if (huffman) {
            id = huffmanReader_.readBits(static_cast<int>(codeLength));
            huffmanReader_.decodeValue(JBIG2HuffmanTables::tableB15, dx);
            huffmanReader_.decodeValue(JBIG2HuffmanTables::tableB15, dy);
            huffmanReader_.decodeValue(JBIG2HuffmanTables::tableB1, dataSize);
            // Tested before the size is used, so a value made up beyond the end of the data does
            // not decide how many bytes are read.
            if (huffmanReader_.readPastEnd()) return unexpectedEnd();
            // The refinement data starts at a whole byte, so the bits left over from the last code
            // are dropped first.
            huffmanReader_.resetBits();
        } else {
            id = arithmeticDecoder_.decodeSymbolId(static_cast<int>(codeLength), *iaidStates_);
            dx = integers.readValue(nullptr, *iardxStates_);
            dy = integers.readValue(nullptr, *iardyStates_);
        }
        // Compared with the symbols decoded so far, not with the final count, so a symbol can
        // refine only an earlier one. A 4-bit code can spell 15 while just 6 symbols exist.
        if (id >= symbols.size()) {
            reportSyntaxError("Invalid symbol ID in JBIG2 symbol dictionary");
            return false;
        }
        std::vector<uint8_t> ownBytes;
        if (huffman && !readOwnBytes(input_, dataSize, segmentBytes_, ownBytes)) return unexpectedEnd();
        // Declared outside the branch because the decoder reads from it during the call below. For
        // an arithmetic-coded segment it stays empty and is never attached.
        MemStream ownData(std::move(ownBytes), PdfObjectValue());
        if (huffman) {
            arithmeticDecoder_.attachSource(&ownData);
            arithmeticDecoder_.beginDecoding();
        }
        symbol = decodeRefinementBitmap(width, height, refinementTemplate, false, *symbols[id], clampToInt32(dx),
                                        clampToInt32(dy), refinementAtX, refinementAtY);
        // The decoder is put back on the stream's input before any return, even when decoding
        // failed, because ownData is gone afterwards. Its count is cleared because readOwnBytes
        // has already added these bytes to segmentBytes_: checkSegmentLength sums both, so 40
        // bytes would otherwise count as 80.
        if (huffman) {
            arithmeticDecoder_.attachSource(input_);
            arithmeticDecoder_.resetBytesConsumed();
        }
        return symbol != nullptr;
    };

    // A symbol made of several placed symbols, as a text region.
    auto decodeAggregateSymbol = [&](int32_t width, int32_t height, uint32_t instances) {
        using namespace JBIG2HuffmanTables;
        // Passes the number of symbols decoded so far, so an instance cannot name the symbol being
        // built or a later one. The null code table makes the IDs plain codes of codeLength bits.
        // The fixed arguments mean strips one pixel high, a white background, OR, no
        // transposition, instances placed by their top edge, and no extra spacing.
        return decodeTextRegionBitmap(huffman, true, width, height, instances, 0, static_cast<uint32_t>(symbols.size()),
                                      nullptr, codeLength, symbols.data(), 0, kJBIG2CombineOr, false, 1, 0, tableB6,
                                      tableB8, tableB11, tableB15, tableB15, tableB15, tableB15, tableB1,
                                      refinementTemplate, refinementAtX, refinementAtY);
    };

    // The collective bitmap of a Huffman-coded height class, raw or
    // MMR-coded, cut into the class's symbols left to right.
    auto decodeCollectiveBitmap = [&](const std::vector<int32_t>& widths, int64_t totalWidth, int64_t height) {
        int64_t dataSize;
        // The size is coded even for a class without symbols, so it is read before the early
        // return below; otherwise the next class would start at the wrong code.
        if (!huffmanReader_.decodeValue(sizeTable, dataSize) || huffmanReader_.readPastEnd()) return unexpectedEnd();
        huffmanReader_.resetBits();
        if (widths.empty()) return true;
        // Each width passed this check alone, but their sum may not. Testing the total here also
        // makes the narrowing casts below keep their values.
        if (!checkRegionSize(totalWidth, height) || !chargeWork(totalWidth * height)) return false;
        std::unique_ptr<JBIG2Bitmap> collective;
        if (dataSize == 0) {
            // Uncompressed rows; where the data ends the rest stays white.
            collective =
                std::make_unique<JBIG2Bitmap>(0, static_cast<int32_t>(totalWidth), static_cast<int32_t>(height));
            collective->clear(0);
            const int64_t byteCount = int64_t{collective->bytesPerRow()} * collective->height();
            uint32_t byte;
            for (int64_t i = 0; i < byteCount && readUInt8(byte); ++i) {
                collective->data()[i] = static_cast<uint8_t>(byte);
            }
        } else {
            std::vector<uint8_t> ownBytes;
            if (!readOwnBytes(input_, dataSize, segmentBytes_, ownBytes)) return unexpectedEnd();
            MemStream ownData(std::move(ownBytes), PdfObjectValue());
            mmrReader_.attachSource(&ownData);
            collective = decodeGenericBitmap(true, static_cast<int32_t>(totalWidth), static_cast<int32_t>(height), 0,
                                             false, false, nullptr, atX, atY, JBIG2MMRDataEnd{dataSize, false});
            // Done before the null check, so that a failed decode does not leave the reader on a
            // buffer about to be destroyed. The count is cleared because these bytes are already
            // in segmentBytes_.
            mmrReader_.attachSource(input_);
            mmrReader_.resetSegmentBytes();
            if (!collective) return false;
        }
        // Widths of 10, 7 and 12 are cut at x = 0, 10 and 17 out of a collective bitmap 29 pixels
        // wide.
        int32_t x = 0;
        for (int32_t width : widths) {
            auto symbol = collective->extractRegion(x, 0, width, static_cast<int32_t>(height));
            x += width;
            // The raw pointer is taken before the move, which leaves the owning pointer empty.
            symbols.push_back(symbol.get());
            newSymbols.push_back(std::move(symbol));
        }
        return true;
    };

    int64_t classHeight = 0;
    while (newSymbols.size() < newCount) {
        // Classes without symbols decode nothing else: each still costs.
        if (!chargeWork(kIntegerStepWork)) return false;
        int64_t heightDelta;
        // A height has no out-of-band meaning, so a failed read ends the segment here, unlike the
        // width below, where it ends the class.
        if (!integers.read(heightTable, *iadhStates_, heightDelta) || (huffman && huffmanReader_.readPastEnd())) {
            return unexpectedEnd();
        }
        // A class taller than any bitmap can hold no symbol; refusing it
        // keeps the sum of deltas bounded.
        if ((heightDelta < 0 && -heightDelta >= classHeight) || classHeight + heightDelta > JBIG2Bitmap::kMaxPixels) {
            reportSyntaxError("Bad delta-height value in JBIG2 symbol dictionary");
            return false;
        }
        // The height carries over from class to class: a delta of -11 on a height of 12 leaves 1,
        // while -12 was refused above. The width starts again from 0 in each class.
        classHeight += heightDelta;
        std::vector<int32_t> collectiveWidths;
        int64_t collectiveWidth = 0;
        int64_t symbolWidth = 0;
        for (;;) {
            int64_t widthDelta;
            // The out-of-band value closes the height class; it is the normal way out of this
            // loop.
            if (!integers.read(widthTable, *iadwStates_, widthDelta)) break;
            if (huffman && huffmanReader_.readPastEnd()) return unexpectedEnd();
            if (widthDelta < 0 && -widthDelta >= symbolWidth) {
                reportSyntaxError("Bad delta-height value in JBIG2 symbol dictionary");
                return false;
            }
            // The widths still waiting for their collective bitmap count too, because newSymbols
            // does not grow until the class is finished. With 10 symbols announced, 7 finished and
            // 3 waiting, another width is refused.
            if (newSymbols.size() + collectiveWidths.size() >= newCount) {
                reportSyntaxError("Too many symbols in JBIG2 symbol dictionary");
                return false;
            }
            // Deltas of 10, -3 and 5 give widths of 10, 7 and 12. The region check follows at
            // once, before the sum is narrowed to 32 bits.
            symbolWidth += widthDelta;
            if (!checkRegionSize(symbolWidth, classHeight)) return false;
            const auto width = static_cast<int32_t>(symbolWidth);
            const auto height = static_cast<int32_t>(classHeight);
            // In this mode the pixels of the class come after its last width, in one bitmap, so
            // the loop just collects widths here.
            if (huffman && !refineAggregate) {
                collectiveWidths.push_back(width);
                collectiveWidth += width;
                continue;
            }
            std::unique_ptr<JBIG2Bitmap> symbol;
            if (refineAggregate) {
                int64_t instances;
                if (!integers.read(aggregateTable, *iaaiStates_, instances)) break;
                if (instances < 0 || instances > UINT32_MAX) {
                    reportSyntaxError("Bad instance count in JBIG2 symbol dictionary");
                    return false;
                }
                // A single instance has a shorter coding of its own, with just an ID and an
                // offset; other counts are coded like a text region.
                if (instances == 1) {
                    if (!decodeRefinedSymbol(width, height, symbol)) return false;
                } else {
                    symbol = decodeAggregateSymbol(width, height, static_cast<uint32_t>(instances));
                }
            } else {
                symbol = decodeGenericBitmap(false, width, height, templateId, false, false, nullptr, atX, atY);
            }
            if (!symbol) return false;
            // From here on the symbol can be refined or placed by the ones that follow, under the
            // ID equal to its index.
            symbols.push_back(symbol.get());
            newSymbols.push_back(std::move(symbol));
        }
        if (huffman && !refineAggregate && !decodeCollectiveBitmap(collectiveWidths, collectiveWidth, classHeight)) {
            return false;
        }
    }

    // Export runs alternate between symbols left out and symbols exported,
    // starting with left out.
    auto dictionary = std::make_unique<JBIG2SymbolDict>(number, exportedCount);
    uint32_t exported = 0;
    bool exporting = false;
    // The flag flips after each run. For 5 symbols, runs of 2 and 3 leave out symbols 0 and 1 and
    // export 2 to 4; to export from symbol 0 the data starts with a run of 0.
    for (uint64_t index = 0; index < symbols.size(); exporting = !exporting) {
        int64_t run;
        // The charge is what bounds a row of zero-length runs, which leave index where it is and
        // would otherwise keep the loop going as long as the decoder yields values.
        if (!integers.read(JBIG2HuffmanTables::tableB1, *iaexStates_, run) ||
            (huffman && huffmanReader_.readPastEnd()) || !chargeWork(kIntegerStepWork)) {
            return unexpectedEnd();
        }
        // The negative test must come first, as the sums after it are unsigned. Together the tests
        // keep the reads within symbols and the writes within the exportedCount places of the
        // dictionary.
        if (run < 0 || index + run > symbols.size() || (exporting && exported + run > exportedCount)) {
            reportSyntaxError("Too many exported symbols in JBIG2 symbol dictionary");
            return false;
        }
        for (int64_t i = 0; exporting && i < run; ++i) {
            const JBIG2Bitmap& symbol = *symbols[index + i];
            if (!chargeWork(int64_t{symbol.width()} * symbol.height())) return false;
            // A copy is needed in both cases: input symbols belong to another dictionary, and the
            // new ones are freed when this method returns.
            dictionary->setSymbol(exported++, symbol.copy());
        }
        index += run;
    }
    // More than exportedCount was refused in the loop, so past this point each place in the
    // dictionary has been filled.
    if (exported < exportedCount) {
        reportSyntaxError("Too few symbols in JBIG2 symbol dictionary");
        return false;
    }
    // Saved as copies, because the stream's working contexts are set up again and changed by later
    // segments. A later dictionary finds them through lastDictionary.
    if (!huffman && contextRetained) {
        dictionary->setGenericRegionStates(genericRegionStates_->copy());
        if (refineAggregate) dictionary->setRefinementRegionStates(refinementRegionStates_->copy());
    }
    addSegment(std::move(dictionary));
    return true;
}

// Failures are reported and leave the region out, but parsing goes on: the caller's length check
// then deals with the unread data. An immediate region is drawn on the page; an intermediate one
// is stored under its segment number.
void JBIG2Stream::decodeTextRegionSegment(uint32_t number, bool immediate, bool, uint32_t,
                                          const std::vector<uint32_t>& referredTo) {
    auto unexpectedEnd = [this] { reportSyntaxError("Unexpected EOF in JBIG2 stream"); };
    JBIG2RegionInfo info;
    uint32_t flags;
    if (!readRegionInfo(info) || !readUInt16(flags)) return unexpectedEnd();
    const bool huffman = flags & 1;
    const bool refine = (flags >> 1) & 1;
    const uint32_t logStrips = (flags >> 2) & 3;
    const int referenceCorner = static_cast<int>((flags >> 4) & 3);
    const bool transposed = (flags >> 6) & 1;
    const int combinationOperator = static_cast<int>((flags >> 7) & 3);
    const int defaultPixel = static_cast<int>((flags >> 9) & 1);
    // Five bits of two's complement.
    const int32_t sOffset = static_cast<int32_t>((flags >> 10) & 0x1F) - ((flags & 0x4000) ? 32 : 0);
    const int refinementTemplate = static_cast<int>((flags >> 15) & 1);

    uint32_t huffmanFlags = 0;
    if (huffman && !readUInt16(huffmanFlags)) return unexpectedEnd();
    int8_t refinementAtX[2] = {}, refinementAtY[2] = {};
    if (refine && refinementTemplate == 0 && !readAtPixels(2, refinementAtX, refinementAtY)) return unexpectedEnd();
    uint32_t instanceCount;
    if (!readUInt32(instanceCount)) return unexpectedEnd();

    const ReferredSegments referred =
        gatherReferredSegments(referredTo, [this](uint32_t n) { return segmentWithNumber(n); });
    // Symbol IDs count through the dictionaries in order, so going on without one would shift the
    // IDs of all symbols after it.
    if (referred.missing) {
        reportSyntaxError("Invalid segment reference in JBIG2 text region");
        return;
    }
    if (referred.tooManySymbols) {
        reportSyntaxError("Too many symbols in JBIG2 text region");
        return;
    }
    const auto symbolCount = static_cast<uint32_t>(referred.symbols.size());
    const uint32_t codeLength = symbolCodeLength(symbolCount, huffman);

    using namespace JBIG2HuffmanTables;
    const JBIG2HuffmanLine *firstSTable = nullptr, *deltaSTable = nullptr, *deltaTTable = nullptr;
    const JBIG2HuffmanLine *widthTable = nullptr, *heightTable = nullptr, *xTable = nullptr, *yTable = nullptr,
                           *sizeTable = nullptr;
    std::vector<JBIG2HuffmanLine> symbolIdTable;
    if (huffman) {
        // As in the symbol dictionary, the order of the calls hands out the user tables. The
        // refinement tables are asked for only when refinement is on, so their selections do not
        // use up user tables otherwise.
        TableChooser chooser(referred.codeTables);
        firstSTable = chooser.choose(huffmanFlags & 3, {6, 7});
        deltaSTable = chooser.choose((huffmanFlags >> 2) & 3, {8, 9, 10});
        deltaTTable = chooser.choose((huffmanFlags >> 4) & 3, {11, 12, 13});
        bool missing = !firstSTable || !deltaSTable || !deltaTTable;
        if (refine) {
            widthTable = chooser.choose((huffmanFlags >> 6) & 3, {14, 15});
            heightTable = chooser.choose((huffmanFlags >> 8) & 3, {14, 15});
            xTable = chooser.choose((huffmanFlags >> 10) & 3, {14, 15});
            yTable = chooser.choose((huffmanFlags >> 12) & 3, {14, 15});
            sizeTable = chooser.choose((huffmanFlags >> 14) & 1, {1});
            missing = missing || !widthTable || !heightTable || !xTable || !yTable || !sizeTable;
        }
        if (missing) {
            reportSyntaxError("Missing code table in JBIG2 text region");
            return;
        }
        // Bits are dropped both before and after the ID table, as the table and the instances that
        // follow it each start at a whole byte.
        huffmanReader_.resetBits();
        if (!readSymbolIdTable(huffmanReader_, symbolCount, symbolIdTable)) {
            reportSyntaxError("Bad symbol ID code table in JBIG2 text region");
            return;
        }
        huffmanReader_.resetBits();
    } else {
        resetIntegerStates(codeLength);
        arithmeticDecoder_.beginDecoding();
    }
    // Text regions always start with fresh refinement contexts, whatever a referred-to dictionary
    // has saved.
    if (refine) resetRefinementStates(refinementTemplate, nullptr);
    if (!checkRegionSize(info.width, info.height)) return;

    std::unique_ptr<JBIG2Bitmap> bitmap = decodeTextRegionBitmap(
        huffman, refine, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height), instanceCount, logStrips,
        symbolCount, huffman ? symbolIdTable.data() : nullptr, codeLength, referred.symbols.data(), defaultPixel,
        combinationOperator, transposed, referenceCorner, sOffset, firstSTable, deltaSTable, deltaTTable, widthTable,
        heightTable, xTable, yTable, sizeTable, refinementTemplate, refinementAtX, refinementAtY);
    if (!bitmap) return;
    if (immediate) {
        drawRegionOnPage(*bitmap, info);
    } else {
        bitmap->setSegmentNumber(number);
        addSegment(std::move(bitmap));
    }
}

// Serves both text region segments and symbols aggregated from several instances. It does not
// start the decoders: the caller must have set up the contexts and begun arithmetic decoding, or
// aligned the Huffman reader. In an aggregate symbol it continues in the middle of the
// dictionary's own coded data, so it must take exactly the codes of its instances. Null means
// failure.
std::unique_ptr<JBIG2Bitmap> JBIG2Stream::decodeTextRegionBitmap(
    bool huffman, bool refine, int32_t width, int32_t height, uint32_t instanceCount, uint32_t logStrips,
    uint32_t symbolCount, const JBIG2HuffmanLine* symbolCodeTable, uint32_t symbolCodeLength,
    JBIG2Bitmap* const* symbols, int defaultPixel, int combinationOperator, bool transposed, int referenceCorner,
    int32_t sOffset, const JBIG2HuffmanLine* firstSTable, const JBIG2HuffmanLine* deltaSTable,
    const JBIG2HuffmanLine* deltaTTable, const JBIG2HuffmanLine* refinementWidthTable,
    const JBIG2HuffmanLine* refinementHeightTable, const JBIG2HuffmanLine* refinementXTable,
    const JBIG2HuffmanLine* refinementYTable, const JBIG2HuffmanLine* refinementSizeTable, int refinementTemplate,
    const int8_t* refinementAtX, const int8_t* refinementAtY) {
    if (!checkRegionSize(width, height) || !chargeWork(int64_t{width} * height)) return nullptr;
    auto bitmap = std::make_unique<JBIG2Bitmap>(0, width, height);
    bitmap->clear(defaultPixel);
    IntegerReader integers(huffman, huffmanReader_, arithmeticDecoder_);
    auto unexpectedEnd = [this]() -> std::unique_ptr<JBIG2Bitmap> {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
        return nullptr;
    };

    // The symbol of one instance, or null (after a report) for an ID
    // outside the symbols.
    auto readSymbol = [&]() -> const JBIG2Bitmap* {
        uint32_t id;
        // The ID comes in one of three forms: through the region's code table, as a plain
        // Huffman-mode bit field for aggregate symbols, or arithmetic-coded. A code that matches
        // nothing becomes symbolCount, which the range test below refuses.
        if (symbolCodeTable) {
            int64_t value;
            id = huffmanReader_.decodeValue(symbolCodeTable, value) ? static_cast<uint32_t>(value) : symbolCount;
        } else if (huffman) {
            id = huffmanReader_.readBits(static_cast<int>(symbolCodeLength));
        } else {
            id = arithmeticDecoder_.decodeSymbolId(static_cast<int>(symbolCodeLength), *iaidStates_);
        }
        // A bad ID does not end the region: the instance is read to its end, draws nothing and
        // still counts as placed.
        if (id < symbolCount && symbols[id]) return symbols[id];
        reportSyntaxError("Invalid symbol number in JBIG2 text region");
        return nullptr;
    };

    // The refined instance of `symbol`, or null when the instance is not
    // refined or refines to no allowed size; false when the segment ends.
    auto refineSymbol = [&](const JBIG2Bitmap* symbol, std::unique_ptr<JBIG2Bitmap>& refined) {
        int64_t refineFlag = 0;
        if (huffman) {
            refineFlag = huffmanReader_.readBit();
        } else {
            refineFlag = integers.readValue(nullptr, *iariStates_);
        }
        if (!refineFlag) return true;
        // The fields must be read in this order. A byte size follows them only in Huffman coding,
        // where the refinement data is stored separately.
        const int64_t dw = integers.readValue(refinementWidthTable, *iardwStates_);
        const int64_t dh = integers.readValue(refinementHeightTable, *iardhStates_);
        const int64_t dx = integers.readValue(refinementXTable, *iardxStates_);
        const int64_t dy = integers.readValue(refinementYTable, *iardyStates_);
        int64_t dataSize = 0;
        if (huffman) {
            // The contexts passed here go unused, since this branch runs only for Huffman coding.
            dataSize = integers.readValue(refinementSizeTable, *iardyStates_);
            if (huffmanReader_.readPastEnd()) return false;
            huffmanReader_.resetBits();
        }
        std::vector<uint8_t> ownBytes;
        // The bytes are taken before the symbol and the size are judged. If a bad instance
        // returned earlier, its refinement data would be read as the codes of the next instance.
        if (huffman && !readOwnBytes(input_, dataSize, segmentBytes_, ownBytes)) return false;
        if (!symbol) return true;
        const int64_t refinedWidth = symbol->width() + dw;
        const int64_t refinedHeight = symbol->height() + dh;
        // Returning true with refined still null makes the caller draw the symbol unrefined.
        if (!checkRegionSize(refinedWidth, refinedHeight)) return true;
        MemStream ownData(std::move(ownBytes), PdfObjectValue());
        if (huffman) {
            arithmeticDecoder_.attachSource(&ownData);
            arithmeticDecoder_.beginDecoding();
        }
        // Half of the size change is added to the offset, which keeps the refined symbol centred
        // on the old one. The shift rounds down: dw = 5 gives 2, and dw = -3 gives -2 where a
        // division would give -1.
        refined = decodeRefinementBitmap(static_cast<int32_t>(refinedWidth), static_cast<int32_t>(refinedHeight),
                                         refinementTemplate, false, *symbol, clampToInt32((dw >> 1) + dx),
                                         clampToInt32((dh >> 1) + dy), refinementAtX, refinementAtY);
        if (huffman) {
            arithmeticDecoder_.attachSource(input_);
            arithmeticDecoder_.resetBytesConsumed();
        }
        return refined != nullptr;
    };

    // Strip positions are coded in units of the strip height, which is 1, 2, 4 or 8 pixels. The
    // first value is negated: with strips of 4, a first value of 1 sets stripT to -4, and a
    // following delta of 3 moves the first strip to 8.
    const int64_t strips = int64_t{1} << logStrips;
    int64_t stripT = addPosition(0, -integers.readValue(deltaTTable, *iadtStates_) * strips);
    int64_t firstS = 0;
    uint32_t placed = 0;
    while (placed < instanceCount) {
        stripT = addPosition(stripT, integers.readValue(deltaTTable, *iadtStates_) * strips);
        // Relative to the first instance of the previous strip, not to where that strip ended,
        // hence the separate currentS.
        firstS = addPosition(firstS, integers.readValue(firstSTable, *iafsStates_));
        int64_t currentS = firstS;
        for (;;) {
            if (!chargeWork(kIntegerStepWork)) return nullptr;
            int64_t currentT = 0;
            // With strips one pixel high there is no offset within the strip, and none is coded.
            if (strips > 1) {
                currentT = huffman ? huffmanReader_.readBits(static_cast<int>(logStrips))
                                   : integers.readValue(nullptr, *iaitStates_);
            }
            const int64_t t = addPosition(stripT, currentT);
            const JBIG2Bitmap* symbol = readSymbol();
            std::unique_ptr<JBIG2Bitmap> refined;
            if (refine && !refineSymbol(symbol, refined)) return unexpectedEnd();
            // Checked once for each instance, before drawing, so an instance read from beyond the
            // end of the data leaves no mark.
            if (huffman && huffmanReader_.readPastEnd()) return unexpectedEnd();
            if (refined) symbol = refined.get();
            if (symbol) {
                const int64_t symbolWidth = symbol->width();
                const int64_t symbolHeight = symbol->height();
                if (!transposed) {
                    // t names the bottom row for these corners: a symbol 10 high at t = 20 covers
                    // rows 11 to 20. For the other two t is the top row.
                    const bool bottom = referenceCorner == 0 || referenceCorner == 2;
                    drawClipped(*bitmap, *symbol, currentS, bottom ? t - (symbolHeight - 1) : t, combinationOperator);
                    // Moves to the symbol's last column, not past it. A symbol 8 wide at 30 leaves
                    // currentS at 37; with an sOffset of -1 and a delta of 2 the next one starts
                    // at 38.
                    currentS = addPosition(currentS, symbolWidth - 1);
                } else {
                    // Transposed, S runs down the region and T across it, so the symbol's height
                    // advances S and its width is what the reference corner corrects.
                    const bool right = referenceCorner == 2 || referenceCorner == 3;
                    drawClipped(*bitmap, *symbol, right ? t - (symbolWidth - 1) : t, currentS, combinationOperator);
                    currentS = addPosition(currentS, symbolHeight - 1);
                }
            }
            // Counted even when nothing was drawn, so that bad instances cannot keep the loops
            // running.
            ++placed;
            int64_t deltaS;
            // Read before the count is tested, so the out-of-band value that closes the last strip
            // is consumed too. An aggregate symbol depends on this: the dictionary's next width
            // follows in the same data.
            if (!integers.read(deltaSTable, *iadsStates_, deltaS)) break;
            if (placed >= instanceCount) break;
            currentS = addPosition(currentS, sOffset + deltaS);
        }
        if (huffman && huffmanReader_.readPastEnd()) return unexpectedEnd();
    }
    return bitmap;
}

// Decodes all patterns as one bitmap a single pattern high and cuts it into equal widths, so gray
// value i is the piece starting at i * patternWidth.
void JBIG2Stream::decodePatternDictionarySegment(uint32_t number, uint32_t dataLength) {
    uint32_t flags, patternWidth, patternHeight, grayMax;
    if (!readUInt8(flags) || !readUInt8(patternWidth) || !readUInt8(patternHeight) || !readUInt32(grayMax)) {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
        return;
    }
    const bool mmr = flags & 1;
    const int templateId = static_cast<int>((flags >> 1) & 3);
    // Counted in 64 bits: GRAYMAX 0xFFFFFFFF has 2^32 patterns.
    const uint64_t patternCount = uint64_t{grayMax} + 1;
    if (patternWidth == 0 || patternHeight == 0 || patternCount > kMaxSymbolCount) {
        reportSyntaxError("Bad pattern dictionary in JBIG2 stream");
        return;
    }
    const int64_t collectiveWidth = static_cast<int64_t>(patternCount) * patternWidth;
    // The casts below rely on this check: a grayMax of 16 with patterns 8 wide asks for 136
    // pixels, but the product can also exceed 32 bits.
    if (!checkRegionSize(collectiveWidth, patternHeight)) return;

    if (!mmr) {
        resetGenericStates(templateId, nullptr);
        arithmeticDecoder_.beginDecoding();
    }
    // The first adaptive pixel is on the same row one pattern to the left, so a width of 8 gives
    // (-8, 0): the same spot in the pattern before.
    const int8_t atX[4] = {static_cast<int8_t>(-static_cast<int32_t>(patternWidth)), -3, 2, -2};
    const int8_t atY[4] = {0, -1, -2, -2};
    // The 7 subtracted from the length is the header just read: three single bytes and the four
    // bytes of grayMax. What remains is the MMR data.
    std::unique_ptr<JBIG2Bitmap> collective =
        decodeGenericBitmap(mmr, static_cast<int32_t>(collectiveWidth), static_cast<int32_t>(patternHeight), templateId,
                            false, false, nullptr, atX, atY, JBIG2MMRDataEnd{int64_t{dataLength} - 7, false});
    if (!collective) return;
    auto dictionary = std::make_unique<JBIG2PatternDict>(number, static_cast<uint32_t>(patternCount));
    for (uint32_t i = 0; i < patternCount; ++i) {
        dictionary->setPattern(
            i, collective->extractRegion(static_cast<int32_t>(i * patternWidth), 0, static_cast<int32_t>(patternWidth),
                                         static_cast<int32_t>(patternHeight)));
    }
    addSegment(std::move(dictionary));
}

void JBIG2Stream::decodeHalftoneRegionSegment(uint32_t number, bool immediate, bool, uint32_t dataLength,
                                              const std::vector<uint32_t>& referredTo) {
    JBIG2RegionInfo info;
    uint32_t flags, gridWidth, gridHeight, vectorX, vectorY;
    int32_t gridX, gridY;
    if (!readRegionInfo(info) || !readUInt8(flags) || !readUInt32(gridWidth) || !readUInt32(gridHeight) ||
        !readInt32(gridX) || !readInt32(gridY) || !readUInt16(vectorX) || !readUInt16(vectorY)) {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
        return;
    }
    const bool mmr = flags & 1;
    const int templateId = static_cast<int>((flags >> 1) & 3);
    const bool enableSkip = (flags >> 3) & 1;
    const int combinationOperator = static_cast<int>((flags >> 4) & 7);
    const int defaultPixel = static_cast<int>((flags >> 7) & 1);

    // Both sizes are checked before they are charged, allocated or narrowed to 32 bits.
    if (!JBIG2Bitmap::isAllowedSize(info.width, info.height)) {
        reportSyntaxError("Bad bitmap size in JBIG2 halftone segment");
        return;
    }
    if (!JBIG2Bitmap::isAllowedSize(gridWidth, gridHeight)) {
        reportSyntaxError("Bad grid size in JBIG2 halftone segment");
        return;
    }
    // Exactly one reference is accepted, and the kind is checked before the downcast below.
    JBIG2Segment* segment = referredTo.size() == 1 ? segmentWithNumber(referredTo[0]) : nullptr;
    if (!segment || segment->kind() != JBIG2SegmentKind::PatternDict) {
        reportSyntaxError("Bad symbol dictionary reference in JBIG2 halftone segment");
        return;
    }
    const auto& patterns = static_cast<const JBIG2PatternDict&>(*segment);
    const uint32_t patternCount = patterns.patternCount();
    const JBIG2Bitmap* firstPattern = patternCount ? patterns.pattern(0) : nullptr;
    if (!firstPattern) {
        reportSyntaxError("Bad symbol dictionary reference in JBIG2 halftone segment");
        return;
    }
    // 16 patterns need 4 bit-planes and 17 need 5. With a single pattern there are no planes at
    // all, and each cell gets gray value 0.
    const uint32_t bitsPerValue = patternCount > 1 ? symbolCodeLength(patternCount, false) : 0;
    const int64_t cellCount = int64_t{gridWidth} * gridHeight;
    // Every plane's pixels and every cell's pattern.
    if (!chargeWork(cellCount * (bitsPerValue + 1) + int64_t{info.width} * info.height)) return;

    // Contexts and decoder are started once for the whole segment; the bit-planes follow one
    // another in the same coded data and go on from each other's state.
    if (!mmr) {
        resetGenericStates(templateId, nullptr);
        arithmeticDecoder_.beginDecoding();
    }
    // Created with the segment number, so an intermediate region can be stored as it is at the
    // end.
    auto region =
        std::make_unique<JBIG2Bitmap>(number, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height));
    region->clear(defaultPixel);

    // A cell's pattern position in 1/256 pixel.
    auto cellX = [&](int64_t m, int64_t n) { return gridX + m * vectorY + n * vectorX; };
    // m is the grid row and n the column. With gridX = 512, gridY = 0, vectorX = 2048 and vectorY
    // = 0, the cell m = 1, n = 2 lies at (4608, 2048), which is pixel (18, 8). A nonzero vectorY
    // tilts the grid.
    auto cellY = [&](int64_t m, int64_t n) { return gridY + m * vectorX - n * vectorY; };
    const int64_t patternWidth = firstPattern->width();
    const int64_t patternHeight = firstPattern->height();

    std::unique_ptr<JBIG2Bitmap> skip;
    if (enableSkip) {
        skip = std::make_unique<JBIG2Bitmap>(0, static_cast<int32_t>(gridWidth), static_cast<int32_t>(gridHeight));
        skip->clear(0);
        for (int64_t m = 0; m < gridHeight; ++m) {
            for (int64_t n = 0; n < gridWidth; ++n) {
                // Whole pixels: the pattern size is no fraction of 1/256.
                const int64_t x = cellX(m, n) >> 8;
                const int64_t y = cellY(m, n) >> 8;
                if (x + patternWidth <= 0 || x >= info.width || y + patternHeight <= 0 || y >= info.height) {
                    // A marked cell cannot touch the region. The mask goes to the plane decoder,
                    // and the drawing loop passes over the same cells, so both must use this one
                    // mask.
                    skip->setPixel(n, m);
                }
            }
        }
    }

    // The gray-scale image as bit-planes, most significant first, each
    // Gray-decoded against the plane above it; a cell's value gathers its
    // bit from every plane.
    const int8_t atX[4] = {static_cast<int8_t>(templateId <= 1 ? 3 : 2), -3, 2, -2};
    const int8_t atY[4] = {-1, -1, -2, -2};
    std::vector<std::unique_ptr<JBIG2Bitmap>> planes(bitsPerValue);
    // Counts down to 0 without the unsigned index ever going below it in the body; with no planes
    // the body is never entered.
    for (uint32_t j = bitsPerValue; j-- > 0;) {
        // An MMR plane ends with the end-of-block pattern, within what is
        // left of the segment.
        const int64_t dataLeft = int64_t{dataLength} - segmentBytes_ - mmrReader_.segmentBytesRead();
        // Unlike the symbol code, the MMR reader stays on the stream's input here, so its byte
        // count grows from plane to plane and the limit handed over shrinks accordingly.
        planes[j] = decodeGenericBitmap(mmr, static_cast<int32_t>(gridWidth), static_cast<int32_t>(gridHeight),
                                        templateId, false, enableSkip, skip.get(), atX, atY,
                                        JBIG2MMRDataEnd{std::max<int64_t>(dataLeft, 0), true});
        if (!planes[j]) return;
        // The top plane is stored as it is; each lower one is XORed with the plane above, which
        // must already be decoded, hence the downward order. Gray code 110 becomes 1, then 0
        // xor... 1 and 1 give 0, then 0 and 0 give 0: binary 100, value 4. All planes have the
        // same size, so whole bytes can be combined.
        if (j + 1 < bitsPerValue) {
            const int64_t byteCount = int64_t{planes[j]->bytesPerRow()} * planes[j]->height();
            for (int64_t i = 0; i < byteCount; ++i) planes[j]->data()[i] ^= planes[j + 1]->data()[i];
        }
    }

    for (int64_t m = 0; m < gridHeight; ++m) {
        for (int64_t n = 0; n < gridWidth; ++n) {
            if (skip && skip->getPixel(n, m)) continue;
            uint32_t gray = 0;
            // Plane j supplies bit j: pixels of 1, 0 and 1 in planes 2, 1 and 0 make gray value 5.
            for (uint32_t j = 0; j < bitsPerValue; ++j) gray |= static_cast<uint32_t>(planes[j]->getPixel(n, m)) << j;
            // A value past the last pattern (a count that is no power of
            // two) selects nothing.
            if (gray >= patternCount) continue;
            const JBIG2Bitmap* pattern = patterns.pattern(gray);
            if (!pattern) continue;
            // The shift rounds down for negative positions as well: -300 becomes -2, not -1, so
            // the spacing of cells stays even across the region's left and top edges.
            drawClipped(*region, *pattern, cellX(m, n) >> 8, cellY(m, n) >> 8, combinationOperator);
        }
    }

    if (immediate) {
        drawRegionOnPage(*region, info);
    } else {
        addSegment(std::move(region));
    }
}
