// qd-inspect annots and chars: a page's annotations as the drawing reads
// them, and the characters their appearances draw, on a document written
// here and on corpus files with links and a form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CorpusFolder.h"
#include "DiagnosticToolRuns.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"

namespace annotation_commands_test {

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = corpusPath("samples");

// One page with body text and six Annots entries: an indirect Link with a
// URI action and a 2-point border, a hidden Square with an appearance, a
// direct Square whose appearance shows "Hi", an entry without a usable
// Rect, a Link to the page itself, and a Text note hidden from the screen.
std::string annotatedDocument() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources <</Font <</F1 5 0 R>>>> "
                      "/Contents 4 0 R /Annots [10 0 R 11 0 R <</Subtype /Square /F 4 /Rect [100 200 40 180] "
                      "/AP <</N 21 0 R>>>> <</Subtype /Square /Rect [0 0 1]>> 12 0 R 13 0 R]>>");
    builder.addStream(4, "", "BT /F1 12 Tf 10 10 Td (Body) Tj ET");
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addObject(10,
                      "<</Subtype /Link /Rect [10 250 90 270] /Border [0 0 2] "
                      "/A <</S /URI /URI (http://example.org/a)>>>>");
    builder.addObject(11, "<</Subtype /Square /F 6 /Rect [10 100 60 120] /AP <</N 20 0 R>>>>");
    builder.addObject(12, "<</Subtype /Link /Rect [10 50 90 70] /BS <</S /U>> /Dest [3 0 R /Fit]>>");
    builder.addObject(13, "<</Subtype /Text /F 32 /Rect [10 10 30 30] /AP <</N 20 0 R>>>>");
    builder.addStream(20, "/Subtype /Form /BBox [0 0 50 20] /Resources <</Font <</F1 5 0 R>>>>",
                      "BT /F1 10 Tf 2 5 Td (Note) Tj ET");
    builder.addStream(21, "/Subtype /Form /BBox [0 0 60 20] /Resources <</Font <</F1 5 0 R>>>>",
                      "BT /F1 10 Tf 2 5 Td (Hi) Tj ET");
    builder.addXRefTable("/Size 22 /Root 1 0 R");
    return builder.bytes();
}

// The characters of `chars` output lines that end in " annot 1" (or, with
// `annotation` false, " annot 0"), in order.
std::string charactersDrawn(const Inspection& inspection, bool annotation) {
    const std::string ending = annotation ? " annot 1" : " annot 0";
    std::string characters;
    for (const std::vector<std::string>& fields : inspection.lines) {
        const std::string line = fields.empty() ? "" : fields[0];
        EXPECT_TRUE(line.ends_with(" annot 0") || line.ends_with(" annot 1")) << line;
        if (line.ends_with(ending) && line.size() > 2 && line[0] == '"')
            characters += line.substr(1, line.find('"', 1) - 1);
    }
    return characters;
}

class AnnotationCommandsTest : public testing::Test {
protected:
    fs::path writeDocument() {
        const fs::path path = folder.path() / "annotated.pdf";
        writeFile(path, annotatedDocument());
        return path;
    }

    TemporaryFolder folder;
};

TEST_F(AnnotationCommandsTest, AnnotsWritesALinePerUsableAnnotation) {
    const Inspection inspection = runInspector("annots", {writeDocument().string(), "1"}, folder.path());
    ASSERT_EQ(inspection.exitCode, 0);
    const std::vector<std::vector<std::string>> expected = {
        {"0", "10", "Link", "[10 250 90 270]", "0", "1", "0", "solid 2", "uri:http://example.org/a"},
        {"1", "11", "Square", "[10 100 60 120]", "6", "0", "1", "solid 1", "-"},
        {"2", "-1", "Square", "[40 180 100 200]", "4", "1", "1", "solid 1", "-"},
        {"3", "12", "Link", "[10 50 90 70]", "0", "1", "0", "underlined 1", "goto:page=1"},
        {"4", "13", "Text", "[10 10 30 30]", "32", "0", "1", "solid 1", "-"},
    };
    EXPECT_EQ(inspection.lines, expected);
}

TEST_F(AnnotationCommandsTest, CharsTellsAnnotationTextAndCanLeaveItOut) {
    const fs::path path = writeDocument();
    const Inspection drawn = runInspector("chars", {path.string(), "1"}, folder.path());
    ASSERT_EQ(drawn.exitCode, 0);
    EXPECT_EQ(charactersDrawn(drawn, false), "Body");
    EXPECT_EQ(charactersDrawn(drawn, true), "Hi");  // hidden and no-view ones are not drawn
    const Inspection left = runInspector("chars", {path.string(), "1", "--no-annotations"}, folder.path());
    ASSERT_EQ(left.exitCode, 0);
    EXPECT_EQ(charactersDrawn(left, false), "Body");
    EXPECT_EQ(charactersDrawn(left, true), "");
    EXPECT_EQ(runInspector("chars", {path.string(), "1", "--annotations"}, folder.path()).exitCode, 2);
    EXPECT_EQ(runInspector("annots", {path.string(), "2"}, folder.path()).exitCode, 1);
}

// A link to a web page, and a form whose values are drawn from appearances
// generated under NeedAppearances.
TEST_F(AnnotationCommandsTest, CorpusLinksAndFormFields) {
    const fs::path link = kSamples / "016-libre-office-link_libre-office-link.pdf";
    const fs::path form = kSamples / "012-libreoffice-form_libreoffice-form.pdf";
    QD_SKIP_WITHOUT_CORPUS(link, form);
    const Inspection links = runInspector("annots", {link.string(), "1"}, folder.path());
    ASSERT_EQ(links.exitCode, 0);
    ASSERT_EQ(links.lines.size(), 1u);
    ASSERT_EQ(links.lines[0].size(), 9u);
    EXPECT_EQ(links.lines[0][2], "Link");
    EXPECT_EQ(links.lines[0][8], "uri:https://martin-thoma.com/");

    const Inspection widgets = runInspector("annots", {form.string(), "1"}, folder.path());
    ASSERT_EQ(widgets.exitCode, 0);
    ASSERT_FALSE(widgets.lines.empty());
    for (const std::vector<std::string>& fields : widgets.lines) {
        ASSERT_EQ(fields.size(), 9u);
        EXPECT_EQ(fields[2], "Widget");
        EXPECT_EQ(fields[6], "1");  // every widget has an appearance
    }
    const Inspection drawn = runInspector("chars", {form.string(), "1"}, folder.path());
    ASSERT_EQ(drawn.exitCode, 0);
    const std::string values = charactersDrawn(drawn, true);
    EXPECT_NE(values.find("Alice"), std::string::npos) << values;  // the two filled text fields
    EXPECT_NE(values.find("Bob"), std::string::npos) << values;
    const Inspection left = runInspector("chars", {form.string(), "1", "--no-annotations"}, folder.path());
    EXPECT_EQ(charactersDrawn(left, true), "");
    EXPECT_EQ(charactersDrawn(left, false), charactersDrawn(drawn, false));
}

}  // namespace

}  // namespace annotation_commands_test
