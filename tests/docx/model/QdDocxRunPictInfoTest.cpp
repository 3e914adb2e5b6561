/*
 * Tests the records behind pictures, text boxes and text paths: a copy carries their fields over,
 * paint colours have a fallback, and numbers are printed with a decimal point. Values are set
 * straight on the fields, then read back through a copy, a hex colour string or written markup.
 */
#include <gtest/gtest.h>

#include <string>

#include "CommaDecimalLocale.h"
#include "DocxFragments.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRunPictInfo.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextPath.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "docx/model/QdDocxTextBoxInfo.h"
#include "docx/model/QdDocxTextPathInfo.h"
#include "foundation/QdColor.h"

namespace qd_docx_run_pict_info_test {

namespace {

TEST(QdDocxRunPictInfo, CopyTakesEveryField) {
    // The numbers differ from field to field, so a copy that swapped two of them, such as width
    // and height, would fail the box() check.
    QdRef<QdDocxRunPictInfo> info = QdRef<QdDocxRunPictInfo>::adopt(new QdDocxRunPictInfo());
    info->transform = QdMatrix{2, 0, 0, 2, 5, 6};
    info->x = 1;
    info->y = 2;
    info->width = 3;
    info->height = 4;
    info->wrapKind = 1;
    info->opacity = 0.5f;
    QdRef<QdDocxRunPictInfo> copy = QdRef<QdDocxRunPictInfo>::adopt(info->copy());
    EXPECT_STREQ(copy->className(), "QdDocxRunPictInfo");
    EXPECT_EQ(copy->box(), (QdRect{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(copy->transform.tx, 5);
    EXPECT_EQ(copy->wrapKind, 1);
    EXPECT_FLOAT_EQ(copy->opacity, 0.5f);
}

// White is the answer until both the flag and the colour are present. A red fillColor with filled
// unset still reads #FFFFFF, and so does a stroked path that has no stroke colour.
TEST(QdDocxRunPictInfo, PaintColoursFallBackToWhite) {
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxTextBoxInfo> box = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    EXPECT_STREQ(box->fillColorHex(), "#FFFFFF");
    box->fillColor = QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(255, 0, 0, 255));
    EXPECT_STREQ(box->fillColorHex(), "#FFFFFF");
    box->filled = true;
    EXPECT_STREQ(box->fillColorHex(), "#FF0000");
    QdRef<QdDocxTextPathInfo> path = QdRef<QdDocxTextPathInfo>::adopt(new QdDocxTextPathInfo());
    path->stroked = true;
    EXPECT_STREQ(path->strokeColorHex(), "#FFFFFF");
    EXPECT_FLOAT_EQ(path->opacity, 1.0f);
}

// Under a locale with a decimal comma, printf-style formatting would turn 100.5 into 100,50, which
// neither the margin-top value nor a CSS length accepts. The writers must therefore format without
// the process locale.
TEST(QdDocxRunPictInfo, NumbersIgnoreTheProcessLocale) {
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma";
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxTextPathInfo> info = QdRef<QdDocxTextPathInfo>::adopt(new QdDocxTextPathInfo());
    info->y = 100.5f;
    QdRef<QdDocxRunTextPath> path =
        QdRef<QdDocxRunTextPath>::adopt(new QdDocxRunTextPath(nullptr, info.get(), nullptr));
    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { path->writeDocx(writer); });
    EXPECT_NE(xml.find("margin-top:100.50pt;"), std::string::npos) << xml;
    QdRef<QdDocxRunText> text = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
    // HTML sizes come out as a tenth of the value in rem, so 10.5 must read 1.050rem.
    text->runProperties.size = 10.5f;
    std::string page = htmlFragment([&](QdHTMLFileWriter* writer) { text->writeHTML(writer, false); });
    EXPECT_NE(page.find("font-size: 1.050rem;"), std::string::npos) << page;
}

}  // namespace

}  // namespace qd_docx_run_pict_info_test
