/*
 * Checks the outline reader by assembling the bytes of a small one-page PDF, opening them as a
 * document and giving the catalog's outlines value and the cross-reference table to a tree. A test
 * passes raw object bodies to open() and then looks at the top-level items and the captured error
 * messages. The item lists are chained by Next references, so most cases differ in how that chain
 * ends or in what a single item's Dest and A entries hold.
 */
#include "pdf/reader/PdfOutlineTree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DocumentTestSupport.h"
#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"
#include "pdf/reader/PdfCrossRefTable.h"

namespace pdf_outline_tree_test {

namespace {

// Widens one char to one code, which matches a decoded title only while the expected text is plain
// ASCII.
std::vector<uint32_t> codes(const std::string& text) {
    return std::vector<uint32_t>(text.begin(), text.end());
}

// Members are destroyed in reverse order, so the tree goes before the document it was read from,
// and the temporary folder goes last.
class OutlineTest : public testing::Test {
protected:
    // The catalog's Outlines is object 10; the items are numbered from 11.
    void open(const std::string& outlines, const std::map<int, std::string>& items) {
        PdfFileBuilder builder;
        builder.addObject(1, "<</Type /Catalog /Pages 2 0 R /Outlines 10 0 R>>");
        builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
        builder.addObject(3, kOnePage);
        builder.addObject(10, outlines);
        // Size must be one more than the highest object number. It starts at 11 for the fixed
        // object 10, and items 11 to 14 raise it to 15.
        int size = 11;
        for (const auto& [number, body] : items) {
            builder.addObject(number, body);
            size = std::max(size, number + 1);
        }
        builder.addXRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
        document = openDocument(folder, builder.bytes());
        ASSERT_TRUE(document->isOk());
        // A test may call open() repeatedly: the document is replaced and the same tree is
        // initialised again from the new one.
        tree.initWithValue(document->catalog()->outlines(), document->crossRefTable());
    }

    TemporaryFolder folder;
    PdfErrorCapture errors;
    std::unique_ptr<PdfCoreDocument> document;
    PdfOutlineTree tree;
};

TEST_F(OutlineTest, ReadsTheTopLevelItems) {
    // Item 13 points back to 11 but is also Last, so the walk stops there before the link could
    // count as a loop. Item 14 hangs below 11 through First and is not part of the top level,
    // which leaves three items. The second title is UTF-16 with a byte order mark, and the sign of
    // Count decides whether an item starts open.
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
    // The children are still an unresolved reference after the top level has been read.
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

TEST_F(OutlineTest, ItemsParseTheirDestinationOrAction) {
    // One item for each way a target can be given: a named destination, a page index, a GoTo
    // action, a URI, a bad Dest beside a good action, and an action that is not a dictionary.
    open("<</First 11 0 R /Last 16 0 R>>",
         {{11, "<</Title (Named) /Dest (chapter.1) /Next 12 0 R>>"},
          {12, "<</Title (Indexed) /Dest [2 /Fit] /A <</S /Named /N /NextPage>> /Next 13 0 R>>"},
          {13, "<</Title (Action) /A <</S /GoTo /D [3 0 R /XYZ 0 0 0]>> /Next 14 0 R>>"},
          {14, "<</Title (Relative) /A <</S /URI /URI (docs/a.html)>> /Next 15 0 R>>"},
          {15, "<</Title (Bad dest) /Dest [3 0 R /Nowhere] /A <</S /Named /N /NextPage>> /Next 16 0 R>>"},
          {16, "<</Title (Bad action) /A (x)>>"}});
    ASSERT_EQ(tree.itemCount(), 6);
    const auto* named = dynamic_cast<const LinkGoTo*>(tree.itemAt(0).action());
    ASSERT_NE(named, nullptr);
    ASSERT_NE(named->namedDestination(), nullptr);
    EXPECT_STREQ(named->namedDestination()->data(), "chapter.1");
    const auto* indexed = dynamic_cast<const LinkGoTo*>(tree.itemAt(1).action());
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(indexed->destination(), nullptr);
    // The page index in a Dest array counts from 0 and pageNumber() from 1, so index 2 reads as
    // page 3, even though this document has a single page.
    EXPECT_EQ(indexed->destination()->pageNumber(), 3);
    const auto* action = dynamic_cast<const LinkGoTo*>(tree.itemAt(2).action());
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->destination(), nullptr);
    EXPECT_EQ(action->destination()->pageReference(), (PdfObjectRef{3, 0}));
    // Outline actions are completed against no base.
    const auto* relative = dynamic_cast<const LinkURI*>(tree.itemAt(3).action());
    ASSERT_NE(relative, nullptr);
    EXPECT_STREQ(relative->uri()->data(), "docs/a.html");
    EXPECT_EQ(tree.itemAt(4).action(), nullptr) << "a bad Dest is not replaced by the action";
    EXPECT_EQ(tree.itemAt(5).action(), nullptr);
    // Item 15 causes the first report and item 16 the second; both items stay in the list, just
    // without an action.
    EXPECT_EQ(errors.count("Unknown annotation destination type"), 1);
    EXPECT_EQ(errors.count("Bad annotation action"), 1);
}

TEST_F(OutlineTest, ALoopBackToAnEarlierItemEndsTheList) {
    // Object 13, named as Last, is never reached, so only the loop check can end the walk. Items
    // 11 and 12 are kept and the repeated 11 is not added again.
    open("<</First 11 0 R /Last 13 0 R>>", {{11, "<</Title (A) /Next 12 0 R>>"}, {12, "<</Title (B) /Next 11 0 R>>"}});
    EXPECT_EQ(tree.itemCount(), 2);
    EXPECT_EQ(errors.count("Loop detected in outline item list"), 1);
}

TEST_F(OutlineTest, OutlinesWithoutBothEndsOrWithBadItemsStop) {
    // Without Last nothing is read, not even the valid item 11.
    open("<</First 11 0 R>>", {{11, "<</Title (A)>>"}});
    EXPECT_EQ(tree.itemCount(), 0);
    // Item 12 is a number instead of a dictionary, so the walk ends after item 11.
    open("<</First 11 0 R /Last 12 0 R>>", {{11, "<</Title (A) /Next 12 0 R>>"}, {12, "7"}});
    EXPECT_EQ(tree.itemCount(), 1);
    // Next is a string and leads nowhere, so one item remains. The count of 1 also shows that
    // initialising again drops the items of the previous open().
    open("<</First 11 0 R /Last 12 0 R>>", {{11, "<</Title (A) /Next (x)>>"}});
    EXPECT_EQ(tree.itemCount(), 1);
}

}  // namespace

}  // namespace pdf_outline_tree_test
