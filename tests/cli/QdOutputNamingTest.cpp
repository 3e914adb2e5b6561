#include "QdOutputNaming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestFiles.h"

namespace fs = std::filesystem;

TEST(QdOutputNamingTest, OutputsGoBesideTheInputUnderAFreeName) {
    TemporaryFolder folder;
    const std::string input = (folder / "report.pdf").string();
    const std::string base = folder.path().string();
    EXPECT_EQ(outputPathFor(input, "", QdOutputTarget::BesideInput, "docx"), base + "/report.docx");
    writeFile(folder / "report.docx", "taken");
    EXPECT_EQ(outputPathFor(input, "", QdOutputTarget::BesideInput, "docx"), base + "/report (2).docx");
    writeFile(folder / "report (2).docx", "taken");
    EXPECT_EQ(outputPathFor(input, "", QdOutputTarget::BesideInput, "docx"), base + "/report (3).docx");
    EXPECT_EQ(outputPathFor(input, "", QdOutputTarget::BesideInput, "txt"), base + "/report.txt");
    EXPECT_EQ(outputPathFor("plain.PDF", "", QdOutputTarget::BesideInput, "txt"), "./plain.txt");
    EXPECT_EQ(outputPathFor(base + "/.pdf", "", QdOutputTarget::BesideInput, "txt"), base + "/.pdf.txt");
}

TEST(QdOutputNamingTest, OutputOptionNamesAFileOrAFolder) {
    TemporaryFolder folder;
    const std::string base = folder.path().string();
    const std::string named = base + "/named.docx";
    EXPECT_EQ(outputTargetFor("", 1), QdOutputTarget::BesideInput);
    EXPECT_EQ(outputTargetFor(named, 1), QdOutputTarget::File);
    EXPECT_EQ(outputTargetFor(named, 2), QdOutputTarget::Folder);
    EXPECT_EQ(outputTargetFor(base, 1), QdOutputTarget::Folder);
    EXPECT_EQ(outputTargetFor(base + "/new/", 1), QdOutputTarget::Folder);

    writeFile(named, "old");
    EXPECT_EQ(outputPathFor("in/a.pdf", named, QdOutputTarget::File, "docx"), named) << "replaced when complete";
    EXPECT_EQ(outputPathFor("in/named.pdf", base + "/", QdOutputTarget::Folder, "docx"), base + "/named (2).docx");

    ASSERT_TRUE(ensureOutputFolder(base + "/made/deeper"));
    EXPECT_TRUE(fs::is_directory(base + "/made/deeper"));
    EXPECT_FALSE(ensureOutputFolder(named)) << "a file is in the way";
}
