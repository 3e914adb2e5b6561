#include "SkinTestEnvironment.h"
#include "app/skin/SkinResources.h"

#include <QPainter>

namespace skin_line_test {

namespace {

const QColor kLine(237, 239, 238);

QImage drawnLine(const QLine& line) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawSkinLine(painter, line);
    return image;
}

int linePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == kLine) ++count;
    return count;
}

// The line runs from its first point up to its second, which stays unpainted,
// in every direction; a line of no length paints nothing.
TEST(SkinLineTest, PaintsFromTheFirstPointAndLeavesTheEndPoint) {
    struct Case {
        QLine line;
        int pixels;
    };
    const Case cases[] = {
        {QLine(1, 1, 5, 1), 4}, {QLine(5, 1, 1, 1), 4}, {QLine(2, 0, 2, 7), 7},
        {QLine(0, 0, 6, 6), 6}, {QLine(3, 3, 3, 3), 0},
    };
    for (const Case& c : cases) {
        const QImage image = drawnLine(c.line);
        EXPECT_EQ(linePixels(image), c.pixels)
            << c.line.x1() << "," << c.line.y1() << " " << c.line.x2() << "," << c.line.y2();
        if (c.pixels == 0) continue;
        EXPECT_EQ(image.pixelColor(c.line.p1()), kLine);
        EXPECT_NE(image.pixelColor(c.line.p2()), kLine);
    }
}

}  // namespace

}  // namespace skin_line_test
