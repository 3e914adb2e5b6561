#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "SectionFixture.h"
#include "docx/layout/QdDocxLineMerging.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_line_merging_test {

namespace {

class LineMergingTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

using Texts = std::vector<std::string>;

Texts mergedTexts(const std::string& page) {
    return SectionFixture::texts(SectionFixture::layOut(page, true).get());
}

TEST_F(LineMergingTest, ListItemsStartParagraphsAndTakeTheirWrappedLines) {
    EXPECT_EQ(mergedTexts(R"(
        "• Apples grow on trees in orchards all over"  72 100 468 12 Arial 10
        "the world and taste sweet"                    72 114 150 12 Arial 10
        "• Pears are green"                            72 128 100 12 Arial 10
        "• Plums are purple and sweet"                 72 142 160 12 Arial 10
    )"),
              (Texts{"• Apples grow on trees in orchards all over/the world and taste sweet", "• Pears are green",
                     "• Plums are purple and sweet"}));

    QdRef<QdDocxPageSection> numbered = SectionFixture::layOut(R"(
        "1. First item of the list that wraps"   72 100 468 12 Arial 10
        "onto a second indented line that also"  86 114 454 12 Arial 10
        "wraps onto a third line"                86 128 120 12 Arial 10
        "2. Second item"                         72 142 100 12 Arial 10
    )",
                                                               true);
    EXPECT_EQ(
        SectionFixture::texts(numbered.get()),
        (Texts{"1. First item of the list that wraps/onto a second indented line that also/wraps onto a third line",
               "2. Second item"}));
    const QdDocxParagraphProperties& item = SectionFixture::paragraph(numbered.get(), 0)->paragraphProperties;
    EXPECT_FLOAT_EQ(item.leftIndent, 14);
    EXPECT_FLOAT_EQ(item.firstLineIndent, -14);

    // A number wider than its item's indent is set close against the text;
    // it still starts the next item.
    EXPECT_EQ(
        mergedTexts(R"(
        "9. Conditions can be treated as verbatim copying"  72 100 380 12 Arial 10
        "10.Of names of licensors or authors of material"   72 114 370 12 Arial 10
        "11.Then the list goes on with its last item"       72 128 360 12 Arial 10
    )"),
        (Texts{"9. Conditions can be treated as verbatim copying", "10.Of names of licensors or authors of material",
               "11.Then the list goes on with its last item"}));
}

TEST_F(LineMergingTest, MarksAndSymbolFontsStartANewParagraph) {
    struct {
        const char* start;
        const char* font;
        bool joined;
    } cases[] = {
        {"continued", "Arial", true},  {"① first", "Arial", false}, {"o option", "Arial", false},
        {"Ⅳ. fourth", "Arial", false}, {"› next", "Arial", false},  {"□ box", "Arial", false},
        {"# tag", "Arial", false},     {"q", "Wingdings", false},   {"see … more", "Arial", false},
    };
    for (const auto& c : cases) {
        std::string page = R"("A first line that runs across the whole width" 72 100 468 12 Arial 10)";
        page += "\n\"" + std::string(c.start) + "\" 72 114 150 12 " + c.font + " 10";
        EXPECT_EQ(mergedTexts(page).size(), c.joined ? 1u : 2u) << c.start;
    }
}

TEST_F(LineMergingTest, LeadersColonsPitchAndIndentEndAParagraph) {
    struct {
        const char* name;
        const char* page;
        Texts paragraphs;
    } cases[] = {
        {"table of contents",
         R"(
            "Chapter One ........ 5"   72 100 468 12 Arial 10
            "Chapter Two ........ 9"   72 114 468 12 Arial 10)",
         {"Chapter One ........ 5", "Chapter Two ........ 9"}},
        // A heading and a lead-in end short of the column's edge, with room
        // for the next line's first word.
        {"colons",
         R"(
            "Name:"                             72 100  40 12 Arial 10
            "John Smith lives in the big city"  72 114 468 12 Arial 10
            "and works in the tall office:"     72 128 400 12 Arial 10
            "Next line after the colon"         72 142 200 12 Arial 10)",
         {"Name:", "John Smith lives in the big city/and works in the tall office:", "Next line after the colon"}},
        // A colon inside a sentence that the column wrapped after it: the
        // next line goes on in lower case, or its first word would not
        // have fitted after the colon.
        {"a colon the sentence goes on after",
         R"(
            "John Smith lives in the big city and says:"  72 100 468 12 Arial 10
            "it works in the tall office by the river"     72 114 468 12 Arial 10
            "and then goes home"                          72 128 100 12 Arial 10)",
         {"John Smith lives in the big city and says:/it works in the tall office by the river/and then goes home"}},
        {"a colon the column wrapped before a capital",
         R"(
            "John Smith lives in the big city and works:"  72 100 460 12 Arial 10
            "Every day in the tall office by the river"     72 114 468 12 Arial 10
            "and then goes home"                           72 128 100 12 Arial 10)",
         {"John Smith lives in the big city and works:/Every day in the tall office by the river/and then goes home"}},
        // In justified text the column stretches its wrapped lines to the
        // right edge: a colon's line that stops short of it ends the
        // paragraph, however little room it leaves.
        {"a colon short of a justified column's edge",
         R"(
            "Alpha beta gamma delta epsilon zeta eta"    72 100 468 12 Arial 10
            "theta iota kappa lambda mu nu omicron to:"  72 114 460 12 Arial 10
            "Xi pi rho sigma tau upsilon phi chi psi"    72 128 468 12 Arial 10
            "omega alpha beta gamma delta epsilon and"   72 142 468 12 Arial 10
            "zeta eta theta as the column wraps:"        72 156 468 12 Arial 10
            "Iota kappa lambda mu nu xi omicron pi rho"  72 170 468 12 Arial 10
            "sigma tau"                                  72 184  60 12 Arial 10)",
         {"Alpha beta gamma delta epsilon zeta eta/theta iota kappa lambda mu nu omicron to:",
          "Xi pi rho sigma tau upsilon phi chi psi/omega alpha beta gamma delta epsilon and/zeta eta theta as the "
          "column wraps:/Iota kappa lambda mu nu xi omicron pi rho/sigma tau"}},
        {"a first line ending in a colon the column wrapped",
         R"(
            "Lists name the things they hold, as in these:"  72 100 462 12 Arial 10
            "Apples and pears grow on trees in the orchard"   72 114 468 12 Arial 10)",
         {"Lists name the things they hold, as in these:/Apples and pears grow on trees in the orchard"}},
        {"a change of pitch",
         R"(
            "Alpha beta gamma delta epsilon zeta"   72 100 468 12 Arial 10
            "eta theta iota kappa lambda mu nu"     72 114 468 12 Arial 10
            "xi omicron pi"                         72 131 100 12 Arial 10)",
         {"Alpha beta gamma delta epsilon zeta/eta theta iota kappa lambda mu nu", "xi omicron pi"}},
        {"a second line indented further",
         R"(
            "Some text that fills the whole line"   72 100 468 12 Arial 10
            "indented first line of the next paragraph"  80 114 455 12 Arial 10)",
         {"Some text that fills the whole line", "indented first line of the next paragraph"}},
        // An entry set with a hanging indent: its first line wrapped, its
        // second hangs under it and ends well short of the edge.
        {"a hanging second line under a wrapped one",
         R"(
            "Baker, L. (2020). Practical approaches to schema evolution in"   72 100 468 12 Arial 10
            "relational databases. Data Review 8:112-130."                   108 114 250 12 Arial 10
            "Chen, M. (2021). Keeping indexes small on tables that are written"  72 128 468 12 Arial 10
            "often. Systems Notes 3:1-9."                                    108 142 150 12 Arial 10)",
         {"Baker, L. (2020). Practical approaches to schema evolution in/relational databases. Data Review "
          "8:112-130.",
          "Chen, M. (2021). Keeping indexes small on tables that are written/often. Systems Notes 3:1-9."}},
        // A short line further in at a pitch of its own is no part of the
        // entry above, as a page's overlaid label under running text.
        {"a short indented line under a wrapped one at another pitch",
         R"(
            "Alpha beta gamma delta epsilon zeta eta"   72 100 468 12 Arial 10
            "theta iota kappa lambda mu."               72 114 200 12 Arial 10
            "Xi omicron pi rho sigma tau upsilon phi"   72 128 468 12 Arial 10
            "Skip to content"                           108 136 80 12 Arial 10)",
         {"Alpha beta gamma delta epsilon zeta eta/theta iota kappa lambda mu.",
          "Xi omicron pi rho sigma tau upsilon phi", "Skip to content"}},
        // A centred pair starts its shorter last line further in by its
        // alignment alone, and stays one paragraph.
        {"a centred caption of two lines",
         R"(
            "A caption that runs over two centred lines of"   100 100 300 12 Arial 10
            "its text"                                        225 114  50 12 Arial 10)",
         {"A caption that runs over two centred lines of/its text"}},
        {"a centred line over a bold one",
         R"(
            "A caption that runs over two centred lines of"   100 100 300 12 Arial 10
            "its text"                                        225 114  50 12 Arial 10 bold)",
         {"A caption that runs over two centred lines of", "its text"}},
        {"a change of size",
         R"(
            "Some text that fills the whole line"   72 100 468 12 Arial 10
            "bigger"                                72 114 200 13 Arial 12)",
         {"Some text that fills the whole line", "bigger"}},
        // A footnote's text opens with its plain number set close against
        // its first word; a number in running text stands apart.
        {"footnotes opening with their numbers",
         R"(
            "1Alpha beta gamma delta epsilon zeta eta theta."   72 100 300 12 Arial 8
            "2Iota kappa lambda."                              72 111 100 12 Arial 8)",
         {"1Alpha beta gamma delta epsilon zeta eta theta.", "2Iota kappa lambda."}},
        {"a number after a line that goes on",
         R"(
            "The firm that they founded was bought in"   72 100 300 12 Arial 8
            "2Iota kappa lambda."                        72 111 100 12 Arial 8)",
         {"The firm that they founded was bought in/2Iota kappa lambda."}},
        {"a first word that would have fitted",
         R"(
            "A short line"              72 100  80 12 Arial 10
            "and a longer one below"    72 114 130 12 Arial 10)",
         {"A short line", "and a longer one below"}},
        // A form's field names one under another, far apart; the words of a
        // narrow cell wrapped one to a line stand close and stay together.
        {"labels of one word, set apart",
         R"(
            "Name"    72 100  25 12 Arial 10
            "Check"   72 123  28 12 Arial 10)",
         {"Name", "Check"}},
        // Chinese sets a sentence without blanks: a line of it is no label,
        // even set loosely.
        {"labels without blanks, set apart",
         R"(
            "姓名"   72 100  20 10 NotoSansCJK 10
            "住所"   72 118  20 10 NotoSansCJK 10)",
         {"姓名", "住所"}},
        {"a loosely set sentence without blanks",
         R"(
            "表格中的每一个单元格都需要正确识别，用户可以根据需要调整页面"  72 100 300 10 NotoSansCJK 10
            "文件保持一致。"                                            72 117.4 70 10 NotoSansCJK 10)",
         {"表格中的每一个单元格都需要正确识别，用户可以根据需要调整页面/文件保持一致。"}},
    };
    for (const auto& c : cases) EXPECT_EQ(mergedTexts(c.page), c.paragraphs) << c.name;
}

// A lowered figure sits below the line's baseline; the line still stands
// at its paragraph's pitch, measured from the baseline of its text.
TEST_F(LineMergingTest, ALoweredFigureLeavesTheLineInItsParagraph) {
    EXPECT_EQ(mergedTexts(R"(
        "Fewer than five unless they release you from this requirement"  72  90 468 12 Arial 10 base=100
        "network location from which the"                                 72 104.6 200 12 Arial 10 base=114.6
        "public"                                                         275 107 30 8 Arial 6 sub base=115.55
        "download is made and full title with"                           308 104.6 232 12 Arial 10 base=114.6
        "may add a passage of up to five words"                           72 118.6 250 12 Arial 10 base=128.6
    )"),
              (Texts{"Fewer than five unless they release you from this requirement/network location from which the "
                     "public download is made and full title with/may add a passage of up to five words"}));
}

// Lines that all stop short of a third of their column were broken where
// they end, as an address under a letter's heading; the words of a narrow
// column wrapped one to a line stay together.
TEST_F(LineMergingTest, LinesShortOfAThirdOfTheirColumnKeepTheirBreaks) {
    const std::string words = R"(
        "Museum"    72 100  38 12 Arial 10
        "harbour"   72 112  40 12 Arial 10
        "tower"     72 124  28 12 Arial 10)";
    const std::string address = R"(
        "A letter's heading runs across the whole width of its column" 72 100 468 12 Arial 10
        "167 Minim Lane"                                                72 128  75 12 Arial 10
        "22 Proident Lane"                                              72 142  82 12 Arial 10
        "154 Bridge Road"                                               72 156  80 12 Arial 10)";
    EXPECT_EQ(SectionFixture::texts(SectionFixture::layOut(words, true, 204).get()), (Texts{"Museum/harbour/tower"}));
    EXPECT_EQ(mergedTexts(words), (Texts{"Museum", "harbour", "tower"}));
    EXPECT_EQ(mergedTexts(address), (Texts{"A letter's heading runs across the whole width of its column",
                                           "167 Minim Lane", "22 Proident Lane", "154 Bridge Road"}));
}

// Rows of a table without rules: a label, then figures from the same tab
// stop on to the right margin. The second row's tab is narrower than the
// widest a wrapped line may hold, yet it ends where the first row's does.
TEST_F(LineMergingTest, RowsSetAtTheSameTabStopStayApart) {
    EXPECT_EQ(mergedTexts(R"(
        "Total 3"                         72 100  35 12 Arial 10
        "45,044.96 77,993.49 36,121.46"  150 100 390 12 Arial 10
        "Pending 4"                       72 114  60 12 Arial 10
        "14,879.04 50,170.88 59,142.68"  150 114 390 12 Arial 10
    )")
                  .size(),
              2u);
    // A list item's wrapped line holds no tab at its stop, and joins.
    EXPECT_EQ(mergedTexts(R"(
        "1."                                             72 100  10 12 Arial 10
        "The first item of the list wraps on to a line" 108 100 432 12 Arial 10
        "below that starts where its text does"         108 114 300 12 Arial 10
    )")
                  .size(),
              1u);
}

// A justified line of a narrow column stretches its blanks alike, here
// wider than any tab a wrapped line may hold; gaps of different widths are
// tabs and end the paragraph.
TEST_F(LineMergingTest, ALineOfAlikeStretchedBlanksStaysInItsParagraph) {
    const std::string page = R"(
        "A justified line of a narrow column runs across"   72 100 200 12 Arial 10
        "Adipiscing"                                         72 114  60 12 Arial 10
        "ipsum"                                             160 114  32 12 Arial 10
        "excepteur"                                         %X 114  %W 12 Arial 10
        "and the paragraph goes on below it for a while"     72 128 150 12 Arial 10)";
    struct {
        const char* name;
        const char* x;
        const char* width;
        size_t paragraphs;
    } cases[] = {
        {"stretched alike", "220", "52", 1},
        {"gaps of two widths", "232", "40", 2},
    };
    for (const auto& c : cases) {
        std::string text = page;
        text.replace(text.find("%X"), 2, c.x);
        text.replace(text.find("%W"), 2, c.width);
        EXPECT_EQ(mergedTexts(text).size(), c.paragraphs) << c.name;
    }
}

// Preformatted text a browser printed parts its words with no-break spaces:
// no word processor wrapped its lines, which keep their ends. The same
// lines parted by blanks wrap as a paragraph's lines.
TEST_F(LineMergingTest, LinesWhoseWordsNoBreakSpacesPartKeepTheirEnds) {
    const std::string page = R"(
        "When%the%outer%tool%is%callgrind%or%cachegrind%the%following"  72 100 468 12 Arial 10
        "output%files%will%be%created%for%each%test"                    72 114 300 12 Arial 10)";
    struct {
        const char* name;
        const char* space;
        size_t paragraphs;
    } cases[] = {
        {"no-break spaces", "\u00A0", 2},
        {"blanks", " ", 1},
    };
    for (const auto& c : cases) {
        std::string text = page;
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
            text.replace(at, 1, c.space);
        }
        EXPECT_EQ(mergedTexts(text).size(), c.paragraphs) << c.name;
    }
}

// Lines of code under a paragraph, each short of the column's right edge:
// set in one width, they keep their line ends; in a proportional face they
// wrap as a paragraph's lines would. Typed text that the column wrapped
// still joins.
TEST_F(LineMergingTest, LinesSetInOneWidthKeepTheirLineEndsShortOfTheColumnsEdge) {
    const std::string column = R"(
        "A paragraph of body text runs across the whole width of the column" 72 100 468 12 Arial 10
        "total = 22 for the first group of the year"                           72 128 190 12 %F 10
        "count = 373 for the second group of the year"                         72 142 200 12 %F 10
        "garden = 646 for the third group of the year"                         72 156 196 12 %F 10)";
    const std::string typed = R"(
        "Typed text set in one width runs across the whole width of the page" 72 100 468 12 Courier 10
        "and wraps at its right edge as any paragraph does"                    72 114 300 12 Courier 10)";
    struct {
        const char* name;
        std::string page;
        const char* font;
        size_t paragraphs;
    } cases[] = {
        {"code", column, "Courier", 4},
        {"proportional", column, "Arial", 2},
        {"typed text wrapped by the column", typed, "Courier", 1},
    };
    for (const auto& c : cases) {
        std::string page = c.page;
        for (size_t at = page.find("%F"); at != std::string::npos; at = page.find("%F")) page.replace(at, 2, c.font);
        EXPECT_EQ(mergedTexts(page).size(), c.paragraphs) << c.name;
    }
}

// Two centred sentences under each other wrap as one paragraph would; only
// the pitch tells them apart. Where the column's wrapped lines of that size
// follow one another closer, the pair stands as far apart as paragraphs do.
TEST_F(LineMergingTest, APairSpacedWiderThanTheColumnsWrappedLinesIsTwoParagraphs) {
    const std::string body = R"(
        "Body text that runs across the whole width of the column"  72 100 468 12 Arial 10
        "and wraps onto a second line that runs across it as well"  72 114 468 12 Arial 10
        "before it ends on a third"                                 72 128 200 12 Arial 10)";
    const std::string pair = R"(
        "A centred sentence that runs across most of the column"   100 160 412 12 Arial 10
        "A second centred sentence below it"                        180 %Y 252 12 Arial 10)";
    struct {
        const char* name;
        bool withBody;
        const char* secondY;
        size_t paragraphs;
    } cases[] = {
        {"spaced wider than the body's lines", true, "180", 3},
        {"at the body's pitch", true, "174", 2},
        {"alone in the column", false, "180", 1},
    };
    for (const auto& c : cases) {
        std::string page = (c.withBody ? body : "") + pair;
        page.replace(page.find("%Y"), 2, c.secondY);
        EXPECT_EQ(mergedTexts(page).size(), c.paragraphs) << c.name;
    }
}

TEST_F(LineMergingTest, JoinedLinesGetABlankUnlessTheTextIsWrittenWithoutBlanks) {
    QdRef<QdDocxPageSection> english = SectionFixture::layOut(R"(
        "the quick brown fox jumps over the"  72 100 468 12 Arial 10
        "lazy dog"                            72 114  60 12 Arial 10
    )",
                                                              true);
    ASSERT_EQ(SectionFixture::texts(english.get()).size(), 1u);
    const QdDocxParagraph* joined = SectionFixture::paragraph(english.get(), 0);
    auto firstRunText = [](const QdDocxParagraph* paragraph, int32_t line) {
        auto* textLine = static_cast<QdDocxRunTextLine*>(paragraph->lines->objectAtIndex(line));
        return std::string(static_cast<QdDocxRunText*>(textLine->runs->objectAtIndex(0))->text()->UTF8String());
    };
    EXPECT_EQ(firstRunText(joined, 0), "the quick brown fox jumps over the ");
    EXPECT_EQ(firstRunText(joined, 1), "lazy dog");

    QdRef<QdDocxPageSection> chinese = SectionFixture::layOut(R"(
        "中文段落的第一行文字内容"  72 100 468 12 SimSun 10
        "第二行"                    72 114  30 12 SimSun 10
    )",
                                                              true);
    ASSERT_EQ(SectionFixture::texts(chinese.get()).size(), 1u);
    EXPECT_EQ(firstRunText(SectionFixture::paragraph(chinese.get(), 0), 0), "中文段落的第一行文字内容");
}

// The seam of two joined lines: a blank between words of scripts written
// with blanks, multi-byte or not, full-width or not, and after a hyphen;
// none inside CJK text.
TEST_F(LineMergingTest, TheSeamOfJoinedLinesTakesABlankWhereTheScriptHasBlanks) {
    struct {
        const char* lineEnd;
        const char* nextStart;
        bool blank;
    } cases[] = {
        {"führt über die Brücke für", "German readers", true},
        {"пример текста на русском", "языке", true},
        {"the quick brown fox adip-", "iscing elit", true},
        {"a well-known and well-", "Liked author", true},
        {"pages 10 to 12 and 13-", "15 of the book", true},
        {"中文段落的第一行文字内容", "第二行", false},
        {"the text ends in Chinese 中文", "next", false},
        {"Ｏｐｔｉｍｉｚａｔｉｏｎ ｏｆ ｗａｔｅｒ ｅｘｔｒａｃｔｉｏｎ", "ａｎｄ ａｌｃｏｈｏｌ", true},
        {"全角のＰＤＦファイルをＰＤ", "Ｆに変換する", false},
    };
    for (const auto& c : cases) {
        std::string page =
            "\"" + std::string(c.lineEnd) + "\" 72 100 468 12 Arial 10\n\"" + c.nextStart + "\" 72 114 90 12 Arial 10";
        QdRef<QdDocxPageSection> section = SectionFixture::layOut(page, true);
        ASSERT_EQ(SectionFixture::texts(section.get()).size(), 1u) << c.lineEnd;
        auto* first =
            static_cast<QdDocxRunTextLine*>(SectionFixture::paragraph(section.get(), 0)->lines->objectAtIndex(0));
        const std::string text =
            static_cast<QdDocxRunText*>(first->runs->objectAtIndex(first->runs->count() - 1))->text()->UTF8String();
        EXPECT_EQ(!text.empty() && text.back() == ' ', c.blank) << c.lineEnd;
    }
}

TEST_F(LineMergingTest, ARaggedParagraphIsNotJustifiedForTwoLinesThatEndTogether) {
    // Five lines whose first two end within half a point: read from those
    // and the last, the paragraph looks justified; its other lines say it
    // is ragged. Four lines ending together are justified.
    struct {
        const char* name;
        float widths[5];
        int32_t alignment;
    } cases[] = {
        {"ragged", {400, 400.5f, 392, 421, 200}, 0},
        {"justified", {468, 468, 468, 468, 200}, 3},
    };
    const char* const texts[] = {"Consectetur adipiscing elit sed do eiusmod tempor incididunt ut",
                                 "Exercitation ullamco laboris nisi ut aliquip ex ea commodo",
                                 "Reprehenderit in voluptate velit esse cillum dolore eu fugiat",
                                 "Occaecat cupidatat non proident sunt in culpa qui officia",
                                 "Deserunt mollit anim id est."};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page;
        for (int i = 0; i < 5; ++i) {
            page += "\"" + std::string(texts[i]) + "\" 72 " + std::to_string(100 + 14 * i) + " " +
                    std::to_string(c.widths[i]) + " 12 Arial 10\n";
        }
        QdRef<QdDocxPageSection> section = SectionFixture::layOut(page, true);
        ASSERT_EQ(SectionFixture::texts(section.get()).size(), 1u) << "the lines form one paragraph";
        EXPECT_EQ(SectionFixture::paragraph(section.get(), 0)->paragraphProperties.alignment, c.alignment);
    }
}

TEST_F(LineMergingTest, WithoutTheOptionEveryLineStaysAParagraph) {
    const char* page = R"(
        "Lorem ipsum dolor sit amet consectetur"  72 100 468 12 Arial 10
        "adipiscing elit"                         72 114 100 12 Arial 10
    )";
    EXPECT_EQ(SectionFixture::texts(SectionFixture::layOut(page, false).get()).size(), 2u);
    EXPECT_EQ(mergedTexts(page).size(), 1u);
}

TEST_F(LineMergingTest, RunsOfOneParagraphStandAsTheyAre) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "one"  72 100 100 12 Arial 10
        "two"  72 114 100 12 Arial 10
    )");
    QdRef<QdArray> paragraphs = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* line : *lines) {
        QdRef<QdArray> one = QdRef<QdArray>::adopt(new QdArray());
        one->addObject(line);
        paragraphs->addObject(
            QdRef<QdDocxParagraph>::adopt(
                new QdDocxParagraph(0, 12, one.get(), 2, 0, SectionFixture::properties(), {72, 72, 468, 648}))
                .get());
    }
    int32_t alignment = 7;
    QdRef<QdArray> run = mergeLinesIntoParagraphs(paragraphs->subarrayWithRange(0, 1), &alignment);
    ASSERT_EQ(run->count(), 1);
    EXPECT_EQ(alignment, 7);
    EXPECT_EQ(joinParagraphs(run.get(), 3).get(), paragraphs->objectAtIndex(0));
    EXPECT_FALSE(joinParagraphs(nullptr, 0));
    EXPECT_EQ(alignmentOfParagraphRun(paragraphs.get()), 0);
    // Two paragraphs of 14 points each hold a pitch of 14, not one of 20.
    EXPECT_TRUE(pitchIsConsistent(paragraphs.get(), 14));
    EXPECT_FALSE(pitchIsConsistent(paragraphs.get(), 20));
}

}  // namespace

}  // namespace qd_docx_line_merging_test
