// The view in the empty list's place: the geometry of its picture, text
// lines and button, its painting, and its button.
#include "app/skin/SkinButton.h"
#include "app/window/EmptyListView.h"
#include "conversion/ConversionTestEnvironment.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace empty_list_view_test {

namespace {

struct GeometryCase {
    QSize client;
    double sx;
    double sy;
    EmptyListGeometry expected;
};

TEST(EmptyListViewTest, GeometryCentresThePictureAndHangsTheTextBelow) {
    const GeometryCase cases[] = {
        {QSize(500, 400),
         1.0,
         1.0,
         {QRect(200, 95, 100, 100), QRect(145, 205, 250, 20), QRect(145, 230, 250, 20), QRect(260, 230, 96, 22)}},
        // At 125 percent every sum is truncated once: the picture's offset
        // of 68.75 becomes 68, the button's height of 27.5 becomes 27.
        {QSize(625, 500),
         1.25,
         1.25,
         {QRect(250, 119, 125, 125), QRect(181, 256, 312, 25), QRect(181, 287, 312, 25), QRect(324, 287, 120, 27)}},
        // Narrower than the text column: it starts left of the view.
        {QSize(200, 100),
         1.0,
         1.0,
         {QRect(50, -55, 100, 100), QRect(-5, 55, 250, 20), QRect(-5, 80, 250, 20), QRect(110, 80, 96, 22)}},
    };
    for (const GeometryCase& c : cases) {
        const EmptyListGeometry geometry = emptyListGeometry(c.client, c.sx, c.sy);
        EXPECT_EQ(geometry.picture, c.expected.picture) << c.client.width();
        EXPECT_EQ(geometry.firstLine, c.expected.firstLine) << c.client.width();
        EXPECT_EQ(geometry.secondLine, c.expected.secondLine) << c.client.width();
        EXPECT_EQ(geometry.button, c.expected.button) << c.client.width();
    }
}

TEST(EmptyListViewTest, PlacesItsControlsAndPaintsThePicture) {
    EmptyListView view(nullptr);
    view.resize(500, 400);
    view.show();
    EXPECT_EQ(view.firstLine()->text(), QStringLiteral("Drag files here to get started"));
    EXPECT_EQ(view.secondLine()->text(), QStringLiteral("Or click here to"));
    EXPECT_EQ(view.addFilesButton()->text(), QStringLiteral("Add files..."));
    EXPECT_EQ(view.firstLine()->geometry(), QRect(145, 205, 250, 20));
    EXPECT_EQ(view.secondLine()->geometry(), QRect(145, 230, 250, 20));
    EXPECT_EQ(view.addFilesButton()->geometry(), QRect(260, 230, 96, 22));

    const QImage picture = view.grab().toImage();
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(245, 245, 245));
    // The document picture fills its place with something else than the
    // background.
    bool drawn = false;
    for (int y = 95; y < 195 && !drawn; y += 5)
        for (int x = 200; x < 300 && !drawn; x += 5) drawn = picture.pixelColor(x, y) != QColor(245, 245, 245);
    EXPECT_TRUE(drawn);
}

TEST(EmptyListViewTest, AddFilesButtonAsksForFiles) {
    EmptyListView view(nullptr);
    view.resize(500, 400);
    view.show();
    QSignalSpy spy(&view, &EmptyListView::addFilesRequested);
    QTest::mouseClick(view.addFilesButton(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    // A press on the free area drags the window instead.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace

}  // namespace empty_list_view_test
