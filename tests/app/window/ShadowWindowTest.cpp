// The shadows around the main window: where each side goes and how large
// its picture is drawn.
#include "app/skin/SkinScale.h"
#include "app/window/ShadowWindow.h"
#include "conversion/ConversionTestEnvironment.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

namespace shadow_window_test {

namespace {

struct ShadowPlace {
    ShadowSide side;
    QRect expected;
};

// Client area at (100, 200), 765 x 572; left 20, right 22, up 21, down 23.
TEST(ShadowWindowTest, GeometryFollowsTheClientArea) {
    const QRect client(100, 200, 765, 572);
    const ShadowPlace places[] = {
        {ShadowSide::Up, QRect(80, 179, 807, 21)},
        {ShadowSide::Down, QRect(80, 772, 807, 23)},
        {ShadowSide::Left, QRect(80, 200, 20, 572)},
        {ShadowSide::Right, QRect(865, 200, 22, 572)},
    };
    for (const ShadowPlace& place : places)
        EXPECT_EQ(shadowGeometry(place.side, client, 20, 22, 21, 23), place.expected) << static_cast<int>(place.side);
}

class ShadowWindowScaleTest : public ::testing::Test {
protected:
    void TearDown() override {
        uiScaleX = 1.0;
        uiScaleY = 1.0;
    }
};

TEST_F(ShadowWindowScaleTest, PictureIsStretchedByTheScaleFactors) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("left.png"));
    QImage picture(20, 600, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 0, 60));
    ASSERT_TRUE(picture.save(file));

    uiScaleX = 1.25;
    uiScaleY = 1.0;
    QWidget owner;
    ShadowWindow shadow(ShadowSide::Left, &owner, file);
    EXPECT_EQ(shadow.shadowSize(), QSize(25, 600));
    EXPECT_EQ(shadow.size(), QSize(25, 600));
}

TEST_F(ShadowWindowScaleTest, SkinPicturesAndMissingOnes) {
    QWidget owner;
    // The skin's pictures lie beside the program, at their design sizes.
    const ShadowWindow left(ShadowSide::Left, &owner);
    EXPECT_EQ(left.shadowSize(), QImage(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/Resources.bundle/Images/Shadow/left.png"))
                                     .size());
    EXPECT_FALSE(left.shadowSize().isEmpty());
    // A picture that cannot be read leaves that side without a shadow.
    const ShadowWindow missing(ShadowSide::Up, &owner, QStringLiteral("/nonexistent/up.png"));
    EXPECT_TRUE(missing.shadowSize().isEmpty());
}

TEST(ShadowWindowTest, IsAnOwnedTranslucentToolWindowThatTakesNoFocus) {
    QWidget owner;
    const ShadowWindow shadow(ShadowSide::Right, &owner);
    EXPECT_TRUE(shadow.isWindow());
    EXPECT_EQ(shadow.parentWidget(), &owner);
    EXPECT_EQ(shadow.windowType(), Qt::Tool);
    EXPECT_TRUE(shadow.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(shadow.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(shadow.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(shadow.testAttribute(Qt::WA_ShowWithoutActivating));
    // The offscreen platform places its windows, as X11 does.
    EXPECT_TRUE(shadowsSupported());
}

}  // namespace

}  // namespace shadow_window_test
