/*
 * Compares what the skinned combo box paints and reports with results worked out separately. The
 * fixture shows a 200 by 26 box with three items; the tests send it mouse and key events, grab it
 * into a picture and compare pixels with fixed colours or with the skin images drawn on their own.
 * Clicks go either straight to the widget or through the windows, since only the second way passes
 * the open list. The geometry needs one widget pixel to be one picture pixel. The icon lookup from
 * an item's text is a plain function, tested without a widget.
 */
#include "SkinTestEnvironment.h"
#include "app/skin/SkinComboBox.h"
#include "app/skin/SkinResources.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWindow>

namespace skin_combo_box_test {

namespace {

const QColor kFrameColour(55, 141, 192);
const QColor kDisabledFrameColour(140, 140, 140);
// Relative, with a trailing slash so that a file name can be appended directly. The skin cache
// finds such a name beside the program; code that opens the file itself has to build the full
// path.
const char* const kImageFolder = "Resources.bundle/Images/Option/ComboBox/";

TEST(SkinComboIconTest, FirstWordInOrderWinsElseTheDefault) {
    ComboIconPaths paths;
    paths.docx = QStringLiteral("docx.png");
    paths.xlsx = QStringLiteral("xlsx.png");
    paths.pptx = QStringLiteral("pptx.png");
    paths.csv = QStringLiteral("csv.png");
    paths.image = QStringLiteral("image.png");
    paths.txt = QStringLiteral("txt.png");
    paths.html = QStringLiteral("html.png");
    paths.rtf = QStringLiteral("rtf.png");
    paths.defaultIconPath = QStringLiteral("earth.png");
    // A word that matches but has an empty path gives an empty icon and does not fall back to the
    // default. This copy tells the two outcomes apart.
    ComboIconPaths noHtml = paths;
    noHtml.html.clear();
    ComboIconPaths noDefault = paths;
    noDefault.defaultIconPath.clear();

    struct Case {
        const ComboIconPaths* paths;
        const char* text;
        const char* icon;
    };
    // The order of the words in the lookup decides, not their order in the text: "txt and docx"
    // and "docx and txt" both give docx.png. Matching is case-sensitive, so "image (.png)" and
    // "DOCX" fall to the default, as does an empty text.
    const Case cases[] = {
        {&paths, "UTF-8 Plain Text(.txt)", "txt.png"},
        {&paths, "Web Source Files(.html)", "html.png"},
        {&noHtml, "Web Source Files(.html)", ""},
        {&paths, "English (English)", "earth.png"},
        {&noDefault, "English (English)", ""},
        {&paths, "docx and txt", "docx.png"},
        {&paths, "txt and docx", "docx.png"},
        {&paths, "rtf then html", "rtf.png"},
        {&paths, "html or csv", "csv.png"},
        {&paths, "Image (.png)", "image.png"},
        {&paths, "image (.png)", "earth.png"},
        {&paths, "DOCX", "earth.png"},
        {&paths, "", "earth.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iconPathFor(*c.paths, QString::fromUtf8(c.text)), QString::fromUtf8(c.icon)) << c.text;
}

// A skinned format box at scale 1.0, shown so that its list can open.
class SkinComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_box.resize(200, 26);
        m_box.applyComboSkin();
        m_box.addItem(QStringLiteral("Microsoft Word(.docx)"));
        m_box.addItem(QStringLiteral("UTF-8 Plain Text(.txt)"));
        m_box.addItem(QStringLiteral("Web Source Files(.html)"));
        m_box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_box));
    }
    // An open popup takes mouse input for the whole application, so it is closed even when a test
    // stopped early at a failed assertion.
    void TearDown() override { m_box.hidePopup(); }

    // The drop button's square: the box shrunk by 2, at its right end.
    QRect buttonBox() const {
        // QRect::right() is the last column inside, hence the + 1. For the 200 by 26 box, inner is
        // 196 by 22 at (2, 2), so the square starts at 197 + 1 - 22 = 176 and is 22 wide.
        const QRect inner = m_box.rect().adjusted(2, 2, -2, -2);
        return QRect(inner.right() + 1 - inner.height(), inner.top(), inner.height(), inner.height());
    }

    // The centre of the button as `name` draws it into the button's square.
    QColor expectedButtonCentre(const char* name) const {
        SkinImage* image = skinResources().acquireImage(QLatin1String(kImageFolder) + QLatin1String(name));
        // ASSERT macros work only in functions returning void, so a missing image is recorded here
        // and an invalid colour is returned.
        EXPECT_NE(image, nullptr) << name;
        if (!image) return QColor();
        const QRect box = buttonBox();
        QImage picture(box.size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        image->drawInRect(painter, QRect(QPoint(0, 0), box.size()));
        // The painter has to finish before the picture is read and before the image it drew from
        // is given back to the cache.
        painter.end();
        skinResources().releaseImage(image);
        return picture.pixelColor(box.width() / 2, box.height() / 2);
    }

    QColor buttonCentre() {
        // The grab paints the box afresh, so the colour reflects the state at the time of the
        // call. The pixel is (176 + 11, 2 + 11) = (187, 13), the same offset into the square that
        // expectedButtonCentre reads.
        const QRect box = buttonBox();
        return m_box.grab().toImage().pixelColor(box.left() + box.width() / 2, box.top() + box.height() / 2);
    }

    void moveTo(const QPoint& point) {
        // Sent directly to the box with no button held, so the hover state changes before the call
        // returns and the real pointer stays where it is.
        QMouseEvent move(QEvent::MouseMove, point, m_box.mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&m_box, &move);
    }

    SkinComboBox m_box;
};

TEST_F(SkinComboBoxTest, ButtonImageFollowsTheState) {
    const QColor normal = expectedButtonCentre("inputbtn_normal.png");
    const QColor hover = expectedButtonCentre("inputbtn_highlight.png");
    const QColor down = expectedButtonCentre("inputbtn_down.png");
    const QColor disabled = expectedButtonCentre("inputbtn_disable.png");
    // If these images had the same centre colour, the checks below would pass in the wrong state
    // too.
    ASSERT_NE(normal, hover);
    ASSERT_NE(normal, down);
    ASSERT_NE(hover, down);
    ASSERT_NE(normal, disabled);

    EXPECT_EQ(buttonCentre(), normal);
    moveTo(buttonBox().center());
    EXPECT_TRUE(m_box.isOverButton());
    EXPECT_EQ(buttonCentre(), hover);
    // x = 20 is far left of the button, which starts at x = 176, but still inside the box.
    moveTo(QPoint(20, 13));
    EXPECT_FALSE(m_box.isOverButton());
    EXPECT_EQ(buttonCentre(), normal);
    m_box.setEnabled(false);
    EXPECT_EQ(buttonCentre(), disabled);
}

// A click anywhere opens the list and shows the button down; a second click
// closes it, and the button is normal again although the pointer is still
// over it.
TEST_F(SkinComboBoxTest, ClickTogglesTheListAndTheButtonReturnsToNormal) {
    const QColor normal = expectedButtonCentre("inputbtn_normal.png");
    const QColor down = expectedButtonCentre("inputbtn_down.png");

    QTest::mouseClick(&m_box, Qt::LeftButton, Qt::NoModifier, QPoint(20, 13));
    EXPECT_TRUE(m_box.view()->isVisible());
    EXPECT_TRUE(m_box.isDropPressed());
    EXPECT_EQ(buttonCentre(), down);

    // Puts the pointer over the button first, so that the normal image after closing cannot come
    // from the pointer being elsewhere.
    moveTo(buttonBox().center());
    QTest::mouseClick(&m_box, Qt::LeftButton, Qt::NoModifier, buttonBox().center());
    EXPECT_FALSE(m_box.view()->isVisible());
    EXPECT_FALSE(m_box.isDropPressed());
    EXPECT_FALSE(m_box.isOverButton());
    EXPECT_EQ(buttonCentre(), normal);

    // However the list closes (here Escape in the list), the button goes back.
    QTest::mouseClick(&m_box, Qt::LeftButton, Qt::NoModifier, buttonBox().center());
    ASSERT_TRUE(m_box.view()->isVisible());
    QTest::keyClick(m_box.view(), Qt::Key_Escape);
    EXPECT_FALSE(m_box.view()->isVisible());
    EXPECT_EQ(buttonCentre(), normal);
}

TEST_F(SkinComboBoxTest, OutlineInFrameColourOrGreyWhenDisabled) {
    for (const bool enabled : {true, false}) {
        m_box.setEnabled(enabled);
        const QImage picture = m_box.grab().toImage();
        const QColor expected = enabled ? kFrameColour : kDisabledFrameColour;
        const int w = picture.width();
        const int h = picture.height();
        // The outline lies one pixel in from the edge: for 200 by 26 the points are on column 1 or
        // 198, or on row 1 or 24. The checks on rows 0 and 2 show that the top line is one pixel
        // thick.
        for (const QPoint point : {QPoint(w / 2, 1), QPoint(w - 2, h / 2), QPoint(w / 2, h - 2), QPoint(1, h / 2),
                                   QPoint(1, 1), QPoint(w - 2, h - 2)})
            EXPECT_EQ(picture.pixelColor(point), expected) << enabled << " " << point.x() << "," << point.y();
        EXPECT_NE(picture.pixelColor(w / 2, 0), expected);
        EXPECT_NE(picture.pixelColor(w / 2, 2), expected);
    }
}

// A disabled box writes its selection in the grey text colour, with no
// black left.
TEST_F(SkinComboBoxTest, DisabledSelectionTextIsGrey) {
    const QRect field = m_box.selectionFieldRect();
    // Counts exact matches only, so blended pixels at glyph edges are left out. Each call grabs
    // the box again and so sees the current enabled state.
    const auto countColour = [&](const QColor& colour) {
        const QImage picture = m_box.grab().toImage();
        int count = 0;
        for (int y = field.top(); y <= field.bottom(); ++y)
            for (int x = field.left(); x <= field.right(); ++x)
                if (picture.pixelColor(x, y) == colour) ++count;
        return count;
    };
    const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    ASSERT_NE(grey, QColor(Qt::black));
    // Shows that the enabled text does leave pure black pixels; without this, finding none later
    // would prove nothing.
    EXPECT_GT(countColour(Qt::black), 0);
    m_box.setEnabled(false);
    EXPECT_GT(countColour(grey), 0);
    EXPECT_EQ(countColour(Qt::black), 0);
}

TEST_F(SkinComboBoxTest, RightReleaseInTheListReportsTheRow) {
    QSignalSpy reported(&m_box, &SkinComboBox::listItemRightReleased);
    m_box.showPopup();
    ASSERT_TRUE(m_box.view()->isVisible());
    QWidget* viewport = m_box.view()->viewport();
    const QPoint onSecond = m_box.view()->visualRect(m_box.model()->index(1, 0)).center();
    // Five pixels under the last of the three rows, where there is no item, so the reported row
    // must be -1.
    const QPoint belowAll = QPoint(5, m_box.view()->visualRect(m_box.model()->index(2, 0)).bottom() + 5);
    for (const QPoint point : {onSecond, belowAll}) {
        QMouseEvent release(QEvent::MouseButtonRelease, point, viewport->mapToGlobal(point), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        // Goes to the viewport because visualRect answers in viewport coordinates.
        QApplication::sendEvent(viewport, &release);
    }
    ASSERT_EQ(reported.count(), 2);
    EXPECT_EQ(reported.at(0).at(0).toInt(), 1);
    EXPECT_EQ(reported.at(1).at(0).toInt(), -1);
}

// The items as the open list paints them: a plain item on white with its
// icon at the left edge and black text after it; the selected item composed
// one pixel inside its rectangle on the selection picture, in white.
TEST_F(SkinComboBoxTest, ListItemsPaintIconTextAndSelection) {
    const QString txtIcon =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kImageFolder) + "txt.png";
    // Set after the items were added, so the icon has to be found when the item is painted. Row 1
    // contains "txt".
    m_box.iconPaths.txt = txtIcon;
    const QImage icon(txtIcon);
    // The positions below rest on this size: in a 24-pixel row the icon starts at y = (24 - 18) /
    // 2 = 3, so its centre is at (9, 12).
    ASSERT_EQ(icon.size(), QSize(18, 18));
    const QColor magenta(Qt::magenta);
    const auto paintItem = [&](bool selected) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 24);
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        QImage picture(option.rect.size(), QImage::Format_ARGB32);
        // Magenta marks pixels the delegate left alone: none at the corners of a plain item, but
        // the one-pixel border of a selected one.
        picture.fill(magenta);
        QPainter painter(&picture);
        m_box.itemDelegate()->paint(&painter, option, m_box.model()->index(1, 0));
        return picture;
    };
    const auto countIn = [](const QImage& picture, const QRect& area, const QColor& colour) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (picture.pixelColor(x, y) == colour) ++count;
        return count;
    };
    // Text starts at 25, which is the 18-pixel icon plus a gap of 7, and the area stops 8 pixels
    // before the right edge. The gap itself, columns 18 to 24, must hold no black.
    const QRect textArea(25, 0, 200 - 8 - 25, 24);

    const QImage plain = paintItem(false);
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(199, 23), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(9, 3 + 9), icon.pixelColor(9, 9));
    EXPECT_GT(countIn(plain, textArea, Qt::black), 0);
    EXPECT_EQ(countIn(plain, QRect(18, 0, 7, 24), Qt::black), 0);

    SkinImage* selection = skinResources().acquireImage(QLatin1String(kImageFolder) + "listitem_select.png");
    ASSERT_NE(selection, nullptr);
    // The item's 200 by 24 less one pixel on each side. The fill goes under the picture so that
    // translucent parts blend as they do in the item; pixel (0, 0) here matches (1, 1) there.
    QImage expected(198, 22, QImage::Format_ARGB32);
    expected.fill(QColor(10, 36, 106));
    QPainter expectedPainter(&expected);
    selection->drawNinePart(expectedPainter, QRect(0, 0, 198, 22));
    expectedPainter.end();
    skinResources().releaseImage(selection);

    const QImage chosen = paintItem(true);
    EXPECT_EQ(chosen.pixelColor(0, 0), magenta);
    EXPECT_EQ(chosen.pixelColor(199, 23), magenta);
    EXPECT_EQ(chosen.pixelColor(1, 1), expected.pixelColor(0, 0));
    EXPECT_EQ(chosen.pixelColor(198, 22), expected.pixelColor(197, 21));
    // Moving the area by one pixel puts its last row at 24, outside the 24-row picture, so it is
    // cut back to row 23.
    EXPECT_GT(countIn(chosen, textArea.translated(1, 1).intersected(chosen.rect()), Qt::white), 0);
    EXPECT_EQ(countIn(chosen, textArea.translated(1, 1).intersected(chosen.rect()), Qt::black), 0);
}

// Clicks delivered through the windows, as the platform delivers them: while
// the list is open it takes the click on the box, which closes the list and
// must not open it again.
TEST_F(SkinComboBoxTest, ClickOnTheBoxThroughTheOpenListClosesIt) {
    QTest::mouseClick(m_box.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 13));
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_box.view()->isVisible());
    QWidget* list = m_box.view()->window();
    // The same spot on the box, expressed in the list window's coordinates; it may fall outside
    // that window.
    QTest::mouseClick(list->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      list->mapFromGlobal(m_box.mapToGlobal(QPoint(20, 13))));
    // Lets a click passed on to the box arrive before the checks, so that a list opening again
    // would be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_box.view()->isVisible());
    EXPECT_FALSE(m_box.isDropPressed());
}

}  // namespace

}  // namespace skin_combo_box_test
