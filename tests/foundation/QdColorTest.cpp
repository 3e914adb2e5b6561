/*
 * Checks colours with float components, their web-style hex text and their copies. Components run
 * from 0 to 1, while initWithRGBA takes 0 to 255 and divides. The hex text is made from red, green
 * and blue at the time of the call.
 */
#include "foundation/QdColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"

namespace qd_color_test {

TEST(QdColor, NewColourIsOpaqueBlack) {
    QdAutoReleasePoolScope pool;
    QdRef<QdColor> color = QdRef<QdColor>::adopt(new QdColor);
    EXPECT_EQ(color->alpha, 1);
    EXPECT_EQ(color->red + color->green + color->blue, 0);
    EXPECT_STREQ(color->hexString(), "#000000");
    EXPECT_STREQ(color->className(), "QdColor");
}

TEST(QdColor, HexStringTruncatesAndIgnoresAlpha) {
    QdAutoReleasePoolScope pool;
    QdRef<QdColor> color = QdRef<QdColor>::adopt(new QdColor);
    color->red = 1;
    // 0.5 * 255 is 127.5, which is cut to 127, or 7F; rounding would give 80.
    color->green = 0.5f;
    EXPECT_STREQ(color->hexString(), "#FF7F00");

    color->initWithRGBA(255, 0, 0, 128);
    EXPECT_FLOAT_EQ(color->alpha, 128.0f / 255.0f);
    EXPECT_STREQ(color->hexString(), "#FF0000");
    color->initWithRGBA(18, 52, 171, 255);
    EXPECT_STREQ(color->hexString(), "#1234AB");
}

TEST(QdColor, HexStringKeepsTwoDigitsForStrayComponents) {
    QdAutoReleasePoolScope pool;
    QdRef<QdColor> color = QdRef<QdColor>::adopt(new QdColor);
    // The text must stay at six digits. Without a clamp 2 would become 510, or 1FE, which is three
    // digits; a negative or NaN component counts as 0.
    color->red = 2;
    color->green = -1;
    color->blue = std::numeric_limits<float>::quiet_NaN();
    EXPECT_STREQ(color->hexString(), "#FF0000");
}

TEST(QdColor, CopiesAreEqualDistinctColours) {
    QdRef<QdColor> source = QdRef<QdColor>::adopt(new QdColor);
    // Set before initWithRGBA on purpose: the copies are expected to have 3, so the init must
    // leave it alone.
    source->kind = 3;
    source->initWithRGBA(10, 20, 30, 40);
    source->further[2] = 0.25f;
    source->tag = 9;

    QdRef<QdColor> initialised = QdRef<QdColor>::adopt((new QdColor)->initWithColor(source.get()));
    QdRef<QdObject> copied = QdRef<QdObject>::adopt(source->copy());
    // copy() is typed as QdObject, so the class is checked before the cast below relies on it.
    ASSERT_TRUE(copied->isMemberOfClass(typeid(QdColor)));
    auto* copy = static_cast<QdColor*>(copied.get());
    EXPECT_EQ(copy->tag, 9);
    for (const QdColor* c : {static_cast<const QdColor*>(initialised.get()), static_cast<const QdColor*>(copy)}) {
        EXPECT_NE(c, source.get());
        EXPECT_EQ(c->retainCount(), 1);
        EXPECT_EQ(c->kind, 3);
        EXPECT_EQ(c->red, source->red);
        EXPECT_EQ(c->green, source->green);
        EXPECT_EQ(c->blue, source->blue);
        EXPECT_EQ(c->alpha, source->alpha);
        EXPECT_EQ(c->further[2], 0.25f);
    }
}

}  // namespace qd_color_test
