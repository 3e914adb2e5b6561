// What the scan of one page leaves for the next: fonts serve every page of
// a document, and what a page notes about them stays with that page.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "../pdf/fonts/FontTestSupport.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"

namespace qd_docx_pdf_page_parser_pages_test {

namespace {

// Font /F1 (8 0 R on both pages): "W" 0.9 em wide, "i" 0.2 em, no space,
// so that its smallest advance starts at half an em. Page 1 shows "iW",
// page 2 "W", both at 12 points.
std::string pagesOfNarrowAndWideLetters() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R 5 0 R] /Count 2>>");
    const char* shown[] = {"(iW)", "(W)"};
    for (int i = 0; i < 2; ++i) {
        const int page = 3 + 2 * i;
        builder.addObject(page, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                                    std::to_string(page + 1) + " 0 R /Resources <</Font <</F1 8 0 R>>>>>>");
        builder.addStream(page + 1, "", std::string("BT /F1 12 Tf 100 700 Td ") + shown[i] + " Tj ET");
    }
    std::string widths = "900";
    for (int code = 88; code < 105; ++code) widths += " 500";
    builder.addObject(8,
                      "<</Type /Font /Subtype /Type1 /BaseFont /NarrowAndWide /FirstChar 87 /LastChar 105"
                      " /Widths [" +
                          widths + " 200]>>");
    builder.addXRefTable("/Size 9 /Root 1 0 R");
    return builder.bytes();
}

class PageParserPagesTest : public testing::Test {
protected:
    PageParserPagesTest() {
        useFontStore();
        writeFile(folder / "pages.pdf", pagesOfNarrowAndWideLetters());
        pdf = std::make_unique<QdPdfDocument>(QdString::stringWithUTF8String((folder / "pages.pdf").c_str()), nullptr,
                                              nullptr, nullptr);
        output = std::make_unique<QdDocxDocument>(QdString::stringWithUTF8String("docx"),
                                                  QdString::stringWithUTF8String((folder / "out.docx").c_str()), 1);
    }

    // The smallest advance of the last run the parser's scan of the page
    // placed.
    float lastSmallestAdvance(QdDocxPDFPageParser& parser, int pageNumber) {
        parser.setupPageGeometry(pdf->getPage(pageNumber), 0);
        EXPECT_EQ(
            parser.scanPageIntoModel(pdf->getPage(pageNumber), pageNumber, pageNumber == 1, pageNumber == 2, false),
            QdPdfScanDrawn);
        const QdArray* runs = parser.page->textRuns.get();
        if (runs->count() == 0) return -1;
        return static_cast<QdDocxRunText*>(runs->objectAtIndex(runs->count() - 1))->spaceWidth;
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::atomic<bool> cancel{false};
    const QdCancelHandle cancelHandle{&cancel};
    std::unique_ptr<QdPdfDocument> pdf;
    std::unique_ptr<QdDocxDocument> output;
};

TEST_F(PageParserPagesTest, TheSmallestAdvanceOfAPageSeesOnlyItsOwnGlyphs) {
    ASSERT_TRUE(pdf->isOk());
    QdDocxPDFPageParser first(output.get(), cancelHandle, nullptr);
    EXPECT_NEAR(lastSmallestAdvance(first, 1), 0.2f * 12, 1e-3) << "the i came before";
    // As the exporter does it, a parser of its own for the next page.
    QdDocxPDFPageParser next(output.get(), cancelHandle, nullptr);
    EXPECT_NEAR(lastSmallestAdvance(next, 2), 0.5f * 12, 1e-3);
    // And a parser that scans once more, as when a page is turned upright.
    EXPECT_NEAR(lastSmallestAdvance(first, 2), 0.5f * 12, 1e-3);
}

}  // namespace

}  // namespace qd_docx_pdf_page_parser_pages_test
