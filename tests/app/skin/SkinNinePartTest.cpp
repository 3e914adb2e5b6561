/*
 * Checks, pixel by pixel or at sample points, what a skin picture leaves on a canvas when drawn in
 * nine parts, at its own size or stretched into a rectangle. The fixture saves a coloured PNG and
 * loads it again, so loading is on the path too. Nine-part tests with a picture go through
 * drawInto; the last two tests paint on canvases of their own.
 */
#include "SkinTestEnvironment.h"
#include "app/skin/SkinImage.h"

#include <QPainter>
#include <QTemporaryDir>

namespace skin_nine_part_test {

namespace {

// The 6x6 fixture: nine 2x2 blocks of one colour each, so that every piece
// of a nine-part drawing with margins of 2 shows as its own colour.
enum Piece { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };

QColor pieceColour(Piece piece) {
    static const QColor colours[] = {
        QColor(255, 0, 0),   QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0), QColor(0, 255, 255),
        QColor(255, 0, 255), QColor(128, 0, 0), QColor(0, 128, 0), QColor(0, 0, 128),
    };
    return colours[piece];
}

// White is none of the nine piece colours, so an untouched pixel cannot pass for a drawn one.
const QColor kBackground(255, 255, 255);

class SkinNinePartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        QImage fixture(6, 6, QImage::Format_ARGB32);
        // Integer division finds the block: x 5, y 2 gives 1 * 3 + 2 = 5, Right. This relies on
        // Piece listing the blocks row by row.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                fixture.setPixelColor(x, y, pieceColour(static_cast<Piece>((y / 2) * 3 + x / 2)));
        const QString path = m_folder.filePath(QStringLiteral("nine.png"));
        ASSERT_TRUE(fixture.save(path, "PNG"));
        ASSERT_TRUE(m_image.loadFromFile(path));
        m_image.ninePartMargins = QMargins(2, 2, 2, 2);
    }

    // The picture drawn in nine parts into `box` on a white canvas.
    QImage drawInto(int canvasWidth, int canvasHeight, const QRect& box) const {
        QImage canvas(canvasWidth, canvasHeight, QImage::Format_ARGB32);
        canvas.fill(kBackground);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, false);
        EXPECT_TRUE(m_image.drawNinePart(painter, box));
        return canvas;
    }

    QTemporaryDir m_folder;
    SkinImage m_image;
};

// Which band (0 leading margin, 1 middle, 2 trailing margin) a coordinate of
// the box falls in.
int bandOf(int offset, int length) {
    // For length 10, offsets 0 and 1 give 0, 2 to 7 give 1, 8 and 9 give 2. Below length 4 the
    // margins overlap and the leading one wins, so the small box needs its own table.
    return offset < 2 ? 0 : (offset < length - 2 ? 1 : 2);
}

TEST_F(SkinNinePartTest, LargerBoxKeepsCornersAndStretchesEdgesAndCentre) {
    // The box leaves a rim of one background pixel, so drawing outside it shows. Canvas pixel (10,
    // 4) has offsets 9 and 3, hence column 2, row 1 and piece 5, Right.
    const QRect box(1, 1, 10, 8);
    const QImage canvas = drawInto(12, 10, box);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            QColor expected = kBackground;
            if (box.contains(x, y)) {
                const int column = bandOf(x - box.x(), box.width());
                const int row = bandOf(y - box.y(), box.height());
                expected = pieceColour(static_cast<Piece>(row * 3 + column));
            }
            EXPECT_EQ(canvas.pixelColor(x, y), expected) << "at " << x << "," << y;
        }
    }
}

TEST_F(SkinNinePartTest, BoxSmallerThanItsMarginsDrawsTheCornersThatFitInTableOrder) {
    // A 3x3 box: every edge and the centre have no room; the four corners
    // overlap and the later ones in the drawing order cover the earlier.
    const QImage canvas = drawInto(5, 5, QRect(1, 1, 3, 3));
    // The overlaps pin the order TopLeft, TopRight, BottomRight, BottomLeft: the middle pixel lies
    // under all four 2x2 corners and ends as BottomLeft.
    const Piece expected[3][3] = {
        {TopLeft, TopRight, TopRight},
        {BottomLeft, BottomLeft, BottomRight},
        {BottomLeft, BottomLeft, BottomRight},
    };
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool inBox = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            const QColor colour = inBox ? pieceColour(expected[y - 1][x - 1]) : kBackground;
            EXPECT_EQ(canvas.pixelColor(x, y), colour) << "at " << x << "," << y;
        }
    }
}

TEST_F(SkinNinePartTest, ZeroMarginsStretchTheWholePicture) {
    m_image.ninePartMargins = QMargins();
    const QImage canvas = drawInto(12, 12, QRect(0, 0, 12, 12));
    // Each 2x2 block grows to 4x4, hence the division by 4.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(canvas.pixelColor(x, y), pieceColour(static_cast<Piece>((y / 4) * 3 + x / 4)))
                << "at " << x << "," << y;
}

TEST_F(SkinNinePartTest, NothingIsDrawnWithoutAPicture) {
    QImage canvas(4, 4, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    QPainter painter(&canvas);
    const SkinImage empty;
    EXPECT_FALSE(empty.drawNinePart(painter, QRect(0, 0, 4, 4)));
    EXPECT_FALSE(empty.drawAt(painter, 0, 0));
    EXPECT_FALSE(empty.drawInRect(painter, QRect(0, 0, 4, 4)));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(2, 2), kBackground);
}

TEST_F(SkinNinePartTest, StretchedAndWholeDrawing) {
    QImage canvas(14, 14, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    QPainter painter(&canvas);
    // At its own 6x6 size the picture ends exactly on the canvas's last pixel, (13, 13).
    EXPECT_TRUE(m_image.drawAt(painter, 8, 8));
    // Each block shrinks to one pixel. The margins of 2 are still set but play no part: in nine
    // parts, pixel (1, 1) would be BottomLeft, not Centre.
    EXPECT_TRUE(m_image.drawInRect(painter, QRect(0, 0, 3, 3)));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(8, 8), pieceColour(TopLeft));
    EXPECT_EQ(canvas.pixelColor(13, 13), pieceColour(BottomRight));
    EXPECT_EQ(canvas.pixelColor(0, 0), pieceColour(TopLeft));
    EXPECT_EQ(canvas.pixelColor(1, 1), pieceColour(Centre));
    EXPECT_EQ(canvas.pixelColor(2, 2), pieceColour(BottomRight));
    EXPECT_EQ(canvas.pixelColor(4, 4), kBackground);
}

}  // namespace

}  // namespace skin_nine_part_test
