// What a conversion makes of pages that once cost minutes or gigabytes: a
// picture with the pixels its drawn size needs at the image resolution,
// whatever the image holds; a thumbnail that takes more drawing than a
// thumbnail may is written with what was drawn, and the run says so
// without failing the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "NestedFormsDocument.h"
#include "PdfFileBuilder.h"
#include "ProgramRuns.h"
#include "TestFiles.h"
#include "converter/QdOptionDefaults.h"
#include "platform/QdBitmap.h"

namespace verdocta_convert_bounded_work_test {

namespace fs = std::filesystem;

namespace {

// One page drawing a gray image of 2,000 x 1,500 samples as a 72 x 54
// point picture.
std::string largeImageDocument() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</XObject <</Im0 5 0 R>>>> "
                      "/Contents 4 0 R>>");
    builder.addStream(4, "", "q 72 0 0 54 100 600 cm /Im0 Do Q");
    std::string samples;
    for (int y = 0; y < 1500; ++y) {
        for (int x = 0; x < 2000; ++x) samples.push_back(static_cast<char>((x + y) / 16));
    }
    builder.addStream(5,
                      "/Type /XObject /Subtype /Image /Width 2000 /Height 1500 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      samples);
    builder.addXRefTable("/Size 6 /Root 1 0 R");
    return builder.bytes();
}

class BoundedWorkTest : public ProgramTest {};

TEST_F(BoundedWorkTest, APictureHasThePixelsItsDrawnSizeNeedsAtTheImageResolution) {
    writeFile(folder / "large.pdf", largeImageDocument());
    const fs::path output = folder / "large.docx";
    const ProgramRun result = run({(folder / "large.pdf").string(), "-o", output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string relationships = part(output, "word/_rels/document.xml.rels");
    const size_t start = relationships.find("media/IMG_");
    ASSERT_NE(start, std::string::npos) << relationships;
    const std::string media = "word/" + relationships.substr(start, relationships.find('"', start) - start);
    writeFile(folder / "picture", part(output, media.c_str()));
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(QdBitmap::readPixelSize((folder / "picture").string(), width, height)) << media;
    const int32_t dpi = QdGeneralSettings().makePDFOptions()->imageDPI;
    EXPECT_EQ(width, dpi) << "72 points";
    EXPECT_EQ(height, dpi * 3 / 4) << "54 points";
}

TEST_F(BoundedWorkTest, AThumbnailBeyondItsBudgetIsWrittenInPartWithANotice) {
    writeFile(folder / "forms.pdf", nestedFormsDocument(400, 100, 100, "Forms of forms"));
    const fs::path output = folder / "forms.html";
    const ProgramRun result = run({(folder / "forms.pdf").string(), "-f", "html", "-j", "1", "-o", output.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("verdocta-convert: " + (folder / "forms.pdf").string() +
                              ": The thumbnail of page 1 is incomplete: page 1 is drawn only in part: it takes "
                              "more work than a page image may\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(readFile(output / "index.html").find("Forms of forms"), std::string::npos);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(QdBitmap::readPixelSize((output / "images/thumbnails/IMG_P00001.JPEG").string(), width, height));
    EXPECT_EQ(width, 204);
    EXPECT_EQ(height, 264);
}

}  // namespace

}  // namespace verdocta_convert_bounded_work_test
