// FlateDecode against data made by zlib at every level and strategy, and
// against blocks written bit by bit where zlib never goes: stored blocks
// right behind Huffman-coded ones, the full 32 KiB distance, damaged tables.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "FilterTestSupport.h"

namespace flate_stream_test {

namespace {

// Text, noise and long runs, so that every kind of block and match occurs.
Bytes sampleData(size_t size, unsigned seed = 1) {
    std::mt19937 random(seed);
    const std::string words[] = {"BT /F1 12 Tf 72 712 Td (Hello) Tj ET\n", "0 0 1 rg 10 10 m 20 20 l S\n",
                                 "endstream\n"};
    Bytes data;
    while (data.size() < size) {
        switch (random() % 4) {
            case 0:
            case 1: {
                const std::string& word = words[random() % std::size(words)];
                data.insert(data.end(), word.begin(), word.end());
                break;
            }
            case 2:
                for (int i = 0; i < 200; ++i) data.push_back(static_cast<uint8_t>(random()));
                break;
            default:
                data.insert(data.end(), 300 + random() % 700, static_cast<uint8_t>(random()));
        }
    }
    data.resize(size);
    return data;
}

// windowBits 15 gives the zlib wrapper, −15 raw Deflate blocks.
Bytes deflateWith(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY, int windowBits = 15) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Deflate blocks written bit by bit, least significant bit first, behind a
// zlib header; finish() appends the Adler-32 of `expected` so that zlib
// itself can check the fixture.
class DeflateWriter {
public:
    DeflateWriter() : out_{0x78, 0x9c} {}

    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (bitCount_ == 8) flushByte();
            current_ |= static_cast<uint8_t>(((value >> i) & 1) << bitCount_++);
        }
    }
    // Huffman codes are sent most significant bit first.
    void code(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) bits((value >> i) & 1, 1);
    }
    void fixedSymbol(int symbol) {
        if (symbol < 144) return code(0x30 + symbol, 8);
        if (symbol < 256) return code(0x190 + symbol - 144, 9);
        if (symbol < 280) return code(symbol - 256, 7);
        code(0xc0 + symbol - 280, 8);
    }
    void fixedBlock(bool final, const std::string& literals) {
        bits(final, 1);
        bits(1, 2);
        for (char c : literals) fixedSymbol(static_cast<uint8_t>(c));
    }
    // A copy of 3 or 258 bytes (symbols 257 and 285) from `distance` back.
    void fixedMatch(int length, int distance) {
        fixedSymbol(length == 3 ? 257 : 285);
        int symbol = 0;
        while (symbol + 1 < 30 && distanceBase(symbol + 1) <= distance) ++symbol;
        code(static_cast<uint32_t>(symbol), 5);
        bits(static_cast<uint32_t>(distance - distanceBase(symbol)), distanceExtra(symbol));
    }
    void endBlock() { fixedSymbol(256); }
    // A block with the given literal/length code lengths (257 of them) and
    // one distance code, holding `symbols`. The code-length code has 4 bits
    // for symbols 0 to 12 and 5 bits for the rest; lengths are sent as is.
    void dynamicBlock(bool final, const std::vector<int>& literalLengths, const std::vector<int>& symbols) {
        bits(final, 1);
        bits(2, 2);
        bits(0, 5);
        bits(0, 5);
        bits(15, 4);
        std::vector<int> lengthCodeLengths(19);
        for (int symbol = 0; symbol < 19; ++symbol) lengthCodeLengths[symbol] = symbol < 13 ? 4 : 5;
        for (int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}) {
            bits(static_cast<uint32_t>(lengthCodeLengths[symbol]), 3);
        }
        const std::vector<uint32_t> lengthCodes = canonicalCodes(lengthCodeLengths);
        std::vector<int> all = literalLengths;
        all.push_back(1);
        for (int length : all) code(lengthCodes[length], lengthCodeLengths[length]);
        const std::vector<uint32_t> literalCodes = canonicalCodes(literalLengths);
        for (int symbol : symbols) code(literalCodes[symbol], literalLengths[symbol]);
    }
    void storedBlock(bool final, const Bytes& data, uint16_t complement = 0) {
        bits(final, 1);
        bits(0, 2);
        alignToByte();
        const auto length = static_cast<uint16_t>(data.size());
        if (complement == 0) complement = static_cast<uint16_t>(~length);
        for (uint8_t byte : {length & 0xff, length >> 8, complement & 0xff, complement >> 8}) bits(byte, 8);
        for (uint8_t byte : data) bits(byte, 8);
    }
    void alignToByte() {
        if (bitCount_ % 8 != 0) bits(0, 8 - bitCount_);
    }
    Bytes finish(const Bytes& expected) {
        alignToByte();
        flushByte();
        const uLong adler = adler32(adler32(0, nullptr, 0), expected.data(), static_cast<uInt>(expected.size()));
        for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<uint8_t>(adler >> shift));
        return out_;
    }

private:
    // The codes RFC 1951 assigns to a set of code lengths.
    static std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
        std::vector<uint32_t> codes(lengths.size());
        uint32_t next = 0;
        for (int length = 1; length <= 15; ++length) {
            for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
                if (lengths[symbol] == length) codes[symbol] = next++;
            }
            next <<= 1;
        }
        return codes;
    }
    static int distanceExtra(int symbol) { return symbol < 4 ? 0 : symbol / 2 - 1; }
    static int distanceBase(int symbol) {
        return symbol < 4 ? symbol + 1 : (2 + (symbol & 1)) * (1 << distanceExtra(symbol)) + 1;
    }
    void flushByte() {
        if (bitCount_ == 0) return;
        out_.push_back(current_);
        current_ = 0;
        bitCount_ = 0;
    }

    Bytes out_;
    uint8_t current_ = 0;
    int bitCount_ = 0;
};

Bytes zlibInflate(const Bytes& compressed, size_t size) {
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, compressed.data(), static_cast<uLong>(compressed.size())), Z_OK);
    out.resize(length);
    return out;
}

Bytes concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

int firstBlockType(const Bytes& zlibData) {
    return (zlibData[2] >> 1) & 3;
}

TEST(FlateStream, InflatesEveryZlibLevel) {
    const Bytes data = sampleData(300000);
    for (int level = 0; level <= 9; ++level) {
        const ReportLog log;
        EXPECT_EQ(decodeWith("FlateDecode", deflateWith(data, level)), data) << level;
        EXPECT_TRUE(log.messages().empty()) << level;
    }
}

TEST(FlateStream, InflatesFixedAndDynamicHuffmanBlocks) {
    const Bytes data = sampleData(100000, 2);
    const Bytes fixed = deflateWith(data, 9, Z_FIXED);
    const Bytes dynamic = deflateWith(data, 9);
    ASSERT_EQ(firstBlockType(fixed), 1);
    ASSERT_EQ(firstBlockType(dynamic), 2);
    EXPECT_EQ(decodeWith("Fl", fixed), data);
    EXPECT_EQ(decodeWith("Fl", dynamic), data);
    EXPECT_EQ(decodeWith("Fl", deflateWith(data, 6, Z_HUFFMAN_ONLY)), data);
    EXPECT_EQ(decodeWith("Fl", deflateWith(data, 6, Z_RLE)), data);
}

// The decoder reads the zlib wrapper only: raw blocks need a header put in
// front of them, and the trailing checksum may be missing.
TEST(FlateStream, ReadsTheZlibWrapper) {
    const Bytes data = sampleData(5000, 3);
    const Bytes raw = deflateWith(data, 6, Z_DEFAULT_STRATEGY, -15);
    EXPECT_EQ(decodeWith("Fl", concat({0x78, 0x01}, raw)), data);
    Bytes wrapped = deflateWith(data, 6);
    wrapped.resize(wrapped.size() - 4);
    const ReportLog log;
    EXPECT_EQ(decodeWith("Fl", wrapped), data);
    EXPECT_TRUE(log.messages().empty());
}

TEST(FlateStream, ReportsABadHeaderAndDeliversNothing) {
    const Bytes body = deflateWith(bytesOf("some text"), 6);
    const struct {
        uint8_t cmf;
        uint8_t flg;
        const char* message;
    } cases[] = {
        {0x78, 0x9d, "Bad FCHECK in flate stream"},
        {0x77, 0x85, "Unknown compression method in flate stream"},
        {0x78, 0xbb, "FDICT bit set in flate stream"},
    };
    for (const auto& c : cases) {
        Bytes encoded = body;
        encoded[0] = c.cmf;
        encoded[1] = c.flg;
        const ReportLog log;
        EXPECT_TRUE(decodeWith("Fl", encoded).empty());
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
    EXPECT_TRUE(decodeWith("Fl", {0x78}).empty());
}

// A stored block starts at the byte boundary after the end-of-block code,
// wherever that code ended.
TEST(FlateStream, ReadsAStoredBlockRightAfterAFixedBlock) {
    for (const char* literals : {"", "a", "ab", "abc", "abcdefgh"}) {
        DeflateWriter writer;
        writer.fixedBlock(false, literals);
        writer.endBlock();
        const Bytes stored = bytesOf("hello, stored world");
        writer.storedBlock(true, stored);
        const Bytes expected = concat(bytesOf(literals), stored);
        const Bytes encoded = writer.finish(expected);
        ASSERT_EQ(zlibInflate(encoded, expected.size()), expected);
        const ReportLog log;
        EXPECT_EQ(decodeWith("Fl", encoded), expected) << literals;
        EXPECT_TRUE(log.messages().empty());
    }
}

// With codes up to 15 bits and a one-bit end-of-block code, the Huffman
// reader holds two whole bytes of the stored block's header at its start.
TEST(FlateStream, ReadsAStoredBlockRightAfterADynamicBlock) {
    std::vector<int> lengths(257, 0);
    lengths[256] = 1;
    for (int i = 0; i < 14; ++i) lengths['A' + i] = i + 2;
    lengths['O'] = 15;
    for (const std::vector<int>& symbols : std::vector<std::vector<int>>{{256}, {'A', 256}, {'O', 'B', 256}}) {
        DeflateWriter writer;
        writer.dynamicBlock(false, lengths, symbols);
        const Bytes stored = bytesOf("stored after dynamic");
        writer.storedBlock(true, stored);
        Bytes expected(symbols.begin(), symbols.end() - 1);
        expected = concat(expected, stored);
        const Bytes encoded = writer.finish(expected);
        ASSERT_EQ(zlibInflate(encoded, expected.size()), expected);
        const ReportLog log;
        EXPECT_EQ(decodeWith("Fl", encoded), expected);
        EXPECT_TRUE(log.messages().empty());
    }
}

// Flushes end Huffman-coded blocks with empty stored blocks, and a level
// change makes stored blocks follow dynamic ones at any bit position.
TEST(FlateStream, ReadsStoredBlocksAfterDynamicBlocks) {
    const Bytes data = sampleData(40000, 4);
    for (size_t split : {size_t{3}, size_t{777}, size_t{5000}, size_t{20011}}) {
        z_stream z{};
        ASSERT_EQ(deflateInit(&z, 9), Z_OK);
        Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 1024);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        z.next_in = const_cast<Bytef*>(data.data());
        z.avail_in = static_cast<uInt>(split / 2);
        ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
        z.avail_in = static_cast<uInt>(split - split / 2);
        ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
        z.avail_in = static_cast<uInt>(split / 3);
        ASSERT_EQ(deflate(&z, Z_BLOCK), Z_OK);
        ASSERT_EQ(deflateParams(&z, 0, Z_DEFAULT_STRATEGY), Z_OK);
        z.avail_in = static_cast<uInt>(data.size() - split - split / 3);
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        out.resize(z.total_out);
        deflateEnd(&z);
        const ReportLog log;
        EXPECT_EQ(decodeWith("Fl", out), data) << split;
        EXPECT_TRUE(log.messages().empty());
    }
}

TEST(FlateStream, CopiesFromTheFullWindowDistance) {
    Bytes first(32768);
    std::mt19937 random(5);
    for (uint8_t& byte : first) byte = static_cast<uint8_t>(random());
    DeflateWriter writer;
    writer.storedBlock(false, Bytes(first.begin(), first.begin() + 20000));
    writer.storedBlock(false, Bytes(first.begin() + 20000, first.end()));
    writer.fixedBlock(true, "");
    writer.fixedMatch(258, 32768);
    writer.fixedMatch(3, 1);
    writer.endBlock();
    Bytes expected = first;
    expected.insert(expected.end(), first.begin(), first.begin() + 258);
    expected.insert(expected.end(), 3, first[257]);
    const Bytes encoded = writer.finish(expected);
    ASSERT_EQ(zlibInflate(encoded, expected.size()), expected);
    EXPECT_EQ(decodeWith("Fl", encoded), expected);
}

// A distance reaching before the first byte of the data is damage, not a
// reason to copy whatever the window held.
TEST(FlateStream, EndsAtADistanceBeforeTheData) {
    DeflateWriter writer;
    writer.fixedBlock(true, "abc");
    writer.fixedMatch(3, 4);
    writer.endBlock();
    const ReportLog log;
    EXPECT_EQ(decodeWith("Fl", writer.finish({})), bytesOf("abc"));
    EXPECT_TRUE(log.contains("Bad distance in flate stream"));
}

TEST(FlateStream, DeliversAStoredBlockWhoseComplementIsWrong) {
    DeflateWriter writer;
    writer.storedBlock(true, bytesOf("four"), 0x1234);
    const ReportLog log;
    EXPECT_EQ(decodeWith("Fl", writer.finish({})), bytesOf("four"));
    EXPECT_TRUE(log.contains("Bad uncompressed block length in flate stream"));
}

TEST(FlateStream, DeliversThePrefixOfTruncatedData) {
    const Bytes data = sampleData(60000, 6);
    for (int level : {0, 1, 9}) {
        const Bytes encoded = deflateWith(data, level);
        for (size_t cut = 2; cut < encoded.size() - 4; cut += 211) {
            const ReportLog log;
            const Bytes decoded = decodeWith("Fl", Bytes(encoded.begin(), encoded.begin() + cut));
            ASSERT_LE(decoded.size(), data.size());
            EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), data.begin())) << level << " " << cut;
            EXPECT_FALSE(log.messages().empty()) << level << " " << cut;
        }
    }
}

// Dynamic block headers with impossible code lengths.
TEST(FlateStream, EndsCleanlyAtABadDynamicTable) {
    const auto header = [](DeflateWriter& writer, int literals, int distances, int lengthCodes) {
        writer.bits(1, 1);
        writer.bits(2, 2);
        writer.bits(static_cast<uint32_t>(literals - 257), 5);
        writer.bits(static_cast<uint32_t>(distances - 1), 5);
        writer.bits(static_cast<uint32_t>(lengthCodes - 4), 4);
    };
    std::vector<Bytes> cases;
    {
        // Nineteen code-length codes of one bit each.
        DeflateWriter writer;
        header(writer, 257, 1, 19);
        for (int i = 0; i < 19; ++i) writer.bits(1, 3);
        cases.push_back(writer.finish({}));
    }
    {
        // 32 distance codes.
        DeflateWriter writer;
        header(writer, 257, 32, 4);
        cases.push_back(writer.finish({}));
    }
    {
        // Symbols 18 and 0 of one bit; three runs of 138 zeros pass 258 entries.
        DeflateWriter writer;
        header(writer, 257, 1, 4);
        for (int length : {0, 0, 1, 1}) writer.bits(static_cast<uint32_t>(length), 3);
        for (int run = 0; run < 3; ++run) {
            writer.code(1, 1);
            writer.bits(127, 7);
        }
        cases.push_back(writer.finish({}));
    }
    {
        // Symbols 0 and 1 of one bit; three literal codes of one bit.
        DeflateWriter writer;
        header(writer, 257, 1, 18);
        for (int i = 0; i < 18; ++i) writer.bits(i == 3 || i == 17 ? 1 : 0, 3);
        for (int i = 0; i < 258; ++i) writer.code(i < 3 ? 1 : 0, 1);
        cases.push_back(writer.finish({}));
    }
    {
        // The header cut short.
        DeflateWriter writer;
        header(writer, 260, 4, 10);
        cases.push_back(writer.finish({}));
    }
    for (const Bytes& encoded : cases) {
        const ReportLog log;
        EXPECT_TRUE(decodeWith("Fl", encoded).empty());
        EXPECT_TRUE(log.contains("Bad dynamic code table in flate stream"));
    }
}

// What zlib inflates from the blocks after the two-byte header, checksum
// aside, and whether it reached the end of the final block.
struct ZlibBlocks {
    Bytes data;
    bool complete;
};

ZlibBlocks zlibInflateBlocks(const Bytes& encoded) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = const_cast<Bytef*>(encoded.data() + 2);
    z.avail_in = static_cast<uInt>(encoded.size() - 2);
    ZlibBlocks result{{}, false};
    Bytes chunk(16384);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&z, Z_NO_FLUSH);
        result.data.insert(result.data.end(), chunk.data(), z.next_out);
    }
    inflateEnd(&z);
    result.complete = status == Z_STREAM_END;
    return result;
}

// The decoder checks the Deflate format, not the checksum. Damage that
// leaves well-formed blocks (zlib inflates them to the final block's end)
// decodes to what zlib makes of them, without a report. Any other damage is
// reported, after the bytes inflated before it. (The decoder also takes a
// few forms zlib refuses, such as incomplete codes and length symbols 286
// and 287; none of these rounds makes one.) Either way the output is
// bounded: at most 258 bytes for every two bits of input.
TEST(FlateStream, EndsCleanlyOnDamagedData) {
    const Bytes data = sampleData(8000, 7);
    std::mt19937 random(8);
    int reported = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes encoded = deflateWith(data, static_cast<int>(round % 10));
        for (int flips = 0; flips < 3; ++flips) {
            encoded[2 + random() % (encoded.size() - 2)] ^= static_cast<uint8_t>(1 + random() % 255);
        }
        const ReportLog log;
        const Bytes decoded = decodeWith("Fl", encoded);
        const ZlibBlocks zlib = zlibInflateBlocks(encoded);
        EXPECT_LE(decoded.size(), encoded.size() * 8 / 2 * 258) << round;
        if (zlib.complete) {
            EXPECT_EQ(decoded, zlib.data) << round;
            EXPECT_TRUE(log.messages().empty()) << round;
            continue;
        }
        ++reported;
        EXPECT_FALSE(log.messages().empty()) << round;
        ASSERT_GE(decoded.size(), zlib.data.size()) << round;
        EXPECT_TRUE(std::equal(zlib.data.begin(), zlib.data.end(), decoded.begin())) << round;
    }
    // Both kinds of damage occur.
    EXPECT_GT(reported, 0);
    EXPECT_LT(reported, 300);
}

}  // namespace

}  // namespace flate_stream_test
