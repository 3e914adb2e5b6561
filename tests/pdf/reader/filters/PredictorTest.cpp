// The row predictors behind FlateDecode and LZWDecode: PNG methods with a
// tag per row and TIFF predictor 2, at every component width.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "FilterTestSupport.h"

namespace predictor_test {

namespace {

Bytes zlibCompress(const Bytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

struct Layout {
    int columns;
    int colors;
    int bits;

    int rowBytes() const { return (columns * colors * bits + 7) / 8; }
    int bytesPerPixel() const { return (colors * bits + 7) / 8; }
};

Bytes randomRows(const Layout& layout, int rows, unsigned seed) {
    std::mt19937 random(seed);
    Bytes data(static_cast<size_t>(layout.rowBytes() * rows));
    // Runs of equal bytes as well as noise, so that every method has work.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 3 == 0 ? random() : i / 5);
    return data;
}

// Each row behind its PNG tag, filtered as a PNG encoder does.
Bytes pngEncode(const Bytes& data, const Layout& layout, int rows, const std::vector<int>& methods) {
    const int rowBytes = layout.rowBytes();
    const int bpp = layout.bytesPerPixel();
    Bytes out;
    for (int r = 0; r < rows; ++r) {
        const int method = methods[r % methods.size()];
        out.push_back(static_cast<uint8_t>(method));
        for (int i = 0; i < rowBytes; ++i) {
            const int at = r * rowBytes + i;
            const int left = i >= bpp ? data[at - bpp] : 0;
            const int up = r > 0 ? data[at - rowBytes] : 0;
            const int upLeft = r > 0 && i >= bpp ? data[at - rowBytes - bpp] : 0;
            int predicted = 0;
            if (method == 1) predicted = left;
            if (method == 2) predicted = up;
            if (method == 3) predicted = (left + up) / 2;
            if (method == 4) {
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            out.push_back(static_cast<uint8_t>(data[at] - predicted));
        }
    }
    return out;
}

unsigned component(const Bytes& row, int index, int bits) {
    unsigned value = 0;
    for (int b = 0; b < bits; ++b) {
        const int bit = index * bits + b;
        value = value << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return value;
}

void setComponent(Bytes& row, int index, int bits, unsigned value) {
    for (int b = 0; b < bits; ++b) {
        const int bit = index * bits + b;
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
        const bool set = (value >> (bits - 1 - b)) & 1;
        row[bit / 8] = static_cast<uint8_t>(set ? row[bit / 8] | mask : row[bit / 8] & ~mask);
    }
}

// Each component replaced by its difference from the same component of the
// pixel before it; bits past the last component stay.
Bytes tiffEncode(const Bytes& data, const Layout& layout, int rows) {
    const int rowBytes = layout.rowBytes();
    const int values = layout.columns * layout.colors;
    const unsigned mask = (1u << layout.bits) - 1;
    Bytes out;
    for (int r = 0; r < rows; ++r) {
        const Bytes row(data.begin() + r * rowBytes, data.begin() + (r + 1) * rowBytes);
        Bytes encoded = row;
        for (int k = layout.colors; k < values; ++k) {
            const unsigned delta = component(row, k, layout.bits) - component(row, k - layout.colors, layout.bits);
            setComponent(encoded, k, layout.bits, delta & mask);
        }
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    return out;
}

PdfObjectValue predictorParameters(int predictor, const Layout& layout) {
    return integerParameters({{"Predictor", predictor},
                              {"Columns", layout.columns},
                              {"Colors", layout.colors},
                              {"BitsPerComponent", layout.bits}});
}

const Layout kLayouts[] = {{9, 1, 1}, {7, 1, 2},  {5, 1, 4},  {6, 3, 4}, {5, 1, 8},
                           {4, 3, 8}, {3, 1, 16}, {5, 4, 16}, {13, 2, 2}};

TEST(RowPredictor, UndoesEveryPngMethodWithTheMethodChosenPerRow) {
    const std::vector<std::vector<int>> methodLists = {{0}, {1}, {2}, {3}, {4}, {4, 0, 3, 1, 2, 2, 4}};
    for (const Layout& layout : kLayouts) {
        for (const std::vector<int>& methods : methodLists) {
            const int rows = 9;
            const Bytes data = randomRows(layout, rows, static_cast<unsigned>(layout.columns * 31 + methods.size()));
            const Bytes encoded = zlibCompress(pngEncode(data, layout, rows, methods));
            // Every Predictor from 10 on reads the method from the row's tag.
            for (int predictor : {10, 12, 15}) {
                EXPECT_EQ(decodeWith("FlateDecode", encoded, predictorParameters(predictor, layout)), data)
                    << layout.columns << "x" << layout.colors << "x" << layout.bits << " method " << methods[0];
            }
        }
    }
}

TEST(RowPredictor, UndoesTiffPredictorAtEveryWidth) {
    for (const Layout& layout : kLayouts) {
        const int rows = 6;
        const Bytes data = randomRows(layout, rows, static_cast<unsigned>(layout.bits));
        EXPECT_EQ(decodeWith("Fl", zlibCompress(tiffEncode(data, layout, rows)), predictorParameters(2, layout)), data)
            << layout.columns << "x" << layout.colors << "x" << layout.bits;
    }
}

TEST(RowPredictor, TiffAddsWholeComponentsWithCarry) {
    const struct {
        Layout layout;
        Bytes raw;
        Bytes decoded;
    } cases[] = {
        // 16 bits: 0x0102 + 0x00ff carries into the high byte.
        {{2, 1, 16}, {0x01, 0x02, 0x00, 0xff}, {0x01, 0x02, 0x02, 0x01}},
        // 1 bit: each bit is its raw bit xor the decoded bit on its left;
        // the four bits past the row stay.
        {{4, 1, 1}, {0xb5}, {0xd5}},
        {{3, 1, 8}, {10, 250, 7}, {10, 4, 11}},
        {{2, 2, 4}, {0x12, 0xff}, {0x12, 0x01}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeWith("Fl", zlibCompress(c.raw), predictorParameters(2, c.layout)), c.decoded) << c.layout.bits;
    }
}

TEST(RowPredictor, ReadsATagAndColumnsBytesPerRow) {
    const Bytes raw = {2, 1, 2, 3, 4, 2, 1, 1, 1, 1, 1, 5, 0, 0, 0};
    EXPECT_EQ(decodeWith("Fl", zlibCompress(raw), integerParameters({{"Predictor", 12}, {"Columns", 4}})),
              (Bytes{1, 2, 3, 4, 2, 3, 4, 5, 5, 5, 5, 5}));
}

// A row cut short keeps the previous row's bytes from the cut on and is the
// last; a row cut at its first byte is not delivered.
TEST(RowPredictor, EndsWithARowCutShort) {
    const PdfObjectValue parameters = integerParameters({{"Predictor", 12}, {"Columns", 4}});
    EXPECT_EQ(decodeWith("Fl", zlibCompress({0, 1, 2, 3, 4, 2, 1, 1}), parameters), (Bytes{1, 2, 3, 4, 2, 3, 3, 4}));
    EXPECT_EQ(decodeWith("Fl", zlibCompress({0, 1, 2, 3, 4, 2}), parameters), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(decodeWith("Fl", zlibCompress({0, 1, 2, 3, 4}), parameters), (Bytes{1, 2, 3, 4}));
}

TEST(RowPredictor, MethodNumbersPastPaethStoreTheBytes) {
    EXPECT_EQ(decodeWith("Fl", zlibCompress({9, 7, 8}), integerParameters({{"Predictor", 11}, {"Columns", 2}})),
              (Bytes{7, 8}));
}

// Sizes that would decide a huge row, or that no row can have, end the
// data at once instead of decoding it as if there were no predictor.
TEST(RowPredictor, RejectsBadParametersBeforeAllocating) {
    const Bytes encoded = zlibCompress(Bytes(64, 1));
    const PdfObjectValue cases[] = {
        integerParameters({{"Predictor", 2}, {"Columns", 0}}),
        integerParameters({{"Predictor", 12}, {"Colors", 33}}),
        integerParameters({{"Predictor", 12}, {"BitsPerComponent", 17}}),
        integerParameters({{"Predictor", 12}, {"BitsPerComponent", 0}}),
        integerParameters({{"Predictor", 15}, {"Columns", -3}}),
        integerParameters({{"Predictor", 12}, {"Columns", 1 << 24}, {"Colors", 4}, {"BitsPerComponent", 16}}),
        integerParameters({{"Predictor", 12}, {"Columns", 1 << 30}, {"Colors", 4}, {"BitsPerComponent", 16}}),
        integerParameters({{"Predictor", 2}, {"Columns", 2147483647}, {"Colors", 32}, {"BitsPerComponent", 16}}),
    };
    for (const PdfObjectValue& parameters : cases) {
        const ReportLog log;
        EXPECT_TRUE(decodeWith("Fl", encoded, parameters).empty());
        EXPECT_TRUE(log.contains("Bad predictor parameters in flate stream"));
    }
    const ReportLog log;
    const PdfObjectValue parameters = integerParameters({{"Predictor", 2}, {"Columns", 0}});
    EXPECT_TRUE(decodeWith("LZW", {0x80, 0x0b, 0x60, 0x50}, parameters).empty());
    EXPECT_TRUE(log.contains("Bad predictor parameters in LZW stream"));
}

TEST(RowPredictor, IgnoresRowParametersWithoutAPredictor) {
    const Bytes data = {5, 6, 7};
    EXPECT_EQ(decodeWith("Fl", zlibCompress(data), integerParameters({{"Predictor", 1}, {"Columns", 0}})), data);
}

// LZW data of literal codes only (a clear code, one 9-bit code per byte,
// the end code), which any LZW decoder reads back.
Bytes literalLZW(const Bytes& data) {
    Bytes out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits = bits << 9 | static_cast<uint32_t>(code);
        for (count += 9; count >= 8; count -= 8) out.push_back(static_cast<uint8_t>(bits >> (count - 8)));
    };
    put(256);
    for (uint8_t byte : data) put(byte);
    put(257);
    if (count > 0) out.push_back(static_cast<uint8_t>(bits << (8 - count)));
    return out;
}

TEST(RowPredictor, SitsOnLZWOutputToo) {
    const Layout layout{6, 3, 8};
    const Bytes data = randomRows(layout, 5, 3);
    EXPECT_EQ(decodeWith("LZW", literalLZW(pngEncode(data, layout, 5, {1, 4, 2})), predictorParameters(13, layout)),
              data);
    EXPECT_EQ(decodeWith("LZW", literalLZW(tiffEncode(data, layout, 5)), predictorParameters(2, layout)), data);
}

}  // namespace

}  // namespace predictor_test
