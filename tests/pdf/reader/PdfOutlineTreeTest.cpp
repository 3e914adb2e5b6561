#include "PdfOutlineTree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DocumentTestSupport.h"
#include "PdfCrossRefTable.h"
#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"

namespace {

std::vector<uint32_t> codes(const std::string& text) {
    return std::vector<uint32_t>(text.begin(), text.end());
}

class OutlineTest : public testing::Test {
protected:
    // The catalog's Outlines is object 10; the items are numbered from 11.
    void open(const std::string& outlines, const std::map<int, std::string>& items) {
        PdfFileBuilder builder;
        builder.addObject(1, "<</Type /Catalog /Pages 2 0 R /Outlines 10 0 R>>");
        builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
        builder.addObject(3, kOnePage);
        builder.addObject(10, outlines);
        int size = 11;
        for (const auto& [number, body] : items) {
            builder.addObject(number, body);
            size = std::max(size, number + 1);
        }
        builder.addXRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
        document = openDocument(folder, builder.bytes());
        ASSERT_TRUE(document->isOk());
        tree.initWithValue(document->catalog()->outlines(), document->crossRefTable());
    }

    TemporaryFolder folder;
    PdfErrorCapture errors;
    std::unique_ptr<PdfCoreDocument> document;
    PdfOutlineTree tree;
};

TEST_F(OutlineTest, ReadsTheTopLevelItems) {
    open("<</Type /Outlines /First 11 0 R /Last 13 0 R /Count 3>>",
         {{11, "<</Title (One) /Dest [3 0 R /Fit] /A <</S /URI /URI (x)>> /Next 12 0 R /First 14 0 R /Count 2>>"},
          {12, "<</Title <FEFF00540077006F> /A <</S /URI /URI (http://example.org)>> /Next 13 0 R /Count -1>>"},
          {13, "<</Next 11 0 R>>"},
          {14, "<</Title (Child)>>"}});
    ASSERT_EQ(tree.itemCount(), 3);
    const PdfOutlineItem& first = tree.itemAt(0);
    EXPECT_EQ(first.title(), codes("One"));
    ASSERT_NE(first.action(), nullptr);
    EXPECT_EQ(first.action()->kind(), LinkActionKind::GoTo);  // a Dest wins over an action
    EXPECT_TRUE(first.startsOpen());
    EXPECT_TRUE(first.first().isRef());
    const PdfOutlineItem& second = tree.itemAt(1);
    EXPECT_EQ(second.title(), codes("Two"));
    ASSERT_NE(second.action(), nullptr);
    EXPECT_EQ(second.action()->kind(), LinkActionKind::URI);
    EXPECT_FALSE(second.startsOpen());
    EXPECT_TRUE(tree.itemAt(2).title().empty());
    EXPECT_EQ(tree.itemAt(2).action(), nullptr);
    EXPECT_EQ(errors.count("Loop detected"), 0);
}

TEST_F(OutlineTest, ALoopBackToAnEarlierItemEndsTheList) {
    open("<</First 11 0 R /Last 13 0 R>>", {{11, "<</Title (A) /Next 12 0 R>>"}, {12, "<</Title (B) /Next 11 0 R>>"}});
    EXPECT_EQ(tree.itemCount(), 2);
    EXPECT_EQ(errors.count("Loop detected in outline item list"), 1);
}

TEST_F(OutlineTest, OutlinesWithoutBothEndsOrWithBadItemsStop) {
    open("<</First 11 0 R>>", {{11, "<</Title (A)>>"}});
    EXPECT_EQ(tree.itemCount(), 0);
    open("<</First 11 0 R /Last 12 0 R>>", {{11, "<</Title (A) /Next 12 0 R>>"}, {12, "7"}});
    EXPECT_EQ(tree.itemCount(), 1);
    open("<</First 11 0 R /Last 12 0 R>>", {{11, "<</Title (A) /Next (x)>>"}});
    EXPECT_EQ(tree.itemCount(), 1);
}

}  // namespace
