// How the image kit names and saves its files.
#include "pdf/imagekit/QdPdfImageKitFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_pdf_image_kit_files_test {

namespace {

namespace fs = std::filesystem;

// Accepts exactly kQdPdfImageRandomLength characters, digits or capital letters; a lower-case
// letter, a separator or a wrong length fails. The length test is needed since an empty string has
// no forbidden character either.
bool isRandomPart(const std::string& text) {
    return text.size() == kQdPdfImageRandomLength &&
           text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
}

TEST(ImageEncoderForFormat, KnowsPngAndJpegUnderTheirNames) {
    struct Case {
        const char* name;
        bool found;
        QdPdfImageFormat format;
    };
    const Case cases[] = {
        {"PNG", true, QdPdfImageFormat::PNG},
        {"png", true, QdPdfImageFormat::PNG},
        {"JPEG", true, QdPdfImageFormat::JPEG},
        {"jpg", true, QdPdfImageFormat::JPEG},
        {"TIF", false, {}},
        {"BMP", false, {}},
        {"", false, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases) {
        // The last case has a null name, which must not reach the trace as a C string.
        SCOPED_TRACE(c.name ? c.name : "null");
        // Starting from PNG means a JPEG case can pass only if the call really writes the format.
        // When nothing is found, the value is not looked at.
        QdPdfImageFormat format = QdPdfImageFormat::PNG;
        ASSERT_EQ(QdPdfImageEncoderForFormat(c.name, format), c.found);
        if (c.found) {
            EXPECT_EQ(format, c.format);
        }
    }
}

TEST(NewImageFilePath, JoinsFolderNameTailAndRandomCharacters) {
    QdAutoReleasePoolScope pool;
    const QdString* folder = QdString::stringWithUTF8String("/work/tempMedia");
    const std::string path =
        QdPdfNewImageFilePath(folder, "Im0", "Image", "_Mask1", QdPdfImageFormat::JPEG)->UTF8String();
    // The sample path stands for the length alone: 30 characters up to the last underscore, 16
    // random ones and 5 for ".JPEG", 51 in all. The assertion comes first so that the fixed
    // offsets 30 and 46 below lie inside the string.
    ASSERT_EQ(path.size(), std::string("/work/tempMedia/IMG_Im0_Mask1_0123456789ABCDEF.JPEG").size());
    EXPECT_EQ(path.substr(0, 30), "/work/tempMedia/IMG_Im0_Mask1_");
    EXPECT_TRUE(isRandomPart(path.substr(30, 16)));
    EXPECT_EQ(path.substr(46), ".JPEG");

    // With an empty name the third argument takes its place: 16 characters of folder with its
    // slash plus 10 of "IMG_Image_" give the 26 compared.
    const std::string unnamed = QdPdfNewImageFilePath(folder, "", "Image", "", QdPdfImageFormat::PNG)->UTF8String();
    EXPECT_EQ(unnamed.substr(0, 26), "/work/tempMedia/IMG_Image_");
    // Two files of one name never share a path.
    EXPECT_NE(QdPdfNewImageFilePath(folder, "A", "", "", QdPdfImageFormat::PNG)->UTF8String(),
              std::string(QdPdfNewImageFilePath(folder, "A", "", "", QdPdfImageFormat::PNG)->UTF8String()));
}

// A long name is cut so that the file name fits 255 bytes, never inside a
// UTF-8 sequence; its tail and random characters stay.
TEST(NewImageFilePath, ShortensLongNamesKeepingTheRandomCharacters) {
    QdAutoReleasePoolScope pool;
    // One ASCII byte followed by two-byte characters puts the start of each later character at an
    // odd offset, so a cut at an arbitrary byte can land inside one. The loop stops at 401 bytes,
    // well over the limit.
    std::string name = "x";
    while (name.size() < 400) name += "\xC3\xA9";  // é
    const fs::path path = QdPdfNewImageFilePath(QdString::stringWithUTF8String("/tmp"), name.c_str(), "", "_Masked",
                                                QdPdfImageFormat::PNG)
                              ->UTF8String();
    const std::string file = path.filename().string();
    EXPECT_LE(file.size(), kQdPdfMaxImageFileName);
    // Stepping back to the start of a two-byte character costs at most one byte, so a name shorter
    // than this was cut more than needed.
    EXPECT_GE(file.size(), kQdPdfMaxImageFileName - 1);
    EXPECT_EQ(file.substr(0, 5), "IMG_x");
    // Counted from the end: 8 for "_Masked_", 16 random characters and 4 for ".PNG" make 28.
    EXPECT_EQ(file.substr(file.size() - 28, 8), "_Masked_");
    EXPECT_TRUE(isRandomPart(file.substr(file.size() - 20, 16)));
    // Drops the 5 bytes of "IMG_x" in front and the 28 of the tail. A file name of 255 bytes
    // leaves 222, which is 111 whole characters.
    const std::string kept = file.substr(5, file.size() - 33);
    // An odd count would mean that half a character was left at the cut.
    EXPECT_EQ(kept.size() % 2, 0u);
    EXPECT_EQ(kept, name.substr(1, kept.size()));
}

TEST(SaveImage, WritesTheFileOrSaysWhyNot) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(3, 2, QdPixelFormat::BGR24);
    ASSERT_TRUE(bitmap);
    // The save hands its caller an owned reference, so it is adopted rather than retained again.
    const QdRef<QdString> saved = QdRef<QdString>::adopt(QdPdfSaveImage(
        *bitmap, QdString::stringWithUTF8String(folder.path().c_str()), "Im", "", "", QdPdfImageFormat::JPEG));
    ASSERT_TRUE(saved);
    int32_t width = 0, height = 0;
    EXPECT_TRUE(QdBitmap::readPixelSize(saved->UTF8String(), width, height));
    EXPECT_EQ(width, 3);

    // A file that cannot be written is kept for the thread, the first of
    // several, with the system's reason; taking it clears it.
    EXPECT_FALSE(QdPdfTakeImageWriteFailure());
    const std::string missing = (folder / "missing").string();
    testing::internal::CaptureStderr();
    // Two different names, so that the failure taken afterwards shows which of the two saves was
    // kept.
    for (const char* name : {"Im", "Im2"}) {
        EXPECT_EQ(QdPdfSaveImage(*bitmap, QdString::stringWithUTF8String(missing.c_str()), name, "", "",
                                 QdPdfImageFormat::PNG),
                  nullptr);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports";
    const std::optional<QdPdfImageWriteFailure> failure = QdPdfTakeImageWriteFailure();
    ASSERT_TRUE(failure);
    // A match at position 0 is a prefix test. The underscore after "Im" rules out the second file,
    // whose name would begin with "IMG_Im2_".
    EXPECT_EQ(failure->path.rfind(missing + "/IMG_Im_", 0), 0u) << failure->path;
    EXPECT_EQ(failure->error, ENOENT);
    EXPECT_FALSE(QdPdfTakeImageWriteFailure());
    // A save into an absent folder must fail without creating that folder.
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace

}  // namespace qd_pdf_image_kit_files_test
