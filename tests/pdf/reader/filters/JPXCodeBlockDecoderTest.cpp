/*
 * Checks the JPX code-block decoder, mostly by round trip: a coder in the test turns signed
 * coefficients into codeword segments, and the decoder must give the same coefficients back.
 * Tier1TestEncoder walks the bit-planes from the top, sends each decision to the arithmetic coder
 * or to RawTestWriter, and closes words where the style asks for it. Its per-coefficient flags
 * carry over between passes, so the passes depend on their order. decodeBlock joins the words and
 * decodes them into a Samples array with a margin. Other tests use shortened words, a mismatched
 * style, made-up bytes and an unfinished plane.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "FilterTestSupport.h"
#include "MQTestEncoder.h"
#include "pdf/reader/filters/JPXCodeBlockDecoder.h"
#include "pdf/reader/filters/JPXTransforms.h"

namespace jpx_code_block_decoder_test {

namespace {

// Raw bits of the passes that selective arithmetic coding bypass leaves
// uncoded: most significant first, a 0 bit stuffed after each 0xFF byte,
// the last byte padded with 0, 1, 0, ...
class RawTestWriter {
public:
    // `bit` must be 0 or 1, since it is ORed in whole. After a 0xFF byte the capacity is 7, so the
    // next byte is flushed with its top bit still 0: that is the stuffed bit.
    void put(int bit) {
        byte_ = (byte_ << 1) | uint32_t(bit);
        if (++bits_ == capacity_) flushByte();
    }
    // Padding stops as soon as bits_ is back at 0, so a word ending on a byte boundary gets none.
    // The bits 101 are filled up to 10101010, 0xAA. The capacity returns to 8 because the next
    // word starts afresh, even if this one ended in 0xFF.
    Bytes finish() {
        for (int pad = 0; bits_ > 0; pad ^= 1) put(pad);
        Bytes word;
        word.swap(out_);
        capacity_ = 8;
        return word;
    }

private:
    void flushByte() {
        out_.push_back(uint8_t(byte_));
        capacity_ = byte_ == 0xFF ? 7 : 8;
        byte_ = 0;
        bits_ = 0;
    }
    Bytes out_;
    uint32_t byte_ = 0;
    int bits_ = 0;
    int capacity_ = 8;
};

// The code-block coder, written here from the standard's description of the
// three passes with plain per-coefficient state, to check the decoder
// against: significance propagation, magnitude refinement, cleanup with
// run-length coding, the raw passes of bypass, and the code-block styles.
class Tier1TestEncoder {
public:
    // words and passesPerWord run in parallel. segments() takes the lengths from the words as they
    // are when it is called, so a test may shorten words after coding and the lengths follow while
    // the pass counts stay.
    struct Output {
        // The codeword segments and the passes each carries.
        std::vector<Bytes> words;
        std::vector<uint32_t> passesPerWord;
        int passCount = 0;

        Bytes data() const {
            Bytes all;
            for (const Bytes& w : words) all.insert(all.end(), w.begin(), w.end());
            return all;
        }
        std::vector<JPXCodewordSegment> segments() const {
            std::vector<JPXCodewordSegment> out;
            for (size_t i = 0; i < words.size(); ++i) out.push_back({uint32_t(words[i].size()), passesPerWord[i]});
            return out;
        }
    };

    // The 19 contexts are 0 to 8 for significance, 9 to 13 for signs, 14 to 16 for refinement, 17
    // for runs and 18 for run positions and segmentation symbols.
    Tier1TestEncoder(int width, int height, JPXBandOrientation orientation, uint8_t style)
        : w_(width), h_(height), orientation_(orientation), style_(style), mq_(19) {
        resetContexts();
    }

    // `values` holds width times height coefficients row by row, with magnitudes below
    // 2^bitPlanes. The contexts are set up in the constructor and not here, so the tests make a
    // new coder for each block.
    Output encode(const std::vector<int32_t>& values, int bitPlanes, int passLimit = 1 << 30) {
        values_ = values;
        significant_.assign(values.size(), false);
        visited_.assign(values.size(), false);
        refined_.assign(values.size(), false);
        Output out;
        uint32_t passesInWord = 0;
        for (int plane = bitPlanes - 1; plane >= 0; --plane) {
            // The top plane has only a cleanup pass, as nothing is significant yet for the other
            // two to work on. N planes therefore take 3N - 2 passes.
            for (int pass = plane == bitPlanes - 1 ? 2 : 0; pass < 3 && out.passCount < passLimit; ++pass) {
                // With bypass the first four bit-planes (ten passes) are
                // arithmetic; after them only the cleanup passes are.
                raw_ = (style_ & kJPXStyleBypass) && out.passCount >= 10 && pass != 2;
                if (pass == 0) significancePass(plane);
                if (pass == 1) refinementPass(plane);
                if (pass == 2) cleanupPass(plane);
                ++out.passCount;
                ++passesInWord;
                if (style_ & kJPXStyleResetProbabilities) resetContexts();
                // passCount already includes this pass, so under bypass the tenth pass, the fourth
                // plane's cleanup, ends the first word. After it a significance and a refinement
                // pass share a raw word and each cleanup has its own: five planes, 13 passes, give
                // words of 10, 2 and 1 passes.
                const bool terminated = (style_ & kJPXStyleTerminateEachPass) ||
                                        ((style_ & kJPXStyleBypass) && out.passCount >= 10 && pass != 0);
                if (terminated) {
                    out.words.push_back(raw_ ? rawWriter_.finish() : mq_.finish());
                    out.passesPerWord.push_back(passesInWord);
                    passesInWord = 0;
                }
            }
        }
        // Passes not yet closed form the last word; with neither terminating style that is the
        // whole block. raw_ still tells how the last pass was coded.
        if (passesInWord > 0) {
            out.words.push_back(raw_ ? rawWriter_.finish() : mq_.finish());
            out.passesPerWord.push_back(passesInWord);
        }
        return out;
    }

private:
    // Three contexts start from states of their own: the one for no significant neighbour, the run
    // context, and context 18, whose state 46 never adapts and stays near even odds.
    void resetContexts() {
        mq_.resetStates();
        mq_.setState(0, 4, 0);
        mq_.setState(17, 3, 0);
        mq_.setState(18, 46, 0);
    }

    void code(int context, int decision) {
        if (raw_) {
            rawWriter_.put(decision);
        } else {
            mq_.encode(context, decision);
        }
    }

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    // A neighbour's significance as the coefficient at row y sees it.
    bool sig(int x, int y, int fromY) const {
        // Neighbours outside the block count as insignificant. Under the causal style the last row
        // of a stripe also ignores the row below: row 3 does not see row 4, while row 2 still sees
        // row 3.
        if (!inside(x, y)) return false;
        if ((style_ & kJPXStyleVerticallyCausal) && y > fromY && fromY % 4 == 3) return false;
        return significant_[size_t(y * w_ + x)];
    }
    int signOf(int x, int y, int fromY) const {
        if (!sig(x, y, fromY)) return 0;
        return values_[size_t(y * w_ + x)] < 0 ? -1 : 1;
    }

    // The result is 0 exactly when no visible neighbour is significant, and the passes rely on
    // that to choose their coefficients. HH looks at the diagonals first, HL swaps the horizontal
    // and vertical counts. One horizontal and two diagonal neighbours give 6 in LL but 7 in HH.
    int context(int x, int y) const {
        int h = sig(x - 1, y, y) + sig(x + 1, y, y);
        int v = sig(x, y - 1, y) + sig(x, y + 1, y);
        const int d = sig(x - 1, y - 1, y) + sig(x + 1, y - 1, y) + sig(x - 1, y + 1, y) + sig(x + 1, y + 1, y);
        if (orientation_ == JPXBandOrientation::HH) {
            const int hv = h + v;
            if (d >= 3) return 8;
            if (d == 2) return hv >= 1 ? 7 : 6;
            if (d == 1) return hv >= 2 ? 5 : hv == 1 ? 4 : 3;
            return hv >= 2 ? 2 : hv == 1 ? 1 : 0;
        }
        if (orientation_ == JPXBandOrientation::HL) std::swap(h, v);
        if (h == 2) return 8;
        if (h == 1) return v >= 1 ? 7 : d >= 1 ? 6 : 5;
        if (v == 2) return 4;
        if (v == 1) return 3;
        return d >= 2 ? 2 : d == 1 ? 1 : 0;
    }

    // The neighbours' signs predict this one, and the arithmetic coder gets only whether the
    // prediction failed. With a negative left and a positive upper neighbour, hc is -1 and vc is
    // 1, so the context is 11 and xorBit 1, and a negative coefficient codes 0. Raw passes write
    // the sign itself.
    void encodeSign(int x, int y) {
        const int hc = std::clamp(signOf(x - 1, y, y) + signOf(x + 1, y, y), -1, 1);
        const int vc = std::clamp(signOf(x, y - 1, y) + signOf(x, y + 1, y), -1, 1);
        int cx, xorBit;
        if (hc == 0) {
            cx = vc == 0 ? 9 : 10;
            xorBit = vc < 0;
        } else {
            cx = vc == 0 ? 12 : (vc == hc ? 13 : 11);
            xorBit = hc < 0;
        }
        const int negative = values_[size_t(y * w_ + x)] < 0;
        if (raw_) {
            rawWriter_.put(negative);
        } else {
            mq_.encode(cx, negative ^ xorBit);
        }
        // Set at once, so that coefficients later in the same pass already count this one as a
        // significant neighbour.
        significant_[size_t(y * w_ + x)] = true;
    }

    // Planes are cut from the magnitude, since the sign is coded apart: -3 has a 1 in plane 1,
    // where its two's complement form has a 0.
    int bit(int x, int y, int plane) const { return (std::abs(values_[size_t(y * w_ + x)]) >> plane) & 1; }

    template <typename Visit>
    void stripes(Visit visit) {
        for (int y0 = 0; y0 < h_; y0 += 4) {
            for (int x = 0; x < w_; ++x) visit(x, y0, std::min(y0 + 4, h_));
        }
    }

    void significancePass(int plane) {
        stripes([&](int x, int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const size_t i = size_t(y * w_ + x);
                if (significant_[i] || context(x, y) == 0) continue;
                code(context(x, y), bit(x, y, plane));
                if (bit(x, y, plane)) encodeSign(x, y);
                // Set for a 0 bit too. It keeps the cleanup from coding the coefficient again, and
                // the refinement pass from refining one that has only now become significant.
                visited_[i] = true;
            }
        });
    }

    void refinementPass(int plane) {
        stripes([&](int x, int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const size_t i = size_t(y * w_ + x);
                if (!significant_[i] || visited_[i]) continue;
                // Context 16 serves every refinement after the first; the first takes 15 or 14,
                // depending on whether a neighbour is significant.
                const int cx = refined_[i] ? 16 : context(x, y) ? 15 : 14;
                code(cx, bit(x, y, plane));
                refined_[i] = true;
                visited_[i] = true;
            }
        });
    }

    void cleanupPass(int plane) {
        stripes([&](int x, int y0, int y1) {
            int y = y0;
            // A run needs a full column of four coefficients, all still uncoded in this plane and
            // without significant neighbours. Columns of a lower last stripe are coded one by one.
            bool run = y1 - y0 == 4;
            for (int k = y0; k < y1 && run; ++k) {
                const size_t i = size_t(k * w_ + x);
                run = !significant_[i] && !visited_[i] && context(x, k) == 0;
            }
            if (run) {
                int first = 4;
                for (int k = 0; k < 4 && first == 4; ++k) {
                    if (bit(x, y0 + k, plane)) first = k;
                }
                // One decision says whether the column has a 1 bit at all; if so, two more give
                // its row, high bit first. For first = 2 the decisions are 1, 1, 0. The 1 bit
                // itself is implied, so only the sign follows and the loop goes on in row 3.
                mq_.encode(17, first < 4);
                // Leaves only this column; the scan goes on with the next one.
                if (first == 4) return;
                mq_.encode(18, first >> 1);
                mq_.encode(18, first & 1);
                encodeSign(x, y0 + first);
                y = y0 + first + 1;
            }
            for (; y < y1; ++y) {
                const size_t i = size_t(y * w_ + x);
                if (significant_[i] || visited_[i]) continue;
                mq_.encode(context(x, y), bit(x, y, plane));
                if (bit(x, y, plane)) encodeSign(x, y);
            }
        });
        // Visited marks belong to one plane. Left set, they would make the next plane's refinement
        // and cleanup passes skip coefficients.
        std::fill(visited_.begin(), visited_.end(), false);
        if (style_ & kJPXStyleSegmentationSymbols) {
            for (int b : {1, 0, 1, 0}) mq_.encode(18, b);
        }
    }

    int w_, h_;
    JPXBandOrientation orientation_;
    uint8_t style_;
    MQTestEncoder mq_;
    RawTestWriter rawWriter_;
    bool raw_ = false;
    std::vector<int32_t> values_;
    // One flag per coefficient, row by row. significant_ and refined_ last for the whole block,
    // visited_ until the cleanup of its plane.
    std::vector<bool> significant_, visited_, refined_;
};

// Sparse values below 2^bitPlanes, so that runs, isolated coefficients and
// dense areas all occur.
std::vector<int32_t> randomValues(std::mt19937& random, int width, int height, int bitPlanes) {
    std::vector<int32_t> values(size_t(width * height));
    const int32_t limit = (1 << bitPlanes) - 1;
    for (int32_t& v : values) {
        if (random() % 3 != 0) continue;
        v = int32_t(random() % uint32_t(limit)) + 1;
        // Shifting by 0 to bitPlanes - 1 places spreads the magnitudes over all planes, so
        // coefficients become significant at different depths. Some end up as 0.
        v >>= random() % uint32_t(bitPlanes);
        if (random() & 1) v = -v;
    }
    return values;
}

// The block sits inside a larger sample array, with a margin that must stay
// untouched.
struct Samples {
    static constexpr int kMargin = 3;
    Samples(int width, int height)
        : width(width), stride(size_t(width + 2 * kMargin)), data(stride * size_t(height + 2 * kMargin), 0) {}
    // The first sample inside the margin. A 2x1 block has a stride of 8 and 56 samples in all, and
    // starts at index 3 * 8 + 3 = 27.
    int32_t* block() { return data.data() + kMargin * stride + kMargin; }
    std::vector<int32_t> blockValues(int height) {
        std::vector<int32_t> out;
        for (int y = 0; y < height; ++y) out.insert(out.end(), block() + y * stride, block() + y * stride + width);
        return out;
    }
    size_t nonZero() const {
        return size_t(std::count_if(data.begin(), data.end(), [](int32_t v) { return v; }));
    }
    int width;
    size_t stride;
    // Must stay declared after stride: members are initialised in declaration order, and the size
    // is computed from stride.
    std::vector<int32_t> data;
};

struct BlockCase {
    int width, height;
    JPXBandOrientation orientation;
    uint8_t style;
};

// Heights such as 9, 11, 13 and 17 leave a last stripe of fewer than four rows. The coder pays no
// attention to predictable termination, so that case checks that the flag leaves the decoded
// values alone. Bypass is left to the next test.
const BlockCase kBlockCases[] = {
    {1, 1, JPXBandOrientation::LL, 0},
    {4, 4, JPXBandOrientation::LL, 0},
    {17, 9, JPXBandOrientation::HL, 0},
    {9, 17, JPXBandOrientation::LH, 0},
    {32, 32, JPXBandOrientation::HH, 0},
    {5, 13, JPXBandOrientation::HL, kJPXStyleResetProbabilities},
    {16, 11, JPXBandOrientation::HH, kJPXStyleTerminateEachPass},
    {12, 12, JPXBandOrientation::LH, kJPXStyleVerticallyCausal},
    {7, 20, JPXBandOrientation::LL, kJPXStyleSegmentationSymbols},
    {64, 8, JPXBandOrientation::HH, kJPXStylePredictableTermination},
    {20, 20, JPXBandOrientation::HL,
     kJPXStyleResetProbabilities | kJPXStyleTerminateEachPass | kJPXStyleVerticallyCausal |
         kJPXStyleSegmentationSymbols},
};

// Decodes what `encoder` wrote for `values` into a block inside a larger
// array, and checks that nothing outside the block changed.
std::vector<int32_t> decodeBlock(const Tier1TestEncoder::Output& coded, int width, int height,
                                 JPXBandOrientation orientation, uint8_t style, int* bitPlanes = nullptr) {
    const Bytes data = coded.data();
    Samples samples(width, height);
    JPXCodeBlockDecoder decoder(uint32_t(width), uint32_t(height), orientation, style);
    decoder.decode(data.data(), data.size(), coded.segments(), samples.block(), samples.stride);
    const std::vector<int32_t> values = samples.blockValues(height);
    // The block is part of the array, so equal counts of non-zero samples mean that the margin is
    // still all zero.
    EXPECT_EQ(samples.nonZero(), size_t(std::count_if(values.begin(), values.end(), [](int v) { return v; })))
        << "nothing written outside the block";
    if (bitPlanes) *bitPlanes = decoder.decodedBitPlanes();
    return values;
}

TEST(JPXCodeBlockDecoderTest, DecodesWhatTheCoderWroteForEveryStyleAndBand) {
    std::mt19937 random(21);
    for (const BlockCase& c : kBlockCases) {
        for (int bitPlanes : {1, 3, 9}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " band " << int(c.orientation) << " style "
                                            << int(c.style) << " planes " << bitPlanes);
            const auto values = randomValues(random, c.width, c.height, bitPlanes);
            Tier1TestEncoder encoder(c.width, c.height, c.orientation, c.style);
            ReportLog reports;
            int decodedPlanes = 0;
            EXPECT_EQ(decodeBlock(encoder.encode(values, bitPlanes), c.width, c.height, c.orientation, c.style,
                                  &decodedPlanes),
                      values);
            // The count follows from the passes and not from the values: a block whose top planes
            // are empty still reports all of them.
            EXPECT_EQ(decodedPlanes, bitPlanes);
            EXPECT_TRUE(reports.messages().empty());
        }
    }
}

// Every combination of the six code-block styles, with enough bit-planes
// that bypass codes raw passes and a raw pair is cut short at the end.
TEST(JPXCodeBlockDecoderTest, EveryCombinationOfStylesWithBypassDecodes) {
    std::mt19937 random(64);
    const JPXBandOrientation orientations[] = {JPXBandOrientation::LL, JPXBandOrientation::HL, JPXBandOrientation::LH,
                                               JPXBandOrientation::HH};
    for (int style = 0; style < 64; ++style) {
        // Four planes are 10 passes, which end just before the first raw one; five add one raw
        // pair, eleven add seven.
        for (int bitPlanes : {4, 5, 11}) {
            const int width = 5 + style % 13;
            const int height = 3 + style % 11;
            const JPXBandOrientation orientation = orientations[style % 4];
            SCOPED_TRACE(testing::Message() << "style " << style << " planes " << bitPlanes);
            const auto values = randomValues(random, width, height, bitPlanes);
            Tier1TestEncoder encoder(width, height, orientation, uint8_t(style));
            EXPECT_EQ(decodeBlock(encoder.encode(values, bitPlanes), width, height, orientation, uint8_t(style)),
                      values);
        }
    }
}

// A raw segment that ends early reads as 1-bits, an arithmetic one as 0xFF
// bytes: the block stays inside its bounds either way.
TEST(JPXCodeBlockDecoderTest, SegmentsCutShortDecodeWithinTheBlock) {
    std::mt19937 random(5);
    const auto values = randomValues(random, 16, 16, 8);
    Tier1TestEncoder encoder(16, 16, JPXBandOrientation::HH, kJPXStyleBypass);
    Tier1TestEncoder::Output coded = encoder.encode(values, 8);
    ASSERT_GT(coded.words.size(), 3u);
    // Each word loses its second half but keeps its pass count, so the decoder runs out of data
    // inside every segment. The decoded values are not compared; the margin check in decodeBlock
    // and the plane count are what matter.
    for (Bytes& word : coded.words) word.resize(word.size() / 2);
    int bitPlanes = 0;
    decodeBlock(coded, 16, 16, JPXBandOrientation::HH, kJPXStyleBypass, &bitPlanes);
    EXPECT_EQ(bitPlanes, 8);
}

TEST(JPXCodeBlockDecoderTest, WrongSegmentationSymbolIsReportedAndDecodingGoesOn) {
    // The largest magnitude is 7, so three planes hold all the values. The coder writes no symbols
    // while the decoder is told to expect them.
    const std::vector<int32_t> values = {5, 0, -3, 1, 0, 0, 7, -2, 4};
    Tier1TestEncoder encoder(3, 3, JPXBandOrientation::LL, 0);
    ReportLog reports;
    int bitPlanes = 0;
    decodeBlock(encoder.encode(values, 3), 3, 3, JPXBandOrientation::LL, kJPXStyleSegmentationSymbols, &bitPlanes);
    EXPECT_TRUE(reports.contains("Missing or invalid segmentation symbol in JPX stream"));
    EXPECT_EQ(bitPlanes, 3);
}

TEST(JPXCodeBlockDecoderTest, PassesBeyondThirtyOneBitPlanesAreSkipped) {
    // Made-up data: the block stays within its bounds and its 32-bit range
    // whatever the pass count.
    const Bytes data(40, 0x5A);
    Samples samples(4, 4);
    JPXCodeBlockDecoder decoder(4, 4, JPXBandOrientation::LL, 0);
    // 31 planes take 3 * 31 - 2 = 91 passes, so the 164 passes of the first segment alone go past
    // the limit.
    decoder.decode(data.data(), data.size(), {{20, 164}, {20, 164}}, samples.block(), samples.stride);
    EXPECT_EQ(decoder.decodedBitPlanes(), 31);
}

// A coefficient that became significant in the unfinished bit-plane has one
// bit less than its neighbours: dequantisation shifts it one place less.
TEST(JPXCodeBlockDecoderTest, TouchedCoefficientsOfAnUnfinishedPlaneShiftOneLess) {
    // 2 = 10b is significant after the first cleanup; 1 = 01b becomes so in
    // the second plane's significance propagation, next to it.
    const std::vector<int32_t> values = {2, -1};
    Tier1TestEncoder encoder(2, 1, JPXBandOrientation::LL, 0);
    // The limit of 2 keeps the upper plane's cleanup and the lower plane's significance pass, and
    // drops that plane's refinement and cleanup.
    const auto coded = encoder.encode(values, 2, 2);
    ASSERT_EQ(coded.passCount, 2);
    const Bytes data = coded.data();
    Samples samples(2, 1);
    JPXCodeBlockDecoder decoder(2, 1, JPXBandOrientation::LL, 0);
    decoder.decode(data.data(), data.size(), coded.segments(), samples.block(), samples.stride);
    // The first coefficient has only its upper bit, so 2 reads as 1. The second has its lower bit
    // already and reads as -1. The unfinished plane does not count as decoded.
    EXPECT_EQ(samples.blockValues(1), (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(decoder.decodedBitPlanes(), 1);
    EXPECT_FALSE(decoder.touched(0, 0));
    EXPECT_TRUE(decoder.touched(1, 0));

    // Two planes in all (no quantisation, no guard bits, exponent 3):
    // the first coefficient stands for [2, 4), the second for [1, 2).
    const JPXBandQuantisation quantisation = bandQuantisation(0x00, 3 << 3, 8, 0, 0);
    ASSERT_EQ(quantisation.baseShift, 2);
    dequantiseBlock(samples.block(), samples.stride, &decoder, 0, quantisation);
    // The first coefficient still lacks one bit: 1 shifted by one place is 2, and half of the open
    // interval brings it to 3. The touched one lacks none and stays -1.
    EXPECT_EQ(samples.blockValues(1), (std::vector<int32_t>{3, -1}));
}

}  // namespace

}  // namespace jpx_code_block_decoder_test
