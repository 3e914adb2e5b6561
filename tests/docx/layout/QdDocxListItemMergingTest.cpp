// List items in the joining of one-line paragraphs: a line that starts with a
// list marker starts a paragraph, the wrapped lines of an item stay with it,
// and running text whose wrapped line merely starts with a number, a letter
// or a dash stays one paragraph. The pages are set at 10 points on a pitch of
// 14; a line of 468 points fills the column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "SectionFixture.h"
#include "docx/layout/QdDocxParagraphAlignment.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_list_item_merging_test {

namespace {

class ListItemMergingTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

using Texts = std::vector<std::string>;

Texts mergedTexts(const std::string& page) {
    return SectionFixture::texts(SectionFixture::layOut(page, true).get());
}

// A page of one full line per text, the first at y 100, left at `x`.
std::string fullLines(const std::vector<std::string>& texts, float x = 72) {
    std::string page;
    float y = 100;
    for (const std::string& text : texts) {
        page += "\"" + text + "\" " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(540 - x) +
                " 12 Arial 10\n";
        y += 14;
    }
    return page;
}

TEST_F(ListItemMergingTest, ListItemsStartParagraphsAfterRunningTextAndAfterEachOther) {
    struct {
        const char* name;
        std::vector<std::string> lines;
        Texts paragraphs;
    } cases[] = {
        {"numbered",
         {"the method of the report takes one measure after another at each", "step of the long measure.",
          "1. Table of data the as by.", "2. An document of the system that was made in the year of the report.",
          "3. Model history."},
         {"the method of the report takes one measure after another at each/step of the long measure.",
          "1. Table of data the as by.", "2. An document of the system that was made in the year of the report.",
          "3. Model history."}},
        {"lettered and bracketed",
         {"A sentence that fills the whole line of the column ends here.", "a) First.", "b) Second item.", "(c) Third.",
          "(d) Fourth item."},
         {"A sentence that fills the whole line of the column ends here.", "a) First.", "b) Second item.", "(c) Third.",
          "(d) Fourth item."}},
        {"roman",
         {"A sentence that fills the whole line of the column ends here.", "i. First.", "ii. Second.", "iii. Third.",
          "iv. Fourth."},
         {"A sentence that fills the whole line of the column ends here.", "i. First.", "ii. Second.", "iii. Third.",
          "iv. Fourth."}},
        {"bullets and ticks",
         {"A sentence that fills the whole line of the column ends here.", "▪ one", "◦ two", "‣ three", "✓ four",
          "\uF0B7 five", "\uF0A7 six"},
         {"A sentence that fills the whole line of the column ends here.", "▪ one", "◦ two", "‣ three", "✓ four",
          "\uF0B7 five", "\uF0A7 six"}},
        // Items without a full stop follow the item before them.
        {"en dashes without stops",
         {"A list of fruit follows here, each kind of fruit on a line.", "– apples and pears and plums", "– cherries",
          "– figs and dates"},
         {"A list of fruit follows here, each kind of fruit on a line.", "– apples and pears and plums", "– cherries",
          "– figs and dates"}},
        {"hyphens without stops",
         {"A list of fruit follows here, each kind of fruit on a line.", "- melons", "- kiwis"},
         {"A list of fruit follows here, each kind of fruit on a line.", "- melons", "- kiwis"}},
        {"asterisks without stops",
         {"A list of fruit follows here, each kind of fruit on a line.", "* limes", "* lemons"},
         {"A list of fruit follows here, each kind of fruit on a line.", "* limes", "* lemons"}},
        {"numbers without stops",
         {"A list of the steps follows here, one step on each line that", "comes.",
          "1. open the lid of the box and take out all that it holds", "2. close the lid", "3. put the box away"},
         {"A list of the steps follows here, one step on each line that/comes.",
          "1. open the lid of the box and take out all that it holds", "2. close the lid", "3. put the box away"}},
    };
    for (const auto& c : cases) EXPECT_EQ(mergedTexts(fullLines(c.lines)), c.paragraphs) << c.name;
}

TEST_F(ListItemMergingTest, WrappedLinesOfAnItemStayWithIt) {
    // The second line hangs below the item's text, or starts under the
    // marker; an item of three lines takes both.
    QdRef<QdDocxPageSection> hanging = SectionFixture::layOut(R"(
        "A sentence that fills the whole line of the column ends here."  72 100 468 12 Arial 10
        "1. An item whose text is long enough to wrap onto"               72 114 468 12 Arial 10
        "a second line."                                                  87 128 100 12 Arial 10
        "2. An item under its marker that wraps onto a"                   72 142 468 12 Arial 10
        "second line that fills the line and wraps again onto"            72 156 468 12 Arial 10
        "a third one."                                                    72 170 100 12 Arial 10
        "3. Last."                                                        72 184  50 12 Arial 10
    )",
                                                              true);
    EXPECT_EQ(SectionFixture::texts(hanging.get()),
              (Texts{"A sentence that fills the whole line of the column ends here.",
                     "1. An item whose text is long enough to wrap onto/a second line.",
                     "2. An item under its marker that wraps onto a/second line that fills the line and wraps again "
                     "onto/a third one.",
                     "3. Last."}));
    const QdDocxParagraphProperties& item = SectionFixture::paragraph(hanging.get(), 1)->paragraphProperties;
    EXPECT_FLOAT_EQ(item.leftIndent, 15);
    EXPECT_FLOAT_EQ(item.firstLineIndent, -15);

    // The marker set apart from its text by a tab gap, in a run of its own,
    // drawn apart from the text (its line reads "1. | An item") or with it.
    EXPECT_EQ(mergedTexts(R"(
        "A sentence that fills the whole line of the column ends here."  72 100 468 12 Arial 10
        "1."                                                              72 114   8 12 Arial 10 seq=50
        "An item whose text is long enough to wrap onto"                  90 114 450 12 Arial 10
        "a second line below its text."                                   90 128 150 12 Arial 10
        "2."                                                              72 142   8 12 Arial 10
        "Another item whose text fills the line up to its end"            90 142 450 12 Arial 10
        "and wraps."                                                      90 156  50 12 Arial 10
    )"),
              (Texts{"A sentence that fills the whole line of the column ends here.",
                     "1. | An item whose text is long enough to wrap onto/a second line below its text.",
                     "2. Another item whose text fills the line up to its end/and wraps."}));
}

TEST_F(ListItemMergingTest, FootnotesOpeningWithARaisedMarkStayApart) {
    // Notes of one line each under the page's text, each as long as the
    // others: the next note's small mark would not have fitted after a note,
    // so read as text alone the notes are the wrapped lines of one paragraph.
    EXPECT_EQ(
        mergedTexts(R"(
        "1"                              72 700   4 8 Arial 6 super
        "2021 estimate of the census"    77 702 120 10 Arial 9
        "2"                              72 712   4 8 Arial 6 super
        "2020 estimate of the people"    77 714 120 10 Arial 9
        "3"                              72 724   4 8 Arial 6 super
        "2019 estimate of the houses"    77 726 120 10 Arial 9
    )"),
        (Texts{"1 2021 estimate of the census", "2 2020 estimate of the people", "3 2019 estimate of the houses"}));
}

TEST_F(ListItemMergingTest, LinesThatMerelyStartWithANumberContinueTheirParagraph) {
    // The line before does not end a sentence, or ends in an abbreviation.
    const char* starts[][2] = {
        {"the company was founded in", "1998. The company grew."},
        {"the results are listed on page", "12. They show the rise."},
        {"the curve is shown in Fig.", "3. It rises."},
        {"the values are given in Section", "2.1 and in the notes."},
        {"prices rose by", "3.5 percent this year."},
        {"the rule is set out in part", "iv. of the charter."},
        {"the fields are marked", "a) and b) in the table."},
        {"the details are on", "p. 12 of the report."},
        {"temperatures ranged", "– at the least – from 5 to 10."},
        {"the rule was written by", "J. Smith in the year."},
    };
    for (const auto& start : starts) {
        std::string page = fullLines({std::string("A running paragraph starts here and ") + start[0]});
        page += "\"" + std::string(start[1]) + "\" 72 114 150 12 Arial 10\n";
        EXPECT_EQ(mergedTexts(page).size(), 1u) << start[1];
    }
}

TEST_F(ListItemMergingTest, TheParagraphAfterAnItemIsNotPartOfIt) {
    struct {
        const char* name;
        const char* page;
        Texts paragraphs;
    } cases[] = {
        // The next paragraph starts left of the item's marker.
        {"at the margin",
         R"(
            "• An item that fills the whole line of the column up to the end."  90 100 450 12 Arial 10
            "The paragraph after the list starts at the margin."                  72 114 300 12 Arial 10)",
         {"• An item that fills the whole line of the column up to the end.",
          "The paragraph after the list starts at the margin."}},
        // Its indented first line stands right of the marker but left of
        // the item's text.
        {"indented first line",
         R"(
            "• An item that fills the whole line of the column up to the end."  72 100 468 12 Arial 10
            "The paragraph after the list has its first line indented."          75 114 300 12 Arial 10)",
         {"• An item that fills the whole line of the column up to the end.",
          "The paragraph after the list has its first line indented."}},
    };
    for (const auto& c : cases) EXPECT_EQ(mergedTexts(c.page), c.paragraphs) << c.name;
}

// A one-line paragraph set apart by paragraph spacing is not joined to the
// first line of the paragraph below it, which goes on at the line pitch.
TEST_F(ListItemMergingTest, ALineNearerToTheLineBelowStartsTheParagraphBelow) {
    EXPECT_EQ(mergedTexts(R"(
        "A paragraph of one line that fills the whole column up to here."  72 100 468 12 Arial 10
        "The next paragraph starts after a gap of six points and wraps"    72 120 468 12 Arial 10
        "onto its second line."                                            72 134 120 12 Arial 10
    )"),
              (Texts{"A paragraph of one line that fills the whole column up to here.",
                     "The next paragraph starts after a gap of six points and wraps/onto its second line."}));
}

// Whether the next word would have fitted counts its punctuation and the
// blank before it: "never." (30 points with its stop, 2.5 for the blank)
// did not fit after a line ending at 510 in a column reaching 540.
TEST_F(ListItemMergingTest, AWrappedWordCountsItsPunctuationAndTheBlankBeforeIt) {
    EXPECT_EQ(mergedTexts(R"(
        "A running paragraph of three lines that fills its first line"  72 100 468 12 Arial 10
        "and ends its second line a little short of the"                72 114 438 12 Arial 10
        "never."                                                        72 128  30 12 Arial 10
    )"),
              (Texts{"A running paragraph of three lines that fills its first line/and ends its second line a little "
                     "short of the/never."}));
}

TEST_F(ListItemMergingTest, AnIndentedFirstLineThatLooksCentredStillStartsALeftAlignedParagraph) {
    // The first line is indented by 20 and ends 20 short of the second, so
    // their centres meet; "data" (20 points and a blank of 2.5) did not fit
    // after it, but would have fitted were the two lines centred.
    QdRef<QdDocxPageSection> section = SectionFixture::layOut(R"(
        "An indented first line of a paragraph set flush left"  92 100 428 12 Arial 10
        "data follows on a full second line and on a short"     72 114 468 12 Arial 10
        "third one."                                            72 128  50 12 Arial 10
    )",
                                                              true);
    ASSERT_EQ(SectionFixture::texts(section.get()).size(), 1u);
    EXPECT_EQ(SectionFixture::paragraph(section.get(), 0)->paragraphProperties.alignment, 0);
}

// Three lines that share their left edge are not centred when their widths
// happen to come within the tolerance of each other.
TEST_F(ListItemMergingTest, LinesSharingTheLeftEdgeAreNotCentred) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "first"   72 100 200   12 Arial 10
        "second"  72 114 202.2 12 Arial 10
        "third"   72 128 197.8 12 Arial 10
    )");
    QdRef<QdArray> paragraphs = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* line : *lines) {
        QdRef<QdArray> one = QdRef<QdArray>::adopt(new QdArray());
        one->addObject(line);
        paragraphs->addObject(
            QdRef<QdDocxParagraph>::adopt(
                new QdDocxParagraph(0, 14, one.get(), 0, 0, SectionFixture::properties(), {72, 72, 468, 648}))
                .get());
    }
    EXPECT_EQ(alignmentOfThreeParagraphs(paragraphs.get()), 0);
}

}  // namespace

}  // namespace qd_docx_list_item_merging_test
