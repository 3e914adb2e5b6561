/*
 * Pins down how QdDocxPathInfo keeps a path's paint: colours, opacities, dash pattern and the
 * values derived from them. The colour and opacity setters each refresh a cached RGBA value, so
 * they may be called in either order, and the hex texts also depend on the filled and stroked
 * flags. The last test copies a description and checks which objects the two then share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "docx/model/QdDocxPathInfo.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdColor.h"
#include "foundation/QdNumber.h"
#include "foundation/QdRef.h"

namespace qd_docx_path_info_test {

namespace {

QdRef<QdColor> makeColor(int32_t red, int32_t green, int32_t blue, int32_t alpha = 255) {
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(red, green, blue, alpha));
}

QdRef<QdDocxPathInfo> makeInfo() {
    return QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
}

// The cached alpha comes from the opacity alone: a colour with alpha 128 still gives 255 while the
// opacity is untouched. The product is cut, not rounded, so 0.5 * 255 = 127.5 gives 127 and 0.25 *
// 255 = 63.75 gives 63. Fill sets the colour first and stroke the opacity first, which covers both
// orders.
TEST(QdDocxPathInfo, ColourCachesFollowColourAndOpacityNotTheColoursAlpha) {
    QdRef<QdDocxPathInfo> info = makeInfo();
    QdRef<QdColor> halfTransparent = makeColor(255, 128, 0, 128);
    info->setFillColor(halfTransparent.get());
    EXPECT_EQ(info->fillRGBA(), (QdRGBA{255, 128, 0, 255}));
    EXPECT_NE(info->fillColor(), halfTransparent.get()) << "the description keeps a copy";

    info->setFillOpacity(0.5f);
    EXPECT_EQ(info->fillRGBA(), (QdRGBA{255, 128, 0, 127}));
    EXPECT_FLOAT_EQ(info->fillOpacity(), 0.5f);

    info->setStrokeOpacity(0.25f);
    info->setStrokeColor(nullptr);
    ASSERT_NE(info->strokeColor(), nullptr);
    EXPECT_FLOAT_EQ(info->strokeColor()->alpha, 1.0f);
    EXPECT_EQ(info->strokeRGBA(), (QdRGBA{0, 0, 0, 63})) << "null is opaque black, alpha from the opacity";
}

// Components are floats that may lie outside 0 to 1. They are held to the range before they become
// bytes: 3 gives 255, -1 gives 0, NaN gives 0 and an infinite opacity gives 255.
TEST(QdDocxPathInfo, CachesHoldOutOfRangeInputToBytes) {
    QdRef<QdDocxPathInfo> info = makeInfo();
    QdRef<QdColor> wild = makeColor(0, 0, 0);
    wild->red = 3.0f;
    wild->green = -1.0f;
    wild->blue = std::numeric_limits<float>::quiet_NaN();
    info->setStrokeColor(wild.get());
    info->setStrokeOpacity(std::numeric_limits<float>::infinity());
    EXPECT_EQ(info->strokeRGBA(), (QdRGBA{255, 0, 0, 255}));
}

TEST(QdDocxPathInfo, DashPatternKeepsLengthsInOrderAndTruncatesThePhase) {
    QdRef<QdDocxPathInfo> info = makeInfo();
    const double lengths[] = {3.5, 1.25};
    info->setDashPattern(lengths, 2, 2.9);
    ASSERT_NE(info->dashPattern(), nullptr);
    ASSERT_EQ(info->dashPattern()->count(), 2);
    EXPECT_DOUBLE_EQ(static_cast<QdNumber*>(info->dashPattern()->objectAtIndex(0))->value(), 3.5);
    EXPECT_DOUBLE_EQ(static_cast<QdNumber*>(info->dashPattern()->objectAtIndex(1))->value(), 1.25);
    EXPECT_EQ(info->dashPhase, 2);

    // The count decides, not the pointer: a valid array with count 0 still removes the pattern.
    info->setDashPattern(lengths, 0, 7.5);
    EXPECT_EQ(info->dashPattern(), nullptr) << "count 0 removes the pattern";
    EXPECT_EQ(info->dashPhase, 7) << "and still stores the phase";

    // NaN has no integer value, so the phase must become 0 rather than keep the 7 from the call
    // before.
    info->setDashPattern(nullptr, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(info->dashPhase, 0);
}

// The flag and the colour must both be present for a hex text other than white. A colour that was
// never set gives white here, unlike a null passed to setStrokeColor, which is stored as opaque
// black.
TEST(QdDocxPathInfo, HexTextsAnswerWhiteForUnusedOrMissingColours) {
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxPathInfo> info = makeInfo();
    EXPECT_STREQ(info->fillColorHex(true), "#FFFFFF");
    info->filled = true;
    EXPECT_STREQ(info->fillColorHex(false), "FFFFFF") << "filled, but without a colour";
    // The temporary colour is released at the end of this statement, so the later checks rely on
    // the description holding its own copy.
    info->setFillColor(makeColor(255, 0, 0).get());
    EXPECT_STREQ(info->fillColorHex(true), "#FF0000");
    EXPECT_STREQ(info->fillColorHex(false), "FF0000");
    info->filled = false;
    EXPECT_STREQ(info->fillColorHex(false), "FFFFFF");

    info->setStrokeColor(makeColor(0x12, 0x34, 0x56).get());
    EXPECT_STREQ(info->strokeColorHex(true), "#FFFFFF");
    info->stroked = true;
    EXPECT_STREQ(info->strokeColorHex(true), "#123456");
    EXPECT_STREQ(info->strokeColorHex(false), "123456");
}

TEST(QdDocxPathInfo, CopyTakesEveryFieldAndSharesOnlyTheDashPattern) {
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxPathInfo> info = makeInfo();
    info->x = 1;
    info->y = 2;
    info->width = 3;
    info->height = 4;
    info->opacity = 0.75f;
    info->transform = QdMatrix{2, 0, 0, 2, 5, 6};
    info->filled = true;
    info->stroked = true;
    info->lineWidth = 1.5f;
    info->lineCap = 1;
    info->setFillOpacity(0.5f);
    info->setStrokeOpacity(0.2f);
    info->setFillColor(makeColor(10, 20, 30).get());
    info->setStrokeColor(makeColor(40, 50, 60).get());
    const double lengths[] = {2, 1};
    info->setDashPattern(lengths, 2, 1.0);

    // copy() hands over a reference that the caller owns, hence adopt. The dash pattern must be
    // the very same object in both descriptions, while the fill colour must be a separate object
    // with an equal value.
    QdRef<QdDocxPathInfo> copy = QdRef<QdDocxPathInfo>::adopt(info->copy());
    EXPECT_STREQ(copy->className(), "QdDocxPathInfo");
    EXPECT_EQ(copy->box(), (QdRect{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(copy->opacity, 0.75f);
    EXPECT_FLOAT_EQ(copy->transform.tx, 5);
    EXPECT_TRUE(copy->filled);
    EXPECT_TRUE(copy->stroked);
    EXPECT_FLOAT_EQ(copy->lineWidth, 1.5f);
    EXPECT_EQ(copy->lineCap, 1);
    EXPECT_EQ(copy->dashPhase, 1);
    EXPECT_EQ(copy->dashPattern(), info->dashPattern());
    EXPECT_NE(copy->fillColor(), info->fillColor());
    EXPECT_STREQ(copy->fillColorHex(true), info->fillColorHex(true));
    EXPECT_STREQ(copy->strokeColorHex(true), info->strokeColorHex(true));
    EXPECT_EQ(copy->fillRGBA(), info->fillRGBA());
    EXPECT_EQ(copy->strokeRGBA(), info->strokeRGBA());
    EXPECT_FLOAT_EQ(copy->strokeOpacity(), 0.2f);

    // The source is a temporary that is gone after this line, so the copy has to stand alone.
    // Unset colours must stay null; passing a null stroke colour through its setter would turn it
    // into black.
    QdRef<QdDocxPathInfo> bare = QdRef<QdDocxPathInfo>::adopt(makeInfo()->copy());
    EXPECT_EQ(bare->fillColor(), nullptr) << "a copy makes up no colour";
    EXPECT_EQ(bare->strokeColor(), nullptr);
}

}  // namespace

}  // namespace qd_docx_path_info_test
