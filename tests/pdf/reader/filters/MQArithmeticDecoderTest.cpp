#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "MQTestEncoder.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/filters/MQArithmeticDecoder.h"

namespace mq_arithmetic_decoder_test {

namespace {

using Bytes = std::vector<uint8_t>;

MemStream memoryStream(Bytes bytes) {
    return MemStream(std::move(bytes), PdfObjectValue());
}

struct Decision {
    int context;
    int bit;
};

// Decisions skewed per context, so that states move both ways.
std::vector<Decision> randomDecisions(std::mt19937& random, size_t count, int contexts) {
    std::vector<double> bias{};
    bias.resize(size_t(contexts));
    for (double& b : bias) b = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    std::vector<Decision> decisions(count);
    for (Decision& d : decisions) {
        d.context = int(random() % uint32_t(contexts));
        d.bit = std::uniform_real_distribution<double>(0.0, 1.0)(random) < bias[size_t(d.context)] ? 1 : 0;
    }
    return decisions;
}

Bytes encodeAll(const std::vector<Decision>& decisions, int contexts) {
    MQTestEncoder encoder(contexts);
    for (const Decision& d : decisions) encoder.encode(d.context, d.bit);
    return encoder.finish();
}

TEST(MQArithmeticDecoderTest, ProbabilityTableKeepsTheEstimatorsShape) {
    const auto& table = MQArithmeticDecoder::kProbabilities;
    EXPECT_EQ(table[0].qe, 0x56010000u);
    for (int i = 0; i < MQArithmeticDecoder::kStateCount; ++i) {
        SCOPED_TRACE(i);
        const MQProbability& row = table[i];
        // Qe is a 16-bit odd value below one half, kept in the upper half.
        EXPECT_EQ(row.qe & 0xFFFF, 0u);
        EXPECT_EQ((row.qe >> 16) & 1, 1u);
        EXPECT_LE(row.qe, 0x56010000u);
        ASSERT_LT(row.nextIfMps, MQArithmeticDecoder::kStateCount);
        ASSERT_LT(row.nextIfLps, MQArithmeticDecoder::kStateCount);
        // An MPS never makes the LPS more probable; the swap happens only in
        // the three states where both symbols are about equally likely.
        EXPECT_LE(table[row.nextIfMps].qe, row.qe);
        EXPECT_EQ(row.switchMps != 0, i == 0 || i == 6 || i == 14);
    }
    // State 46 is the fixed one-half state of the uniform contexts; the
    // adaptive states never reach it.
    EXPECT_EQ(table[46].nextIfMps, 46);
    EXPECT_EQ(table[46].nextIfLps, 46);
    for (int i = 0; i < 46; ++i) {
        EXPECT_NE(table[i].nextIfMps, 46);
        EXPECT_NE(table[i].nextIfLps, 46);
    }
}

TEST(MQArithmeticDecoderTest, DecodesTheStandardTestSequence) {
    // The coder's published test: 256 decisions in one context.
    const Bytes decisions = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                             0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                             0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
    const Bytes encoded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D, 0xBB,
                           0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
    MemStream stream = memoryStream(encoded);
    MQArithmeticDecoder decoder;
    MQContextStates states(1);
    decoder.attachSource(&stream);
    decoder.beginDecoding();
    for (size_t i = 0; i < decisions.size() * 8; ++i) {
        const int expected = (decisions[i / 8] >> (7 - i % 8)) & 1;
        ASSERT_EQ(decoder.decodeDecision(0, states), expected) << "decision " << i;
    }
    // The marker FF AC ends the input: the decoder reads no further.
    EXPECT_EQ(decoder.bytesConsumed(), encoded.size());

    // The encoder of the tests writes the same code word.
    MQTestEncoder encoder(1);
    for (size_t i = 0; i < decisions.size() * 8; ++i) encoder.encode(0, (decisions[i / 8] >> (7 - i % 8)) & 1);
    const Bytes word = encoder.finish();
    EXPECT_EQ(word, Bytes(encoded.begin(), encoded.end() - 2));
}

TEST(MQArithmeticDecoderTest, RoundTripsRandomDecisionsInBothModes) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const int contexts = 1 + trial % 19;
        const auto decisions = randomDecisions(random, 200 + size_t(trial) * 150, contexts);
        const Bytes word = encodeAll(decisions, contexts);
        for (bool limited : {false, true}) {
            MemStream stream = memoryStream(word);
            MQArithmeticDecoder decoder;
            MQContextStates states(contexts);
            if (limited) {
                decoder.limitToSegment(&stream, int32_t(word.size()));
            } else {
                decoder.attachSource(&stream);
            }
            decoder.beginDecoding();
            for (size_t i = 0; i < decisions.size(); ++i) {
                ASSERT_EQ(decoder.decodeDecision(decisions[i].context, states), decisions[i].bit)
                    << "decision " << i << (limited ? " limited" : " unlimited");
            }
        }
    }
}

TEST(MQArithmeticDecoderTest, InitialStatesOfTheTableAreUsed) {
    // A context set to the uniform state codes its decisions at even odds,
    // which a decoder starting at state 0 would read differently.
    std::mt19937 random(3);
    std::vector<Decision> decisions = randomDecisions(random, 300, 2);
    MQTestEncoder encoder(2);
    encoder.setState(1, 46, 0);
    encoder.setState(0, 4, 1);
    for (const Decision& d : decisions) encoder.encode(d.context, d.bit);
    MemStream stream = memoryStream(encoder.finish());
    MQArithmeticDecoder decoder;
    MQContextStates states(2);
    states.setState(1, 46, 0);
    states.setState(0, 4, 1);
    EXPECT_EQ(states.stateIndex(0), 4);
    EXPECT_EQ(states.mps(0), 1);
    auto copied = states.copy();
    decoder.attachSource(&stream);
    decoder.beginDecoding();
    for (const Decision& d : decisions) ASSERT_EQ(decoder.decodeDecision(d.context, states), d.bit);

    // The copy kept the starting states; copyFrom and reset overwrite.
    EXPECT_EQ(copied->stateIndex(1), 46);
    states.copyFrom(*copied);
    EXPECT_EQ(states.stateIndex(0), 4);
    states.reset();
    EXPECT_EQ(states.stateIndex(1), 0);
    EXPECT_EQ(states.mps(0), 0);
}

// Splits one code word into two segments with foreign bytes between them, as
// a code-block's data sits in two packets: decoding must not depend on where
// the split falls, whether the decoder stopped short of it or had to make up
// bytes past it.
TEST(MQArithmeticDecoderTest, BlockFedInTwoSegmentsEqualsItFedWhole) {
    std::mt19937 random(11);
    int madeUp = 0;
    int keptForLater = 0;
    for (int trial = 0; trial < 30; ++trial) {
        const int contexts = 19;
        const auto decisions = randomDecisions(random, 600, contexts);
        const Bytes word = encodeAll(decisions, contexts);
        const size_t firstCount = 50 + random() % 500;

        // Where the decoder stands in the data after the first decisions.
        MemStream wholeStream = memoryStream(word);
        MQArithmeticDecoder whole;
        MQContextStates wholeStates(contexts);
        whole.limitToSegment(&wholeStream, int32_t(word.size()));
        whole.beginDecoding();
        for (size_t i = 0; i < firstCount; ++i) whole.decodeDecision(decisions[i].context, wholeStates);
        const int reached = int(whole.bytesConsumed());

        for (int delta = -3; delta <= 3; ++delta) {
            const int split = std::clamp(reached + delta, 0, int(word.size()));
            SCOPED_TRACE(testing::Message() << "trial " << trial << " split " << split << " reached " << reached);
            Bytes packets(word.begin(), word.begin() + split);
            const Bytes foreign = {0x12, 0xFF, 0x34};
            packets.insert(packets.end(), foreign.begin(), foreign.end());
            packets.insert(packets.end(), word.begin() + split, word.end());
            MemStream stream = memoryStream(packets);
            MQArithmeticDecoder decoder;
            MQContextStates states(contexts);
            decoder.limitToSegment(&stream, split);
            decoder.beginDecoding();
            bool firstMatched = true;
            for (size_t i = 0; i < firstCount; ++i) {
                firstMatched &= decoder.decodeDecision(decisions[i].context, states) == decisions[i].bit;
            }
            decoder.finishSegment();
            EXPECT_EQ(stream.position(), split) << "the source is left after the first segment";
            for (size_t i = 0; i < foreign.size(); ++i) stream.readChar();
            decoder.continueWithSegment(int32_t(word.size()) - split);
            // With too few real bytes the first decisions may come out
            // wrong; the rest can only be right when they did not.
            if (!firstMatched) continue;
            (delta < 0 ? madeUp : keptForLater)++;
            for (size_t i = firstCount; i < decisions.size(); ++i) {
                ASSERT_EQ(decoder.decodeDecision(decisions[i].context, states), decisions[i].bit) << "decision " << i;
            }
            decoder.finishSegment();
            EXPECT_EQ(stream.position(), int64_t(packets.size()));
        }
    }
    EXPECT_GT(madeUp, 20);
    EXPECT_GT(keptForLater, 20);
}

TEST(MQArithmeticDecoderTest, MarkerEndsUnlimitedInputButIsDataInLimitedMode) {
    // FF 90 is a marker to a JBIG2 segment: the bytes after it are never
    // read and the code register receives 1-bits, as from FF FF.
    std::mt19937 random(5);
    const Bytes prefix = {0x4A, 0x13, 0x80, 0x07};
    Bytes withMarker = prefix;
    withMarker.insert(withMarker.end(), {0xFF, 0x90, 0x00, 0x55, 0xAA});
    Bytes withOnes = prefix;
    withOnes.insert(withOnes.end(), {0xFF, 0xFF});
    auto decodeUnlimited = [](Bytes bytes, uint32_t* consumed) {
        MemStream stream = memoryStream(std::move(bytes));
        MQArithmeticDecoder decoder;
        MQContextStates states(1);
        decoder.attachSource(&stream);
        decoder.beginDecoding();
        std::vector<int> bits;
        for (int i = 0; i < 200; ++i) bits.push_back(decoder.decodeDecision(0, states));
        if (consumed) *consumed = decoder.bytesConsumed();
        return bits;
    };
    uint32_t consumed = 0;
    EXPECT_EQ(decodeUnlimited(withMarker, &consumed), decodeUnlimited(withOnes, nullptr));
    EXPECT_EQ(consumed, prefix.size() + 2);

    // A code-block's length is known: the same pair is two data bytes and
    // everything up to the length is read.
    MemStream stream = memoryStream(withMarker);
    MQArithmeticDecoder decoder;
    MQContextStates states(1);
    decoder.limitToSegment(&stream, int32_t(withMarker.size()));
    decoder.beginDecoding();
    std::vector<int> bits;
    for (int i = 0; i < 200; ++i) bits.push_back(decoder.decodeDecision(0, states));
    EXPECT_EQ(decoder.bytesConsumed(), withMarker.size());
    EXPECT_NE(bits, decodeUnlimited(withOnes, nullptr));
}

TEST(MQArithmeticDecoderTest, ContinuingAfterAnExactlyConsumedSegmentOnlyExtendsIt) {
    MemStream stream = memoryStream({0x10, 0x20, 0x30, 0x40});
    MQArithmeticDecoder decoder;
    decoder.limitToSegment(&stream, 3);
    decoder.beginDecoding();  // reads the three bytes of the segment
    decoder.finishSegment();
    EXPECT_EQ(decoder.bytesConsumed(), 3u);
    decoder.continueWithSegment(1);
    EXPECT_EQ(decoder.bytesConsumed(), 3u) << "nothing is read before it is needed";
    decoder.finishSegment();
    EXPECT_EQ(decoder.bytesConsumed(), 4u);
}

// The integer procedure of the bi-level standard, encoded here from its
// description: sign, a prefix choosing the range, the offset bits.
void encodeInteger(MQTestEncoder& encoder, bool outOfBand, int64_t value) {
    uint32_t prev = 1;
    auto put = [&](int bit) {
        encoder.encode(int(prev), bit);
        prev = prev < 256 ? (prev << 1) | uint32_t(bit) : (((prev << 1) | uint32_t(bit)) & 511) | 256;
    };
    const int sign = outOfBand || value < 0 ? 1 : 0;
    const int64_t magnitude = outOfBand ? 0 : value < 0 ? -value : value;
    struct Range {
        int prefixOnes;
        int bits;
        int64_t offset;
    };
    const Range ranges[] = {{0, 2, 0}, {1, 4, 4}, {2, 6, 20}, {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
    const Range* range = &ranges[5];
    for (const Range& r : ranges) {
        if (magnitude < r.offset + (int64_t{1} << r.bits)) {
            range = &r;
            break;
        }
    }
    put(sign);
    for (int i = 0; i < range->prefixOnes; ++i) put(1);
    if (range->prefixOnes < 5) put(0);
    const int64_t offset = magnitude - range->offset;
    for (int i = range->bits - 1; i >= 0; --i) put(int((offset >> i) & 1));
}

TEST(MQArithmeticDecoderTest, IntegersAndSymbolIdsRoundTrip) {
    // The longest range takes 32 bits above 4436: its ends lie past 32-bit
    // integers either way.
    // The longest range reaches 2^32 + 4435: its ends and 2^32 lie past
    // 32-bit integers.
    constexpr int64_t kLargest = (int64_t{1} << 32) - 1 + 4436;
    const int64_t values[] = {0,   1,   -1,    3,    4,     -19,         20,         83,       84,
                              339, 340, -4435, 4436, 70000, -2000000000, 4294967296, kLargest, -kLargest};
    MQTestEncoder encoder(512);
    MQTestEncoder idEncoder(1 << 5);
    for (int64_t v : values) encodeInteger(encoder, false, v);
    encodeInteger(encoder, true, 0);
    Bytes word = encoder.finish();
    // Symbol IDs: code length 5, values 0, 17, 31.
    MQTestEncoder symbols(1 << 5);
    for (uint32_t id : {0u, 17u, 31u}) {
        uint32_t prev = 1;
        for (int i = 4; i >= 0; --i) {
            const int bit = int((id >> i) & 1);
            symbols.encode(int(prev), bit);
            prev = (prev << 1) | uint32_t(bit);
        }
    }
    const Bytes idWord = symbols.finish();

    MemStream stream = memoryStream(word);
    MQArithmeticDecoder decoder;
    MQContextStates states(512);
    decoder.attachSource(&stream);
    decoder.beginDecoding();
    for (int64_t v : values) {
        int64_t decoded = 12345;
        ASSERT_TRUE(decoder.decodeInteger(states, decoded)) << v;
        EXPECT_EQ(decoded, v);
    }
    int64_t ignored = 0;
    EXPECT_FALSE(decoder.decodeInteger(states, ignored)) << "S = 1 with value 0 is out of band";

    MemStream idStream = memoryStream(idWord);
    MQContextStates idStates(1 << 5);
    decoder.attachSource(&idStream);
    decoder.beginDecoding();
    EXPECT_EQ(decoder.decodeSymbolId(5, idStates), 0u);
    EXPECT_EQ(decoder.decodeSymbolId(5, idStates), 17u);
    MQContextStates untouched(1);
    EXPECT_EQ(decoder.decodeSymbolId(0, untouched), 0u) << "code length 0 decodes nothing";
    EXPECT_EQ(decoder.decodeSymbolId(5, idStates), 31u);
}

}  // namespace

}  // namespace mq_arithmetic_decoder_test
