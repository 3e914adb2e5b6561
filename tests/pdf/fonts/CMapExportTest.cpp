/*
 * Checks an exported folder of character map data, whose path the build gives in QD_CMAP_FOLDER,
 * for completeness and for the right mappings. The tests look at the files in two ways: as plain
 * text, through contents() and lines(), to find exact lines, and through PdfConfigParser and
 * PdfCodeToUnicodeMap, to see what a reader gets out of them. They share only the constant folder
 * path, so no test depends on another having run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/fonts/PdfCodeToUnicodeMap.h"
#include "pdf/reader/PdfConfigParser.h"
#include "pdf/reader/PdfConfiguration.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace c_map_export_test {

namespace {

const std::filesystem::path kFolder = QD_CMAP_FOLDER;

// Binary mode keeps the bytes as they are in the file, which the searches for text between "\n"
// marks rely on. A file that cannot be opened gives an empty string and no error, so a test needs
// at least one search that must succeed.
std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The index in the result counts lines from 0, and the CID tests use it as the CID. A final
// newline adds no element: "0020\n0021\n" gives two. A missing file gives an empty vector, so
// fixed indexes are used only after the size is asserted.
std::vector<std::string> lines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
}

// `data` must be the vector of strings handed to setPdfErrorCallback, as the cast is unchecked.
void countReport(void* data, PdfErrorCategory, int64_t, const char* message) {
    static_cast<std::vector<std::string>*>(data)->push_back(message);
}

TEST(CMapExportTest, FolderHoldsThePredefinedCMapsAndCidToUnicodeFiles) {
    for (const char* relative :
         {"CMap/Adobe-GB1/UniGB-UCS2-H", "CMap/Adobe-GB1/GBK-EUC-H", "CMap/Adobe-CNS1/UniCNS-UCS2-H",
          "CMap/Adobe-Japan1/90ms-RKSJ-H", "CMap/Adobe-Japan1/90ms-RKSJ-V", "CMap/Adobe-Korea1/UniKS-UCS2-H",
          "CMap/Adobe-Identity/Identity-H", "CMap/Adobe-Identity/Identity-V", "CIDToUnicode/Adobe-GB1",
          "CIDToUnicode/Adobe-CNS1", "CIDToUnicode/Adobe-Japan1", "CIDToUnicode/Adobe-Korea1",
          "ToUnicode/Adobe-GB1-UCS2", "ToUnicode/Adobe-CNS1-UCS2", "ToUnicode/Adobe-Japan1-UCS2",
          "ToUnicode/Adobe-Korea1-UCS2"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(kFolder / relative)) << relative;
    }
}

TEST(CMapExportTest, CmapfileParsesAndNamesExistingPlaces) {
    const std::filesystem::path cmapfile = kFolder / "cmapfile";
    // unique_ptr does not call its deleter for a null pointer, so the ASSERT below can leave the
    // test on a missing file without passing null to fclose.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(cmapfile.c_str(), "r"), std::fclose);
    ASSERT_TRUE(file);
    std::vector<std::string> reports;
    // The callback holds the address of the local `reports`, so it must be taken out again before
    // the test returns. No ASSERT may stand between the two calls, since its early return would
    // skip the second.
    setPdfErrorCallback(countReport, &reports);
    PdfConfiguration config;
    PdfConfigParser(config).readFile(file.get(), cmapfile.string());
    setPdfErrorCallback(nullptr, nullptr);

    // The message operand is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_EQ(config.cidToUnicodeFiles.size(), 4u);
    for (const auto& [collection, path] : config.cidToUnicodeFiles) {
        // The path is tested just as the parser left it, without kFolder in front.
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << collection << " " << path;
    }
    for (const char* collection : {"Adobe-GB1", "Adobe-CNS1", "Adobe-Japan1", "Adobe-Korea1", "Adobe-Identity"}) {
        // Asserted rather than expected, because the next line reads element 0.
        ASSERT_EQ(config.cmapFolders[collection].size(), 1u) << collection;
        EXPECT_TRUE(std::filesystem::is_directory(config.cmapFolders[collection][0])) << collection;
    }
    ASSERT_EQ(config.toUnicodeFolders.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(config.toUnicodeFolders[0]));
}

TEST(CMapExportTest, CMapsKeepTheirMappings) {
    const std::string rksjH = contents(kFolder / "CMap/Adobe-Japan1/90ms-RKSJ-H");
    EXPECT_NE(rksjH.find("/CMapName /90ms-RKSJ-H def"), std::string::npos);
    // The newlines at both ends make the search match a whole line. The range holds 0x7e - 0x40 +
    // 1 = 63 codes, so <8140> is CID 633 and <817e> is CID 695.
    EXPECT_NE(rksjH.find("\n<8140> <817e> 633\n"), std::string::npos);
    EXPECT_NE(rksjH.find("\n<20> <7d> 231\n"), std::string::npos);

    const std::string rksjV = contents(kFolder / "CMap/Adobe-Japan1/90ms-RKSJ-V");
    // usecmap takes in the horizontal map by name, so this file needs 90ms-RKSJ-H beside it. WMode
    // 1 marks the map as vertical.
    EXPECT_NE(rksjV.find("/90ms-RKSJ-H usecmap"), std::string::npos);
    EXPECT_NE(rksjV.find("/WMode 1 def"), std::string::npos);

    // UniGB-UCS2-H inherits a piece that is not a CMap of its own; it is
    // written into the file instead.
    const std::string uniGB = contents(kFolder / "CMap/Adobe-GB1/UniGB-UCS2-H");
    // The empty text of an unreadable file would pass this check too; the search for <4e00> after
    // it proves that there is text.
    EXPECT_EQ(uniGB.find("usecmap"), std::string::npos);
    EXPECT_NE(uniGB.find("\n<4e00> 4162\n"), std::string::npos);

    const std::string identity = contents(kFolder / "CMap/Adobe-Identity/Identity-H");
    // Identity gives a code the CID of the same number: 0x1200 is 4608 and 0xff00 is 65280. The
    // ranges stop after 256 codes because only the last byte may vary within one.
    EXPECT_NE(identity.find("\n<1200> <12ff> 4608\n"), std::string::npos);
    EXPECT_NE(identity.find("\n<ff00> <ffff> 65280\n"), std::string::npos);
}

TEST(CMapExportTest, EveryRangeVariesInItsLastByteOnly) {
    int ranges = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kFolder / "CMap")) {
        if (!entry.is_regular_file()) continue;
        bool inRanges = false;
        for (const std::string& line : lines(entry.path())) {
            // A count may precede the opening keyword, as in "100 begincidrange", hence ends_with.
            // Lines outside these sections are passed over, as a single mapping has one code and
            // would not fit the parsing below.
            if (line.ends_with("begincidrange")) inRanges = true;
            if (line == "endcidrange") inRanges = false;
            if (!inRanges || !line.starts_with("<")) continue;
            ++ranges;
            // "<low> <high> cid"
            const size_t lowEnd = line.find("> <");
            // In "<8140> <817e> 633" lowEnd is 5 and the search from 8 finds highEnd at 12, so
            // `low` is the 4 characters from 1 and `high` the 4 characters from 8.
            const size_t highEnd = line.find("> ", lowEnd + 3);
            ASSERT_NE(highEnd, std::string::npos) << entry.path() << ": " << line;
            const std::string low = line.substr(1, lowEnd - 1);
            const std::string high = line.substr(lowEnd + 3, highEnd - lowEnd - 3);
            ASSERT_EQ(low.size(), high.size()) << entry.path() << ": " << line;
            // Two hex digits make the last byte, so all digits before them must agree. At equal
            // length and in one letter case, comparing the texts below then orders them as
            // numbers.
            ASSERT_EQ(low.substr(0, low.size() - 2), high.substr(0, high.size() - 2)) << entry.path() << ": " << line;
            ASSERT_LE(low, high) << entry.path() << ": " << line;
        }
    }
    // Without a lower limit the test would also pass if no line were recognised as a range.
    EXPECT_GT(ranges, 10000);
}

TEST(CMapExportTest, CidToUnicodeFilesHaveOneLinePerCid) {
    const std::vector<std::string> japan1 = lines(kFolder / "CIDToUnicode/Adobe-Japan1");
    ASSERT_EQ(japan1.size(), 23058u);
    EXPECT_EQ(japan1[1], "0020");
    EXPECT_EQ(japan1[843], "3042");
    const std::vector<std::string> korea1 = lines(kFolder / "CIDToUnicode/Adobe-Korea1");
    ASSERT_EQ(korea1.size(), 18352u);
    EXPECT_EQ(korea1[1], "0020");
    for (const char* collection : {"Adobe-GB1", "Adobe-CNS1"}) {
        const std::vector<std::string> values = lines(kFolder / "CIDToUnicode" / collection);
        ASSERT_GT(values.size(), 19000u) << collection;
        EXPECT_EQ(values[1], "0020") << collection;
    }
}

// A font's ToUnicode may inherit "Adobe-Korea1-UCS2" and the like by name
// and map only a few codes itself: the inherited file must give every CID
// the collection's cidToUnicode file gives.
TEST(CMapExportTest, UCS2ToUnicodeFilesMapEveryCidAsTheCidToUnicodeFiles) {
    for (const char* collection : {"Adobe-GB1", "Adobe-CNS1", "Adobe-Japan1", "Adobe-Korea1"}) {
        const std::string text = contents(kFolder / "ToUnicode" / (std::string(collection) + "-UCS2"));
        const PdfSharedRef<PdfCodeToUnicodeMap> map(
            PdfCodeToUnicodeMap::initWithToUnicodeText(PdfByteString(text.data(), static_cast<int>(text.size())), 16));
        const std::vector<std::string> values = lines(kFolder / "CIDToUnicode" / collection);
        int mapped = 0;
        for (uint32_t cid = 0; cid < values.size(); ++cid) {
            // A value of 0 means that the CID has no Unicode, and the map must then give no units
            // either. stoul throws on a line that is not hexadecimal, which fails the test.
            const uint32_t expected = std::stoul(values[cid], nullptr, 16);
            uint32_t units[PdfCodeToUnicodeMap::kMaxUnitsPerCode];
            const int count = map->unicodeForCode(cid, units, PdfCodeToUnicodeMap::kMaxUnitsPerCode);
            if (expected == 0) {
                EXPECT_EQ(count, 0) << collection << " CID " << cid;
                continue;
            }
            // A ToUnicode map holds UTF-16 units.
            const std::vector<uint32_t> utf16 = expected < 0x10000
                                                    ? std::vector<uint32_t>{expected}
                                                    : std::vector<uint32_t>{0xD800 + ((expected - 0x10000) >> 10),
                                                                            0xDC00 + ((expected - 0x10000) & 0x3FF)};
            // Compares the count as well as the units. U+20000, for example, is expected as D840
            // DC00: 0x10000 >> 10 is 0x40, and the low ten bits are 0.
            ASSERT_EQ(std::vector<uint32_t>(units, units + count), utf16) << collection << " CID " << cid;
            ++mapped;
        }
        // The loop would also pass if both files gave nothing for each CID; this limit rules that
        // out.
        EXPECT_GT(mapped, 8000) << collection;
    }
    const std::string korea1 = contents(kFolder / "ToUnicode/Adobe-Korea1-UCS2");
    const PdfSharedRef<PdfCodeToUnicodeMap> map(
        PdfCodeToUnicodeMap::initWithToUnicodeText(PdfByteString(korea1.data(), static_cast<int>(korea1.size())), 16));
    uint32_t unit = 0;
    // The loop above only compares two exported files with each other, so an error common to both
    // would go unseen. This pins one mapping by its absolute value.
    ASSERT_EQ(map->unicodeForCode(2635, &unit, 1), 1);
    EXPECT_EQ(unit, 0xC778u) << "Korea1 CID 2635 is the syllable IN";
}

}  // namespace

}  // namespace c_map_export_test
