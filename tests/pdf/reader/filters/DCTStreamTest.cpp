// DCTDecode on JPEG data written here segment by segment and bit by bit:
// the entropy coding's corner cases, progressive passes checked against the
// same coefficients coded as a baseline block, the colour conversion's
// decisions, and every header the decoder must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "pdf/reader/PdfByteString.h"

namespace dct_stream_test {

namespace {

// Entropy-coded bits, most significant first. With the flat tables below a
// symbol is its own 8-bit value.
class BitWriter {
public:
    // Takes the bits as text, so that a code which is not a whole flat-table symbol can be written
    // down directly. A '1' gives a 1 bit and any other character a 0 bit.
    BitWriter& bits(const std::string& text) {
        for (char c : text) put(c == '1', 1);
        return *this;
    }
    // Appends the low `count` bits of `value`, highest first. A count of 0 appends nothing, which
    // is what a value of category 0 needs: its symbol has no magnitude bits after it.
    BitWriter& put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
        return *this;
    }
    BitWriter& symbol(int value) { return put(static_cast<uint32_t>(value), 8); }
    // A DC value is coded as its difference from the previous block of the same component: the
    // size category as a symbol, then that many magnitude bits. dc(8) writes 00000100 and 1000;
    // dc(0) writes just the symbol 0.
    BitWriter& dc(int difference) {
        const int size = category(difference);
        symbol(size);
        return put(code(difference, size), size);
    }
    // The symbol holds the count of zero coefficients skipped in its high nibble and the size
    // category in its low one: ac(15, -16383) has category 14 and gives 0xFE. That is the highest
    // symbol the flat tables can code, as they leave out 0xFF.
    BitWriter& ac(int run, int value) {
        const int size = category(value);
        symbol(run << 4 | size);
        return put(code(value, size), size);
    }
    // Symbol 0 is a run of 0 with category 0: the remaining coefficients of the block are zero.
    BitWriter& endOfBlock() { return symbol(0); }

    // Padded with 1 bits; every 0xFF byte followed by 0x00.
    Bytes stuffed() const {
        // Pads a copy, so the writer itself keeps its unpadded bits and can still be extended.
        std::vector<bool> padded = bits_;
        while (padded.size() % 8) padded.push_back(true);
        Bytes out;
        for (size_t i = 0; i < padded.size(); i += 8) {
            uint8_t byte = 0;
            for (size_t j = 0; j < 8; ++j) byte = static_cast<uint8_t>(byte << 1 | padded[i + j]);
            out.push_back(byte);
            // Without the zero the decoder would take the 0xFF for the start of a marker.
            if (byte == 0xff) out.push_back(0);
        }
        return out;
    }

private:
    // Number of bits in the magnitude: 0 for 0, 1 for -1 and 1, 3 for 4 to 7 and their negatives,
    // 15 for 32767.
    static int category(int value) {
        int size = 0;
        for (int magnitude = std::abs(value); magnitude; magnitude >>= 1) ++size;
        return size;
    }
    // A negative value is stored offset by 2^size - 1, so its first bit is 0 where a positive
    // value's is 1. In three bits 4 is 100, and -4 is -4 + 8 - 1 = 3, or 011.
    static uint32_t code(int value, int size) {
        return static_cast<uint32_t>(value < 0 ? value + (1 << size) - 1 : value);
    }

    std::vector<bool> bits_;
};

// One component's entry in the frame header. A sampling byte of 0x21 means two blocks across and
// one down in each MCU.
struct FrameComponent {
    int id;
    int sampling;  // horizontal factor in the high nibble
};

// Puts a JPEG file together in the order of the calls, starting from the start-of-image marker.
// Nothing is checked, neither order nor values, so the tests can write headers that the decoder
// must refuse. A copy of a builder taken halfway lets two files share the same beginning.
class JpegBuilder {
public:
    JpegBuilder() : bytes_{0xff, 0xd8} {}

    // The length field counts its own two bytes but not the marker: the 65-byte body of a
    // quantisation table gives 67. It has 16 bits, so a body may hold at most 65533 bytes.
    JpegBuilder& segment(int marker, const Bytes& body) {
        const size_t length = body.size() + 2;
        append({0xff, static_cast<uint8_t>(marker), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        return append(body);
    }
    JpegBuilder& append(const Bytes& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The index byte has a high nibble of 0 for 8-bit entries, so `value` must fit a byte. With 64
    // equal entries the zig-zag order of the table does not matter.
    JpegBuilder& quantisation(int index, int value) {
        Bytes body{static_cast<uint8_t>(index)};
        body.insert(body.end(), 64, static_cast<uint8_t>(value));
        return segment(0xdb, body);
    }
    // Every component takes quantisation table 0.
    JpegBuilder& frame(int marker, int width, int height, const std::vector<FrameComponent>& components,
                       int precision = 8) {
        // The header has the height before the width, each in two bytes, high byte first.
        Bytes body{static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8),
                   static_cast<uint8_t>(height),    static_cast<uint8_t>(width >> 8),
                   static_cast<uint8_t>(width),     static_cast<uint8_t>(components.size())};
        for (const FrameComponent& component : components) {
            body.insert(body.end(), {static_cast<uint8_t>(component.id), static_cast<uint8_t>(component.sampling), 0});
        }
        return segment(marker, body);
    }
    // `selector`: 0x00..0x03 DC tables, 0x10..0x13 AC tables.
    JpegBuilder& huffman(int selector, std::array<uint8_t, 16> counts, const Bytes& symbols) {
        // counts[i] is the number of codes of i + 1 bits, and trailing counts left out are zero:
        // {1} means a single code of one bit. The symbols follow in order of their codes; that
        // their number matches the counts is up to the caller.
        Bytes body{static_cast<uint8_t>(selector)};
        body.insert(body.end(), counts.begin(), counts.end());
        body.insert(body.end(), symbols.begin(), symbols.end());
        return segment(0xc4, body);
    }
    // Symbols 0 to 254, each coded as its own 8-bit value.
    JpegBuilder& flatHuffman(int selector) {
        // Canonical codes of one length count up from 0, so the symbol at place i gets the code i.
        // The 255 codes stop short of 11111111, which JPEG does not allow as a code, hence symbol
        // 255 cannot be written.
        Bytes symbols(255);
        for (int i = 0; i < 255; ++i) symbols[i] = static_cast<uint8_t>(i);
        return huffman(selector, {0, 0, 0, 0, 0, 0, 0, 255}, symbols);
    }
    // Components as (identifier, table byte).
    JpegBuilder& scan(const std::vector<std::pair<int, int>>& components, int first = 0, int last = 63,
                      int approximation = 0) {
        // The table byte of a component selects the DC table in its high nibble and the AC table
        // in its low one. `first` and `last` bound the zig-zag positions coded in the scan.
        // `approximation` holds the bit position of the previous pass in its high nibble and that
        // of this pass in its low one; the defaults are those of a baseline scan.
        Bytes body{static_cast<uint8_t>(components.size())};
        for (const auto& [id, tables] : components) {
            body.insert(body.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(tables)});
        }
        body.insert(body.end(),
                    {static_cast<uint8_t>(first), static_cast<uint8_t>(last), static_cast<uint8_t>(approximation)});
        return segment(0xda, body);
    }
    // Each call pads to a whole byte, so the bits of one scan must come from a single writer: a
    // second call would leave padding bits between the two parts.
    JpegBuilder& data(const BitWriter& bits) { return append(bits.stuffed()); }
    // Adds the end-of-image marker to a copy, so the builder can be continued afterwards.
    Bytes finish() const {
        Bytes out = bytes_;
        out.insert(out.end(), {0xff, 0xd9});
        return out;
    }

private:
    Bytes bytes_;
};

// A baseline frame with quantisation table 0 of `quantiser` and flat
// Huffman tables 0.
JpegBuilder baseline(int width, int height, const std::vector<FrameComponent>& components, int quantiser = 1) {
    // The scan header and its data are left to the caller. Both tables have index 0, so a scan
    // uses them with the table byte 0x00.
    JpegBuilder jpeg;
    jpeg.quantisation(0, quantiser).frame(0xc0, width, height, components).flatHuffman(0x00).flatHuffman(0x10);
    return jpeg;
}

// A colorTransform of -1 leaves the parameter out altogether, which is not the same as passing 0:
// 0 asks for no conversion.
Bytes decode(const Bytes& jpeg, int colorTransform = -1) {
    return decodeWith(
        "DCTDecode", jpeg,
        colorTransform == -1 ? PdfObjectValue() : integerParameters({{"ColorTransform", colorTransform}}));
}

// Also true of an empty result, so the callers check the size as well.
bool allEqual(const Bytes& samples, uint8_t value) {
    return std::all_of(samples.begin(), samples.end(), [value](uint8_t s) { return s == value; });
}

TEST(DCTEntropyTest, OneCodeOfOneBit) {
    JpegBuilder jpeg;
    // Each table has the single code 0, for symbol 0; the bit 1 starts no code at all.
    jpeg.quantisation(0, 1).frame(0xc0, 8, 8, {{1, 0x11}}).huffman(0x00, {1}, {0}).huffman(0x10, {1}, {0});
    jpeg.scan({{1, 0x00}});
    JpegBuilder good = jpeg;
    // The first 0 is a DC difference of category 0, the second the end of the block, which leaves
    // the level shift of 128 as the value of each sample.
    const Bytes samples = decode(good.data(BitWriter().bits("00")).finish());
    EXPECT_EQ(samples.size(), 64u);
    EXPECT_TRUE(allEqual(samples, 128));

    ReportLog log;
    // Forty bits are more than the 16 of the longest possible code, so the data does not run out
    // before the lookup has to fail.
    EXPECT_TRUE(decode(jpeg.data(BitWriter().bits(std::string(40, '1'))).finish()).empty());
    EXPECT_TRUE(log.contains("Bad Huffman code in DCT stream"));
}

// A DC category of 3 with the magnitude bits 100 is 4, 011 is -4; times
// the quantiser 20 that gives a flat block of 138 or 118.
TEST(DCTEntropyTest, MagnitudeBitsGiveSignedValues) {
    // A DC coefficient raises a flat block by an eighth of its dequantised value. 111 is 7, and 7
    // x 20 / 8 = 17.5 gives 145.5, rounded to 146; 000 is -7 and gives 110.5, rounded to 111.
    const std::pair<const char*, uint8_t> cases[] = {{"100", 138}, {"011", 118}, {"111", 146}, {"000", 111}};
    for (const auto& [magnitude, sample] : cases) {
        JpegBuilder jpeg;
        jpeg.quantisation(0, 20).frame(0xc0, 8, 8, {{1, 0x11}}).huffman(0x00, {1}, {3}).huffman(0x10, {1}, {0});
        // The first 0 is the one DC code, for category 3; the last 0 is the end of the block.
        jpeg.scan({{1, 0x00}}).data(BitWriter().bits("0").bits(magnitude).bits("0"));
        const Bytes samples = decode(jpeg.finish());
        EXPECT_EQ(samples.size(), 64u) << magnitude;
        EXPECT_TRUE(allEqual(samples, sample)) << magnitude;
    }
}

// 0xFF 0xFF 0x00 in entropy-coded data is one 0xFF byte of data.
TEST(DCTEntropyTest, FurtherFFBytesBeforeTheStuffedZero) {
    JpegBuilder jpeg;
    jpeg.quantisation(0, 1).frame(0xc0, 8, 8, {{1, 0x11}}).huffman(0x00, {2}, {0, 7}).huffman(0x10, {1}, {0});
    jpeg.scan({{1, 0x00}});
    // DC code 1 (category 7), magnitude 1111111, then the end-of-block 0.
    JpegBuilder plain = jpeg, doubled = jpeg;
    // The DC code and its magnitude fill exactly one 0xFF byte, which takes a stuffed zero. In
    // 0x7F the leading 0 ends the block and the seven 1 bits are padding.
    const Bytes expected = decode(plain.append({0xff, 0x00, 0x7f}).finish());
    ASSERT_EQ(expected.size(), 64u);
    // Shows that the 0xFF byte was really read as data: a difference of 127 lifts the block by
    // about 16, so two plain grey results cannot pass as equal.
    EXPECT_FALSE(allEqual(expected, 128));
    // Appended as raw bytes, because BitWriter writes a single 0xFF before the stuffed zero.
    EXPECT_EQ(decode(doubled.append({0xff, 0xff, 0x00, 0x7f}).finish()), expected);
}

TEST(DCTEntropyTest, DCCategoryAbove16FailsTheBlock) {
    ReportLog log;
    JpegBuilder jpeg = baseline(8, 8, {{1, 0x11}});
    // The flat table does have a code for 17, so the lookup succeeds and it is the category itself
    // that must be refused. The 17 bits after it are present, so the data does not end early.
    jpeg.scan({{1, 0x00}}).data(BitWriter().symbol(17).put(0, 17).endOfBlock());
    EXPECT_TRUE(decode(jpeg.finish()).empty());
    EXPECT_TRUE(log.contains("DC difference category 17"));
}

// Four AC symbols 0xF0 fill the block without an end-of-block symbol; a
// run past the end stays inside the block; extreme values saturate and the
// DC sum comes back exactly.
TEST(DCTEntropyTest, ZeroRunsAndExtremeValues) {
    JpegBuilder jpeg = baseline(16, 8, {{1, 0x11}}, 255);
    BitWriter bits;
    // The AC coefficients start at position 1. Three runs of 16 lead to 49, and 15 more zeros to
    // 64, one past the last position, where the value -16383 would belong.
    bits.dc(32767).symbol(0xf0).symbol(0xf0).symbol(0xf0).ac(15, -16383);
    // The difference takes the DC sum back to 32767 - 32767 = 0. The second block is flat 128 only
    // if the first one consumed exactly its own bits and its DC value was kept unclipped for the
    // prediction.
    bits.dc(-32767).symbol(0xf0).symbol(0xf0).symbol(0xf0).symbol(0xf0);
    const Bytes samples = decode(jpeg.scan({{1, 0x00}}).data(bits).finish());
    ASSERT_EQ(samples.size(), 128u);
    for (int y = 0; y < 8; ++y) {
        for (int x = 8; x < 16; ++x) EXPECT_EQ(samples[y * 16 + x], 128) << x << "," << y;
    }
}

// One component, 64 x 8: the DC scan leaves every block at 128; in the AC
// scan the symbol 0x20 with the bits 11 ends the band of the first block and
// of six more, so only the eighth block reads the value that follows.
TEST(DCTProgressiveTest, EndOfBandRunCoversFollowingBlocks) {
    JpegBuilder jpeg;
    // The AC table has two one-bit codes: 0 for symbol 0x20, an end-of-band run with two more
    // bits, and 1 for symbol 0x01, a value of category 1 with no zeros before it.
    jpeg.quantisation(0, 16).frame(0xc2, 64, 8, {{1, 0x11}}).flatHuffman(0x00).huffman(0x10, {2}, {0x20, 0x01});
    BitWriter dc;
    // A DC scan has no end-of-block symbols; the eight differences follow one another directly.
    for (int i = 0; i < 8; ++i) dc.dc(0);
    jpeg.scan({{1, 0x00}}, 0, 0).data(dc);
    // 0 and 11 give a run of 4 + 3 = 7 blocks, the current one included. 1 and 1 then set the
    // first AC coefficient of the eighth block to 1. 0 and 00 start a run of 4, which ends that
    // block's band.
    jpeg.scan({{1, 0x00}}, 1, 63).data(BitWriter().bits("011").bits("11").bits("000"));
    const Bytes samples = decode(jpeg.finish());
    ASSERT_EQ(samples.size(), 512u);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 56; ++x) EXPECT_EQ(samples[y * 64 + x], 128) << x << "," << y;
    }
    // The first AC coefficient is half a cosine wave across the block: dequantised to 16, it gives
    // about 131 at the left edge and 125 at the right.
    EXPECT_NE(samples[56], samples[63]);
}

// The refinement pass of the first two AC coefficients: a first pass at bit
// 1, then a new coefficient whose sign bit follows its symbol, before the
// correction bit of the non-zero coefficient it passes. The result must
// equal the same coefficients in a baseline block.
TEST(DCTProgressiveTest, RefinementMatchesBaselineCoefficients) {
    struct Case {
        const char* firstSign;
        const char* newSign;
        const char* correction;
        int coefficient1;
        int coefficient2;
    };
    // In the first row the first pass sets coefficient 1 to +1 at bit 1, which is 2. In the second
    // pass the sign bit 0 makes the new coefficient -1, and the correction bit 1 adds 1 to the
    // magnitude of the 2, giving 3. A correction moves away from zero, so in the second row -2
    // becomes -3.
    const Case cases[] = {
        {"1", "0", "1", 3, -1},
        {"0", "1", "1", -3, 1},
        {"1", "1", "0", 2, 1},
        {"0", "0", "0", -2, -1},
    };
    for (const Case& c : cases) {
        JpegBuilder progressive;
        progressive.quantisation(0, 16).frame(0xc2, 8, 8, {{1, 0x11}}).flatHuffman(0x00).flatHuffman(0x10);
        progressive.scan({{1, 0x00}}, 0, 0).data(BitWriter().dc(0));
        // The approximation 0x01 marks a first pass at bit position 1: the values are coded
        // halved, and the sign bit alone gives +2 or -2.
        progressive.scan({{1, 0x00}}, 1, 2, 0x01).data(BitWriter().symbol(0x01).bits(c.firstSign).endOfBlock());
        // The approximation 0x10 refines from bit 1 to bit 0. The run of 0 counts zero
        // coefficients, so coefficient 1 is passed over, taking its correction bit, and the new
        // value lands on coefficient 2. That is the end of the band, so no end-of-block symbol
        // follows.
        progressive.scan({{1, 0x00}}, 1, 2, 0x10).data(BitWriter().symbol(0x01).bits(c.newSign).bits(c.correction));

        JpegBuilder sequential = baseline(8, 8, {{1, 0x11}}, 16);
        sequential.scan({{1, 0x00}}).data(BitWriter().dc(0).ac(0, c.coefficient1).ac(0, c.coefficient2).endOfBlock());

        const Bytes expected = decode(sequential.finish());
        // Keeps two empty results from counting as a match.
        ASSERT_EQ(expected.size(), 64u);
        EXPECT_EQ(decode(progressive.finish()), expected) << c.coefficient1 << " " << c.coefficient2;
    }
}

// Three 8 x 8 blocks of Y 138, Cb 128 and Cr 138 (and K 138): converted
// they are R 152, G 131, B 138.
Bytes colorImage(const std::vector<int>& ids, bool jfif, int adobeTransform, int colorTransform) {
    JpegBuilder jpeg;
    // The explicit length of 14 is needed because the segment contains zero bytes, at which a
    // plain C string would end.
    if (jfif) jpeg.segment(0xe0, bytesOf(std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
    if (adobeTransform >= 0) {
        // The transform is the last of the 12 bytes, after the name, a two-byte version and four
        // bytes of flags.
        jpeg.segment(0xee, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<uint8_t>(adobeTransform)});
    }
    std::vector<FrameComponent> components;
    std::vector<std::pair<int, int>> scanComponents;
    BitWriter bits;
    for (size_t i = 0; i < ids.size(); ++i) {
        components.push_back({ids[i], 0x11});
        scanComponents.emplace_back(ids[i], 0x00);
        // Each component has its own DC prediction, so the three 8s do not add up: 8 x 10 / 8 = 10
        // above 128 gives 138. The second component has a difference of 0 and stays at 128.
        bits.dc(i == 1 ? 0 : 8).endOfBlock();
    }
    jpeg.quantisation(0, 10).frame(0xc0, 8, 8, components).flatHuffman(0x00).flatHuffman(0x10);
    return decode(jpeg.scan(scanComponents).data(bits).finish(), colorTransform);
}

TEST(DCTColorTest, ConversionFollowsTheSegmentsAndIdentifiers) {
    struct Case {
        std::vector<int> ids;
        bool jfif;
        int adobeTransform;  // -1: no Adobe segment
        int colorTransform;  // -1: no parameter
        Bytes pixel;
    };
    const Bytes rgb = {152, 131, 138}, ycc = {138, 128, 138};
    // The rows set the sources against each other. Identifiers R, G, B stop the conversion unless
    // there is a JFIF segment or a ColorTransform of 1, and an Adobe transform of 0 wins over a
    // ColorTransform of 1. With four components and Adobe transform 2 the converted colours come
    // out inverted, 255 - 152 = 103, 255 - 131 = 124 and 255 - 138 = 117, while K stays 138. Two
    // components are left as they are even when both the segment and the parameter ask for
    // conversion.
    const Case cases[] = {
        {{1, 2, 3}, false, -1, -1, rgb},
        {{'R', 'G', 'B'}, false, -1, -1, ycc},
        {{'R', 'G', 'B'}, true, -1, -1, rgb},
        {{1, 2, 3}, false, 0, 1, ycc},
        {{1, 2, 3}, false, -1, 0, ycc},
        {{'R', 'G', 'B'}, false, -1, 1, rgb},
        {{1, 2, 3, 4}, false, 2, -1, {103, 124, 117, 138}},
        {{1, 2, 3, 4}, false, 0, -1, {138, 128, 138, 138}},
        {{1, 2, 3, 4}, false, -1, -1, {138, 128, 138, 138}},
        {{1, 2}, false, 1, 1, {138, 128}},
    };
    for (const Case& c : cases) {
        const Bytes samples = colorImage(c.ids, c.jfif, c.adobeTransform, c.colorTransform);
        ASSERT_EQ(samples.size(), 64 * c.ids.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            // The samples are interleaved by pixel, so the remainder of i picks the component. `c`
            // refers into the array, which makes the pointer difference the number of the row.
            ASSERT_EQ(samples[i], c.pixel[i % c.ids.size()]) << "case " << (&c - cases) << " sample " << i;
        }
    }
}

TEST(DCTStreamTest, QuantisationTablesStartZeroed) {
    JpegBuilder jpeg;
    jpeg.frame(0xc0, 8, 8, {{1, 0x11}}).flatHuffman(0x00).flatHuffman(0x10);
    // With no table in the file the difference of 50 is multiplied by 0. A table of ones would
    // give 128 + 50 / 8, about 134, so the check tells the two apart.
    const Bytes samples = decode(jpeg.scan({{1, 0x00}}).data(BitWriter().dc(50).endOfBlock()).finish());
    EXPECT_EQ(samples.size(), 64u);
    EXPECT_TRUE(allEqual(samples, 128));
}

// After the first scan of a whole-image read, a frame header ends the image
// as it stands rather than changing the layout under the planes.
TEST(DCTStreamTest, FrameHeaderAfterAScanEndsTheImage) {
    JpegBuilder jpeg;
    jpeg.quantisation(0, 10).frame(0xc2, 8, 8, {{1, 0x11}}).flatHuffman(0x00);
    jpeg.scan({{1, 0x00}}, 0, 0).data(BitWriter().dc(8));
    // Taken as a new layout, this header would lead to 4000 x 4000 x 3 = 48,000,000 bytes. The 64
    // samples of 138 show that the first scan's picture is what comes out.
    jpeg.frame(0xc2, 4000, 4000, {{1, 0x11}, {2, 0x11}, {3, 0x11}});
    jpeg.scan({{1, 0x00}, {2, 0x00}, {3, 0x00}}, 0, 0).data(BitWriter().dc(8).dc(8).dc(8));
    const Bytes samples = decode(jpeg.finish());
    EXPECT_EQ(samples.size(), 64u);
    EXPECT_TRUE(allEqual(samples, 138));
}

TEST(DCTStreamTest, RefusedHeadersLeaveTheStreamEmpty) {
    const BitWriter someData = BitWriter().put(0, 32);
    // As many symbols as the counts 255 + 2 announce, so the segment is complete and the total
    // above 256 is its one fault.
    Bytes manySymbols(257, 1);
    struct Case {
        const char* name;
        Bytes jpeg;
        const char* report;
    };
    // Some rows depend on their numbers. Factors 3 and 2 give a ratio of 1.5. 16400 x 16400 is
    // 268,960,000, just above 2^28 = 268,435,456, in a progressive frame, which is read as a
    // whole. The undefined table has index 1, a valid selector, so the scan header passes and the
    // first code lookup fails instead.
    const Case cases[] = {
        {"Huffman counts past 256 symbols",
         JpegBuilder().huffman(0x00, {0, 0, 0, 0, 0, 0, 0, 255, 2}, manySymbols).finish(), "Bad DCT Huffman table"},
        {"over-subscribed Huffman code", JpegBuilder().huffman(0x10, {3}, {1, 2, 3}).finish(), "Bad DCT Huffman table"},
        {"Huffman table index 4", JpegBuilder().huffman(0x04, {1}, {0}).finish(), "Bad DCT Huffman table"},
        {"scan with more components than the frame",
         baseline(8, 8, {{1, 0x11}}).scan({{1, 0x00}, {2, 0x00}}).data(someData).finish(), "Bad DCT scan info block"},
        {"scan naming a component twice",
         baseline(8, 8, {{1, 0x11}, {2, 0x11}, {3, 0x11}}).scan({{1, 0}, {1, 0}, {3, 0}}).data(someData).finish(),
         "Bad DCT scan info block"},
        {"table selector above 3", baseline(8, 8, {{1, 0x11}}).scan({{1, 0x40}}).data(someData).finish(),
         "Bad DCT scan info block"},
        {"component missing from the frame", baseline(8, 8, {{1, 0x11}}).scan({{9, 0}}).data(someData).finish(),
         "Bad DCT component ID in scan info block"},
        {"coefficients out of order", baseline(8, 8, {{1, 0x11}}).scan({{1, 0}}, 5, 4).data(someData).finish(),
         "Bad DCT coefficient numbers in scan info block"},
        {"sampling ratio that is not whole",
         baseline(24, 8, {{1, 0x31}, {2, 0x21}}).scan({{1, 0}, {2, 0}}).data(someData).finish(),
         "Bad DCT sampling factor"},
        {"sampling factor 5", baseline(8, 8, {{1, 0x51}, {2, 0x11}}).finish(), "Bad DCT sampling factor"},
        {"12-bit precision", JpegBuilder().frame(0xc0, 8, 8, {{1, 0x11}}, 12).finish(), "Bad DCT precision 12"},
        {"five components",
         JpegBuilder().frame(0xc0, 8, 8, {{1, 0x11}, {2, 0x11}, {3, 0x11}, {4, 0x11}, {5, 0x11}}).finish(),
         "Bad number of components in DCT stream"},
        {"lossless frame", JpegBuilder().frame(0xc3, 8, 8, {{1, 0x11}}).finish(), "Unknown DCT marker <c3>"},
        {"arithmetic frame", JpegBuilder().frame(0xc9, 8, 8, {{1, 0x11}}).finish(), "Unknown DCT marker <c9>"},
        {"restart interval of the wrong length", JpegBuilder().segment(0xdd, {0, 1, 0}).finish(),
         "Bad DCT restart interval"},
        {"undefined Huffman table", baseline(8, 8, {{1, 0x11}}).scan({{1, 0x11}}).data(someData).finish(),
         "Bad Huffman code in DCT stream"},
        {"planes over 2^28 pixels",
         JpegBuilder()
             .frame(0xc2, 16400, 16400, {{1, 0x11}})
             .flatHuffman(0)
             .scan({{1, 0}}, 0, 0)
             .data(someData)
             .finish(),
         "Invalid image size in DCT stream"},
        {"no scan before the data ends", Bytes{0xff, 0xd8, 0xff, 0xdb, 0x00}, "Bad DCT"},
        {"Adobe segment too short", JpegBuilder().segment(0xee, {'A', 'd', 'o', 'b', 'e', 0}).finish(),
         "Bad DCT Adobe APP14 marker"},
    };
    for (const Case& c : cases) {
        // A new log for each row, so a message from an earlier row cannot satisfy this one.
        ReportLog log;
        EXPECT_TRUE(decode(c.jpeg).empty()) << c.name;
        EXPECT_TRUE(log.contains(c.report)) << c.name;
    }
}

TEST(DCTStreamTest, FrameOfWidthZeroYieldsNoData) {
    JpegBuilder jpeg = baseline(0, 8, {{1, 0x11}});
    // The scan holds one complete block, so the empty result comes from the width and not from a
    // lack of data.
    EXPECT_TRUE(decode(jpeg.scan({{1, 0}}).data(BitWriter().dc(0).endOfBlock()).finish()).empty());
}

TEST(DCTStreamTest, DescribesItselfAsPostScriptAtLevel2) {
    // The abbreviated filter name must give the same kind of stream, and its description needs no
    // image data.
    std::unique_ptr<Stream> stream = makeFilter("DCT", Bytes());
    EXPECT_EQ(stream->streamKind(), StreamKind::DCT);
    // PostScript has had the DCTDecode filter since Level 2, so at level 1 there is nothing to
    // describe and the result is null.
    EXPECT_EQ(stream->postScriptFilter(1, ""), nullptr);
    const std::unique_ptr<PdfByteString> description = stream->postScriptFilter(2, "  ");
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->data(), "  << >> /DCTDecode filter\n");
}

}  // namespace

}  // namespace dct_stream_test
