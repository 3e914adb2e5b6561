/*
 * Checks the name key of an image object: empty at first, cut to at most 255 bytes without
 * splitting a UTF-8 character, and empty again after null is set.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/QdRef.h"
#include "pdf/scanner/QdPdfXObject.h"

namespace qd_pdf_x_object_test {

namespace {

TEST(QdPdfXObjectTest, ImageNameKeyIsCutOnACharacterBoundary) {
    QdRef<QdPdfXObjectImage> image = QdRef<QdPdfXObjectImage>::adopt(new QdPdfXObjectImage);
    EXPECT_STREQ(image->nameKey(), "");
    EXPECT_EQ(image->filePath(), nullptr);
    EXPECT_STREQ(image->className(), "QdPdfXObjectImage");

    image->setNameKey(std::string(300, 'k').c_str());
    EXPECT_EQ(std::string(image->nameKey()), std::string(255, 'k'));
    // 254 ASCII bytes and a two-byte character: the character does not fit.
    image->setNameKey((std::string(254, 'k') + "\xC3\xA9").c_str());
    EXPECT_EQ(std::string(image->nameKey()), std::string(254, 'k'));
    // Null is accepted and clears the 254 bytes set just before.
    image->setNameKey(nullptr);
    EXPECT_STREQ(image->nameKey(), "");
}

}  // namespace

}  // namespace qd_pdf_x_object_test
