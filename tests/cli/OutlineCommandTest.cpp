// qd-inspect outline: the top-level outline items of a document written
// here and of a corpus file, each with its action.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CorpusFolder.h"
#include "DiagnosticToolRuns.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"

namespace outline_command_test {

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::vector<std::string>>;

// Three pages (objects 4, 6, 8) and an outline of one item per kind of
// action; the first item has a child, which is not listed.
std::string outlineDocument() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R /Outlines 20 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3>>");
    // Pages 1, 2 and 3 are objects 4, 6 and 8, so an object number cannot pass for a page number
    // by chance in the expected lines.
    for (int page = 4; page <= 8; page += 2)
        builder.addObject(page, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]>>");
    // The titles and actions vary in form on purpose. The first title is UTF-16BE with its byte
    // order mark and ends in a surrogate pair. [6 0 R /Fit] names its page by reference, [2 /XYZ
    // ...] by an index from 0. The doubled backslashes are for C++: the PDF receives the escapes
    // \( and \t. The last two items have no usable action, one with a string for its /A and one
    // with none at all.
    const std::vector<std::string> items = {
        "/Title <FEFF0047007200F600DF00650020D83DDE00> /Dest [6 0 R /Fit] /First 40 0 R /Last 40 0 R /Count 1",
        "/Title (Index) /Dest [2 /XYZ 0 700 0]",
        "/Title (Named) /Dest (chapter.1)",
        "/Title (Web) /A <</S /URI /URI (www.example.org)>>",
        "/Title (Other) /A <</S /GoToR /F (/c/docs/other.pdf) /D [0 /Fit]>>",
        "/Title (Run) /A <</S /Launch /F (tool.exe)>>",
        "/Title (Next) /A <</S /Named /N /NextPage>>",
        "/Title (Clip) /A <</S /Movie /T (clip)>>",
        "/Title (Script) /A <</S /JavaScript /JS (app.alert\\(1\\))>>",
        "/Title (Broken) /A (x)",
        "/Title (Tab\\tTitle)",
    };
    // The 11 items become objects 21 to 31. Object 20 is their parent and 40 the child, so the
    // list can grow to 19 items before the numbers collide.
    const int first = 21;
    const int last = first + static_cast<int>(items.size()) - 1;
    builder.addObject(20, "<</Type /Outlines /First 21 0 R /Last " + std::to_string(last) + " 0 R>>");
    for (int number = first; number <= last; ++number) {
        // Siblings are chained through /Next, and the last item must go without it, because object
        // 32 does not exist.
        const std::string next = number < last ? " /Next " + std::to_string(number + 1) + " 0 R" : "";
        builder.addObject(number, "<<" + items[static_cast<size_t>(number - first)] + " /Parent 20 0 R" + next + ">>");
    }
    // The child hangs on the first item's /First and /Last alone. If it were listed, the output
    // would have a twelfth line and the comparison would fail.
    builder.addObject(40, "<</Title (Child) /Parent 21 0 R /Dest [4 0 R /Fit]>>");
    builder.addXRefTable("/Size 41 /Root 1 0 R");
    return builder.bytes();
}

class OutlineCommandTest : public testing::Test {
protected:
    Inspection inspect(const std::vector<std::string>& arguments) {
        return runInspector("outline", arguments, folder.path());
    }

    TemporaryFolder folder;
};

TEST_F(OutlineCommandTest, ListsTheTopLevelItemsWithTheirActions) {
    writeFile(folder / "outline.pdf", outlineDocument());
    const Inspection inspection = inspect({(folder / "outline.pdf").string()});
    ASSERT_EQ(inspection.exitCode, 0);
    const Lines expected = {
        {"Größe \xF0\x9F\x98\x80", "goto:page=2"},
        {"Index", "goto:page=3"},
        {"Named", "goto:name=chapter.1"},
        {"Web", "uri:http://www.example.org"},
        {"Other", "gotor:c:\\docs\\other.pdf"},
        {"Run", "launch:tool.exe"},
        {"Next", "named:NextPage"},
        {"Clip", "movie"},
        {"Script", "unknown:JavaScript"},
        {"Broken", "-"},
        {"Tab Title", "-"},
    };
    EXPECT_EQ(inspection.lines, expected);
}

TEST_F(OutlineCommandTest, ListsACorpusOutlineWithItsPages) {
    QD_SKIP_WITHOUT_CORPUS("pdfjs/nested_outline.pdf");
    const fs::path file = corpusPath("pdfjs/nested_outline.pdf");
    const Inspection inspection = inspect({file.string()});
    ASSERT_EQ(inspection.exitCode, 0);
    const Lines expected = {
        {"1. Introduction", "goto:page=1"},
        {"2. Main Content", "goto:page=4"},
        {"3. Conclusion", "goto:page=7"},
    };
    EXPECT_EQ(inspection.lines, expected);
}

TEST_F(OutlineCommandTest, RefusesBadArgumentsAndUnreadableFiles) {
    // Exit code 2 stands for a wrong command line and 1 for a file that cannot be read. The a.pdf
    // and b.pdf named here are never written, so a 2 shows that the arguments were refused on
    // their own account.
    EXPECT_EQ(inspect({}).exitCode, 2);
    EXPECT_EQ(inspect({"a.pdf", "b.pdf"}).exitCode, 2);
    EXPECT_EQ(inspect({"--pages", "a.pdf"}).exitCode, 2);
    EXPECT_EQ(inspect({(folder / "missing.pdf").string()}).exitCode, 1);
    // The catalog's Outlines blanked out in place, the offsets kept.
    std::string plainDocument = outlineDocument();
    const std::string outlines = " /Outlines 20 0 R";
    // 17 characters give way to 17 spaces, because the cross-reference table holds byte offsets
    // that a shorter catalog would make wrong. The outline objects stay in the file, but nothing
    // leads to them any more.
    plainDocument.replace(plainDocument.find(outlines), outlines.size(), std::string(outlines.size(), ' '));
    writeFile(folder / "plain.pdf", plainDocument);
    const Inspection plain = inspect({(folder / "plain.pdf").string()});
    // A document without an outline is no error: the listing is just empty.
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_TRUE(plain.lines.empty());
}

}  // namespace

}  // namespace outline_command_test
