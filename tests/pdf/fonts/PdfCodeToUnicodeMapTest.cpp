/*
 * Parses short CMap texts and small mapping files, then checks which Unicode units come back for
 * chosen codes, what gets reported and how far the table grows. Tests of CMap text go through
 * toUnicode to build a map and unitsOf to read it, so an empty unit list stands for an unmapped
 * code. Expected error counts come from a PdfErrorCapture that has to be in place before parsing
 * starts. The usecmap tests also need useToUnicodeFolder first, because the folder it registers is
 * process-wide state that stays set for later tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../reader/PdfErrorCapture.h"
#include "TestFiles.h"
#include "pdf/fonts/PdfCodeToUnicodeMap.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/fonts/PdfPostScriptTokenizer.h"
#include "pdf/reader/GlobalParams.h"

namespace pdf_code_to_unicode_map_test {

namespace {

using Units = std::vector<uint32_t>;
using MapRef = PdfSharedRef<PdfCodeToUnicodeMap>;

// Passes the length explicitly, so a NUL byte inside the text reaches the parser;
// StopsAtTheFirstNulByte depends on this.
PdfByteString bytes(std::string_view text) {
    return PdfByteString(text.data(), static_cast<int>(text.size()));
}

// The count returned by unicodeForCode becomes the length of the result, so an unmapped code gives
// an empty list. The size must not exceed kMaxUnitsPerCode, since the buffer has no more slots
// than that.
Units unitsOf(const PdfCodeToUnicodeMap& map, uint32_t code, int size = PdfCodeToUnicodeMap::kMaxUnitsPerCode) {
    std::array<uint32_t, PdfCodeToUnicodeMap::kMaxUnitsPerCode> buffer{};
    return Units(buffer.begin(), buffer.begin() + map.unicodeForCode(code, buffer.data(), size));
}

// The width is in bits: 16 admits codes up to FFFF without a report, 8 only up to FF. The returned
// MapRef takes over the new map.
MapRef toUnicode(std::string_view text, int codeWidth = 16) {
    return MapRef(PdfCodeToUnicodeMap::initWithToUnicodeText(bytes(text), codeWidth));
}

// Sets up the process-wide store once, with a toUnicode folder of files
// for usecmap.
void useToUnicodeFolder() {
    // Static, so the files outlive the first caller and can still be opened by later tests. It
    // must be declared before the initializer below, which writes into it.
    static const TemporaryFolder folder;
    static const bool ready = [] {
        writeFile(folder / "qdpdfrc", "toUnicodeDir /tounicode\n");
        std::filesystem::create_directories(folder / "tounicode");
        writeFile(folder / "tounicode" / "Base", "2 beginbfchar <0001> <0042> <0002> <0043> endbfchar\n");
        // Self names itself, while LoopA and LoopB name each other. Each file maps a code of its
        // own, which lets a test tell whose entries were merged.
        writeFile(folder / "tounicode" / "Self", "/Self usecmap\n1 beginbfchar <0003> <0044> endbfchar\n");
        writeFile(folder / "tounicode" / "LoopA", "/LoopB usecmap\n1 beginbfchar <0004> <0045> endbfchar\n");
        writeFile(folder / "tounicode" / "LoopB", "/LoopA usecmap\n1 beginbfchar <0005> <0046> endbfchar\n");
        // Runs after the files are written, because it is handed the path of the configuration
        // that points to the folder.
        QdPdfInitializeGlobalParams((folder / "qdpdfrc").c_str(), &PdfFontMapLoader::instance());
        return true;
    }();
    ASSERT_TRUE(ready);
}

std::vector<std::string> tokensOf(std::string_view text) {
    size_t next = 0;
    // Bytes are widened as unsigned, so a byte of FF arrives as 255 and cannot be taken for the
    // end marker -1.
    PdfPostScriptTokenizer tokenizer(
        [&]() -> int { return next < text.size() ? static_cast<unsigned char>(text[next++]) : -1; });
    std::vector<std::string> tokens;
    for (std::string token; tokenizer.nextToken(token);) tokens.push_back(token);
    return tokens;
}

// A comment ends at a carriage return as well as a newline, and blanks inside angle brackets
// vanish, so <01 0 2> becomes <0102>. An escaped parenthesis does not close a string. An opening
// brace keeps the regular bytes after it, while a closing one stands alone. A hex string cut off
// by the end of input is still returned, without its bracket.
TEST(PdfPostScriptTokenizer, SplitsTokensByTheirFirstByte) {
    const std::vector<std::pair<std::string_view, std::vector<std::string>>> cases = {
        {"  beginbfchar\n%comment <01>\r<01 0 2>", {"beginbfchar", "<0102>"}},
        {"(a\\)b) (c)", {"(a\\)b)", "(c)"}},
        {"[<01>]", {"[", "<01>", "]"}},
        {"/CMapName/Name def", {"/CMapName", "/Name", "def"}},
        {"12 dict{begin}", {"12", "dict", "{begin", "}"}},
        {"<0041", {"<0041"}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(tokensOf(text), expected) << text;
}

// The 45 bytes beyond the limit are consumed with the token; otherwise they would show up as a
// second token before "next".
TEST(PdfPostScriptTokenizer, KeepsTheFirst255BytesOfALongToken) {
    const std::vector<std::string> tokens = tokensOf(std::string(300, 'x') + " next");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(PdfPostScriptTokenizer::kMaxTokenLength, 'x'));
    EXPECT_EQ(tokens[1], "next");
}

// Eight digits just fill 32 bits, so a ninth is refused rather than shifted in. An empty string is
// refused too, and the token form insists on the angle brackets.
TEST(PdfPostScriptTokenizer, ReadsHexOfOneToEightDigits) {
    uint32_t value = 0;
    EXPECT_TRUE(parsePdfHex("fFfF0001", value));
    EXPECT_EQ(value, 0xFFFF0001u);
    EXPECT_FALSE(parsePdfHex("123456789", value));
    EXPECT_FALSE(parsePdfHex("", value));
    EXPECT_FALSE(parsePdfHex("12g4", value));
    EXPECT_TRUE(parsePdfHexToken("<00a0>", value));
    EXPECT_EQ(value, 0xA0u);
    EXPECT_FALSE(parsePdfHexToken("00a0", value));
}

TEST(ToUnicodeText, BfcharMapsCodesToOneOrSeveralUnits) {
    const MapRef map = toUnicode(
        "4 beginbfchar\n"
        "<0001> <0041>\n"
        "<0002> <00660069>\n"
        "<0003> <0001000200030004000500060007000800090010>\n"
        "<0004> <D835DC00>\n"
        "endbfchar\n");
    EXPECT_EQ(unitsOf(*map, 1), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, 2), Units({0x66, 0x69}));
    // Ten units are given for this code, and those after the eighth are dropped.
    EXPECT_EQ(unitsOf(*map, 3), Units({1, 2, 3, 4, 5, 6, 7, 8}));
    // A surrogate pair stays two units; it is not joined into one code point.
    EXPECT_EQ(unitsOf(*map, 4), Units({0xD835, 0xDC00}));
    // A caller with a smaller buffer gets as many leading units as fit.
    EXPECT_EQ(unitsOf(*map, 2, 1), Units({0x66}));
    EXPECT_EQ(unitsOf(*map, 5), Units());
    EXPECT_EQ(map->length(), 256u);
}

// The offset of the code within its range is added to the final unit only. Code 22 lies 2 past 20,
// so 41 becomes 43; code 31 turns 0066 0066 into 0066 0067, with the first unit unchanged.
TEST(ToUnicodeText, BfrangeCountsUpTheLastUnit) {
    const MapRef map = toUnicode(
        "2 beginbfrange\n"
        "<0020> <0022> <0041>\n"
        "<0030> <0031> <00660066>\n"
        "endbfrange\n");
    EXPECT_EQ(unitsOf(*map, 0x20), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, 0x22), Units({0x43}));
    EXPECT_EQ(unitsOf(*map, 0x23), Units());
    EXPECT_EQ(unitsOf(*map, 0x30), Units({0x66, 0x66}));
    EXPECT_EQ(unitsOf(*map, 0x31), Units({0x66, 0x67}));
}

// The first array is one destination short, so code 12 stays unmapped. The second has two too
// many, which must be skipped up to the closing bracket. The third holds a token that is not hex,
// which costs code 31 its mapping but does not stop the block that follows.
TEST(ToUnicodeText, BfrangeArrayGivesOneDestinationPerCode) {
    const MapRef map = toUnicode(
        "3 beginbfrange\n"
        "<0010> <0012> [<0061> <00660069>]\n"
        "<0020> <0021> [<0062> <0063> <0064> <0065>]\n"
        "<0030> <0031> [<0070> bad]\n"
        "endbfrange\n"
        "1 beginbfchar <0040> <0078> endbfchar\n");
    EXPECT_EQ(unitsOf(*map, 0x10), Units({0x61}));
    EXPECT_EQ(unitsOf(*map, 0x11), Units({0x66, 0x69}));
    EXPECT_EQ(unitsOf(*map, 0x12), Units());
    EXPECT_EQ(unitsOf(*map, 0x21), Units({0x63}));
    EXPECT_EQ(unitsOf(*map, 0x22), Units());
    EXPECT_EQ(unitsOf(*map, 0x30), Units({0x70}));
    EXPECT_EQ(unitsOf(*map, 0x31), Units());
    // The surplus destinations of the second range are not read as ranges.
    EXPECT_EQ(unitsOf(*map, 0x40), Units({0x78}));
}

TEST(ToUnicodeText, ReportsAndSkipsBadEntries) {
    // Created before the map, because the errors are raised while the text is parsed.
    PdfErrorCapture errors;
    const MapRef map = toUnicode(
        "3 beginbfchar <01> <zz41> <0x02> <0042> <03> <0043> endbfchar\n"
        "3 beginbfrange <10> <1x> <0041> <20> <21> [<0041>] <04> <04> <0044> endbfrange\n"
        "1 beginbfrange <30> <31> endbfrange\n"
        "1 beginbfchar <40> endbfchar\n",
        8);
    EXPECT_EQ(errors.count("Illegal entry in ToUnicode CMap"), 1);
    EXPECT_EQ(errors.count("Illegal entry in bfchar block"), 2);
    EXPECT_EQ(errors.count("Illegal entry in bfrange block"), 2);
    EXPECT_EQ(unitsOf(*map, 1), Units());
    // Codes 3 and 4 come after unreadable entries in the same block, so a parser that gave up at
    // the first bad entry would lose them.
    EXPECT_EQ(unitsOf(*map, 3), Units({0x43}));
    EXPECT_EQ(unitsOf(*map, 4), Units({0x44}));
    EXPECT_EQ(unitsOf(*map, 0x20), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, 0x21), Units());
}

// With 8 bits the highest code is FF. A single code above it is reported but still mapped, whereas
// a range is reported and its upper bound lowered: FE to 102 shrinks to FE to FF, giving 61 and 62
// and nothing for 100.
TEST(ToUnicodeText, CodesAboveTheWidthAreReportedAndBoundsCut) {
    PdfErrorCapture errors;
    const MapRef map = toUnicode(
        "1 beginbfchar <0141> <0041> endbfchar\n"
        "1 beginbfrange <00FE> <0102> <0061> endbfrange\n",
        8);
    EXPECT_EQ(errors.count("Invalid entry in bfchar block"), 1);
    EXPECT_EQ(errors.count("Invalid entry in bfrange block"), 1);
    EXPECT_EQ(unitsOf(*map, 0x141), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, 0xFE), Units({0x61}));
    EXPECT_EQ(unitsOf(*map, 0xFF), Units({0x62}));
    EXPECT_EQ(unitsOf(*map, 0x100), Units());
}

TEST(ToUnicodeText, StopsAtTheFirstNulByte) {
    std::string text = "1 beginbfchar <01> <0041> endbfchar";
    // Added as a single character, since a NUL within a literal would end the text there.
    text += '\0';
    text += " 1 beginbfchar <02> <0042> endbfchar";
    const MapRef map = toUnicode(text, 8);
    EXPECT_EQ(unitsOf(*map, 1), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, 2), Units());
}

// The three codes go from two units to two, from two to one and from one to two, so units left
// over from the earlier mapping would show in the results.
TEST(ToUnicodeText, LaterMappingsReplaceEarlierOnes) {
    const MapRef map = toUnicode(
        "3 beginbfchar <0001> <00410042> <0002> <00410042> <0003> <0041> endbfchar\n"
        "3 beginbfchar <0001> <00430044> <0002> <0045> <0003> <00460047> endbfchar\n");
    EXPECT_EQ(unitsOf(*map, 1), Units({0x43, 0x44}));
    EXPECT_EQ(unitsOf(*map, 2), Units({0x45}));
    EXPECT_EQ(unitsOf(*map, 3), Units({0x46, 0x47}));

    // Merging into an existing map follows the same rule: the range overwrites both codes, and the
    // second gets 59 plus 1, which is 5A.
    map->mergeToUnicodeText(bytes("1 beginbfrange <0001> <0002> <00580059> endbfrange"), 16);
    EXPECT_EQ(unitsOf(*map, 1), Units({0x58, 0x59}));
    EXPECT_EQ(unitsOf(*map, 2), Units({0x58, 0x5A}));
}

TEST(ToUnicodeText, GrowsTheTableForLargerCodes) {
    const MapRef map = toUnicode("1 beginbfchar <0100> <0041> endbfchar");
    EXPECT_EQ(map->length(), 512u);
    map->mergeToUnicodeText(bytes("1 beginbfchar <1234> <0042> endbfchar"), 16);
    // The table grows in steps of 256 codes: 100 needs 200 entries in hex, and 1234 rounds up to
    // 1300.
    EXPECT_EQ(map->length(), 0x1300u);
    EXPECT_EQ(unitsOf(*map, 0x1234), Units({0x42}));
}

// Each of the three codes exceeds 16 bits and is reported, yet the first two are kept. FFFFFF is
// the highest code accepted, so 1000000 is dropped.
TEST(ToUnicodeText, HugeCodesNeedNoHugeTable) {
    PdfErrorCapture errors;
    const MapRef map = toUnicode("3 beginbfchar <FFFFFF> <0041> <123456> <00420043> <01000000> <0044> endbfchar");
    EXPECT_EQ(errors.count("Invalid entry in bfchar block"), 3);
    EXPECT_EQ(unitsOf(*map, 0xFFFFFF), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, 0x123456), Units({0x42, 0x43}));
    EXPECT_EQ(unitsOf(*map, 0x1000000), Units());
    // One past the highest code kept, although only two codes have mappings.
    EXPECT_EQ(map->length(), 0x1000000u);

    std::vector<uint32_t> visited;
    map->forEachMapping([&](uint32_t code, std::span<const uint32_t>) { visited.push_back(code); });
    // The codes were added in the opposite order, so the visit has to sort them.
    EXPECT_EQ(visited, Units({0x123456, 0xFFFFFF}));
}

// Without the bound these ranges would refill the same codes for tens of
// seconds.
TEST(ToUnicodeText, BoundsTheWorkOfManyHugeRanges) {
    PdfErrorCapture errors;
    std::string text = "10000 beginbfrange\n";
    // Each line covers 65,536 codes, so the whole block asks for over 655 million assignments.
    for (int i = 0; i < 10000; ++i) text += "<0000> <FFFF> <0041>\n";
    text += "endbfrange\n1 beginbfchar <0001> <0058> endbfchar\n";
    const MapRef map = toUnicode(text);
    EXPECT_EQ(errors.count("Too many codes in bfrange blocks"), 1);
    // The sum is 10040 in hex; the counted unit goes past 16 bits without wrapping.
    EXPECT_EQ(unitsOf(*map, 0xFFFF), Units({0x41 + 0xFFFF}));
    // Reaching the bound ends the range work only; the bfchar block after it is still applied.
    EXPECT_EQ(unitsOf(*map, 1), Units({0x58}));
}

// Base supplies codes 1 and 2, and the entry after usecmap then replaces code 2, so order in the
// text decides. A name with no file is reported and parsing goes on.
TEST(ToUnicodeText, UsecmapMergesAFileOfTheToUnicodeFolders) {
    useToUnicodeFolder();
    PdfErrorCapture errors;
    const MapRef map = toUnicode(
        "/Base usecmap /Missing usecmap\n"
        "1 beginbfchar <0002> <0078> endbfchar\n");
    EXPECT_EQ(unitsOf(*map, 1), Units({0x42}));
    EXPECT_EQ(unitsOf(*map, 2), Units({0x78}));
    EXPECT_EQ(errors.count("Couldn't find ToUnicode CMap file for 'Missing'"), 1);
}

// Only the usecmap that would reopen a file still being read is refused; the rest of that file is
// used. LoopA pulls in LoopB, whose request for LoopA is rejected, so codes 4 and 5 both get
// mapped with a single report.
TEST(ToUnicodeText, UsecmapChainsThatLoopEnd) {
    useToUnicodeFolder();
    PdfErrorCapture errors;
    const MapRef map = toUnicode("/Self usecmap /LoopA usecmap");
    EXPECT_EQ(unitsOf(*map, 3), Units({0x44}));
    EXPECT_EQ(unitsOf(*map, 4), Units({0x45}));
    EXPECT_EQ(unitsOf(*map, 5), Units({0x46}));
    EXPECT_EQ(errors.count("Bad usecmap 'Self'"), 1);
    EXPECT_EQ(errors.count("Bad usecmap 'LoopA'"), 1);
}

TEST(ToUnicodeText, UsecmapNamesNoPathOutOfTheFolders) {
    useToUnicodeFolder();
    // The tokenizer ends a name at "/", so a name read from a ToUnicode
    // stream never holds one.
    for (const char* name : {"..", "x..y", "a\\b", "..\\Base"}) {
        PdfErrorCapture errors;
        const MapRef map = toUnicode("/" + std::string(name) + " usecmap");
        // Code 1 is mapped by Base, so it would appear here if the last name had led to that file.
        EXPECT_EQ(unitsOf(*map, 1), Units()) << name;
        EXPECT_EQ(errors.count("Bad usecmap"), 1) << name;
    }
}

TEST(PdfCodeToUnicodeMap, CodeTableIdentityAndCopies) {
    // Entries left at zero count as unmapped, which is why code 42 gives nothing below.
    std::array<uint32_t, 256> values{};
    values[0x41] = 0x41;
    values[0xE9] = 0xE9;
    const MapRef map(PdfCodeToUnicodeMap::initWithCodeTable(values));
    EXPECT_EQ(unitsOf(*map, 0x41), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, 0x42), Units());
    EXPECT_EQ(unitsOf(*map, 256), Units());
    EXPECT_EQ(map->tag(), nullptr);

    const MapRef identity(PdfCodeToUnicodeMap::initIdentity());
    const uint32_t ligature[] = {0x66, 0x69};
    // An identity map ignores this call: code 5 still yields itself, and the length stays 0
    // because no table backs it.
    identity->setUnicodeForCode(5, ligature, 2);
    EXPECT_EQ(unitsOf(*identity, 5), Units({5}));
    EXPECT_EQ(unitsOf(*identity, 0x12345678), Units({0x12345678}));
    EXPECT_EQ(identity->length(), 0u);

    // The copy has its own table, so changing it must leave the source map as it was.
    const MapRef copy(map->copy());
    copy->setUnicodeForCode(0x41, ligature, 2);
    EXPECT_EQ(unitsOf(*copy, 0x41), Units({0x66, 0x69}));
    EXPECT_EQ(unitsOf(*copy, 0xE9), Units({0xE9}));
    EXPECT_EQ(unitsOf(*map, 0x41), Units({0x41}));
}

TEST(PdfCodeToUnicodeMap, VisitsEveryMappingInCodeOrder) {
    const MapRef map = toUnicode("2 beginbfchar <0003> <0041> <0005> <00660069> endbfchar");
    const uint32_t one[] = {0x42};
    const uint32_t three[] = {1, 2, 3};
    // The larger code is set first, so insertion order differs from the order expected.
    map->setUnicodeForCode(0x20000, one, 1);
    map->setUnicodeForCode(0x10001, three, 3);
    std::vector<std::pair<uint32_t, Units>> visited;
    map->forEachMapping([&](uint32_t code, std::span<const uint32_t> units) {
        visited.emplace_back(code, Units(units.begin(), units.end()));
    });
    const std::vector<std::pair<uint32_t, Units>> expected = {
        {3, {0x41}}, {5, {0x66, 0x69}}, {0x10001, {1, 2, 3}}, {0x20000, {0x42}}};
    EXPECT_EQ(visited, expected);
}

// Codes from kMaxTableLength upward are kept singly, up to kMaxSeparateCodes of them. The loop
// tries ten more than that, and the overflow is reported once, not ten times.
TEST(PdfCodeToUnicodeMap, BoundsTheCodesKeptOneByOne) {
    PdfErrorCapture errors;
    const MapRef map = toUnicode("");
    const uint32_t unit[] = {0x41};
    const uint32_t first = PdfCodeToUnicodeMap::kMaxTableLength;
    const auto limit = static_cast<uint32_t>(PdfCodeToUnicodeMap::kMaxSeparateCodes);
    for (uint32_t code = first; code < first + limit + 10; ++code) map->setUnicodeForCode(code, unit, 1);
    EXPECT_EQ(errors.count("Too many codes"), 1);
    EXPECT_EQ(unitsOf(*map, first + limit - 1), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, first + limit), Units());
    const uint32_t replacement[] = {0x61, 0x62};
    // Replacing a code that is already kept adds none, so it works even when the limit has been
    // reached.
    map->setUnicodeForCode(first, replacement, 2);
    EXPECT_EQ(unitsOf(*map, first), Units({0x61, 0x62}));
}

TEST(CidToUnicodeFile, OneLinePerCid) {
    TemporaryFolder folder;
    writeFile(folder / "collection", "0000\n0041\nnot hex\n  3042 trailing\n\n4E9C\n");
    PdfErrorCapture errors;
    const MapRef map(PdfCodeToUnicodeMap::parseCIDToUnicodeFile(bytes((folder / "collection").string()),
                                                                PdfByteString("Test-Collection")));
    ASSERT_TRUE(map);
    EXPECT_EQ(errors.count("Bad line (3) in cidToUnicode file"), 1);
    EXPECT_EQ(errors.count("Bad line (5) in cidToUnicode file"), 1);
    EXPECT_EQ(map->length(), 6u);
    EXPECT_EQ(unitsOf(*map, 0), Units());
    EXPECT_EQ(unitsOf(*map, 1), Units({0x41}));
    EXPECT_EQ(unitsOf(*map, 2), Units());
    EXPECT_EQ(unitsOf(*map, 3), Units({0x3042}));
    EXPECT_EQ(unitsOf(*map, 5), Units({0x4E9C}));
    ASSERT_NE(map->tag(), nullptr);
    EXPECT_STREQ(map->tag()->data(), "Test-Collection");
}

// The result is a null pointer, so callers have to test it before use.
TEST(CidToUnicodeFile, AMissingFileGivesNoMap) {
    PdfErrorCapture errors;
    EXPECT_EQ(PdfCodeToUnicodeMap::parseCIDToUnicodeFile(PdfByteString("/nonexistent/file"), PdfByteString("X")),
              nullptr);
    EXPECT_EQ(errors.count("Couldn't open cidToUnicode file '/nonexistent/file'"), 1);
}

// The first column is the value to replace and the others are its units, split by spaces or tabs.
// Three lines are reported: one with a bad unit, one with a bad first column and one with a bad
// second unit.
TEST(UnicodeToUnicodeFile, MapsValuesToOneOrSeveralUnits) {
    TemporaryFolder folder;
    writeFile(folder / "remap", "0041 0061\nF001\t0066 0069\n0100 zz\nxyz 0041\n0042 0062 0xyz\n1F600 0020\n");
    PdfErrorCapture errors;
    const PdfByteString file = bytes((folder / "remap").string());
    const MapRef map(PdfCodeToUnicodeMap::parseUnicodeToUnicodeFile(file));
    ASSERT_TRUE(map);
    EXPECT_EQ(errors.count("in unicodeToUnicode file"), 3);
    EXPECT_EQ(unitsOf(*map, 0x41), Units({0x61}));
    EXPECT_EQ(unitsOf(*map, 0xF001), Units({0x66, 0x69}));
    EXPECT_EQ(unitsOf(*map, 0x100), Units());
    // Units read before the bad one are kept, so this line still maps 42 to 62.
    EXPECT_EQ(unitsOf(*map, 0x42), Units({0x62}));
    EXPECT_EQ(unitsOf(*map, 0x1F600), Units({0x20}));
    EXPECT_EQ(map->length(), 0x1F601u);
    ASSERT_NE(map->tag(), nullptr);
    // Such a map is tagged with the path of its file.
    EXPECT_STREQ(map->tag()->data(), file.data());
}

}  // namespace

}  // namespace pdf_code_to_unicode_map_test
