// qd-inspect pictures: the image and path runs of a page laid out as a .docx
// conversion lays it out, on a page written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PdfFileBuilder.h"
#include "DiagnosticToolRuns.h"
#include "TestFiles.h"

namespace pictures_command_test {

namespace fs = std::filesystem;

// A US Letter page with a line of text, a blue 200 x 100 rectangle whose
// top left is at (100, 192) from the page's top, and a 2 x 2 image drawn
// 100 x 50 with its top left at (300, 542).
std::string pictureDocument() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</Font <</F1 5 0 R>> "
                      "/XObject <</Im1 6 0 R>>>> /Contents 4 0 R>>");
    // PDF measures from the bottom left, the listing from the top left. The rectangle reaches from
    // y 500 to 600, so its top is at 792 - 600 = 192; the image reaches from 200 to 250, so its
    // top is at 792 - 250 = 542.
    builder.addStream(4, "",
                      "BT /F1 12 Tf 72 720 Td (A page with pictures) Tj ET\n"
                      "0 0 1 rg 100 500 200 100 re f\n"
                      "q 100 0 0 50 300 200 cm /Im1 Do Q");
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    // Four RGB pixels written as hex digits. The filter skips the blanks, and the '>' marks the
    // end of the data.
    builder.addStream(6,
                      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                      "FF0000 00FF00 0000FF FFFF00>");
    builder.addXRefTable("/Size 7 /Root 1 0 R");
    return builder.bytes();
}

class PicturesCommandTest : public testing::Test {
protected:
    Inspection inspect(const std::vector<std::string>& arguments) { return runInspector("pictures", arguments, folder.path()); }

    // Writes the document anew on every call and returns its path as the argument for inspect().
    std::string document() {
        writeFile(folder / "pictures.pdf", pictureDocument());
        return (folder / "pictures.pdf").string();
    }

    TemporaryFolder folder;
};

// Checks the fields that depend on the layout for their form instead of one fixed value: 6 is the
// z-index, 7 the wrap, 8 the anchor. The caller must have checked the number of fields first, as
// they are indexed directly.
void expectPlacement(const std::vector<std::string>& fields) {
    EXPECT_TRUE(fields[7] == "5" || fields[7] == "6") << "wrap " << fields[7];
    EXPECT_TRUE(fields[8] == "paragraph" || fields[8] == "page") << "anchor " << fields[8];
    EXPECT_NO_THROW((void)std::stoi(fields[6])) << "z-index " << fields[6];
}

TEST_F(PicturesCommandTest, ListsTheImageAndPathRunsOfThePage) {
    // Turning shapes into images is switched off, so that the rectangle is expected as a path run
    // with its own position and size and not as a picture.
    const Inspection inspection = inspect({document(), "1", "--no-shapes-to-images"});
    ASSERT_EQ(inspection.exitCode, 0);
    ASSERT_EQ(inspection.lines.size(), 2u);
    // The image is expected first although the content stream paints the rectangle before it.
    const std::vector<std::string>& image = inspection.lines[0];
    // This has to be an ASSERT: the lines below take the first six fields and index the tenth,
    // which a shorter line does not have.
    ASSERT_EQ(image.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(image.begin(), image.begin() + 6),
              (std::vector<std::string>{"image", "image", "300.00", "542.00", "100.00", "50.00"}));
    // The last field names the image's file. The path run further down has no file and shows "-"
    // there.
    EXPECT_NE(image[9], "-");
    EXPECT_EQ(image[9].find('/'), std::string::npos) << "the file's name only: " << image[9];
    expectPlacement(image);

    const std::vector<std::string>& path = inspection.lines[1];
    ASSERT_EQ(path.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(path.begin(), path.begin() + 6),
              (std::vector<std::string>{"path", "Rectangle", "100.00", "192.00", "200.00", "100.00"}));
    EXPECT_EQ(path[9], "-");
    expectPlacement(path);
}

TEST_F(PicturesCommandTest, RefusesBadArguments) {
    // The file exists and can be converted, so the exit codes of 2 below come from the arguments
    // alone. "2" is a well-formed page number that this document of one page lacks, hence 1, the
    // same code as for a missing file.
    const std::string input = document();
    EXPECT_EQ(inspect({input}).exitCode, 2);
    EXPECT_EQ(inspect({input, "0"}).exitCode, 2);
    EXPECT_EQ(inspect({input, "1", "--shapes"}).exitCode, 2);
    EXPECT_EQ(inspect({input, "2"}).exitCode, 1) << "no page 2";
    EXPECT_EQ(inspect({(folder / "missing.pdf").string(), "1"}).exitCode, 1);
}

}  // namespace pictures_command_test
