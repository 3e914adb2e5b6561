// The fax code lists and their lookup tables: every code reads back as its
// entry whatever bits follow it, the lists hold each run length once, and
// bits that start no code find nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pdf/reader/filters/FaxCodeTables.h"

namespace fax_code_tables_test {

namespace {

using Lookup = std::function<const FaxCodeEntry&(uint32_t)>;

// One lookup table with the code lists it has to hold. `width` is the number of bits `lookUp`
// takes as its index, with the code in the highest of them.
struct TableCase {
    std::string name;
    int width;
    Lookup lookUp;
    std::vector<std::span<const FaxCode>> lists;
};

std::vector<TableCase> tableCases() {
    // A one-element span lets the single end-of-line code be walked like the lists. It points at
    // the object `endOfLineCode()` refers to and holds no copy.
    const std::span<const FaxCode> endOfLine{&FaxCodeTables::endOfLineCode(), 1};
    return {
        {"white",
         kFaxWhiteLookupBits,
         FaxCodeTables::lookUpWhiteRun,
         {FaxCodeTables::whiteRunCodes(), FaxCodeTables::extendedMakeUpCodes(), endOfLine}},
        {"black",
         kFaxBlackLookupBits,
         FaxCodeTables::lookUpBlackRun,
         {FaxCodeTables::blackRunCodes(), FaxCodeTables::extendedMakeUpCodes(), endOfLine}},
        {"mode", kFaxModeLookupBits, FaxCodeTables::lookUpMode, {FaxCodeTables::modeCodes()}},
    };
}

TEST(FaxCodeTablesTest, EveryCodeReadsBackAsItsEntryWhateverFollows) {
    // The fixed seed gives the same following bits on every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (const TableCase& table : tableCases()) {
        for (std::span<const FaxCode> list : table.lists) {
            for (const FaxCode& code : list) {
                // The low bits of the index left over behind the code. An 8-bit code in a 12-bit
                // index leaves 4, so `mask` is 0b1111 and the code is shifted up by 4.
                const int spare = table.width - code.length;
                // A code longer than the index would make the shifts below negative, which is
                // undefined, so the test stops here.
                ASSERT_GE(spare, 0) << table.name << " " << code.value;
                const uint32_t mask = (1u << spare) - 1;
                // All zeros, all ones and a random mix. With no spare bits all three are 0.
                for (uint32_t following : {0u, mask, static_cast<uint32_t>(random()) & mask}) {
                    const FaxCodeEntry& entry = table.lookUp((uint32_t{code.bits} << spare) | following);
                    EXPECT_EQ(entry.value, code.value) << table.name << " code of " << code.value;
                    EXPECT_EQ(entry.length, code.length) << table.name << " code of " << code.value;
                }
            }
        }
    }
}

// A reader with its bits in a 32-bit buffer, as the MMR reader keeps them,
// reads a sequence of codes back by look-up and consume.
TEST(FaxCodeTablesTest, CodesInABitBufferReadBackInOrder) {
    const std::vector<FaxCode> sequence = {
        FaxCodeTables::whiteRunCodes()[2],
        FaxCodeTables::extendedMakeUpCodes()[0],
        FaxCodeTables::whiteRunCodes()[7],
        FaxCodeTables::endOfLineCode(),
    };
    uint32_t buffer = 0;
    int bits = 0;
    for (const FaxCode& code : sequence) {
        buffer = (buffer << code.length) | code.bits;
        bits += code.length;
    }
    // More than 32 bits would have pushed the first code out of the top of the buffer and made the
    // next shift negative.
    ASSERT_LE(bits, 32);
    // Moves the first code up to bit 31, where each look-up takes its index from.
    buffer <<= 32 - bits;
    for (const FaxCode& code : sequence) {
        const FaxCodeEntry& entry = FaxCodeTables::lookUpWhiteRun(buffer >> (32 - kFaxWhiteLookupBits));
        EXPECT_EQ(entry.value, code.value);
        // Only the value is compared, but a wrong length would leave the next code out of place at
        // the top of the buffer.
        buffer <<= entry.length;
    }
}

TEST(FaxCodeTablesTest, ListsHoldEveryRunLengthOnce) {
    std::set<int> expected;
    for (int run = 0; run < 64; ++run) expected.insert(run);
    for (int run = 64; run <= 1728; run += 64) expected.insert(run);
    for (auto list : {FaxCodeTables::whiteRunCodes(), FaxCodeTables::blackRunCodes()}) {
        // The multiset keeps duplicates: with 5 listed twice and 6 missing, the size would still
        // be the expected 91 (64 short runs and 27 multiples of 64), but the set made from it
        // would lack 6.
        std::multiset<int> values;
        for (const FaxCode& code : list) values.insert(code.value);
        EXPECT_EQ(values.size(), expected.size());
        EXPECT_EQ(std::set<int>(values.begin(), values.end()), expected);
    }
    std::multiset<int> extended;
    for (const FaxCode& code : FaxCodeTables::extendedMakeUpCodes()) extended.insert(code.value);
    std::multiset<int> expectedExtended;
    for (int run = 1792; run <= 2560; run += 64) expectedExtended.insert(run);
    EXPECT_EQ(extended, expectedExtended);

    std::set<int> modes;
    for (const FaxCode& code : FaxCodeTables::modeCodes()) modes.insert(code.value);
    EXPECT_EQ(modes.size(), 9u);
    EXPECT_EQ(*modes.begin(), static_cast<int>(FaxMode::Pass));
    EXPECT_EQ(*modes.rbegin(), static_cast<int>(FaxMode::VerticalLeft3));
}

TEST(FaxCodeTablesTest, BitsThatStartNoCodeFindNothing) {
    // Length 0 marks an index that starts no code. A reader has to test for it, since consuming 0
    // bits would not move it forward.
    EXPECT_EQ(FaxCodeTables::lookUpWhiteRun(0).length, 0);
    EXPECT_EQ(FaxCodeTables::lookUpBlackRun(0).length, 0);
    EXPECT_EQ(FaxCodeTables::lookUpBlackRun(1).length, 0);  // twelve zeros, then a 1
    EXPECT_EQ(FaxCodeTables::lookUpMode(0).length, 0);
    EXPECT_EQ(FaxCodeTables::lookUpMode(1).length, 0);  // an extension code
    // The end-of-line code stands in both run tables.
    EXPECT_EQ(FaxCodeTables::lookUpWhiteRun(0b000000000001).value, kFaxEndOfLine);
    // Eleven zeros and a 1 are the code. The last 1 is the spare bit of the 13-bit index.
    EXPECT_EQ(FaxCodeTables::lookUpBlackRun(0b0000000000011).value, kFaxEndOfLine);
}

}  // namespace

}  // namespace fax_code_tables_test
