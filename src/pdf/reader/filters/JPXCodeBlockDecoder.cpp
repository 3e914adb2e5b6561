/*
 * Decodes one JPEG 2000 code block from its codeword segments into signed integer coefficients,
 * one bit-plane after another. decode numbers the passes across the segments and sends each to an
 * arithmetic or a raw routine according to the pass that opens its segment. Passes cooperate
 * through flags_: a coefficient's significance and sign steer the contexts of its neighbours,
 * while kVisited marks what the current plane has already coded until cleanup clears it. Passes
 * therefore have to run in order, with a plane's cleanup last. Coefficients are written just when
 * they turn significant or are refined, so the caller's array has to hold zeros beforehand.
 */
#include "pdf/reader/filters/JPXCodeBlockDecoder.h"

#include <algorithm>
#include <cstdlib>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"

namespace {

// Context numbers of the block's 19-context table.
constexpr int kRefinementFirstAlone = 14;
constexpr int kRefinementFirstWithNeighbours = 15;
constexpr int kRefinementLater = 16;
constexpr int kRunLengthContext = 17;
constexpr int kUniformContext = 18;
// Contexts 0 to 8 code significance and 9 to 13 code signs; the named ones above follow them.
constexpr int kContextCount = 19;

// With bypass, the first raw pass: the significance propagation pass of the
// fifth bit-plane, after the cleanup passes 0, 3, 6 and 9.
constexpr uint32_t kFirstRawPass = 10;

// Significance context of the LL and LH bands from the counts of
// significant horizontal, vertical and diagonal neighbours; HL swaps the
// first two.
int contextVerticallyHighPass(int h, int v, int d) {
    // Result 0 comes back just when all three counts are 0, and the propagation passes rely on
    // that to mean "no significant neighbour". For example, h = 0, v = 1, d = 4 gives 3, because
    // the diagonal count no longer matters once v is nonzero.
    if (h == 2) return 8;
    if (h == 1) return v > 0 ? 7 : d > 0 ? 6 : 5;
    if (v > 0) return 2 + v;
    return d >= 2 ? 2 : d;
}

// Diagonal neighbours weigh most here, and horizontal and vertical ones are simply added together.
// With d = 1, h = 1 and v = 0 the result is 3 + 1 = 4. As above, 0 means that no neighbour is
// significant.
int contextDiagonal(int h, int v, int d) {
    const int hv = h + v;
    if (d >= 3) return 8;
    if (d == 2) return hv > 0 ? 7 : 6;
    if (d == 1) return hv >= 2 ? 5 : 3 + hv;
    return hv >= 2 ? 2 : hv;
}

// Sign context and the bit to XOR with the decision, indexed by the
// horizontal and vertical contributions (each −1, 0 or 1) as
// (h + 1) × 3 + (v + 1).
struct SignContext {
    uint8_t context;
    uint8_t xorBit;
};
// Negating both contributions keeps the context and flips the XOR bit, so mirrored neighbourhoods
// share statistics. For h = 1, v = −1 the index is 2 × 3 + 0 = 6, giving context 11 without a
// flip; h = −1, v = 1 gives index 2, context 11 with a flip.
constexpr SignContext kSignContexts[9] = {
    {13, 1}, {12, 1}, {11, 1},  // h −1
    {10, 1}, {9, 0},  {10, 0},  // h 0
    {11, 0}, {12, 0}, {13, 0},  // h 1
};

// −1, 0 or 1: a neighbour's contribution to the sign context.
inline int contribution(uint8_t flags) {
    // Bit 0 is significance and bit 1 the negative sign. A negative coefficient carries both,
    // giving 1 − 2 = −1; this works only because the sign bit is never set without the
    // significance bit.
    return (flags & 1) - (flags & 2);
}

}  // namespace

// The two extra columns and rows of flags_ form a border that stays zero, so neighbour lookups at
// the block's edges need no bounds test.
JPXCodeBlockDecoder::JPXCodeBlockDecoder(uint32_t width, uint32_t height, JPXBandOrientation orientation,
                                         uint8_t codeBlockStyle)
    : width_(width),
      height_(height),
      orientation_(orientation),
      style_(codeBlockStyle),
      rowPitch_(size_t(width) + 2),
      flags_((size_t(height) + 2) * rowPitch_, 0),
      contexts_(kContextCount) {
    // The context of each possible neighbour count is worked out once per block, because the
    // passes look it up for nearly every coefficient. With h and v up to 2 and d up to 4, the
    // largest index is 30 + 10 + 4 = 44.
    for (int h = 0; h < 3; ++h) {
        for (int v = 0; v < 3; ++v) {
            for (int d = 0; d < 5; ++d) {
                int context;
                switch (orientation_) {
                    case JPXBandOrientation::HL:
                        // Swapping the arguments lets HL share the function written for the other
                        // orientation.
                        context = contextVerticallyHighPass(v, h, d);
                        break;
                    case JPXBandOrientation::HH:
                        context = contextDiagonal(h, v, d);
                        break;
                    default:
                        context = contextVerticallyHighPass(h, v, d);
                        break;
                }
                significanceContexts_[h * 15 + v * 5 + d] = uint8_t(context);
            }
        }
    }
    resetContexts();
}

// Runs at construction and, with kJPXStyleResetProbabilities, after each pass. The three contexts
// set here start from states of their own, so they must follow the general reset, which would
// otherwise overwrite them.
void JPXCodeBlockDecoder::resetContexts() {
    contexts_.reset();
    contexts_.setState(0, 4, 0);
    contexts_.setState(kRunLengthContext, 3, 0);
    contexts_.setState(kUniformContext, 46, 0);
}

// The bits of a raw segment, most significant first; a byte after 0xFF
// carries 7 (its top bit is stuffed). Past the segment's end the data reads
// as 0xFF bytes.
class JPXCodeBlockDecoder::RawBits {
public:
    RawBits(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    int next() {
        if (bitsHeld_ == 0) {
            // Has to look at the previous byte before the next line replaces it. byte_ starts at
            // 0, so a segment's first byte carries all 8 bits.
            const bool afterFF = byte_ == 0xFF;
            byte_ = position_ < length_ ? data_[position_++] : 0xFF;
            bitsHeld_ = afterFF ? 7 : 8;
        }
        --bitsHeld_;
        // Bits leave from position bitsHeld_ downwards. With 7 bits held the first shift is 6,
        // which skips the stuffed top bit.
        return int(byte_ >> bitsHeld_) & 1;
    }

private:
    const uint8_t* data_;
    size_t length_;
    size_t position_ = 0;
    uint32_t byte_ = 0;
    int bitsHeld_ = 0;
};

JPXCodeBlockDecoder::PassKind JPXCodeBlockDecoder::kindOf(uint32_t pass) {
    // Pass 0 has to be caught first: the unsigned pass − 1 would wrap to 4294967295, which is
    // divisible by 3 and would select significance propagation.
    if (pass == 0) return Cleanup;
    switch ((pass - 1) % 3) {
        case 0:
            return SignificancePropagation;
        case 1:
            return MagnitudeRefinement;
        default:
            return Cleanup;
    }
}

bool JPXCodeBlockDecoder::isRawPass(uint8_t codeBlockStyle, uint32_t pass) {
    return (codeBlockStyle & kJPXStyleBypass) && pass >= kFirstRawPass && kindOf(pass) != Cleanup;
}

bool JPXCodeBlockDecoder::endsSegment(uint8_t codeBlockStyle, uint32_t pass) {
    if (codeBlockStyle & kJPXStyleTerminateEachPass) return true;
    // With bypass, passes 0 to 8 share a segment and pass 9 closes it, since pass 10 is raw. From
    // there, passes 10 and 11 form a raw segment and pass 12 an arithmetic one, and so on.
    if (!(codeBlockStyle & kJPXStyleBypass) || pass + 1 < kFirstRawPass) return false;
    return kindOf(pass) != SignificancePropagation;
}

// The first pass of a segment decides between raw and arithmetic for all of its passes, so
// segments have to be split where endsSegment says. Neither flags_ nor contexts_ is cleared here,
// while pass restarts at 0, so a second call would begin with the state the first one left.
void JPXCodeBlockDecoder::decode(const uint8_t* data, size_t size, const std::vector<JPXCodewordSegment>& segments,
                                 int32_t* coefficients, size_t stride) {
    uint32_t pass = 0;
    size_t offset = 0;
    for (const JPXCodewordSegment& segment : segments) {
        // Clamping to what is left keeps offset from exceeding size, so the subtraction cannot
        // wrap. A segment cut short, even to 0 bytes, still runs its passes.
        const size_t length = std::min<size_t>(segment.length, size - offset);
        // The sum is taken in 64 bits so that a huge passCount cannot wrap before it is capped at
        // kMaxPasses.
        const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t{pass} + segment.passCount, kMaxPasses));
        if (isRawPass(style_, pass)) {
            RawBits bits(data + offset, length);
            for (; pass < end; ++pass) runRawPass(kindOf(pass), bits, coefficients, stride);
        } else {
            // Each arithmetic segment is a code word of its own; the
            // contexts carry over from the segments before.
            MemStream stream(data, int64_t(offset), int64_t(length), PdfObjectValue());
            // decoder_ gets the address of a stream local to this branch, so decisions may be
            // decoded only until the loop below ends.
            decoder_.limitToSegment(&stream, int32_t(std::min<size_t>(length, INT32_MAX)));
            decoder_.beginDecoding();
            for (; pass < end; ++pass) runPass(kindOf(pass), coefficients, stride);
        }
        offset += length;
    }
}

void JPXCodeBlockDecoder::runPass(PassKind kind, int32_t* coefficients, size_t stride) {
    switch (kind) {
        case SignificancePropagation:
            significancePropagation(coefficients, stride);
            break;
        case MagnitudeRefinement:
            magnitudeRefinement(coefficients, stride);
            break;
        case Cleanup:
            cleanup(coefficients, stride);
            ++decodedBitPlanes_;
            // The symbol belongs to the same code word as the cleanup pass, so it is read before
            // the contexts can be reset below.
            if (style_ & kJPXStyleSegmentationSymbols) checkSegmentationSymbol();
            break;
    }
    if (style_ & kJPXStyleResetProbabilities) resetContexts();
}

void JPXCodeBlockDecoder::runRawPass(PassKind kind, RawBits& bits, int32_t* coefficients, size_t stride) {
    // isRawPass excludes cleanup passes, which leaves refinement as the other case.
    if (kind == SignificancePropagation) {
        rawSignificancePropagation(bits, coefficients, stride);
    } else {
        rawMagnitudeRefinement(bits, coefficients, stride);
    }
    if (style_ & kJPXStyleResetProbabilities) resetContexts();
}

// Counts significant neighbours by adding masked flags, which needs kSignificant to be 1.
// belowMask is applied just to the three neighbours in the row below.
inline int JPXCodeBlockDecoder::significanceContext(const uint8_t* flags, uint8_t belowMask) const {
    const size_t pitch = rowPitch_;
    const int h = (flags[-1] & kSignificant) + (flags[1] & kSignificant);
    const int v = (flags[-ptrdiff_t(pitch)] & kSignificant) + (flags[pitch] & belowMask & kSignificant);
    const int d = (flags[-ptrdiff_t(pitch) - 1] & kSignificant) + (flags[-ptrdiff_t(pitch) + 1] & kSignificant) +
                  (flags[pitch - 1] & belowMask & kSignificant) + (flags[pitch + 1] & belowMask & kSignificant);
    return significanceContexts_[h * 15 + v * 5 + d];
}

inline void JPXCodeBlockDecoder::decodeSign(uint8_t* flags, int32_t* coefficient, uint8_t belowMask) {
    const size_t pitch = rowPitch_;
    // Two neighbours of equal sign count as one, and opposite signs cancel to 0.
    const int h = std::clamp(contribution(flags[-1]) + contribution(flags[1]), -1, 1);
    const int v = std::clamp(contribution(flags[-ptrdiff_t(pitch)]) + contribution(flags[pitch] & belowMask), -1, 1);
    const SignContext& sign = kSignContexts[(h + 1) * 3 + v + 1];
    // For h = −1, v = 0 the entry is context 12 with XOR bit 1, so a decision of 0 means negative.
    const bool negative = (decoder_.decodeDecision(sign.context, contexts_) ^ sign.xorBit) != 0;
    *coefficient = negative ? -1 : 1;
    *flags |= negative ? kSignificant | kNegative : kSignificant;
}

// Like the other passes, it scans stripes of four rows, each column from top to bottom before the
// next one. The order matters because a coefficient that turns significant at once changes the
// contexts of those visited after it.
void JPXCodeBlockDecoder::significancePropagation(int32_t* coefficients, size_t stride) {
    for (uint32_t y0 = 0; y0 < height_; y0 += 4) {
        const uint32_t y1 = std::min(y0 + 4, height_);
        for (uint32_t x = 0; x < width_; ++x) {
            uint8_t* flags = &flags_[flagIndex(x, y0)];
            int32_t* coefficient = coefficients + size_t(y0) * stride + x;
            for (uint32_t y = y0; y < y1; ++y, flags += rowPitch_, coefficient += stride) {
                if (*flags & kSignificant) continue;
                const uint8_t below = belowMask(y);
                const int context = significanceContext(flags, below);
                // Without a significant neighbour the coefficient is left unvisited for the
                // cleanup pass to code.
                if (context == 0) continue;
                if (decoder_.decodeDecision(context, contexts_)) decodeSign(flags, coefficient, below);
                *flags |= kVisited;
            }
        }
    }
}

// Adds one bit to each coefficient that was significant before this plane. A magnitude of 1
// refined with 0 and then 1 becomes 2 and then 5.
void JPXCodeBlockDecoder::magnitudeRefinement(int32_t* coefficients, size_t stride) {
    for (uint32_t y0 = 0; y0 < height_; y0 += 4) {
        const uint32_t y1 = std::min(y0 + 4, height_);
        for (uint32_t x = 0; x < width_; ++x) {
            uint8_t* flags = &flags_[flagIndex(x, y0)];
            int32_t* coefficient = coefficients + size_t(y0) * stride + x;
            for (uint32_t y = y0; y < y1; ++y, flags += rowPitch_, coefficient += stride) {
                // Coefficients that turned significant in this plane's propagation pass carry
                // kVisited and already hold their bit for the plane.
                if ((*flags & (kSignificant | kVisited)) != kSignificant) continue;
                // At most kMaxPasses passes keep the magnitude inside 31 bits.
                const int32_t magnitude = std::abs(*coefficient);
                int context = kRefinementLater;
                // Magnitude 1 means no refinement yet, since the first one makes it 2 or 3.
                if (magnitude == 1) {
                    context = significanceContext(flags, belowMask(y)) ? kRefinementFirstWithNeighbours
                                                                       : kRefinementFirstAlone;
                }
                const int32_t refined = 2 * magnitude + decoder_.decodeDecision(context, contexts_);
                *coefficient = (*flags & kNegative) ? -refined : refined;
                *flags |= kVisited;
            }
        }
    }
}

// The raw passes visit the coefficients of their arithmetic twins; each
// decision is one bit, and a sign bit of 1 means negative.
void JPXCodeBlockDecoder::rawSignificancePropagation(RawBits& bits, int32_t* coefficients, size_t stride) {
    for (uint32_t y0 = 0; y0 < height_; y0 += 4) {
        const uint32_t y1 = std::min(y0 + 4, height_);
        for (uint32_t x = 0; x < width_; ++x) {
            uint8_t* flags = &flags_[flagIndex(x, y0)];
            int32_t* coefficient = coefficients + size_t(y0) * stride + x;
            for (uint32_t y = y0; y < y1; ++y, flags += rowPitch_, coefficient += stride) {
                if (*flags & kSignificant) continue;
                // The context serves only as a test for significant neighbours here; raw bits use
                // no probabilities.
                if (significanceContext(flags, belowMask(y)) == 0) continue;
                if (bits.next()) {
                    const bool negative = bits.next() != 0;
                    *coefficient = negative ? -1 : 1;
                    *flags |= negative ? kSignificant | kNegative : kSignificant;
                }
                *flags |= kVisited;
            }
        }
    }
}

void JPXCodeBlockDecoder::rawMagnitudeRefinement(RawBits& bits, int32_t* coefficients, size_t stride) {
    for (uint32_t y0 = 0; y0 < height_; y0 += 4) {
        const uint32_t y1 = std::min(y0 + 4, height_);
        for (uint32_t x = 0; x < width_; ++x) {
            uint8_t* flags = &flags_[flagIndex(x, y0)];
            int32_t* coefficient = coefficients + size_t(y0) * stride + x;
            for (uint32_t y = y0; y < y1; ++y, flags += rowPitch_, coefficient += stride) {
                if ((*flags & (kSignificant | kVisited)) != kSignificant) continue;
                const int32_t refined = 2 * std::abs(*coefficient) + bits.next();
                *coefficient = (*flags & kNegative) ? -refined : refined;
                *flags |= kVisited;
            }
        }
    }
}

// Codes whatever the plane's earlier passes left and clears kVisited for the next plane.
// Coefficients found significant here are not marked visited, so the next plane refines them.
void JPXCodeBlockDecoder::cleanup(int32_t* coefficients, size_t stride) {
    const size_t pitch = rowPitch_;
    for (uint32_t y0 = 0; y0 < height_; y0 += 4) {
        const uint32_t y1 = std::min(y0 + 4, height_);
        for (uint32_t x = 0; x < width_; ++x) {
            uint8_t* flags = &flags_[flagIndex(x, y0)];
            int32_t* coefficient = coefficients + size_t(y0) * stride + x;
            uint32_t y = y0;
            // The last stripe may have fewer than four rows, as with a height of 6, and is then
            // coded without runs.
            if (y1 - y0 == 4) {
                // A column of four untouched coefficients without significant
                // neighbours is coded as a run first.
                bool run = true;
                for (uint32_t k = 0; k < 4 && run; ++k) {
                    const uint8_t* f = flags + k * pitch;
                    run = !(*f & (kSignificant | kVisited)) && significanceContext(f, belowMask(y0 + k)) == 0;
                }
                if (run) {
                    // A 0 leaves all four coefficients insignificant. None of them carries
                    // kVisited, so skipping the loop below leaves no mark behind.
                    if (!decoder_.decodeDecision(kRunLengthContext, contexts_)) continue;
                    // Two decisions, high bit first, give the row of the first significant
                    // coefficient. Decisions 1 and 0 give row 2: rows 0 and 1 stay zero, row 2
                    // needs only its sign, and normal coding resumes at row 3.
                    uint32_t row = uint32_t(decoder_.decodeDecision(kUniformContext, contexts_)) << 1;
                    row |= uint32_t(decoder_.decodeDecision(kUniformContext, contexts_));
                    y = y0 + row;
                    flags += row * pitch;
                    coefficient += row * stride;
                    decodeSign(flags, coefficient, belowMask(y));
                    ++y, flags += pitch, coefficient += stride;
                }
            }
            for (; y < y1; ++y, flags += pitch, coefficient += stride) {
                if (*flags & kVisited) {
                    // Coded earlier in this bit-plane; the plane ends here.
                    *flags &= uint8_t(~kVisited);
                    continue;
                }
                if (*flags & kSignificant) continue;
                const uint8_t below = belowMask(y);
                if (decoder_.decodeDecision(significanceContext(flags, below), contexts_)) {
                    decodeSign(flags, coefficient, below);
                }
            }
        }
    }
}

// Reads four decisions that should spell binary 1010. A mismatch is only reported; the
// coefficients stay and decoding goes on.
void JPXCodeBlockDecoder::checkSegmentationSymbol() {
    int symbol = 0;
    for (int i = 0; i < 4; ++i) symbol = (symbol << 1) | decoder_.decodeDecision(kUniformContext, contexts_);
    if (symbol != 0xA) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Missing or invalid segmentation symbol in JPX stream");
    }
}
