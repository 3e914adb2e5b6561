// The work budget of a page render: a drawing that outruns it stops, keeps
// what it drew and says so; pages within it are drawn whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "NestedFormsDocument.h"
#include "PageRenderingTestSupport.h"
#include "TestFiles.h"
#include "pdf/imagekit/MuPdfPageRenderer.h"
#include "pdf/imagekit/QdPdfPageImage.h"
#include "platform/QdBitmap.h"

namespace mu_pdf_render_budget_test {

namespace {

namespace fs = std::filesystem;

struct ReleasePage {
    void operator()(MuPdfRenderedPage* page) const { mupdf_ReleaseRenderedPage(page); }
};
using RenderedPage = std::unique_ptr<MuPdfRenderedPage, ReleasePage>;

// A 200-point square page painted black one point-high stripe at a time,
// from the bottom up.
std::string stripesDocument() {
    std::string content;
    for (int y = 0; y < 200; ++y) content += "0 " + std::to_string(y) + " 200 1 re f\n";
    return onePageDocument("0 0 200 200", content);
}

// How many rows of the page hold black.
int blackRows(const MuPdfRenderedPage& page) {
    int rows = 0;
    for (int y = 0; y < page.height; ++y) rows += page.samples[static_cast<size_t>(y) * page.width * 4] == 0 ? 1 : 0;
    return rows;
}

class RenderBudgetTest : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        writeFile(folder / name, bytes);
        return folder / name;
    }

    TemporaryFolder folder;
};

TEST_F(RenderBudgetTest, ADrawingBeyondItsBudgetKeepsWhatItDrewAndSaysSo) {
    const fs::path file = write("stripes.pdf", stripesDocument());

    const RenderedPage whole(mupdf_RenderToBMPWithBudget(file.c_str(), 1, 100, 0, nullptr, false, 0, 0));
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->incomplete);
    EXPECT_STREQ(mupdf_LastRenderError(), "");
    EXPECT_EQ(blackRows(*whole), 200);

    // Room for a few dozen stripes.
    const int64_t work = 40 * (MUPDF_CALL_WORK + 200);
    const RenderedPage part(mupdf_RenderToBMPWithBudget(file.c_str(), 1, 100, 0, nullptr, false, 0, work));
    ASSERT_TRUE(part);
    EXPECT_TRUE(part->incomplete);
    EXPECT_STREQ(mupdf_LastRenderError(), "page 1 is drawn only in part: it takes more work than a page image may");
    EXPECT_EQ(part->width, whole->width);
    EXPECT_GT(blackRows(*part), 0) << "the stripes drawn before the budget ran out";
    EXPECT_LT(blackRows(*part), 200);
    EXPECT_EQ(part->samples[0], 255) << "the top stripe, drawn last, is not there";
}

TEST_F(RenderBudgetTest, FormsThatDrawFormsEndWithinTheDefaultBudget) {
    const fs::path file = write("nested.pdf", nestedFormsDocument(500, 50, 50));
    const RenderedPage page(mupdf_RenderToBMPWithin(file.c_str(), 1, 33.333333, 0, nullptr, false, 1 << 22));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->incomplete);

    // A thumbnail of it is written all the same, and said to be incomplete.
    QdPageImageFailure report;
    const fs::path thumbnail = folder / "nested.jpg";
    ASSERT_TRUE(SavePageImage(thumbnail.c_str(), file.c_str(), 1, nullptr, 0.85f, &report));
    EXPECT_TRUE(report.incomplete);
    EXPECT_EQ(report.reason, "page 1 is drawn only in part: it takes more work than a page image may");
    EXPECT_TRUE(QdBitmap::load(thumbnail.string()));

    // A plain page's thumbnail is whole.
    QdPageImageFailure plain;
    ASSERT_TRUE(SavePageImage((folder / "plain.jpg").c_str(), write("plain.pdf", cornerSquareDocument()).c_str(), 1,
                              nullptr, 0.85f, &plain));
    EXPECT_FALSE(plain.incomplete);
    EXPECT_EQ(plain.reason, "");
}

}  // namespace

}  // namespace mu_pdf_render_budget_test
