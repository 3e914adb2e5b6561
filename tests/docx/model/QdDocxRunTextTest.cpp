/*
 * Checks text runs: how their text is stored, copied and escaped, the CSS and WordprocessingML
 * they write, how they are fitted to installed fonts, and how arrays of them are grouped into
 * lines. Tests build runs with known geometry, call one operation and compare widths, text or
 * markup. Width, blank width and extra width form a shared budget that fitting, adding a blank and
 * splitting one off must keep consistent. Fitting asks the run's measurer, and fake measurers with
 * fixed widths make those results predictable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string>

#include "DocxFragments.h"
#include "WordOptionsScope.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunCSS.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextArrays.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdArray.h"

namespace qd_docx_run_text_test {

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TextRunTest : public ::testing::Test {
protected:
    // Only the baseline is passed in; the box spans from 10 above it to 2 below, so the default of
    // 20 gives a top of 10 and a height of 12. The width goes into the geometry and the run's own
    // field, which later operations adjust together.
    QdRef<QdDocxRunText> run(const char* text, float x = 0, float width = 10, float baseline = 20) {
        QdRef<QdDocxRunText> result = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
        result->setText(QdString::stringWithUTF8String(text));
        QdGlyphGeometry& geometry = result->textGeometry;
        geometry.bounds = {x, baseline - 10, width, 12};
        geometry.baselineStartX = x;
        geometry.baselineEndX = x + width;
        geometry.baseY = baseline;
        geometry.emHeight = 12;
        result->width = width;
        return result;
    }

    std::string docx(QdDocxRunText* textRun) {
        return xmlFragment([&](QdXMLFileWriter* writer) { textRun->writeDocx(writer); });
    }

    std::string html(QdDocxRunText* textRun) {
        return htmlFragment([&](QdHTMLFileWriter* writer) { textRun->writeHTML(writer, false); });
    }

    QdAutoReleasePoolScope pool_;
};

TEST_F(TextRunTest, SetTextCopiesAndFollowsItsBlanks) {
    // The tab at the end counts as a blank just as the space in front does.
    QdRef<QdDocxRunText> text = run(" ab\t");
    EXPECT_EQ(text->startsWithSpace, 1);
    EXPECT_EQ(text->endsWithSpace, 1);
    QdString* source = QdString::stringWithUTF8String("x");
    text->setText(source);
    // setText keeps a copy, so a later change to the source string cannot reach the run.
    EXPECT_NE(text->text(), source);
    EXPECT_EQ(text->startsWithSpace, 0);
    // Null is accepted and means empty text; the blank flags must be recomputed then too, or
    // endsWithSpace would describe the old text.
    text->setText(nullptr);
    EXPECT_STREQ(text->text()->UTF8String(), "");
    EXPECT_EQ(text->endsWithSpace, 0);
    EXPECT_STREQ(text->language()->UTF8String(), "en-US");
    EXPECT_EQ(text->frame(), (QdRect{0, 10, 10, 12}));
}

TEST_F(TextRunTest, CopyTakesTextWidthsAndIndexesButNotThePlace) {
    QdRef<QdDocxRunText> text = run("héllo", 5, 30);
    text->zIndex = 4;
    text->spaceWidth = 3;
    text->priorSpaceWidth = 2.5f;
    text->extraWidth = 1.5f;
    text->letterSpacingTotal = 0.5f;
    text->showTextIndex = 6;
    text->sequenceStart = 8;
    text->isRecognized = 1;
    text->runProperties.italic = 1;
    text->setLanguage(QdString::stringWithUTF8String("fr-FR"));
    QdRef<QdDocxRunText> copy = QdRef<QdDocxRunText>::adopt(text->copy());
    EXPECT_STREQ(copy->text()->UTF8String(), "héllo");
    EXPECT_NE(copy->text(), text->text());
    EXPECT_STREQ(copy->language()->UTF8String(), "fr-FR");
    EXPECT_FLOAT_EQ(copy->width, 30);
    EXPECT_FLOAT_EQ(copy->priorSpaceWidth, 2.5f);
    EXPECT_FLOAT_EQ(copy->letterSpacingTotal, 0.5f);
    EXPECT_EQ(copy->showTextIndex, 6);
    EXPECT_EQ(copy->sequenceStart, 8);
    EXPECT_EQ(copy->isRecognized, 1);
    EXPECT_EQ(copy->runProperties.italic, 1);
    // A copy has no place on the page yet: its z-index and frame are zero, although widths,
    // indexes and properties came along.
    EXPECT_EQ(copy->zIndex, 0);
    EXPECT_EQ(copy->frame(), QdRect{});
}

TEST_F(TextRunTest, WordprocessingMLEscapesTheText) {
    // Ends with a control character that XML 1.0 forbids and a byte that no UTF-8 text contains.
    // Both have to be dropped for the fragment to parse; the apostrophe needs no escape inside an
    // element.
    QdRef<QdDocxRunText> text = run("a<b> & \"c\" 'd'\x01\xFF");
    std::string xml = docx(text.get());
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_TRUE(xml.ends_with("</w:rPr><w:t>a&lt;b&gt; &amp; &quot;c&quot; 'd'</w:t></w:r>")) << xml;
    QdRef<QdDocxRunText> empty = run("");
    EXPECT_TRUE(docx(empty.get()).ends_with("</w:rPr><w:t></w:t></w:r>"));
}

TEST_F(TextRunTest, LetterSpacingIsSpreadOverTheCharacters) {
    QdRef<QdDocxRunText> text = run("abcd");
    text->letterSpacingTotal = 2.0f;
    // The total is divided by the characters: 2.0 / 4 = 0.5 points, and w:spacing counts
    // twentieths of a point, hence 10. The HTML below shows the same half point as 0.050rem.
    EXPECT_TRUE(contains(docx(text.get()), "<w:spacing w:val=\"10\"/>"));
    QdDocxParagraphProperties paragraph = makeDefaultParagraphProperties();
    // Giving the paragraph the run's own properties leaves letter spacing as the sole difference,
    // so the span lists nothing else. The run stores a pointer, and the paragraph has to stay
    // alive while it is written.
    paragraph.markRunProperties = text->runProperties;
    text->paragraphPropertiesRef = &paragraph;
    EXPECT_EQ(html(text.get()), "<span style=\"letter-spacing: 0.050rem;\">abcd</span>");
    QdRef<QdDocxRunText> single = run("a");
    single->letterSpacingTotal = 1.0f;
    EXPECT_TRUE(contains(docx(single.get()), "<w:spacing w:val=\"20\"/>"));
}

TEST_F(TextRunTest, RecognisedTextShrinksInsteadOfTightening) {
    QdRef<QdDocxRunText> text = run("abcd");
    text->isRecognized = 1;
    // Tightening of -2 over four characters is -0.5 each. For recognised text this comes off the
    // size instead: 10 - 0.5 = 9.5 points, or 19 half points, and no spacing is written.
    text->letterSpacingTotal = -2;
    text->runProperties.size = 10;
    std::string xml = docx(text.get());
    EXPECT_TRUE(contains(xml, "<w:sz w:val=\"19\"/>"));
    EXPECT_FALSE(contains(xml, "w:spacing"));
    // The same reduction would lead to 5.7 points here, but 12 half points, thus 6 points, are
    // written.
    text->runProperties.size = 6.2f;
    EXPECT_TRUE(contains(docx(text.get()), "<w:sz w:val=\"12\"/>"));
}

TEST_F(TextRunTest, RecognisedLinesBecomeRunsWithBreaks) {
    QdRef<QdDocxRunText> text = run("a\n\nb\n");
    text->isRecognized = 1;
    std::string xml = docx(text.get());
    EXPECT_TRUE(isWellFormedFragment(xml));
    // Two text runs of eight elements each and one break run of two make 18. The blank line
    // between a and b and the line break at the end add no runs of their own.
    EXPECT_EQ(fragmentElementNames(xml).size(), 2 * 8 + 2u) << xml;
    EXPECT_TRUE(contains(xml, "<w:t>a</w:t></w:r><w:r><w:br/></w:r><w:r><w:rPr>"));
    EXPECT_TRUE(xml.ends_with("<w:t>b</w:t></w:r>"));
    QdRef<QdDocxRunText> blank = run("\n\n");
    blank->isRecognized = 1;
    // Text made of nothing but line breaks still yields one run, with an empty w:t.
    EXPECT_TRUE(docx(blank.get()).ends_with("</w:rPr><w:t/></w:r>"));
    // Without the flag the line breaks stay inside a single w:t, unchanged.
    text->isRecognized = 0;
    EXPECT_TRUE(docx(text.get()).ends_with("<w:t>a\n\nb\n</w:t></w:r>"));
}

TEST_F(TextRunTest, PlainTextIsTheTextItself) {
    QdRef<QdDocxRunText> text = run("Grüße <x>");
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { text->writeText(writer, true); }), "Grüße <x>");
}

TEST_F(TextRunTest, HTMLSpanWithoutAParagraphCarriesTheWholeFormat) {
    QdRef<QdDocxRunText> text = run("x & y");
    text->runProperties.bold = 1;
    text->runProperties.underline = 1;
    text->runProperties.strike = 1;
    text->runProperties.isHighlighted = 1;
    text->runProperties.highlightColor = {255, 255, 0, 255};
    // With no paragraph to inherit from, font, size and colour are written in full. Strike and
    // underline must share one text-decoration, since a second declaration would replace the
    // first. This highlight has a colour name, and the name is used.
    EXPECT_EQ(html(text.get()),
              "<span style=\"font-family: 'Times New Roman';font-size: 1.200rem;color: #000000;font-weight: bold;"
              "text-decoration: line-through underline;background-color: yellow;\">x &amp; y</span>");
}

// Without options the function works as for the default layout; a test of another layout has to
// pass its options in.
std::string css(const QdDocxRunProperties& properties, const QdDocxParagraphProperties* base,
                const QdPDF2WordOptions* options = nullptr) {
    QdRef<QdString> out = QdRef<QdString>::adopt(new QdString());
    cssForRunProperties(options, out.get(), properties, base);
    return out->UTF8String();
}

TEST_F(TextRunTest, CSSAgainstAParagraphListsOnlyDifferences) {
    QdDocxParagraphProperties paragraph = makeDefaultParagraphProperties();
    paragraph.markRunProperties = makeDefaultRunProperties();
    // A snapshot by value, taken before the paragraph changes below, so it stays neither bold nor
    // underlined.
    QdDocxRunProperties same = paragraph.markRunProperties;
    EXPECT_EQ(css(same, &paragraph), "");
    QdRef<QdDocxRunText> text = run("plain");
    text->paragraphPropertiesRef = &paragraph;
    // With no differences the style attribute is left out entirely, not written empty.
    EXPECT_EQ(html(text.get()), "<span>plain</span>");

    paragraph.markRunProperties.bold = 1;
    paragraph.markRunProperties.underline = 1;
    // What the paragraph switches on has to be switched off explicitly, otherwise the span would
    // inherit it.
    EXPECT_EQ(css(same, &paragraph), "font-weight: normal;text-decoration: none;");
    QdDocxRunProperties changed = same;
    changed.italic = 1;
    // Close enough to black to count as the paragraph's colour: nothing is written for it, while
    // {10, 0, 0} further down does appear.
    changed.color = {3, 2, 1, 255};
    changed.verticalAlign = 2;
    changed.scale = 80;
    changed.isHighlighted = 1;
    changed.highlightColor = {128, 0, 0, 255};
    EXPECT_EQ(css(changed, &paragraph),
              "font-weight: normal;font-style: italic;text-decoration: none;"
              "background-color: #800000;vertical-align: sub;font-size: smaller;transform: scaleX(0.80);"
              "transform-origin: left;");
    changed = same;
    // Six points are raised to 0.800rem in the output instead of 0.600rem.
    changed.size = 6;
    changed.verticalAlign = 1;
    changed.color = {10, 0, 0, 255};
    EXPECT_EQ(css(changed, &paragraph),
              "font-size: 0.800rem;color: #0A0000;font-weight: normal;"
              "text-decoration: none;vertical-align: super;font-size: smaller;");
}

TEST_F(TextRunTest, CSSInTheTextFlowLayout) {
    WordOptionsScope flowing(1);
    QdDocxRunProperties properties = makeDefaultRunProperties();
    properties.color = {255, 255, 255, 255};
    properties.size = 40;
    properties.characterSpacing = 1;
    QdDocxParagraphProperties paragraph = makeDefaultParagraphProperties();
    // White text would vanish in this layout and is darkened to #BFBFBF; the size of 40 points is
    // written as 3.200rem instead of 4.000rem.
    paragraph.markRunProperties = makeDefaultRunProperties();
    EXPECT_EQ(css(properties, nullptr, flowing.wordOptions()),
              "font-family: 'Times New Roman';font-size: 3.200rem;color: #BFBFBF;");
    // Letter spacing is not written in the flowing layout.
    EXPECT_EQ(css(properties, &paragraph, flowing.wordOptions()), "font-size: 3.200rem;color: #BFBFBF;");
    properties.characterSpacing = -0.3f;
    properties.size = 12;
    // The scope opened above is still active, yet white and the letter spacing come out as in the
    // default layout: the function goes by the options it is given, and here it is given none.
    EXPECT_EQ(css(properties, &paragraph), "color: #FFFFFF;letter-spacing: -0.030rem;");
}

TEST_F(TextRunTest, CSSNeverCarriesNonNumbers) {
    QdDocxRunProperties properties = makeDefaultRunProperties();
    properties.size = std::numeric_limits<float>::quiet_NaN();
    properties.scale = std::numeric_limits<float>::infinity();
    properties.characterSpacing = std::numeric_limits<float>::quiet_NaN();
    QdDocxParagraphProperties paragraph = makeDefaultParagraphProperties();
    // A NaN or infinity printed into a style would make that declaration invalid, so such values
    // must be left out or replaced before formatting.
    std::string text = css(properties, &paragraph);
    EXPECT_FALSE(contains(text, "nan"));
    EXPECT_FALSE(contains(text, "inf"));
}

TEST_F(TextRunTest, TrailingSpaceWidensTheRun) {
    QdRef<QdDocxRunText> text = run("ab", 100, 20);
    text->spaceWidth = 3;
    text->extraWidth = 4;
    // Returns the blank's width. The extra width of 4 was 2 for each of two characters, so a third
    // raises it to 6. The width grows by the blank, 20 + 3 = 23, and the frame by the blank and
    // its share of the extra, 20 + 3 + 2 = 25, which moves the right edge to 125.
    EXPECT_FLOAT_EQ(text->appendTrailingSpace(), 3);
    EXPECT_STREQ(text->text()->UTF8String(), "ab ");
    EXPECT_EQ(text->endsWithSpace, 1);
    EXPECT_FLOAT_EQ(text->extraWidth, 6);
    EXPECT_FLOAT_EQ(text->width, 23);
    EXPECT_FLOAT_EQ(text->frameRect().width, 25);
    EXPECT_FLOAT_EQ(text->rightX(), 125);
}

TEST_F(TextRunTest, TrailingSpaceLeavesASharedTextAlone) {
    QdRef<QdString> shared = makeOwnedString("ab");
    QdRef<QdDocxRunText> text = run("", 100, 20);
    // Unlike setText, this keeps the very same string object, so the run has to make its own copy
    // before it changes anything.
    text->shareText(shared.get());
    EXPECT_EQ(text->text(), shared.get());
    EXPECT_EQ(text->characterCount(), 2);
    text->appendTrailingSpace();
    EXPECT_STREQ(text->text()->UTF8String(), "ab ");
    EXPECT_STREQ(shared->UTF8String(), "ab");

    // Every new run starts from one shared empty text.
    QdRef<QdDocxRunText> blank = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
    // If the blank were added in place, every run created afterwards would start with a space.
    blank->appendTrailingSpace();
    EXPECT_STREQ(blank->text()->UTF8String(), " ");
    EXPECT_STREQ(QdRef<QdDocxRunText>::adopt(new QdDocxRunText())->text()->UTF8String(), "");
}

TEST_F(TextRunTest, SplitTrailingSeparatorMakesABlankRunAfterIt) {
    QdRef<QdDocxRunText> text = run("ab ", 100, 23);
    bool removed = true;
    // With no second slot to give away, no run is returned and the blank stays in the text, where
    // the next call still finds it.
    EXPECT_EQ(text->splitTrailingSeparator(&removed), nullptr);
    EXPECT_TRUE(removed);

    text->zSpan = 2;
    text->zIndex = 10;
    text->spaceWidth = 3;
    text->extraWidth = 3;
    text->runProperties.characterSpacing = 2;
    text->showTextIndex = 4;
    // The trimmed run keeps one slot and the blank takes the next, 10 + 1 = 11. Its extra width
    // falls from 3 to 2, a point for each remaining character, and its width from 23 to 20. The
    // blank's frame starts where the text now ends, at 100 + 20 = 120, and is 3 wide.
    QdRef<QdDocxRunText> blank = QdRef<QdDocxRunText>::adopt(text->splitTrailingSeparator(&removed));
    EXPECT_TRUE(removed);
    EXPECT_STREQ(text->text()->UTF8String(), "ab");
    EXPECT_EQ(text->endsWithSpace, 0);
    EXPECT_EQ(text->zSpan, 1);
    EXPECT_FLOAT_EQ(text->extraWidth, 2);
    EXPECT_FLOAT_EQ(text->width, 20);
    EXPECT_FLOAT_EQ(text->rightX(), 120);
    ASSERT_TRUE(blank);
    EXPECT_STREQ(blank->text()->UTF8String(), " ");
    EXPECT_EQ(blank->zIndex, 11);
    EXPECT_EQ(blank->firstZIndex, 11);
    EXPECT_EQ(blank->showTextIndex, 4);
    // The letter spacing belongs to the visible text and must not stretch the blank as well.
    EXPECT_FLOAT_EQ(blank->runProperties.characterSpacing, 0);
    EXPECT_EQ(blank->frameRect(), (QdRect{120, 10, 3, 12}));
    EXPECT_FLOAT_EQ(blank->leftX(), 120);
    EXPECT_FLOAT_EQ(blank->rightX(), 123);
    EXPECT_FLOAT_EQ(blank->width, 3);

    // A blank inside the text is not trailing: nothing is trimmed.
    QdRef<QdDocxRunText> inner = run("a b", 0, 30);
    inner->zSpan = 3;
    QdRef<QdDocxRunText> after = QdRef<QdDocxRunText>::adopt(inner->splitTrailingSeparator(&removed));
    // The flag reports whether a blank was trimmed. A run can be returned even when it is false,
    // so callers must look at both results.
    EXPECT_FALSE(removed);
    EXPECT_STREQ(inner->text()->UTF8String(), "a b");
    EXPECT_EQ(after->zIndex, 3);
}

// Fonts "Installed" (10 points a character, 11 bold, 9 italic, 4 a blank)
// and "Wide" (30 a character) exist; nothing else does.
class FixedMeasurer : public QdTextMeasurer {
public:
    bool isFontInstalled(const char* name, bool) const override {
        return strcmp(name, "Installed") == 0 || strcmp(name, "Wide") == 0;
    }
    // The size is ignored, so a rounded size never changes these widths. Bold takes precedence
    // over italic, and characters are counted, not bytes. "Wide" has a blank of 0, as if the font
    // could not tell.
    float widthOfString(const char* name, float, bool bold, bool italic, const char* text) const override {
        if (strcmp(text, " ") == 0) return strcmp(name, "Installed") == 0 ? 4.0f : 0.0f;
        float perCharacter = strcmp(name, "Wide") == 0 ? 30.0f : (bold ? 11.0f : italic ? 9.0f : 10.0f);
        return perCharacter * static_cast<float>(CountUtf8Chars(text));
    }
};

class FontFittingTest : public TextRunTest {
protected:
    // The fixture's run, fitted with the fixture's measurer.
    QdRef<QdDocxRunText> run(const char* text, float x, float width) {
        // The qualified call is needed, because this function hides the inherited one and would
        // otherwise call itself. The run keeps only a pointer to the measurer, which is a fixture
        // member and so outlives the runs of a test body.
        QdRef<QdDocxRunText> made = TextRunTest::run(text, x, width);
        made->measurer = &measurer_;
        return made;
    }

    FixedMeasurer measurer_;
};

TEST_F(TextRunTest, FontFittingWithoutInstalledFontsScalesTheWidths) {
    QdRef<QdDocxRunText> text = run("abcd", 0, 40);
    text->runProperties.size = 10.3f;
    text->spaceWidth = 2;
    text->roundFontSizeToHalfPoints();
    EXPECT_FLOAT_EQ(text->runProperties.size, 10.5f);
    EXPECT_FLOAT_EQ(text->runProperties.sizeCopy, 10.5f);
    EXPECT_NEAR(text->width, 40 * 10.5f / 10.3f, 1e-4);
    EXPECT_NEAR(text->spaceWidth, 2 * 10.5f / 10.3f, 1e-4);
    // The PDF's own blank is kept unscaled, since words are told apart by it.
    EXPECT_FLOAT_EQ(text->priorSpaceWidth, 2);
    EXPECT_NEAR(text->extraWidth, 40 - text->width, 1e-4);
    EXPECT_FLOAT_EQ(text->runProperties.characterSpacing, text->extraWidth);
    // Rounds to the nearest half: 10.2 goes down to 10.0 where 10.3 went up to 10.5.
    text->runProperties.size = 10.2f;
    text->roundFontSizeToHalfPoints();
    EXPECT_FLOAT_EQ(text->runProperties.size, 10.0f);
}

TEST_F(TextRunTest, FontFittingOfAnUnusableSizeKeepsNumbers) {
    // A ratio of new to old size has no usable value for these inputs, zero included, and one bad
    // width would spread to the spacing and then into the document.
    for (float size : {0.0f, -4.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        QdRef<QdDocxRunText> text = run("ab", 0, 20);
        text->runProperties.size = size;
        text->spaceWidth = 2;
        text->roundFontSizeToHalfPoints();
        EXPECT_TRUE(std::isfinite(text->width)) << size;
        EXPECT_TRUE(std::isfinite(text->spaceWidth)) << size;
        EXPECT_TRUE(std::isfinite(text->runProperties.size)) << size;
        EXPECT_TRUE(std::isfinite(text->runProperties.characterSpacing)) << size;
        std::string xml = docx(text.get());
        EXPECT_FALSE(contains(xml, "nan") || contains(xml, "inf")) << xml;
    }
}

TEST_F(FontFittingTest, InstalledFontMeasuresTheText) {
    QdRef<QdDocxRunText> text = run("abc", 0, 36);
    setRecordText(text->runProperties.fontNames[0], "Installed");
    text->runProperties.allCaps = 1;
    text->runProperties.bold = 1;
    text->extraWidth = 1;
    text->roundFontSizeToHalfPoints();
    // Capitals must replace the text before it is measured, since they are usually wider than
    // small letters.
    EXPECT_STREQ(text->text()->UTF8String(), "ABC");
    EXPECT_FLOAT_EQ(text->width, 33);
    // Three bold characters take 33 points. The missing 3 of the PDF's 36 are added to the extra
    // width of 1 already there, giving 4.
    EXPECT_FLOAT_EQ(text->extraWidth, 36 - 33 + 1);
    EXPECT_FLOAT_EQ(text->spaceWidth, 4);
    // The PDF gave no blank: a quarter of the size stands in for it, never
    // the installed font's blank.
    EXPECT_FLOAT_EQ(text->priorSpaceWidth, 12 * 0.25f);
}

// The word processor sets an italic run in the italic face: its width, and
// the spacing that makes up the PDF's, come from that face, also for a
// character just measured upright.
TEST_F(FontFittingTest, ItalicRunsAreMeasuredInTheItalicFace) {
    // The upright face comes both before and after the italic one, so a remembered width that
    // ignores the face would fail in one of the rounds.
    for (const bool italic : {false, true, false}) {
        QdRef<QdDocxRunText> text = run("a", 0, 12);
        setRecordText(text->runProperties.fontNames[0], "Installed");
        text->runProperties.italic = italic ? 1 : 0;
        text->roundFontSizeToHalfPoints();
        EXPECT_FLOAT_EQ(text->width, italic ? 9 : 10) << italic;
        EXPECT_FLOAT_EQ(text->extraWidth, italic ? 3 : 2) << italic;
    }
}

// Words are told apart by the PDF's blank: a second fitting (after runs are
// merged) keeps it.
TEST_F(FontFittingTest, ThePdfsBlankOutlivesEveryFitting) {
    QdRef<QdDocxRunText> text = run("ab", 0, 20);
    setRecordText(text->runProperties.fontNames[0], "Installed");
    text->runProperties.size = 12;
    text->spaceWidth = 2.5f;
    text->roundFontSizeToHalfPoints();
    EXPECT_FLOAT_EQ(text->spaceWidth, 4);
    // The first fitting has replaced spaceWidth by the font's 4. A second one that took the prior
    // width from that field again would lose the 2.5.
    text->roundFontSizeToHalfPoints();
    EXPECT_FLOAT_EQ(text->priorSpaceWidth, 2.5f);
}

TEST_F(FontFittingTest, SubstituteReplacesTheFontNamesAndItsWidthIsBounded) {
    QdRef<QdDocxRunText> text = run("ab", 0, 25);
    setRecordText(text->runProperties.fontNames[0], "Missing");
    setRecordText(text->runProperties.substituteFontNames[0], "Installed");
    setRecordText(text->runProperties.substituteFontNames[1], "Second");
    text->runProperties.size = 12;
    text->roundFontSizeToHalfPoints();
    EXPECT_STREQ(text->runProperties.fontNames[0], "Installed");
    // The substitutes replace the names slot by slot, so the second follows although this measurer
    // does not know it.
    EXPECT_STREQ(text->runProperties.fontNames[1], "Second");
    EXPECT_FLOAT_EQ(text->width, 20);

    // 30 points a character is more than twice the size: the measure is ignored.
    QdRef<QdDocxRunText> wide = run("ab", 0, 25);
    setRecordText(wide->runProperties.fontNames[0], "Missing");
    setRecordText(wide->runProperties.substituteFontNames[0], "Wide");
    wide->runProperties.size = 12;
    wide->spaceWidth = 2;
    wide->roundFontSizeToHalfPoints();
    // The limit is 2 * 12 = 24 points a character. Past it the PDF's width of 25 stays, and so
    // does its blank, for which "Wide" reports 0; the font name is replaced all the same.
    EXPECT_FLOAT_EQ(wide->width, 25);
    EXPECT_FLOAT_EQ(wide->spaceWidth, 2);
    EXPECT_STREQ(wide->runProperties.fontNames[0], "Wide");
}

// "Installed" twice as wide as FixedMeasurer has it.
class DoubledMeasurer : public FixedMeasurer {
public:
    float widthOfString(const char* name, float size, bool bold, bool italic, const char* text) const override {
        // The base class is named explicitly, because a plain call would come back here without
        // end.
        return 2 * FixedMeasurer::widthOfString(name, size, bold, italic, text);
    }
};

TEST_F(FontFittingTest, AnotherMeasurerIsAskedAgain) {
    QdRef<QdDocxRunText> first = run("a", 0, 10);
    setRecordText(first->runProperties.fontNames[0], "Installed");
    first->roundFontSizeToHalfPoints();
    EXPECT_FLOAT_EQ(first->width, 10);
    EXPECT_FLOAT_EQ(first->spaceWidth, 4);

    // The same character in the same font and size, in a run of another
    // measurer.
    DoubledMeasurer doubled;
    QdRef<QdDocxRunText> second = run("a", 0, 10);
    second->measurer = &doubled;
    setRecordText(second->runProperties.fontNames[0], "Installed");
    second->roundFontSizeToHalfPoints();
    // A width remembered from the first measurer would give 10 again, so any cache has to tell
    // measurers apart.
    EXPECT_FLOAT_EQ(second->width, 20);
    EXPECT_FLOAT_EQ(second->spaceWidth, 8);

    // A measurer made where an earlier one lived is another one all the same.
    static_assert(sizeof(FixedMeasurer) <= sizeof(DoubledMeasurer));
    // Storage aligned for the larger class lets both measurers be built at one address, which
    // shows that the address cannot identify a measurer.
    alignas(DoubledMeasurer) unsigned char place[sizeof(DoubledMeasurer)];
    const QdTextMeasurer* earlier = new (place) DoubledMeasurer();
    QdRef<QdDocxRunText> third = run("a", 0, 10);
    third->measurer = earlier;
    setRecordText(third->runProperties.fontNames[0], "Installed");
    third->roundFontSizeToHalfPoints();
    // Placement new leaves destruction to the caller. From here on the third run points at a dead
    // measurer, so only its stored widths may be read, and it must not be fitted again.
    earlier->~QdTextMeasurer();
    const QdTextMeasurer* later = new (place) FixedMeasurer();
    // If the two addresses differed, the checks after this would prove nothing about reuse.
    ASSERT_EQ(static_cast<const void*>(later), static_cast<const void*>(earlier));
    QdRef<QdDocxRunText> fourth = run("a", 0, 10);
    fourth->measurer = later;
    setRecordText(fourth->runProperties.fontNames[0], "Installed");
    fourth->roundFontSizeToHalfPoints();
    later->~QdTextMeasurer();
    EXPECT_FLOAT_EQ(third->width, 20);
    EXPECT_FLOAT_EQ(fourth->width, 10);
    EXPECT_FLOAT_EQ(fourth->spaceWidth, 4);
}

TEST_F(TextRunTest, StandInMeasurerEstimatesHalfAnEm) {
    const QdTextMeasurer& measurer = QdTextMeasurer::standIn();
    EXPECT_FALSE(measurer.isFontInstalled("Arial", true));
    // Four characters at half of 10 points each make 20. A size below one point or an empty font
    // name gives 0 instead of a tiny or made-up width.
    EXPECT_FLOAT_EQ(measurer.widthOfString("Arial", 10, false, false, "abcd"), 20);
    EXPECT_FLOAT_EQ(measurer.widthOfString("Arial", 0.5f, false, false, "abcd"), 0);
    EXPECT_FLOAT_EQ(measurer.widthOfString("", 10, false, false, "abcd"), 0);
}

class TextRunArrayTest : public TextRunTest {
protected:
    QdRef<QdArray> array(std::initializer_list<QdDocxRunText*> runs) {
        QdRef<QdArray> result = QdRef<QdArray>::adopt(new QdArray());
        for (QdDocxRunText* item : runs) result->addObject(item);
        return result;
    }
};

TEST_F(TextRunArrayTest, SequenceFramesAndBaselines) {
    QdRef<QdDocxRunText> a = run("a", 0, 10, 20);
    QdRef<QdDocxRunText> b = run("b", 50, 10, 20.5f);
    QdRef<QdDocxRunText> c = run("c", 20, 10, 40);
    a->zIndex = 3;
    b->zIndex = 1;
    c->zIndex = 2;
    QdRef<QdArray> runs = array({a.get(), b.get(), c.get()});
    // Sorts the array itself by z-index, to b, c, a, and numbers the runs from 0 in that order;
    // the return value is the next free number.
    EXPECT_EQ(renumberSequence(runs.get()), 3);
    EXPECT_EQ(renumberSequence(nullptr), 0);
    EXPECT_EQ(b->sequenceStart, 0);
    EXPECT_EQ(a->sequenceStart, 2);
    // From x 0 to 60, and from the top of a at 10 to the bottom of c at 42, hence a height of 32.
    EXPECT_EQ(unionOfRunFrames(runs.get()), (QdRect{0, 10, 60, 32}));
    EXPECT_EQ(unionOfRunFrames(nullptr), QdRect{});
    // The first run is b after the sort, with its baseline at 20.5. The half point to a is
    // tolerated, while c at 40 is on another line.
    QdRef<QdArray> line = runsOnBaselineOfFirst(runs.get());
    ASSERT_EQ(line->count(), 2);
    EXPECT_EQ(line->objectAtIndex(1), a.get());
    // A missing array gives a null reference here, not an empty array, so callers have to test it.
    EXPECT_FALSE(runsOnBaselineOfFirst(nullptr));
}

TEST_F(TextRunArrayTest, AnnotationGroups) {
    QdRef<QdDocxRunText> page = run("p");
    QdRef<QdDocxRunText> first = run("f");
    QdRef<QdDocxRunText> second = run("s");
    QdRef<QdDocxRunText> other = run("o");
    first->fromAnnotation = second->fromAnnotation = other->fromAnnotation = 1;
    first->annotationIndex = second->annotationIndex = 1;
    other->annotationIndex = 2;
    QdRef<QdArray> runs = array({page.get(), first.get(), other.get(), second.get()});
    QdRef<QdArray> groups = groupAnnotationRuns(runs.get());
    // The runs are moved, not copied: the input array ends up empty, and the groups hold them from
    // then on.
    EXPECT_EQ(runs->count(), 0);
    ASSERT_EQ(groups->count(), 3);
    EXPECT_EQ(static_cast<QdArray*>(groups->objectAtIndex(0))->count(), 1);
    // Runs of one annotation come together even though another annotation's run stood between
    // them, and they keep their order.
    auto* annotation = static_cast<QdArray*>(groups->objectAtIndex(1));
    ASSERT_EQ(annotation->count(), 2);
    EXPECT_EQ(annotation->objectAtIndex(1), second.get());
    EXPECT_EQ(static_cast<QdArray*>(groups->objectAtIndex(2))->objectAtIndex(0), other.get());
}

TEST_F(TextRunArrayTest, CloseRunsJoinWithoutABlank) {
    QdRef<QdDocxRunText> a = run("ab", 0, 20);
    QdRef<QdDocxRunText> b = run("cd", 20.5f, 20);
    a->priorSpaceWidth = b->priorSpaceWidth = 2.5f;
    QdRef<QdArray> line = splitRunsForLines(array({a.get(), b.get()}).get());
    ASSERT_EQ(line->count(), 2);
    // The gap is 20.5 - 20 = 0.5, too small beside a blank of 2.5. It is closed by letter spacing
    // instead, half of it on either run.
    EXPECT_FLOAT_EQ(a->letterSpacingTotal, 0.25f);
    EXPECT_FLOAT_EQ(b->letterSpacingTotal, 0.25f);
    EXPECT_STREQ(a->text()->UTF8String(), "ab");
}

TEST_F(TextRunArrayTest, AGapOfABlankGetsOne) {
    QdRef<QdDocxRunText> a = run("ab", 0, 20);
    QdRef<QdDocxRunText> b = run("cd", 23, 20);
    a->priorSpaceWidth = b->priorSpaceWidth = 2.5f;
    a->spaceWidth = 2.5f;
    QdRef<QdArray> line = splitRunsForLines(array({a.get(), b.get()}).get());
    ASSERT_EQ(line->count(), 2);
    EXPECT_STREQ(a->text()->UTF8String(), "ab ");
    // Of the gap of 3 points the new blank covers 2.5, and the remaining 0.5 becomes letter
    // spacing, so the second run keeps its place.
    EXPECT_FLOAT_EQ(a->letterSpacingTotal, 0.5f);

    // A run standing for two slots gives up a blank run of its own instead.
    QdRef<QdDocxRunText> c = run("ab", 0, 20);
    QdRef<QdDocxRunText> d = run("cd", 23, 20);
    c->priorSpaceWidth = d->priorSpaceWidth = c->spaceWidth = 2.5f;
    // The spare slot allows a separate blank run with a sequence place of its own; a keeps its one
    // slot and had to take the blank into its text.
    c->zSpan = 2;
    line = splitRunsForLines(array({c.get(), d.get()}).get());
    ASSERT_EQ(line->count(), 3);
    auto* blank = static_cast<QdDocxRunText*>(line->objectAtIndex(1));
    EXPECT_STREQ(blank->text()->UTF8String(), " ");
    EXPECT_FLOAT_EQ(blank->letterSpacingTotal, 0.5f);
}

// The PDF font's word gap, where the runs know it, parts words in place of
// the guesses from the installed font's blank and the room it leaves.
TEST_F(TextRunArrayTest, ThePdfFontsWordGapPartsWords) {
    struct {
        float gap;
        float extraWidth;
        float wordGap;
        const char* text;
    } cases[] = {
        // Narrower than the blank and than the room the installed font leaves.
        {2.0f, 3.0f, 1.5f, "ab "},
        {2.0f, 3.0f, 0.0f, "ab"},
        // A kern over a third of the blank.
        {1.2f, 0.0f, 1.5f, "ab"},
        {1.2f, 0.0f, 0.0f, "ab "},
    };
    for (const auto& c : cases) {
        QdRef<QdDocxRunText> a = run("ab", 0, 20);
        QdRef<QdDocxRunText> b = run("cd", 20 + c.gap, 20);
        a->priorSpaceWidth = b->priorSpaceWidth = a->spaceWidth = 2.5f;
        a->extraWidth = c.extraWidth;
        // Zero means the gap is unknown, and the guesses decide. With 1.5 known, a gap of 2.0
        // parts the words and one of 1.2 does not. Guessing reverses both: 2.0 is less than the
        // extra width of 3.0, while 1.2 exceeds a third of the blank, 2.5 / 3 = 0.83.
        a->wordGap = b->wordGap = c.wordGap;
        QdRef<QdArray> line = splitRunsForLines(array({a.get(), b.get()}).get());
        ASSERT_EQ(line->count(), 2) << c.gap << " " << c.wordGap;
        EXPECT_STREQ(a->text()->UTF8String(), c.text) << c.gap << " " << c.wordGap;
    }
}

TEST_F(TextRunArrayTest, LinesStopAtWideGapsAndBreaks) {
    QdRef<QdDocxRunText> a = run("ab", 0, 20);
    QdRef<QdDocxRunText> far = run("cd", 40, 20);
    a->priorSpaceWidth = far->priorSpaceWidth = 2.5f;
    // The gap of 20 is eight blanks wide, so the line ends and holds just the first run.
    EXPECT_EQ(splitRunsForLines(array({a.get(), far.get()}).get())->count(), 1);

    // The next line continues when it follows in creation order.
    QdRef<QdDocxRunText> next = run("ef", 21, 20, 35);
    // The baseline of 35 lies below the first one of 20, so the order of creation is what ties the
    // two lines together.
    next->sequenceStart = a->sequenceStart + 1;
    EXPECT_EQ(splitRunsForLines(array({a.get(), next.get()}).get())->count(), 2);
    // A mark of half the size, as the bullet of a list's next item, starts
    // a line of its own.
    next->textGeometry.emHeight = 6;
    EXPECT_EQ(splitRunsForLines(array({a.get(), next.get()}).get())->count(), 1);
    next->textGeometry.emHeight = 12;
    // The size matches again, so the jump in the sequence is what separates the runs now.
    next->sequenceStart = 7;
    EXPECT_EQ(splitRunsForLines(array({a.get(), next.get()}).get())->count(), 1);
    EXPECT_FALSE(splitRunsForLines(nullptr));

    // A next line that starts a little left of the text, as after a first
    // line's indent, continues it; one far left of it, as the next row's
    // label on a form's left edge after an entry's number on its right,
    // starts a line of its own.
    const struct {
        float x;
        int32_t count;
    } starts[] = {{-8.0f, 2}, {-12.0f, 1}, {-300.0f, 1}};
    // With a starting at x 0, a start 8 points to the left still continues the text, while 12
    // points is already too far.
    for (const auto& c : starts) {
        QdRef<QdDocxRunText> below = run("gh", c.x, 20, 35);
        below->sequenceStart = a->sequenceStart + 1;
        EXPECT_EQ(splitRunsForLines(array({a.get(), below.get()}).get())->count(), c.count) << c.x;
    }
}

}  // namespace

}  // namespace qd_docx_run_text_test
