/*
 * Checks that the writer turns raw text into well-formed UTF-8, that one writer can append a file
 * finished by another, and that failures are reported by close. A part has to be closed before it
 * is read back, since its output may still be buffered.
 */
#include "foundation/QdTextFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_text_file_writer_test {

namespace fs = std::filesystem;

namespace {

class TextWriterTest : public ::testing::Test {
protected:
    QdRef<QdTextFileWriter> makeWriter(const std::string& path, bool writeBOM) {
        return QdRef<QdTextFileWriter>::adopt(
            new QdTextFileWriter(QdString::stringWithUTF8String(path.c_str()), writeBOM));
    }

    // Holds the autoreleased path strings made by makeWriter until the test ends.
    QdAutoReleasePoolScope pool_;
    TemporaryFolder folder_;
};

TEST_F(TextWriterTest, WholeFileJoinsPagePartsAsWellFormedUTF8) {
    fs::path partPath = folder_ / "page1.txt";
    auto part = makeWriter(partPath.string(), false);
    part->writeText("caf\xC3\xA9 <&> \"x\"\t\x01\x02");
    part->writeLineEnd();
    // The seven bytes are "cut", an unfinished sequence, a NUL and 0xFF. The unfinished sequence
    // becomes one U+FFFD and writing stops at the NUL, so 0xFF leaves no second one.
    part->writeText(std::string("cut\xE2\x82\0\xFF", 7).data(), 7);
    part->writeText(nullptr);
    fputs(part->lineEnd(), part->file());
    EXPECT_TRUE(part->close());
    EXPECT_EQ(readFile(partPath), "caf\xC3\xA9 <&> \"x\"\t\ncut\xEF\xBF\xBD\n");

    fs::path wholePath = folder_ / "document.txt";
    auto whole = makeWriter(wholePath.string(), true);
    FILE* source = fopen(partPath.c_str(), "rb");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(whole->appendFileContents(source));
    fclose(source);
    whole->writeText(whole->indentUnit());
    EXPECT_TRUE(whole->close());
    EXPECT_EQ(readFile(wholePath), "\xEF\xBB\xBF" + readFile(partPath) + "\t");
}

TEST_F(TextWriterTest, FailuresOfDirectWritesAreFoundAtClose) {
    auto unopenable = makeWriter((folder_ / "missing" / "out.txt").string(), true);
    EXPECT_EQ(unopenable->file(), nullptr);
    EXPECT_TRUE(unopenable->hasError());
    EXPECT_FALSE(unopenable->close());

    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto full = makeWriter("/dev/full", false);
    ASSERT_NE(full->file(), nullptr);
    // Writing through the raw FILE bypasses the writer's own checks, and stdio buffers the line.
    // The full device refuses it when the buffer is flushed, so close has to look for the error.
    fputs("a line written straight to the file\n", full->file());
    EXPECT_FALSE(full->close());
    EXPECT_TRUE(full->hasError());
    EXPECT_NE(std::string(full->description()).find("/dev/full"), std::string::npos);
}

}  // namespace

}  // namespace qd_text_file_writer_test
