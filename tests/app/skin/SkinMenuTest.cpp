#include "SkinTestEnvironment.h"
#include "app/skin/SkinMenu.h"
#include "app/skin/SkinResources.h"
#include "app/skin/SkinScale.h"

#include <QAction>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace skin_menu_test {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kSelectionFill(213, 231, 242);
const QColor kFrame(237, 239, 238);
const QColor kDisabledText(128, 128, 128);

// Sets both scale factors for one test and puts them back to 1.0.
class ScaleGuard {
public:
    explicit ScaleGuard(double scale) {
        uiScaleX = scale;
        uiScaleY = scale;
    }
    ~ScaleGuard() {
        uiScaleX = 1.0;
        uiScaleY = 1.0;
    }
    ScaleGuard(const ScaleGuard&) = delete;
    ScaleGuard& operator=(const ScaleGuard&) = delete;
};

// The menu laid out at its own size with `selected` under the pointer.
QImage grabMenu(SkinMenu& menu, QAction* selected) {
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    menu.setActiveAction(selected);
    return menu.grab().toImage();
}

// The darkest pixel of `box`, by its red channel.
QColor darkestPixel(const QImage& image, const QRect& box) {
    QColor darkest = kWhite;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixelColor(x, y).red() < darkest.red()) darkest = image.pixelColor(x, y);
    return darkest;
}

// A separator is (int)(3 * sy) high, a text item (int)(37 * sx + its text's
// width) wide and (int)(24 * sy) high; the menu is exactly as large as its
// items, all as wide as the widest.
TEST(SkinMenuTest, MeasuresItemsAndFitsTheMenuToThem) {
    const QString texts[] = {QStringLiteral("Delete"), QStringLiteral("Open Sourece Directory")};
    for (const double scale : {1.0, 1.25}) {
        const ScaleGuard guard(scale);
        SkinMenu menu;
        EXPECT_EQ(menu.menuFont().pixelSize(), static_cast<int>(12 * scale));
        QAction* first = menu.appendTextItem(32780, texts[0], QString());
        QAction* separator = menu.appendSeparator();
        QAction* second = menu.appendTextItem(32790, texts[1], QString());
        menu.ensurePolished();

        const QFontMetrics metrics(menu.menuFont());
        const int itemHeight = static_cast<int>(24 * scale);
        const int separatorHeight = static_cast<int>(3 * scale);
        int widest = 0;
        for (const QString& text : texts) {
            const int width = static_cast<int>(37 * scale + metrics.horizontalAdvance(text));
            EXPECT_EQ(menu.textItemSize(text), QSize(width, itemHeight)) << scale;
            widest = std::max(widest, width);
        }
        EXPECT_EQ(SkinMenu::separatorSize(), QSize(0, separatorHeight)) << scale;

        EXPECT_EQ(menu.actionGeometry(first), QRect(0, 0, widest, itemHeight)) << scale;
        EXPECT_EQ(menu.actionGeometry(separator), QRect(0, itemHeight, widest, separatorHeight)) << scale;
        EXPECT_EQ(menu.actionGeometry(second), QRect(0, itemHeight + separatorHeight, widest, itemHeight)) << scale;
        EXPECT_EQ(menu.sizeHint(), QSize(widest, 2 * itemHeight + separatorHeight)) << scale;
    }
}

// With none of the four pictures: white strips, the light-blue selection
// inset by 2, the separator in light grey from x = 32 to 5 pixels before the
// right edge, and the one-pixel frame around the whole menu.
TEST(SkinMenuTest, DrawsTheFallbackColoursAndTheFrameWithoutPictures) {
    SkinMenu menu;
    QAction* selected = menu.appendTextItem(1, QStringLiteral("Preferences"), QString());
    QAction* separator = menu.appendSeparator();
    QAction* plain = menu.appendTextItem(2, QStringLiteral("Quit this App"), QString());
    const QImage image = grabMenu(menu, selected);
    ASSERT_EQ(menu.activeAction(), selected);

    const QRect top = menu.actionGeometry(selected);
    const QRect middle = menu.actionGeometry(separator);
    const QRect bottom = menu.actionGeometry(plain);
    const int width = image.width();
    ASSERT_EQ(image.size(), QSize(width, 51));

    EXPECT_EQ(image.pixelColor(1, top.top() + 1), kWhite);
    EXPECT_EQ(image.pixelColor(2, top.top() + 2), kSelectionFill);
    EXPECT_EQ(image.pixelColor(width - 3, top.bottom() - 2), kSelectionFill);
    EXPECT_EQ(image.pixelColor(width - 2, top.bottom() - 1), kWhite);
    EXPECT_EQ(image.pixelColor(5, bottom.top() + 5), kWhite);
    EXPECT_EQ(image.pixelColor(width - 3, bottom.top() + 5), kWhite);

    const int separatorLine = middle.top() + 1;
    EXPECT_EQ(image.pixelColor(31, separatorLine), kWhite);
    EXPECT_EQ(image.pixelColor(32, separatorLine), kFrame);
    EXPECT_EQ(image.pixelColor(32 + (width - 37) - 1, separatorLine), kFrame);
    EXPECT_EQ(image.pixelColor(32 + (width - 37), separatorLine), kWhite);
    EXPECT_EQ(image.pixelColor(40, middle.top()), kWhite);
    EXPECT_EQ(image.pixelColor(40, middle.bottom()), kWhite);

    for (const QRect& row : {top, bottom}) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            EXPECT_EQ(image.pixelColor(0, y), kFrame) << y;
            EXPECT_EQ(image.pixelColor(width - 1, y), kFrame) << y;
        }
    }
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(image.pixelColor(x, 0), kFrame) << x;
        EXPECT_EQ(image.pixelColor(x, image.height() - 1), kFrame) << x;
    }
    // The separator row carries the frame's sides with its own short lines.
    EXPECT_EQ(image.pixelColor(0, middle.top()), kFrame);
    EXPECT_EQ(image.pixelColor(width - 1, middle.top()), kFrame);
}

// At a scale where three design pixels are not whole, the frame still closes
// at the menu's bottom edge, with two separators above it.
TEST(SkinMenuTest, ClosesTheFrameAtTheBottomAtFractionalScales) {
    const ScaleGuard guard(1.25);
    SkinMenu menu;
    menu.appendTextItem(1, QStringLiteral("Preferences"), QString());
    menu.appendSeparator();
    menu.appendTextItem(2, QStringLiteral("Check for Updates..."), QString());
    menu.appendSeparator();
    QAction* last = menu.appendTextItem(3, QStringLiteral("Quit this App"), QString());
    const QImage image = grabMenu(menu, last);
    ASSERT_EQ(image.height(), 3 * 30 + 2 * 3);
    for (int x = 0; x < image.width(); ++x) EXPECT_EQ(image.pixelColor(x, image.height() - 1), kFrame) << x;
}

// A disabled item under the pointer gets no selection background and keeps
// its grey text; an enabled one under the pointer turns its text white.
TEST(SkinMenuTest, DrawsASelectedDisabledItemWithoutSelection) {
    SkinMenu menu;
    QAction* disabled = menu.appendTextItem(1, QStringLiteral("Open Output File"), QString());
    disabled->setEnabled(false);
    const QImage image = grabMenu(menu, disabled);
    ASSERT_EQ(menu.activeAction(), disabled);

    const QRect item = menu.actionGeometry(disabled);
    EXPECT_EQ(image.pixelColor(2, item.top() + 2), kWhite);
    EXPECT_EQ(image.pixelColor(item.width() - 3, item.bottom() - 2), kWhite);
    const QRect textArea(32, item.top() + 1, item.width() - 37, item.height() - 2);
    EXPECT_EQ(darkestPixel(image, textArea), kDisabledText);
}

// The four pictures and the icon go into their boxes: the left strip up to
// x = 24, the right part after it, the selection inset by 2, the 16-pixel
// icon centred in the strip and the separator from x = 32 to 5 pixels before
// the right edge.
// Destroying the menu releases every picture it took from the cache.
TEST(SkinMenuTest, DrawsThePicturesInTheirBoxesAndReleasesThem) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QColor left(200, 0, 0), right(0, 200, 0), selection(0, 0, 200), separatorColour(200, 200, 0),
        iconColour(200, 0, 200);
    const struct {
        const char* file;
        QColor colour;
    } fixtures[] = {{"menu_left_bg.png", left},
                    {"menu_right_bg.png", right},
                    {"menu_selected.png", selection},
                    {"menu_separtor.png", separatorColour},
                    {"icon.png", iconColour}};
    for (const auto& fixture : fixtures)
        ASSERT_TRUE(writeSolidPng(folder.filePath(QLatin1String(fixture.file)), fixture.colour, 6, 6));
    const QString iconName = folder.filePath(QStringLiteral("icon.png"));
    const QString leftName = folder.filePath(QStringLiteral("menu_left_bg.png"));

    {
        SkinMenu menu;
        QAction* selected = menu.appendTextItem(1, QStringLiteral("About this App"), iconName);
        QAction* separator = menu.appendSeparator();
        QAction* plain = menu.appendTextItem(2, QStringLiteral("Quit this App"), iconName);
        menu.setBackgroundsFromFolder(folder.path());
        EXPECT_EQ(skinResources().imageReferenceCount(iconName), 2);
        EXPECT_EQ(skinResources().imageReferenceCount(leftName), 1);

        const QImage image = grabMenu(menu, selected);
        const QRect top = menu.actionGeometry(selected);
        const QRect middle = menu.actionGeometry(separator);
        const QRect bottom = menu.actionGeometry(plain);
        const int width = image.width();

        EXPECT_EQ(image.pixelColor(1, bottom.top() + 1), left);
        EXPECT_EQ(image.pixelColor(23, bottom.top() + 1), left);
        EXPECT_EQ(image.pixelColor(24, bottom.top() + 1), right);
        EXPECT_EQ(image.pixelColor(width - 2, bottom.top() + 1), right);
        EXPECT_EQ(image.pixelColor(3, bottom.top() + 3), left);
        EXPECT_EQ(image.pixelColor(4, bottom.top() + 4), iconColour);
        EXPECT_EQ(image.pixelColor(19, bottom.top() + 19), iconColour);
        EXPECT_EQ(image.pixelColor(20, bottom.top() + 20), left);

        EXPECT_EQ(image.pixelColor(2, top.top() + 2), selection);
        EXPECT_EQ(image.pixelColor(1, top.top() + 1), left);
        EXPECT_EQ(image.pixelColor(width - 3, top.bottom() - 2), selection);
        EXPECT_EQ(image.pixelColor(width - 2, top.bottom() - 1), right);

        const int separatorLine = middle.top() + 1;
        EXPECT_EQ(image.pixelColor(31, separatorLine), right);
        EXPECT_EQ(image.pixelColor(32, separatorLine), separatorColour);
        EXPECT_EQ(image.pixelColor(width - 6, separatorLine), separatorColour);
        EXPECT_EQ(image.pixelColor(width - 5, separatorLine), right);
    }
    EXPECT_EQ(skinResources().imageReferenceCount(iconName), 0);
    EXPECT_EQ(skinResources().imageReferenceCount(leftName), 0);
}

// The chosen action carries the item's command.
TEST(SkinMenuTest, AClickChoosesTheItemWithItsCommand) {
    SkinMenu menu;
    menu.appendTextItem(32781, QStringLiteral("Open Sourece File"), QString());
    menu.appendSeparator();
    QAction* target = menu.appendTextItem(32790, QStringLiteral("Open Sourece Directory"), QString());
    QSignalSpy triggered(&menu, &QMenu::triggered);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(target).center());
    ASSERT_EQ(triggered.count(), 1);
    const auto* chosen = triggered.at(0).at(0).value<QAction*>();
    EXPECT_EQ(chosen, target);
    EXPECT_EQ(chosen->data().toInt(), 32790);
}

}  // namespace

}  // namespace skin_menu_test
