// The fonts a document handle's pages draw with: loaded once for the
// document, whichever page, form or annotation shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScannerTestSupport.h"
#include "TestFiles.h"
#include "fonts/FontTestSupport.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/fonts/PdfFontCache.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace qd_pdf_document_fonts_test {

namespace {

// Records, besides what the recording delegate keeps, the font object of
// every character.
class FontRecordingDelegate : public RecordingDelegate {
public:
    void didScanText(QdPdfScanner* scanner, const PdfGraphicsState* state, QdString* text, float dx,
                     float dy) override {
        RecordingDelegate::didScanText(scanner, state, text, dx, dy);
        fonts.push_back(state->font);
    }

    std::vector<const GfxFont*> fonts;
};

// Two pages whose resources name Helvetica (10 0 R) as /F1 and a direct
// Courier as /F2; each shows "a" in /F1, "b" in /F2, then form /Fm, which
// shows "c" in /F1 of an indirect Font dictionary (12 0 R) and "d" in
// Helvetica named /H.
std::string twoPagesSharingFonts() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R 5 0 R] /Count 2>>");
    const std::string resources =
        "/Resources <</Font <</F1 10 0 R /F2 <</Type /Font /Subtype /Type1 /BaseFont /Courier>>>>"
        " /XObject <</Fm 11 0 R>>>>";
    for (const int page : {3, 5}) {
        builder.addObject(page, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                                    std::to_string(page + 1) + " 0 R " + resources + ">>");
        builder.addStream(page + 1, "", "BT /F1 12 Tf 10 150 Td (a) Tj /F2 12 Tf (b) Tj ET /Fm Do");
    }
    builder.addObject(10, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addStream(11, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources <</Font 12 0 R>>",
                      "BT /F1 12 Tf 10 100 Td (c) Tj /H 12 Tf (d) Tj ET");
    builder.addObject(12, "<</F1 10 0 R /H 10 0 R>>");
    builder.addXRefTable("/Size 13 /Root 1 0 R");
    return builder.bytes();
}

class DocumentFontsTest : public testing::Test {
protected:
    DocumentFontsTest() {
        useFontStore();
        writeFile(folder / "fonts.pdf", twoPagesSharingFonts());
        document = std::make_unique<QdPdfDocument>(QdString::stringWithUTF8String((folder / "fonts.pdf").c_str()),
                                                   nullptr, nullptr, nullptr);
    }

    // The font of each character of the page, in the order shown.
    std::vector<const GfxFont*> fontsOfPage(QdPdfDocument& from, int pageNumber) {
        FontRecordingDelegate delegate;
        QdPdfScanner scanner(&delegate, nullptr, QdCancelHandle::none());
        EXPECT_EQ(scanner.scanPageAtIndex(from.getPage(pageNumber), pageNumber, true, true), QdPdfScanDrawn);
        EXPECT_EQ(delegate.text(), "abcd");
        return delegate.fonts;
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::unique_ptr<QdPdfDocument> document;
};

TEST_F(DocumentFontsTest, AFontShownOnTwoPagesIsLoadedOnce) {
    ASSERT_TRUE(document->isOk());
    const std::vector<const GfxFont*> first = fontsOfPage(*document, 1);
    const std::vector<const GfxFont*> second = fontsOfPage(*document, 2);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0], first[0]) << "Helvetica as /F1 on both pages";
    EXPECT_EQ(first[2], first[0]) << "the form's /F1 is the same font under the same name";
    EXPECT_EQ(second[3], first[3]) << "Helvetica as /H in the form";
    EXPECT_NE(first[3], first[0]) << "another name, another font";

    const PdfFontCache* cache = document->getPage(2)->fontCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->buildCount(), 2) << "Helvetica as /F1 and as /H; the direct Courier is not kept";
    EXPECT_EQ(cache->size(), 2u);
}

TEST_F(DocumentFontsTest, EveryCloneLoadsFontsOfItsOwn) {
    ASSERT_TRUE(document->isOk());
    const std::unique_ptr<QdPdfDocument> clone = document->clone();
    ASSERT_TRUE(clone->isOk());
    const std::vector<const GfxFont*> original = fontsOfPage(*document, 1);
    const std::vector<const GfxFont*> cloned = fontsOfPage(*clone, 1);
    ASSERT_EQ(cloned.size(), 4u);
    EXPECT_NE(cloned[0], original[0]);
    EXPECT_NE(clone->getPage(1)->fontCache(), document->getPage(1)->fontCache());
}

}  // namespace

}  // namespace qd_pdf_document_fonts_test
