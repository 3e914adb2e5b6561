/*
 * Checks the keyword classifiers that read a style, such as bold or serif, out of a font name, and
 * the trimming that cuts a name down towards its family. The classifiers share one signature, so a
 * table row can pair a name with the function to ask and the answer expected. The fixture makes
 * the strings the classifiers take and holds a pool for them, while the trimming tests work on
 * UTF-16 text and need no fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/FontNameClassifier.h"

namespace font_name_classifier_test {

namespace {

using Classifier = bool (*)(const QdString*);

struct ClassifierCase {
    const char* name;
    Classifier classify;
    bool expected;
};

class FontNameClassifierTest : public ::testing::Test {
protected:
    static const QdString* text(const char* utf8) { return QdString::stringWithUTF8String(utf8); }

    // Open from before the test body until after it, so the strings from text(), which the tests
    // never adopt, need no release by hand.
    QdAutoReleasePoolScope pool_;
};

TEST_F(FontNameClassifierTest, NullAndEmptyNamesAreNothing) {
    // Made with new and therefore adopted, unlike the strings from text(). A default-constructed
    // string is checked apart from null and from a string built out of empty text.
    const QdRef<QdString> empty = QdRef<QdString>::adopt(new QdString());
    for (Classifier classify : {FontName_IsBold, FontName_IsItalic, FontName_IsMonospace, FontName_IsNarrow,
                                FontName_IsSerif, FontName_IsAllCaps, FontName_IsHeavyDisplay}) {
        EXPECT_FALSE(classify(nullptr));
        EXPECT_FALSE(classify(empty.get()));
        EXPECT_FALSE(classify(text("")));
    }
}

TEST_F(FontNameClassifierTest, KeywordsMatchAnywhereWithoutCase) {
    // A keyword counts wherever it stands: the prefix in ZVXQMA+SFTI1440 does not hide it, and
    // Microsoft Sans Serif is reported as serif although it is a sans face. Bold and heavy display
    // are separate answers: Arial-BoldMT is bold but not heavy.
    const ClassifierCase cases[] = {
        {"Arial-BoldMT", FontName_IsBold, true},
        {"HiraginoSans-W7", FontName_IsBold, true},
        {"ARIAL,BOLD", FontName_IsBold, true},
        {"CMBX10", FontName_IsBold, true},
        {"SFBX1200", FontName_IsBold, true},
        {"Arial", FontName_IsBold, false},
        {"Times-Italic", FontName_IsItalic, true},
        {"Helvetica-Oblique", FontName_IsItalic, true},
        {"X-ITALIC", FontName_IsItalic, true},
        {"CMTI10", FontName_IsItalic, true},
        {"ZVXQMA+SFTI1440", FontName_IsItalic, true},
        {"楷体_斜", FontName_IsItalic, true},
        {"Arial-BoldMT", FontName_IsItalic, false},
        {"CourierNewPSMT", FontName_IsMonospace, true},
        {"SourceCodePro-Regular", FontName_IsMonospace, true},
        {"Helvetica", FontName_IsMonospace, false},
        {"MyriadPro-CondIt", FontName_IsNarrow, true},
        {"ArialNarrow", FontName_IsNarrow, true},
        {"微软窄体", FontName_IsNarrow, true},
        {"Arial", FontName_IsNarrow, false},
        {"Microsoft Sans Serif", FontName_IsSerif, true},
        {"TimesNewRomanPSMT", FontName_IsSerif, true},
        {"Helvetica", FontName_IsSerif, false},
        {"Charis SIL Regular", FontName_IsSerif, true},
        {"Georgia-Bold", FontName_IsSerif, true},
        {"EBGaramond12-Regular", FontName_IsSerif, true},
        {"VTKHKO+SFRM0900", FontName_IsSerif, true},
        {"HWHJXE+CMEX10", FontName_IsSerif, true},
        {"MSBM10", FontName_IsSerif, true},
        {"Verdana", FontName_IsSerif, false},
        {"PTSans-Caption", FontName_IsAllCaps, true},
        {"CMCSC10", FontName_IsAllCaps, true},
        {"SFCC1000", FontName_IsAllCaps, true},
        {"Arial", FontName_IsAllCaps, false},
        {"Impact", FontName_IsHeavyDisplay, true},
        {"HiraginoSans-W8", FontName_IsHeavyDisplay, true},
        {"方正粗黑", FontName_IsHeavyDisplay, true},
        {"Arial-BoldMT", FontName_IsHeavyDisplay, false},
    };
    for (const ClassifierCase& testCase : cases) {
        EXPECT_EQ(testCase.classify(text(testCase.name)), testCase.expected) << testCase.name;
    }
}

TEST(TrimFontNameStyleTest, RemovesSeparatorsAndStyleWordsInOrder) {
    // Source+Han@Sans_CN shows the order: separators turn into blanks, giving "Source Han Sans
    // CN", then " Sans" is cut. Cuts ignore word ends, so losing " Old" leaves "Bodoni 72style".
    // Once "-Bold" is gone from Arial-BoldItalicMT, Italic has no separator before it and stays.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Calibri Light", "Calibri"},
        {"Myriad Pro Semibold", "Myriad"},
        {"Segoe UI Bold", "Segoe"},
        {"Arial Rounded MT Bold", "Arial"},
        {"Times New Roman", "Times"},
        {"Open Sans SemiCondensed", "Open"},
        {"Arial-BoldItalicMT", "ArialItalicMT"},
        {"Bodoni 72 Oldstyle Book", "Bodoni 72style"},
        {"Source+Han@Sans_CN", "Source Han CN"},
        {"SimSun,粗斜体", "SimSun 粗"},
        {"微软雅黑 常规体", "微软雅黑"},
        {" Bold", ""},
        {"", ""},
        {"  Garamond  ", "Garamond"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(utf8FromUtf16(TrimFontNameStyle(utf16FromUtf8(testCase.name)).c_str()), testCase.expected)
            << testCase.name;
    }
}

TEST(TrimFontNameStyleTest, TrimsUnicodeSpacesButNotInnerOnes) {
    // The ideographic and no-break spaces in front and the tab and newline behind are trimmed; the
    // blank between the two words survives.
    EXPECT_EQ(TrimFontNameStyle(u"\u3000\u00A0Yu Mincho\t\n"), u"Yu Mincho");
    EXPECT_EQ(TrimFontNameStyle(u"\u3000 \u3000"), u"");
}

}  // namespace

}  // namespace font_name_classifier_test
