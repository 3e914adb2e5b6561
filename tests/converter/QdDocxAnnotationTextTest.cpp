// Text drawn by a page's annotations: with the annotations preference on it
// is drawn with the page and lands in one text box, never in the body; with
// it off none of it appears.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../pdf/fonts/FontTestSupport.h"
#include "CorpusFolder.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdTextFileWriter.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace qd_docx_annotation_text_test {

namespace {

// An appearance form of the size drawing `text` in Helvetica 10.
std::string appearanceEntries(double width, double height) {
    return "/Type /XObject /Subtype /Form /BBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "] /Resources <</Font <</F1 5 0 R>>>>";
}

std::string drawnText(const std::string& text) {
    return "BT /F1 10 Tf 4 8 Td (" + text + ") Tj ET";
}

// A letter page of body text with a free-text comment and a sticky note,
// each with an appearance drawing its text.
std::string annotatedPdf() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                      " /Resources <</Font <</F1 5 0 R>>>> /Annots [6 0 R 8 0 R]>>");
    builder.addStream(4, "",
                      "BT /F1 12 Tf 72 700 Td (Quarterly report) Tj ET\n"
                      "BT /F1 12 Tf 72 680 Td (Revenue grew by four percent) Tj ET\n");
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addObject(6,
                      "<</Type /Annot /Subtype /FreeText /F 4 /Rect [400 720 540 744] /Contents (Check these figures)"
                      " /DA (/F1 10 Tf 0 g) /AP <</N 7 0 R>>>>");
    builder.addStream(7, appearanceEntries(140, 24), drawnText("Check these figures"));
    builder.addObject(8,
                      "<</Type /Annot /Subtype /Text /F 4 /Rect [400 400 520 424] /Contents (Hello World)"
                      " /AP <</N 9 0 R>>>>");
    builder.addStream(9, appearanceEntries(120, 24), drawnText("Hello World"));
    builder.addXRefTable("/Size 10 /Root 1 0 R");
    return builder.bytes();
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class AnnotationTextTest : public testing::Test {
protected:
    AnnotationTextTest() { useFontStore(); }

    // The page converted as the converter converts it for text output,
    // drawing annotations when `annotations` is set; answers its text.
    std::string convert(bool annotations) {
        writeFile(folder / "page.pdf", annotatedPdf());
        return convertFile(folder / "page.pdf", annotations);
    }

    // The first page of the file converted so.
    std::string convertFile(const std::filesystem::path& file, bool annotations) {
        pdf = std::make_unique<QdPdfDocument>(QdString::stringWithUTF8String(file.c_str()), nullptr, nullptr, nullptr);
        EXPECT_TRUE(pdf->isOk());
        if (!pdf->isOk()) return "";
        output = std::make_unique<QdDocxDocument>(QdString::stringWithUTF8String("txt"),
                                                  QdString::stringWithUTF8String((folder / "out.txt").c_str()), 1);
        options.isParserAnnots = annotations ? 1 : 0;
        parser = std::make_unique<QdDocxPDFPageParser>(output.get(), cancelHandle, &options);
        EXPECT_TRUE(parser->parsePage(pdf->getPage(1), 1, true, true, true));
        const std::filesystem::path path = folder / "page.txt";
        QdRef<QdTextFileWriter> writer =
            QdRef<QdTextFileWriter>::adopt(new QdTextFileWriter(QdString::stringWithUTF8String(path.c_str()), false));
        parser->page->writePageText(writer.get());
        writer->close();
        return readFile(path);
    }

    std::string bodyRunText() const {
        std::string text;
        for (QdObject* item : *parser->page->textRuns) {
            text += static_cast<QdDocxRunText*>(item)->text()->UTF8String();
            text += "|";
        }
        return text;
    }

    int annotationBoxes() const {
        int count = 0;
        for (QdObject* item : *parser->page->textBoxes) count += static_cast<QdDocxRunTextBox*>(item)->fromAnnotation;
        return count;
    }

    // The words of each annotation text box, one string per box.
    std::vector<std::string> annotationBoxTexts() const {
        std::vector<std::string> texts;
        for (QdObject* item : *parser->page->textBoxes) {
            auto* box = static_cast<QdDocxRunTextBox*>(item);
            if (!box->fromAnnotation) continue;
            std::string text;
            const QdRef<QdArray> runs = box->collectSectionRuns();
            for (QdObject* run : *runs) {
                if (auto* textRun = dynamic_cast<QdDocxRunText*>(run)) text += textRun->text()->UTF8String();
            }
            texts.push_back(text);
        }
        return texts;
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::atomic<bool> cancel{false};
    const QdCancelHandle cancelHandle{&cancel};
    QdPDFOptions options;
    std::unique_ptr<QdPdfDocument> pdf;
    std::unique_ptr<QdDocxDocument> output;
    std::unique_ptr<QdDocxPDFPageParser> parser;
};

// Each annotation's text is a box of its own, where the annotation stands:
// the texts of two annotations never run together into one paragraph.
TEST_F(AnnotationTextTest, AFreeTextAndAStickyNoteEachHaveATextBox) {
    const std::string text = convert(true);
    EXPECT_EQ(annotationBoxes(), 2);
    EXPECT_EQ(parser->page->textBoxes->count(), 2);
    const std::vector<std::string> boxes = annotationBoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    // One box holds the note, the other the free text.
    const bool noteFirst = boxes[0].find("Check") != std::string::npos;
    EXPECT_EQ(boxes[noteFirst ? 1 : 0].find("Check"), std::string::npos) << boxes[0] << " | " << boxes[1];
    EXPECT_NE(boxes[noteFirst ? 1 : 0].find("Hello"), std::string::npos) << boxes[0] << " | " << boxes[1];
    EXPECT_EQ(boxes[noteFirst ? 0 : 1].find("Hello"), std::string::npos) << boxes[0] << " | " << boxes[1];
    for (const char* part : {"Quarterly report", "Revenue grew", "Check these figures", "Hello World"}) {
        EXPECT_EQ(occurrences(text, part), 1u) << part << " in\n" << text;
    }
    const std::string body = bodyRunText();
    EXPECT_EQ(body.find("Check"), std::string::npos) << body;
    EXPECT_EQ(body.find("Hello"), std::string::npos) << body;
}

TEST_F(AnnotationTextTest, WithoutAnnotationsNoneOfTheirTextAppears) {
    const std::string text = convert(false);
    EXPECT_EQ(parser->page->textBoxes->count(), 0);
    EXPECT_EQ(occurrences(text, "Quarterly report"), 1u) << text;
    EXPECT_EQ(text.find("Check these figures"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hello World"), std::string::npos) << text;
}

// A form saved with NeedAppearances and no appearances of its values: the
// two filled text fields show their values, in the annotation text box.
TEST_F(AnnotationTextTest, AFormShowsItsFilledTextFields) {
    QD_SKIP_WITHOUT_CORPUS("samples/012-libreoffice-form_libreoffice-form.pdf");
    const std::filesystem::path form = corpusPath("samples/012-libreoffice-form_libreoffice-form.pdf");
    const std::string text = convertFile(form, true);
    EXPECT_EQ(occurrences(text, "Alice"), 1u) << text;
    EXPECT_EQ(occurrences(text, "Bob"), 1u) << text;
    // One box for each of the two filled fields.
    EXPECT_EQ(annotationBoxes(), 2);
    const std::string body = bodyRunText();
    EXPECT_EQ(body.find("Alice"), std::string::npos) << body;

    const std::string without = convertFile(form, false);
    EXPECT_EQ(without.find("Alice"), std::string::npos) << without;
    EXPECT_NE(without.find("First Name"), std::string::npos) << without;
}

// A FreeText comment without an appearance whose Contents is UTF-16 with
// letters beyond Latin-1: they all arrive.
TEST_F(AnnotationTextTest, AFreeTextKeepsLettersBeyondLatin1) {
    QD_SKIP_WITHOUT_CORPUS("pdfjs/bug1865341.pdf");
    const std::filesystem::path file = corpusPath("pdfjs/bug1865341.pdf");
    const std::string text = convertFile(file, true);
    EXPECT_EQ(occurrences(text, "Za\u0142\u0105cznik"), 1u) << text;
    EXPECT_EQ(annotationBoxes(), 1);
}

}  // namespace

}  // namespace qd_docx_annotation_text_test
