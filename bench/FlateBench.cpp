// Inflating a few MB of Flate data, with and without a PNG row predictor.
// The data is made here by a small fixed-Huffman encoder with greedy
// matching, so that the benchmark needs no compression library.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Entry l covers the match lengths from its base up to the next base and is sent as symbol 257 +
// l. Length 20 falls under base 19 at index 12: symbol 269, then 20 - 19 = 1 in two extra bits.
constexpr std::array<int, 29> kLengthBases = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way. Distance 100 falls under base 97 at index 13, so code 13 goes out,
// then 3 in five extra bits.
constexpr std::array<int, 30> kDistanceBases = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class FixedDeflater {
public:
    // Use an object for one call: out_ is set afresh here, but buffer_ and count_ are not. Empty
    // data gives a block with just the end symbol.
    Bytes encode(const Bytes& data) {
        // The zlib header, which announces the 32K window that the distance test below keeps to.
        out_ = {0x78, 0x01};
        // The last-block flag, then block type 1 in two bits: fixed Huffman codes, so no code
        // tables are written.
        bits(1, 1);
        bits(1, 2);
        std::vector<int> lastAt(1 << 16, -1);
        size_t i = 0;
        while (i < data.size()) {
            int length = 0;
            int distance = 0;
            if (i + 3 <= data.size()) {
                // Different triples can share a key, so a candidate is just a hint and the loop
                // below compares from its first byte.
                const unsigned key = (data[i] << 8 ^ data[i + 1] << 4 ^ data[i + 2]) & 0xffff;
                const int candidate = lastAt[key];
                // Stored after the candidate is read; the other way round, the position would
                // match itself at distance 0.
                lastAt[key] = static_cast<int>(i);
                if (candidate >= 0 && i - candidate <= 32768) {
                    // The match may run past i into the bytes it is producing. In "aaaa" the
                    // second a matches at distance 1 for length 3, which a decoder copying byte by
                    // byte rebuilds.
                    while (length < 258 && i + length < data.size() && data[candidate + length] == data[i + length]) {
                        ++length;
                    }
                    distance = static_cast<int>(i - candidate);
                }
            }
            // Shorter matches have no length symbol. Positions skipped inside a match are not
            // entered in lastAt.
            if (length >= 3) {
                match(length, distance);
                i += length;
            } else {
                symbol(data[i++]);
            }
        }
        symbol(256);
        // Fewer than 8 bits are left here, and the unused high bits of the last byte are zero.
        if (count_ > 0) out_.push_back(static_cast<uint8_t>(buffer_));
        return out_;
    }

private:
    // Fills bytes from the low bit up. The value must have no bits above count. At most 7 bits
    // wait and at most 13 come in, so 32 bits are enough.
    void bits(uint32_t value, int count) {
        buffer_ |= value << count_;
        for (count_ += count; count_ >= 8; count_ -= 8) {
            out_.push_back(static_cast<uint8_t>(buffer_));
            buffer_ >>= 8;
        }
    }
    // Huffman codes go out from their highest bit, the reverse of bits(), so the code is mirrored
    // first: 0000001 becomes 1000000.
    void code(uint32_t value, int length) {
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((value >> i) & 1) << (length - 1 - i);
        bits(reversed, length);
    }
    void symbol(int s) {
        if (s < 144) return code(0x30 + s, 8);
        if (s < 256) return code(0x190 + s - 144, 9);
        if (s < 280) return code(s - 256, 7);
        code(0xc0 + s - 280, 8);
    }
    // Needs a length of 3 to 258 and a distance of 1 to 32768; the lowest bases, 3 and 1, then
    // stop both searches. Extra bits are plain numbers and are not mirrored.
    void match(int length, int distance) {
        int l = 28;
        while (kLengthBases[l] > length) --l;
        symbol(257 + l);
        bits(static_cast<uint32_t>(length - kLengthBases[l]), kLengthExtra[l]);
        int d = 29;
        while (kDistanceBases[d] > distance) --d;
        code(static_cast<uint32_t>(d), 5);
        bits(static_cast<uint32_t>(distance - kDistanceBases[d]), kDistanceExtra[d]);
    }

    Bytes out_;
    uint32_t buffer_ = 0;
    int count_ = 0;
};

Bytes pageContent(size_t size) {
    std::mt19937 random(1);
    Bytes data;
    while (data.size() < size) {
        const std::string line = "BT /F" + std::to_string(random() % 9) + " 10 Tf " + std::to_string(random() % 600) +
                                 " " + std::to_string(random() % 800) + " Td (word " + std::to_string(random()) +
                                 ") Tj ET\n";
        data.insert(data.end(), line.begin(), line.end());
    }
    return data;
}

// Rows of an RGB image 1000 pixels wide, each behind the PNG tag for Up.
Bytes imageRows(size_t size) {
    std::mt19937 random(2);
    Bytes data;
    while (data.size() < size) {
        data.push_back(2);
        for (int i = 0; i < 3000; ++i) data.push_back(static_cast<uint8_t>(random() % 4));
    }
    return data;
}

void inflate(benchmark::State& state, const Bytes& encoded, const PdfObjectValue& parameters, size_t decodedSize) {
    Bytes block(65536);
    for (auto _ : state) {
        auto source = std::make_unique<MemStream>(encoded, PdfObjectValue());
        // Taken before the move, because source may be empty by the time the arguments are
        // evaluated.
        Stream* base = source.get();
        std::unique_ptr<Stream> flate = Stream::createFilter(base, "FlateDecode", std::move(source), parameters);
        flate->restart();
        size_t total = 0;
        for (int n; (n = flate->readBlock(block.data(), static_cast<int>(block.size()))) > 0;) total += n;
        if (total != decodedSize) {
            state.SkipWithError("the data did not inflate to its full size");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decodedSize));
}

void BM_InflateContent(benchmark::State& state) {
    // Static, so that repeated calls by the benchmark library neither rebuild nor re-encode the
    // data.
    static const Bytes data = pageContent(4 << 20);
    static const Bytes encoded = FixedDeflater().encode(data);
    inflate(state, encoded, PdfObjectValue(), data.size());
}
BENCHMARK(BM_InflateContent)->Unit(benchmark::kMillisecond);

void BM_InflateWithPngPredictor(benchmark::State& state) {
    static const Bytes data = imageRows(4 << 20);
    static const Bytes encoded = FixedDeflater().encode(data);
    PdfObjectValue parameters;
    parameters.initDictionary(nullptr);
    for (const auto& [key, value] : {std::pair{"Predictor", 12}, std::pair{"Columns", 1000}, std::pair{"Colors", 3}}) {
        PdfObjectValue item;
        item.initInteger(value);
        parameters.dictionaryValue()->addEntry(key, std::move(item));
    }
    // Each 3001-byte row loses its tag: 1398 rows, 4,195,398 bytes in, give 4,194,000 out.
    inflate(state, encoded, parameters, data.size() / 3001 * 3000);
}
BENCHMARK(BM_InflateWithPngPredictor)->Unit(benchmark::kMillisecond);

}  // namespace
