/*
 * Checks how CMaps from the store and from embedded streams turn character codes into CIDs.
 * useStore sets up the process-wide store, so a test calls it before it parses anything; fromValue
 * then parses a name or a stream, and read reduces the first code of a byte string to a Reading.
 * Its length tells how many bytes were consumed, so even a code with CID 0 shows how far the map
 * could follow it. Complaints are counted by a PdfErrorCapture, which must be created before the
 * parse it is to watch.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../reader/PdfErrorCapture.h"
#include "../reader/ReaderTestSupport.h"
#include "TestFiles.h"
#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"

namespace pdf_c_map_test {

namespace {

using CMapRef = PdfSharedRef<PdfCMap>;

// Sets up the process-wide store once: the exported predefined CMaps, and a
// collection of test CMaps that inherit one another.
void useStore() {
    // Static, so that the files last for the whole run: a CMap is read when a test first names it,
    // long after this function has returned.
    static const TemporaryFolder folder;
    // The initialiser runs on the first call alone; later calls find the store ready.
    static const bool ready = [] {
        // The path /cmaps is taken below the folder of qdpdfrc, where the files are written next.
        writeFile(folder / "qdpdfrc", "include " QD_CMAP_FOLDER "/cmapfile\ncMapDir Test-Maps /cmaps\n");
        std::filesystem::create_directories(folder / "cmaps");
        writeFile(folder / "cmaps" / "Parent",
                  "/CMapName /Parent def\n1 begincidrange <8140> <817e> 633 endcidrange\n"
                  "1 begincidchar <41> 34 endcidchar\n");
        // Overrides one code of Parent's range and sets vertical writing; the other codes must
        // come from Parent.
        writeFile(folder / "cmaps" / "Child",
                  "/Parent usecmap\n/CMapName /Child def\n/WMode 1 def\n1 begincidchar <8141> 999 endcidchar\n");
        // The single byte 81 is also the first byte of codes such as 8140, so the two cannot stand
        // in one map.
        writeFile(folder / "cmaps" / "Collider", "1 begincidchar <81> 7 endcidchar\n");
        writeFile(folder / "cmaps" / "Self", "/Self usecmap\n1 begincidchar <41> 5 endcidchar\n");
        // LoopA and LoopB name each other but map different codes, so a test can see how much of
        // the pair is kept.
        writeFile(folder / "cmaps" / "LoopA", "/LoopB usecmap\n1 begincidchar <41> 6 endcidchar\n");
        writeFile(folder / "cmaps" / "LoopB", "/LoopA usecmap\n1 begincidchar <42> 7 endcidchar\n");
        QdPdfInitializeGlobalParams((folder / "qdpdfrc").c_str(), &PdfFontMapLoader::instance());
        return true;
    }();
    ASSERT_TRUE(ready);
}

PdfObjectValue nameValue(const char* name) {
    PdfObjectValue value;
    value.initName(name);
    return value;
}

// An embedded CMap stream whose dictionary entries are given in PDF syntax.
PdfObjectValue cmapStream(std::string_view text, std::string_view entries = "") {
    // The entries go through the real parser, so a test can write references and escaped names
    // just as a document holds them.
    PdfObjectValue dictionary;
    parserOver("<< " + std::string(entries) + " >>")->readObject(dictionary);
    PdfObjectValue value;
    value.initWithStream(memoryStream(text, std::move(dictionary)));
    return value;
}

// A refused CMap comes back as null and gives an empty reference, which tests compare with
// nullptr.
CMapRef fromValue(const char* collection, const PdfObjectValue& value) {
    return CMapRef(PdfCMap::parseFromValue(PdfByteString(collection), value));
}

CMapRef named(const char* collection, const char* name) {
    return fromValue(collection, nameValue(name));
}

// What readCode found at the start of a string: the code's value, the CID it maps to, or 0 where
// it has none, and the number of bytes consumed.
struct Reading {
    uint32_t code;
    uint32_t cid;
    int length;
    bool operator==(const Reading&) const = default;
};

// Lets a failed comparison print the code in hexadecimal, as CMap text writes it, and the CID in
// decimal.
std::ostream& operator<<(std::ostream& out, const Reading& reading) {
    return out << std::hex << "{code " << reading.code << ", cid " << std::dec << reading.cid << ", length "
               << reading.length << "}";
}

// The view carries its own length, so codes may contain zero bytes. A literal with a zero byte
// needs its length spelled out, or it would end there.
Reading read(const PdfCMap& cmap, std::string_view bytes) {
    const PdfCMapCode code = cmap.readCode(bytes.data(), static_cast<int>(bytes.size()));
    return {code.code, code.cid, code.length};
}

// Objects that embedded CMaps refer to; it must outlive the values fetched.
class CMapObjects {
public:
    // Length is computed from the text, so the stream's dictionary always agrees with its data.
    void addStream(int number, const std::string& entries, const std::string& text) {
        document_.addObject(number, "<< " + entries + " /Length " + std::to_string(text.size()) + " >>\nstream\n" +
                                        text + "\nendstream");
    }
    PdfObjectValue fetch(int number) {
        PdfObjectValue value;
        document_.fetch(number, value);
        return value;
    }

private:
    InMemoryDocument document_;
};

// An identity map reads two bytes and gives their value as the CID. A single byte left at the end
// is consumed with CID 0.
TEST(PdfCMap, IdentityNamesNeedNoFile) {
    useStore();
    const PdfByteString collection("Test-None");
    // The store is given no folder for this collection, so a name other than the identity ones has
    // nowhere to be found.
    const CMapRef horizontal(PdfCMap::parseForCollection(nullptr, collection, PdfByteString("Identity-H")));
    ASSERT_TRUE(horizontal);
    EXPECT_TRUE(horizontal->isIdentity());
    EXPECT_EQ(horizontal->writingMode(), 0);
    // The third byte is left for the next reading.
    EXPECT_EQ(read(*horizontal, "\x12\x34\x56"), (Reading{0x1234, 0x1234, 2}));
    EXPECT_EQ(read(*horizontal, "\x12"), (Reading{0x12, 0, 1}));

    const CMapRef vertical(PdfCMap::parseForCollection(nullptr, collection, PdfByteString("Identity-V")));
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->writingMode(), 1);
    EXPECT_STREQ(vertical->name()->data(), "Identity-V");

    PdfErrorCapture errors;
    EXPECT_EQ(PdfCMap::parseForCollection(nullptr, collection, PdfByteString("Other")), nullptr);
    EXPECT_EQ(errors.count("Couldn't find 'Other' CMap_pdf file for 'Test-None' collection"), 1);
}

// The vertical maps replace some codes and share the rest: 8141 has a CID of its own in
// 90ms-RKSJ-V, while 889F gives 1125 in both directions. In "A\x82" the A is a complete code, so
// the byte after it is not consumed.
TEST(PdfCMap, PredefinedCMapsComeFromTheExportedFolder) {
    useStore();
    struct Case {
        const char* collection;
        const char* name;
        int writingMode;
        std::string_view bytes;
        Reading expected;
    };
    const std::vector<Case> cases = {
        {"Adobe-GB1", "UniGB-UCS2-H", 0, std::string_view("\x4e\x00", 2), {0x4E00, 4162, 2}},
        {"Adobe-GB1", "UniGB-UCS2-H", 0, std::string_view("\x00\x41", 2), {0x41, 34, 2}},
        {"Adobe-GB1", "UniGB-UCS2-V", 1, "\x30\x08", {0x3008, 584, 2}},
        {"Adobe-GB1", "UniGB-UCS2-V", 1, std::string_view("\x4e\x00", 2), {0x4E00, 4162, 2}},
        {"Adobe-Japan1", "90ms-RKSJ-H", 0, "\x81\x40", {0x8140, 633, 2}},
        {"Adobe-Japan1", "90ms-RKSJ-H", 0, "\x88\x9f", {0x889F, 1125, 2}},
        {"Adobe-Japan1", "90ms-RKSJ-H", 0, "\x82\xa0", {0x82A0, 843, 2}},
        {"Adobe-Japan1", "90ms-RKSJ-H", 0, "A\x82", {0x41, 264, 1}},
        {"Adobe-Japan1", "90ms-RKSJ-V", 1, "\x81\x41", {0x8141, 7887, 2}},
        {"Adobe-Japan1", "90ms-RKSJ-V", 1, "\x88\x9f", {0x889F, 1125, 2}},
        {"Adobe-Korea1", "UniKS-UCS2-H", 0, std::string_view("\xac\x00", 2), {0xAC00, 1086, 2}},
        {"Adobe-Korea1", "UniKS-UCS2-H", 0, "\xac\x01", {0xAC01, 1087, 2}},
        {"Adobe-Identity", "Identity-H", 0, "\x12\x34", {0x1234, 0x1234, 2}},
        {"Adobe-Identity", "Identity-V", 1, "\xab\xcd", {0xABCD, 0xABCD, 2}},
    };
    for (const Case& test : cases) {
        const CMapRef cmap = named(test.collection, test.name);
        ASSERT_TRUE(cmap) << test.name;
        EXPECT_STREQ(cmap->collection().data(), test.collection);
        EXPECT_STREQ(cmap->name()->data(), test.name);
        EXPECT_EQ(cmap->writingMode(), test.writingMode) << test.name;
        EXPECT_EQ(read(*cmap, test.bytes), test.expected) << test.name;
    }
}

TEST(PdfCMap, EmbeddedCidRangesAndChars) {
    useStore();
    const CMapRef cmap = fromValue("Test-Embedded", cmapStream("begincmap\n/CMapName /Embedded def\n/WMode 1 def\n"
                                                               "1 begincidrange <8140> <817E> 633 endcidrange\n"
                                                               "2 begincidchar <20> 1 <00010203> 77 endcidchar\n"));
    ASSERT_TRUE(cmap);
    EXPECT_FALSE(cmap->isIdentity());
    EXPECT_EQ(cmap->writingMode(), 1);
    EXPECT_STREQ(cmap->name()->data(), "Embedded");
    // One past the start of the range: 633 + 1.
    EXPECT_EQ(read(*cmap, "\x81\x41"), (Reading{0x8141, 634, 2}));
    // 813F lies just below the range but shares its first byte 81, so two bytes are consumed
    // although no CID is found.
    EXPECT_EQ(read(*cmap, "\x81\x3f"), (Reading{0x813F, 0, 2}));
    EXPECT_EQ(read(*cmap, "\x81"), (Reading{0x81, 0, 1}));
    EXPECT_EQ(read(*cmap, " "), (Reading{0x20, 1, 1}));
    // The leading zero byte vanishes from the code's value and shows only in the length of 4.
    EXPECT_EQ(read(*cmap, std::string_view("\x00\x01\x02\x03", 4)), (Reading{0x010203, 77, 4}));
    EXPECT_EQ(read(*cmap, ""), (Reading{0, 0, 0}));
}

// Some writers map codes to CIDs in bfchar and bfrange sections, with the
// CIDs as hex strings; a bfrange may list them.
TEST(PdfCMap, EmbeddedBfSectionsMapCodesToCids) {
    useStore();
    PdfErrorCapture errors;
    // The entry with /D as its target is reported and leaves 0044 unmapped. 0062 is the second
    // code of its range, hence 0x44 + 1.
    const CMapRef cmap = fromValue("Test-Embedded", cmapStream("1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                                               "3 beginbfchar <0020> <0003> <0043> <0026> <0044> /D "
                                                               "endbfchar\n"
                                                               "2 beginbfrange <0061> <0063> <0044>\n"
                                                               "<0100> <0102> [<0010> 17 <zz> <0013>] endbfrange\n"));
    ASSERT_TRUE(cmap);
    EXPECT_EQ(errors.count("Illegal entry in cidchar block in CMap_pdf"), 1);
    const struct {
        std::string_view bytes;
        Reading expected;
    } cases[] = {
        {std::string_view("\x00\x20", 2), {0x0020, 3, 2}},    {std::string_view("\x00\x43", 2), {0x0043, 0x26, 2}},
        {std::string_view("\x00\x44", 2), {0x0044, 0, 2}},    {std::string_view("\x00\x62", 2), {0x0062, 0x45, 2}},
        {std::string_view("\x01\x00", 2), {0x0100, 0x10, 2}}, {std::string_view("\x01\x01", 2), {0x0101, 17, 2}},
        {std::string_view("\x01\x02", 2), {0x0102, 0, 2}},    {std::string_view("\x01\x03", 2), {0x0103, 0, 2}},
    };
    for (const auto& test : cases) EXPECT_EQ(read(*cmap, test.bytes), test.expected);
}

// Code 20 is also the first byte of 2000 and 2001, so both cannot be kept. If the longer codes
// come first, the short one is refused with an error; if it comes first, it is replaced without
// one.
TEST(PdfCMap, AShorterCodeMeetingALongerOneKeepsTheLongerOne) {
    useStore();
    PdfErrorCapture errors;
    const CMapRef rangeFirst = fromValue(
        "Test-Embedded", cmapStream("1 begincidrange <2000> <2001> 5 endcidrange 1 begincidchar <20> 9 endcidchar"));
    EXPECT_EQ(errors.count("Invalid CID (20 - 20 [1 bytes]) in CMap_pdf"), 1);
    EXPECT_EQ(read(*rangeFirst, std::string_view("\x20\x01", 2)), (Reading{0x2001, 6, 2}));

    errors.clear();
    const CMapRef charFirst = fromValue(
        "Test-Embedded", cmapStream("1 begincidchar <20> 9 endcidchar 1 begincidrange <2000> <2001> 5 endcidrange"));
    EXPECT_TRUE(errors.errors().empty());
    EXPECT_EQ(read(*charFirst, std::string_view("\x20\x01", 2)), (Reading{0x2001, 6, 2}));
    // The single byte no longer has a CID once it leads to longer codes.
    EXPECT_EQ(read(*charFirst, " "), (Reading{0x20, 0, 1}));
}

// The ends of these ranges differ in more than their last byte, so filling must carry into the
// bytes before it. The two-byte map skips D800 to DFFF, and 55296 is 0xD800, so CIDs run on
// without a gap: FFFF gives 55296 + 8191 = 63487.
TEST(PdfCMap, ARangeAcrossLeadingBytesCoversEveryCodeInIt) {
    useStore();
    const CMapRef twoBytes = fromValue("Test-Embedded", cmapStream("2 begincidrange\n"
                                                                   "<0000> <D7FF> 0\n"
                                                                   "<E000> <FFFF> 55296\n"
                                                                   "endcidrange\n"));
    const CMapRef fourBytes =
        fromValue("Test-Embedded", cmapStream("1 begincidrange <01FE0000> <01FF0101> 1000 endcidrange\n"));
    ASSERT_TRUE(twoBytes && fourBytes);
    const struct {
        const PdfCMap& cmap;
        std::string_view bytes;
        Reading expected;
    } cases[] = {
        {*twoBytes, std::string_view("\x00\x05", 2), {0x0005, 5, 2}},
        {*twoBytes, "\x21\x16", {0x2116, 0x2116, 2}},
        {*twoBytes, "\xD7\xFF", {0xD7FF, 0xD7FF, 2}},
        {*twoBytes, std::string_view("\xD8\x00", 2), {0xD8, 0, 1}},
        {*twoBytes, std::string_view("\xE0\x00", 2), {0xE000, 55296, 2}},
        {*twoBytes, "\xFF\xFF", {0xFFFF, 55296 + 0x1FFF, 2}},
        {*fourBytes, std::string_view("\x01\xFE\x00\x00", 4), {0x01FE0000, 1000, 4}},
        {*fourBytes, std::string_view("\x01\xFE\xFF\xFF", 4), {0x01FEFFFF, 1000 + 0xFFFF, 4}},
        {*fourBytes, std::string_view("\x01\xFF\x01\x01", 4), {0x01FF0101, 1000 + 0x10101, 4}},
        {*fourBytes, std::string_view("\x01\xFF\x01\x02", 4), {0x01FF0102, 0, 4}},
    };
    for (const auto& test : cases) EXPECT_EQ(read(test.cmap, test.bytes), test.expected);
}

// The range spans all four-byte codes. Filling stops with a single error, and the codes filled
// before that keep their CIDs.
TEST(PdfCMap, AHugeRangeStopsWhenTheVectorsRunOut) {
    useStore();
    PdfErrorCapture errors;
    const CMapRef cmap =
        fromValue("Test-Embedded", cmapStream("1 begincidrange <00000000> <FFFFFFFF> 0 endcidrange\n"));
    ASSERT_TRUE(cmap);
    EXPECT_EQ(errors.count("Too many codes in CMap_pdf"), 1);
    EXPECT_EQ(read(*cmap, std::string_view("\x00\x00\x01\x02", 4)), (Reading{0x0102, 0x0102, 4}));
}

// The three ranges fail for unequal lengths, five bytes and an odd number of digits, and are
// dropped without a message about ranges. The four errors come from the single codes: one too
// long, one of a single digit, one not in hex, and one without a CID.
TEST(PdfCMap, MalformedAndOverlongCodesAreSkipped) {
    useStore();
    PdfErrorCapture errors;
    const CMapRef cmap = fromValue("Test-Embedded", cmapStream("3 begincidrange\n"
                                                               "<8140> <81fe00> 1\n"
                                                               "<0102030405> <0102030406> 2\n"
                                                               "<123> <124> 3\n"
                                                               "endcidrange\n"
                                                               "3 begincidchar <0102030405> 4 <1> 5 (41) 6 endcidchar\n"
                                                               "1 begincidchar <41> endcidchar\n"));
    ASSERT_TRUE(cmap);
    EXPECT_EQ(errors.count("Illegal entry in cidchar block in CMap_pdf"), 4);
    EXPECT_EQ(errors.count("cidrange"), 0);
    // Nothing was stored below 81, so one byte is consumed, not two.
    EXPECT_EQ(read(*cmap, "\x81\x40"), (Reading{0x81, 0, 1}));
    EXPECT_EQ(read(*cmap, "\x01\x02\x03\x04\x05"), (Reading{0x01, 0, 1}));
    EXPECT_EQ(read(*cmap, "A"), (Reading{0x41, 0, 1}));
}

// The codes step by 256, so each needs a vector of its own for the last byte, 3000 of them in all.
TEST(PdfCMap, TooManyVectorsAreRefused) {
    useStore();
    PdfErrorCapture errors;
    std::string text = "3000 begincidchar\n";
    for (int i = 0; i < 3000; ++i) {
        char line[32];
        // A line takes 13 characters, well within the buffer.
        snprintf(line, sizeof line, "<%08x> 1\n", i << 8);
        text += line;
    }
    text += "endcidchar\n";
    const CMapRef cmap = fromValue("Test-Embedded", cmapStream(text));
    ASSERT_TRUE(cmap);
    EXPECT_EQ(errors.count("Too many codes in CMap_pdf"), 1);
    EXPECT_EQ(read(*cmap, std::string_view("\x00\x00\x01\x00", 4)), (Reading{0x100, 1, 4}));
    // This is the last code, 2999 shifted left by eight. The limit was reached before any code
    // under 0B was stored, so the reading ends at the second byte.
    EXPECT_EQ(read(*cmap, std::string_view("\x00\x0b\xb7\x00", 4)), (Reading{0x0B, 0, 2}));
}

// Each range alone keeps within the bounds of one range, yet without a bound
// on the whole map these would refill the same codes for tens of seconds.
TEST(PdfCMap, RangesRefillingTheSameCodesStopAtTheWorkBound) {
    useStore();
    PdfErrorCapture errors;
    // A range covers 65280 codes, so together they would mean about 13 billion writes.
    constexpr int kRanges = 200000;
    // FF41 lies outside the repeated range, so its CID shows that what came before the bound is
    // kept. FF42 comes after the ranges and is no longer read.
    std::string text = "1 begincidchar <FF41> 7 endcidchar\n";
    text += std::to_string(kRanges) + " begincidrange\n";
    for (int i = 0; i < kRanges; ++i) text += "<0000> <FEFF> 0\n";
    text += "endcidrange\n1 begincidchar <FF42> 8 endcidchar\n";
    const CMapRef cmap = fromValue("Test-Embedded", cmapStream(text));
    ASSERT_TRUE(cmap);
    EXPECT_EQ(errors.count("Too many codes in CMap_pdf"), 1);
    EXPECT_EQ(read(*cmap, "\xFF\x41"), (Reading{0xFF41, 7, 2}));
    EXPECT_EQ(read(*cmap, "\x12\x34"), (Reading{0x1234, 0x1234, 2}));
    // The first byte FF still leads on to a second because of FF41, hence a length of 2 with CID
    // 0.
    EXPECT_EQ(read(*cmap, "\xFF\x42"), (Reading{0xFF42, 0, 2}));
}

// Each usecmap copies the whole parent again, so the copies count too.
TEST(PdfCMap, RepeatedUseCMapStopsAtTheWorkBound) {
    useStore();
    PdfErrorCapture errors;
    std::string text;
    // Repeating the same parent changes no code, so the map is right from the first copy on and
    // only the amount of work grows.
    for (int i = 0; i < 80000; ++i) text += "/UniKS-UCS2-H usecmap\n";
    const CMapRef cmap = fromValue("Adobe-Korea1", cmapStream(text));
    ASSERT_TRUE(cmap);
    EXPECT_EQ(errors.count("Too many codes in CMap_pdf"), 1);
    EXPECT_EQ(read(*cmap, "\xac\x01"), (Reading{0xAC01, 1087, 2}));
}

// A parent may be named by UseCMap in the dictionary, by usecmap in the text, or given as another
// stream. In the first two cases a code of the map's own replaces the parent's: 8140 gives 1
// instead of 633, while 889F is inherited.
TEST(PdfCMap, EmbeddedCMapsInheritByUseCMap) {
    useStore();
    const CMapRef byName =
        fromValue("Adobe-Japan1", cmapStream("1 begincidchar <8140> 1 endcidchar", "/UseCMap /90ms-RKSJ-H"));
    ASSERT_TRUE(byName);
    EXPECT_EQ(read(*byName, "\x81\x40"), (Reading{0x8140, 1, 2}));
    EXPECT_EQ(read(*byName, "\x88\x9f"), (Reading{0x889F, 1125, 2}));

    const CMapRef byText = fromValue("Adobe-Korea1", cmapStream("/UniKS-UCS2-H usecmap\n"
                                                                "1 begincidchar <ac00> 5 endcidchar\n"));
    ASSERT_TRUE(byText);
    EXPECT_EQ(read(*byText, std::string_view("\xac\x00", 2)), (Reading{0xAC00, 5, 2}));
    EXPECT_EQ(read(*byText, "\xac\x01"), (Reading{0xAC01, 1087, 2}));

    // Object 2 refers to object 1, which is looked up in this document during the parse, so the
    // document must still be there.
    CMapObjects objects;
    objects.addStream(1, "", "1 begincidchar <41> 7 endcidchar");
    objects.addStream(2, "/UseCMap 1 0 R", "1 begincidchar <42> 8 endcidchar");
    const CMapRef byStream = fromValue("Test-Embedded", objects.fetch(2));
    ASSERT_TRUE(byStream);
    EXPECT_EQ(read(*byStream, "A"), (Reading{0x41, 7, 1}));
    EXPECT_EQ(read(*byStream, "B"), (Reading{0x42, 8, 1}));
}

// The range is stored first and makes 81 a leading byte; the parent then brings 81 as a whole
// code. The clash is reported and the longer codes stay, so 8141 gives 1 + 1 = 2.
TEST(PdfCMap, APrefixMeetingAParentCodeCollides) {
    useStore();
    PdfErrorCapture errors;
    const CMapRef cmap =
        fromValue("Test-Maps", cmapStream("1 begincidrange <8140> <8141> 1 endcidrange /Collider usecmap"));
    ASSERT_TRUE(cmap);
    EXPECT_EQ(errors.count("Collision in usecmap"), 1);
    EXPECT_EQ(read(*cmap, "\x81\x41"), (Reading{0x8141, 2, 2}));
}

// Objects 1 and 2 name each other and object 3 names itself. Unlike the looping files, which keep
// their own codes, such a chain yields no map at all.
TEST(PdfCMap, UseCMapChainsThatLoopOrGoTooDeepAreRefused) {
    useStore();
    CMapObjects objects;
    objects.addStream(1, "/UseCMap 2 0 R", "1 begincidchar <41> 1 endcidchar");
    objects.addStream(2, "/UseCMap 1 0 R", "1 begincidchar <42> 2 endcidchar");
    objects.addStream(3, "/UseCMap 3 0 R", "1 begincidchar <43> 3 endcidchar");
    // Objects 10 to 29 each name the next, so starting at 10 means a chain of 21 streams, while
    // starting at 20 means 11, which is still accepted.
    for (int number = 10; number < 30; ++number) {
        objects.addStream(number, "/UseCMap " + std::to_string(number + 1) + " 0 R", "");
    }
    objects.addStream(30, "", "1 begincidchar <44> 4 endcidchar");
    for (int number : {1, 2, 3, 10}) {
        // Created anew for each number, so that one error is expected every time.
        PdfErrorCapture errors;
        EXPECT_EQ(fromValue("Test-Embedded", objects.fetch(number)), nullptr) << number;
        EXPECT_EQ(errors.count("Loop or too deep a chain in UseCMap"), 1) << number;
    }
    const CMapRef shortChain = fromValue("Test-Embedded", objects.fetch(20));
    ASSERT_TRUE(shortChain);
    EXPECT_EQ(read(*shortChain, "D"), (Reading{0x44, 4, 1}));
}

// Child's own entry gives 999 for 8141, while 8142 comes from Parent's range as 633 + 2 = 635.
TEST(PdfCMap, FileCMapsInheritThroughTheCache) {
    useStore();
    const CMapRef child = named("Test-Maps", "Child");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->writingMode(), 1);
    EXPECT_EQ(read(*child, "\x81\x41"), (Reading{0x8141, 999, 2}));
    EXPECT_EQ(read(*child, "\x81\x42"), (Reading{0x8142, 635, 2}));
    EXPECT_EQ(read(*child, "A"), (Reading{0x41, 34, 1}));

    PdfErrorCapture errors;
    // A file that names itself is reported, then read on without a parent, so its own code
    // remains.
    const CMapRef self = named("Test-Maps", "Self");
    ASSERT_TRUE(self);
    EXPECT_EQ(read(*self, "A"), (Reading{0x41, 5, 1}));
    const CMapRef loop = named("Test-Maps", "LoopA");
    ASSERT_TRUE(loop);
    EXPECT_EQ(read(*loop, "A"), (Reading{0x41, 6, 1}));
    // LoopB is read as LoopA's parent before the loop is noticed, so its code is inherited too.
    EXPECT_EQ(read(*loop, "B"), (Reading{0x42, 7, 1}));
    // One for Self and one for the pair.
    EXPECT_EQ(errors.count("Bad usecmap chain"), 2);
}

// A name with a slash, a backslash or two dots in a row is refused even where it would not leave
// the folder, as "x..y" shows.
TEST(PdfCMap, NamesFromTheFileStayInTheirFolder) {
    useStore();
    for (const char* name : {"../Adobe-GB1/GB-EUC-H", "..", "x..y", "a\\b", "Adobe-GB1/GB-EUC-H"}) {
        PdfErrorCapture errors;
        EXPECT_EQ(named("Adobe-Japan1", name), nullptr) << name;
        EXPECT_EQ(errors.count("Unknown CMap_pdf"), 1) << name;
    }
    PdfErrorCapture errors;
    // #2F is a slash in a PDF name, so the parent's name becomes "../Adobe-GB1/GB-EUC-H" once
    // parsed. The parent is refused, but the embedded map itself stands, with no codes, so one
    // byte is consumed with CID 0.
    const CMapRef cmap = fromValue("Adobe-Japan1", cmapStream("", "/UseCMap /..#2FAdobe-GB1#2FGB-EUC-H"));
    ASSERT_TRUE(cmap);
    EXPECT_EQ(read(*cmap, "\xb0\xa1"), (Reading{0xB0, 0, 1}));
    EXPECT_EQ(errors.count("Unknown CMap_pdf"), 1);
}

// An Encoding must be a name or a stream; a number gives no map and one error.
TEST(PdfCMap, OtherEncodingValuesAreInvalid) {
    useStore();
    PdfErrorCapture errors;
    PdfObjectValue number;
    number.initInteger(3);
    EXPECT_EQ(fromValue("Adobe-Japan1", number), nullptr);
    EXPECT_EQ(errors.count("Invalid Encoding in Type 0 font"), 1);
}

}  // namespace

}  // namespace pdf_c_map_test
