#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/reader/PdfConfigParser.h"
#include "pdf/reader/PdfConfiguration.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace c_map_export_test {

namespace {

const std::filesystem::path kFolder = QD_CMAP_FOLDER;

std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
}

void countReport(void* data, PdfErrorCategory, int64_t, const char* message) {
    static_cast<std::vector<std::string>*>(data)->push_back(message);
}

TEST(CMapExportTest, FolderHoldsThePredefinedCMapsAndCidToUnicodeFiles) {
    for (const char* relative :
         {"CMap/Adobe-GB1/UniGB-UCS2-H", "CMap/Adobe-GB1/GBK-EUC-H", "CMap/Adobe-CNS1/UniCNS-UCS2-H",
          "CMap/Adobe-Japan1/90ms-RKSJ-H", "CMap/Adobe-Japan1/90ms-RKSJ-V", "CMap/Adobe-Korea1/UniKS-UCS2-H",
          "CMap/Adobe-Identity/Identity-H", "CMap/Adobe-Identity/Identity-V", "CIDToUnicode/Adobe-GB1",
          "CIDToUnicode/Adobe-CNS1", "CIDToUnicode/Adobe-Japan1", "CIDToUnicode/Adobe-Korea1"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(kFolder / relative)) << relative;
    }
}

TEST(CMapExportTest, CmapfileParsesAndNamesExistingPlaces) {
    const std::filesystem::path cmapfile = kFolder / "cmapfile";
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(cmapfile.c_str(), "r"), std::fclose);
    ASSERT_TRUE(file);
    std::vector<std::string> reports;
    setPdfErrorCallback(countReport, &reports);
    PdfConfiguration config;
    PdfConfigParser(config).readFile(file.get(), cmapfile.string());
    setPdfErrorCallback(nullptr, nullptr);

    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_EQ(config.cidToUnicodeFiles.size(), 4u);
    for (const auto& [collection, path] : config.cidToUnicodeFiles) {
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << collection << " " << path;
    }
    for (const char* collection : {"Adobe-GB1", "Adobe-CNS1", "Adobe-Japan1", "Adobe-Korea1", "Adobe-Identity"}) {
        ASSERT_EQ(config.cmapFolders[collection].size(), 1u) << collection;
        EXPECT_TRUE(std::filesystem::is_directory(config.cmapFolders[collection][0])) << collection;
    }
}

TEST(CMapExportTest, CMapsKeepTheirMappings) {
    const std::string rksjH = contents(kFolder / "CMap/Adobe-Japan1/90ms-RKSJ-H");
    EXPECT_NE(rksjH.find("/CMapName /90ms-RKSJ-H def"), std::string::npos);
    EXPECT_NE(rksjH.find("\n<8140> <817e> 633\n"), std::string::npos);
    EXPECT_NE(rksjH.find("\n<20> <7d> 231\n"), std::string::npos);

    const std::string rksjV = contents(kFolder / "CMap/Adobe-Japan1/90ms-RKSJ-V");
    EXPECT_NE(rksjV.find("/90ms-RKSJ-H usecmap"), std::string::npos);
    EXPECT_NE(rksjV.find("/WMode 1 def"), std::string::npos);

    // UniGB-UCS2-H inherits a piece that is not a CMap of its own; it is
    // written into the file instead.
    const std::string uniGB = contents(kFolder / "CMap/Adobe-GB1/UniGB-UCS2-H");
    EXPECT_EQ(uniGB.find("usecmap"), std::string::npos);
    EXPECT_NE(uniGB.find("\n<4e00> 4162\n"), std::string::npos);

    const std::string identity = contents(kFolder / "CMap/Adobe-Identity/Identity-H");
    EXPECT_NE(identity.find("\n<1200> <12ff> 4608\n"), std::string::npos);
    EXPECT_NE(identity.find("\n<ff00> <ffff> 65280\n"), std::string::npos);
}

TEST(CMapExportTest, EveryRangeVariesInItsLastByteOnly) {
    int ranges = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kFolder / "CMap")) {
        if (!entry.is_regular_file()) continue;
        bool inRanges = false;
        for (const std::string& line : lines(entry.path())) {
            if (line.ends_with("begincidrange")) inRanges = true;
            if (line == "endcidrange") inRanges = false;
            if (!inRanges || !line.starts_with("<")) continue;
            ++ranges;
            // "<low> <high> cid"
            const size_t lowEnd = line.find("> <");
            const size_t highEnd = line.find("> ", lowEnd + 3);
            ASSERT_NE(highEnd, std::string::npos) << entry.path() << ": " << line;
            const std::string low = line.substr(1, lowEnd - 1);
            const std::string high = line.substr(lowEnd + 3, highEnd - lowEnd - 3);
            ASSERT_EQ(low.size(), high.size()) << entry.path() << ": " << line;
            ASSERT_EQ(low.substr(0, low.size() - 2), high.substr(0, high.size() - 2)) << entry.path() << ": " << line;
            ASSERT_LE(low, high) << entry.path() << ": " << line;
        }
    }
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

}  // namespace

}  // namespace c_map_export_test
