/*
 * Checks how the conversion list paints its rows and how it answers the mouse, mostly by reading
 * single pixels of a grabbed picture. Every picture the list loads is written to a temporary
 * folder as a solid square of its own colour, so a pixel's colour tells which picture was drawn
 * there. The fixture builds the model, then the view, then loads the pictures and shows the list
 * at the current scale, and mouse events go straight to the viewport. The scale factors are
 * global, so they are set before a view is built and put back after each test. Expected positions
 * are worked out here from the layout rules rather than asked of the view.
 */
#include "app/conversion/ConversionColumns.h"
#include "app/skin/SkinResources.h"
#include "app/skin/SkinScale.h"
#include "app/window/ConversionListView.h"
#include "skin/SkinTestEnvironment.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace conversion_list_view_test {

namespace {

// Every picture of the list as a solid fixture of its own colour.
const char* const kFixtureNames[] = {
    "bk/item_bg_hover.png", "bk/item_bg_selected.png",
    "pdf/normal.png",       "pdf/hover.png",
    "pdf/down.png",         "docx/normal.png",
    "docx/hover.png",       "docx/down.png",
    "docx/disable.png",     "txt/normal.png",
    "txt/hover.png",        "txt/down.png",
    "txt/disable.png",      "html/normal.png",
    "html/hover.png",       "html/down.png",
    "html/disable.png",     "search/normal.png",
    "search/hover.png",     "search/down.png",
    "search/disable.png",   "remove/normal.png",
    "remove/hover.png",     "remove/down.png",
    "status/waiting.png",   "status/success.png",
    "status/failure.png",   "status/converting.png",
    "status/1.png",         "status/2.png",
    "status/3.png",         "status/4.png",
    "status/5.png",         "status/6.png",
};

// Colours the list paints without a picture: the bare row, then the track, fill and outline of the
// progress bar.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kTrack = qRgb(182, 225, 254);
const QRgb kFill = qRgb(153, 223, 152);
const QRgb kOutline = qRgb(200, 200, 200);

// The cell texts of one row. The defaults describe a waiting docx file with no result yet, so a
// test sets only the cells it is about.
struct RowCells {
    QString name = QStringLiteral("report.pdf");
    QString size = QStringLiteral("1.0 MB");
    QString pages = QStringLiteral("12");
    QString range;
    QString indicator;
    QString format = QStringLiteral("docx");
    QString status = QStringLiteral("Ready!");
    QString source = QStringLiteral("/in/report.pdf");
    QString result;
};

// The view works on the model through a plain pointer, so `m_view` is declared after `m_model` and
// is destroyed before it.
class ConversionListViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    void TearDown() override {
        // The view goes first, while the scale it was built with still holds. A factor left at
        // 1.25 would move the pixel positions every later test relies on.
        m_view.reset();
        uiScaleX = 1.0;
        uiScaleY = 1.0;
    }

    // Writes the fixtures, leaving out the names that start with `skipPrefix`.
    void writeFixtures(const QString& skipPrefix = QString()) {
        // The hue grows by 10 for each name, so the 34 names end at 330. Two more would fit; after
        // that the hue reaches 360, which QColor does not accept.
        int hue = 0;
        for (const char* name : kFixtureNames) {
            const QString relative = QLatin1String(name);
            const QColor colour = QColor::fromHsv(hue, 255, 230);
            hue += 10;
            m_colours[relative] = colour.rgb();
            // The colour is stored before this check, so colourOf() also knows the pictures that
            // were left out.
            if (!skipPrefix.isEmpty() && relative.startsWith(skipPrefix)) continue;
            // Takes the part before the slash, for example docx from docx/normal.png, as the
            // subfolder to create.
            ASSERT_TRUE(QDir(m_folder.path()).mkpath(relative.section(QLatin1Char('/'), 0, 0)));
            ASSERT_TRUE(writeSolidPng(m_folder.filePath(relative), colour, 8, 8));
        }
    }

    // A shown list of `rows` at the current scale, 53 scaled pixels a row.
    void makeView(const std::vector<RowCells>& rows, const QString& skipPrefix = QString()) {
        writeFixtures(skipPrefix);
        m_model = makeConversionListModel();
        for (const RowCells& cells : rows) {
            const int row = m_model->rowCount();
            m_model->insertRow(row);
            // The texts stand in the order of the model's columns. The eleventh is the row's
            // number, and the tenth and twelfth are left empty.
            const QString texts[ConversionColumnCount] = {
                cells.name,   cells.size,   cells.pages,  cells.range, cells.indicator,      cells.format,
                cells.status, cells.source, cells.result, QString(),   QString::number(row), QString()};
            for (int column = 0; column < ConversionColumnCount; ++column)
                setCellText(*m_model, row, column, texts[column]);
        }
        m_view = std::make_unique<ConversionListView>(m_model.get());
        m_view->setFont(skinResources().createFont(12));
        m_view->loadImages(m_folder.path());
        // At scale 1 row r starts at y = r * 53, which is where the offsets of 53 in the tests
        // come from.
        m_view->setRowHeight(scaledY(53));
        m_view->resize(scaledX(600), scaledY(300));
        m_view->show();
        // Lets the pending show and layout events run, so that the first grab and the first click
        // meet a finished layout.
        QCoreApplication::processEvents();
    }

    // Grabs the viewport alone, so the points are the same as those of the mouse events. RGB32 has
    // full opacity in each pixel, which makes the values equal to qRgb() constants.
    QImage picture() const { return m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // at() throws on an unknown name, so a misspelt picture fails the test instead of adding a
    // black entry.
    QRgb colourOf(const char* name) const { return m_colours.at(QLatin1String(name)); }

    void sendMouse(QEvent::Type type, Qt::MouseButton button, QPoint point) {
        // A press reports its own button as held, while a release or a move reports none, as Qt
        // does for a single button.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, point, m_view->viewport()->mapToGlobal(point), button, held, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &event);
    }
    void moveTo(QPoint point) { sendMouse(QEvent::MouseMove, Qt::NoButton, point); }

    // selectedIndexes() promises no order, hence the sorting. It lists cells rather than rows, so
    // a row with two selected cells would appear twice.
    QList<int> selectedRows() const {
        QList<int> rows;
        for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes()) rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QTemporaryDir m_folder;
    std::map<QString, QRgb> m_colours;
    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<ConversionListView> m_view;
};

// The boxes of a row's buttons at scale (sx, sy), worked out from the layout
// rules: each edge is a sum in doubles truncated once.
struct ExpectedBox {
    RowButton button;
    QRect box;
};

std::vector<ExpectedBox> expectedButtonBoxes(const QRect& row, double sx, double sy, int statusLeft) {
    // Centres a square button in the row and truncates its top before the bottom is derived from
    // it: in a 53 pixel row a size of 15 starts at (53 - 15) / 2 = 19. QRect counts its second
    // corner as inside, hence the - 1.
    const auto box = [&](int left, double size) {
        const int top = static_cast<int>((row.height() - size * sy) * 0.5 + row.top());
        return QRect(QPoint(left, top),
                     QPoint(static_cast<int>(left + size * sx) - 1, static_cast<int>(top + size * sy) - 1));
    };
    const int removeLeft = static_cast<int>(row.left() + 5 * sx);
    // The inner truncation matters at a broken scale. At 1.25 the remove box starts at 6, then 6 +
    // 18.75 becomes 24, and 24 + 2.5 gives 26; one sum without it would give 27.
    const int fileLeft = static_cast<int>(static_cast<int>(removeLeft + 15 * sx) + 2 * sx);
    // With the status cell at 395 and scale 1 the base is 450, which puts the result icon at 455
    // and the folder button at 495.
    const int resultBase = static_cast<int>(statusLeft + 55 * sx);
    return {{RowButton::Remove, box(removeLeft, 15)},
            {RowButton::FileIcon, box(fileLeft, 36)},
            {RowButton::Result, box(static_cast<int>(resultBase + 5 * sx), 36)},
            {RowButton::Folder, box(static_cast<int>(resultBase + 45 * sx), 14)}};
}

// Compares the hit test with the separately computed boxes at every point of a grid, so a box that
// is off by one pixel on any side is caught.
TEST(ConversionRowHitTest, GridOfPointsFindsTheBoxesOfTheLayoutAtBothScales) {
    for (const double scale : {1.0, 1.25}) {
        SCOPED_TRACE(scale);
        const double sx = scale;
        const double sy = scale * 0.9;  // the two factors differ in practice
        // The row is the third of a list, so its top is not zero and a hit test that forgot the
        // row's offset would fail. At scale 1 it is 47 high and starts at 94.
        const QRect row(0, 2 * static_cast<int>(53 * sy), 529, static_cast<int>(53 * sy));
        // Each column width is truncated by itself before they are added: 290 + 50 + 55 = 395 at
        // scale 1, and 362 + 62 + 68 = 492 at 1.25.
        const int statusLeft = static_cast<int>(290 * sx) + static_cast<int>(50 * sx) + static_cast<int>(55 * sx);
        const std::vector<ExpectedBox> boxes = expectedButtonBoxes(row, sx, sy, statusLeft);
        std::map<RowButton, int> hits;
        // Four lines above and below the row are scanned as well, where no button may be found.
        for (int y = row.top() - 4; y <= row.bottom() + 4; ++y) {
            for (int x = -2; x < 700; ++x) {
                const QPoint point(x, y);
                RowButton expected = RowButton::None;
                for (const ExpectedBox& candidate : boxes) {
                    if (candidate.box.contains(point)) {
                        expected = candidate.button;
                        break;
                    }
                }
                ASSERT_EQ(hitTestRowButtons(row, point, sx, sy, statusLeft, true), expected) << x << "," << y;
                // With the last argument false the same points must find no button at all.
                ASSERT_EQ(hitTestRowButtons(row, point, sx, sy, statusLeft, false), RowButton::None);
                // The counts are compared with the box areas afterwards, which proves that no box
                // lies partly outside the scanned grid.
                ++hits[expected];
            }
        }
        // Every button is found somewhere, with the area of its box.
        for (const ExpectedBox& candidate : boxes)
            EXPECT_EQ(hits[candidate.button], candidate.box.width() * candidate.box.height());
    }
}

// Canceling shows the waiting picture, and Completed still shows the turning one; only Success
// brings the success picture.
TEST_F(ConversionListViewTest, StatusIconFollowsTheLowerCaseStatusText) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ready!", "status/waiting.png"}, {"Canceling", "status/waiting.png"}, {"Success", "status/success.png"},
        {"Failed", "status/failure.png"}, {"Converting", "status/4.png"},      {"Saving", "status/4.png"},
        {"Completed", "status/4.png"},
    };
    std::vector<RowCells> rows;
    for (const auto& [status, icon] : cases) {
        RowCells cells;
        cells.status = QLatin1String(status);
        rows.push_back(cells);
    }
    makeView(rows);
    // Seven rows need 371 pixels, more than the 300 the view starts with, and a grab shows only
    // the visible rows.
    m_view->resize(600, 53 * static_cast<int>(rows.size()));
    // Frames count from 0 and the pictures from 1, so frame 3 is status/4.png.
    m_view->setAnimationFrame(3);
    const QImage image = picture();
    // The icon box: (int)((int)(290 + 5) - 56) = 239 to 253, from the text
    // top offset 8 to 22.
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        EXPECT_EQ(image.pixel(246, row * 53 + 15), colourOf(cases[row].second)) << cases[row].first;
}

// The right end of the fill is 174 plus the share of the 260 pixel track, truncated: 45% gives 174
// + 117 = 291, and 1% gives 176.6, so 176. Text without a percent sign and a share of zero draw no
// bar at all, not even the empty track.
TEST_F(ConversionListViewTest, ProgressBarFillsItsShareOfTheTrack) {
    struct Case {
        const char* indicator;
        bool drawn;
        // The first pixel to the right of the fill, so the fill's last pixel is fillRight - 1.
        int fillRight;
    };
    // Bar from (int)(64 + 110) = 174 to 434 at top 8 + 20 + 3 = 31, 11 high.
    // A share above 100 fills the track and no more.
    const Case cases[] = {{"0%", false, 0},    {"1%", true, 176}, {"45%", true, 291}, {"100%", true, 434},
                          {"250%", true, 434}, {"45", false, 0},  {"Ready", false, 0}};
    std::vector<RowCells> rows;
    for (const Case& c : cases) {
        RowCells cells;
        cells.indicator = QLatin1String(c.indicator);
        cells.status.clear();
        rows.push_back(cells);
    }
    makeView(rows);
    m_view->resize(600, 53 * static_cast<int>(rows.size()));
    const QImage image = picture();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.indicator);
        // The bar covers rows 31 to 41, so 36 is its middle line, clear of the upper and lower
        // outline.
        const int y = row * 53 + 36;
        if (!c.drawn) {
            for (int x = 174; x < 434; ++x) ASSERT_EQ(image.pixel(x, y), kWhite) << x;
            continue;
        }
        EXPECT_EQ(image.pixel(174, y), kOutline);
        EXPECT_EQ(image.pixel(433, y), kOutline);
        int fill = 0;
        for (int x = 175; x < 433; ++x) fill += image.pixel(x, y) == kFill;
        // The outline takes one pixel at each end of the fill: 45% is 117 wide and leaves 115 in
        // the fill colour, while 1% is 2 wide and is outline only.
        EXPECT_EQ(fill, std::max(0, c.fillRight - 174 - 2));
        // The fill's own outline closes it; the track goes on from there.
        EXPECT_EQ(image.pixel(c.fillRight - 1, y), kOutline);
        // A full bar has no track left, and the pixel at 434 would already lie outside it.
        if (c.fillRight < 433) {
            EXPECT_EQ(image.pixel(c.fillRight, y), kTrack);
        }
    }
}

// An empty result path turns both buttons to their disabled pictures. The format is matched by
// case, so DOCX finds no picture and leaves the result icon blank, while the folder button, which
// does not depend on the format, still appears.
TEST_F(ConversionListViewTest, ResultButtonsShowDisabledWithoutResultAndFormatsMatchExactly) {
    RowCells noResult;
    RowCells withResult;
    withResult.result = QStringLiteral("/out/report.docx");
    RowCells capitals = withResult;
    capitals.format = QStringLiteral("DOCX");
    RowCells text = withResult;
    text.format = QStringLiteral("txt");
    makeView({noResult, withResult, capitals, text});
    m_view->setAnimationFrame(0);
    const QImage image = picture();
    // Status cell 395: (int)((int)(395 + 5) - 40) + 90 = 450; the result icon
    // at 455, 36 square from 8; the folder button at 495, 14 square from 19.
    const QPoint result(473, 26);
    const QPoint folder(502, 26);
    // Moves a point given for the first row down to the same place in another row.
    const auto at = [&](int row, QPoint point) { return image.pixel(point + QPoint(0, row * 53)); };
    EXPECT_EQ(at(0, result), colourOf("docx/disable.png"));
    EXPECT_EQ(at(0, folder), colourOf("search/disable.png"));
    EXPECT_EQ(at(1, result), colourOf("docx/normal.png"));
    EXPECT_EQ(at(1, folder), colourOf("search/normal.png"));
    EXPECT_EQ(at(2, result), kWhite);
    EXPECT_EQ(at(2, folder), colourOf("search/normal.png"));
    EXPECT_EQ(at(3, result), colourOf("txt/normal.png"));

    // The pointer over a button shows its hover picture.
    moveTo(QPoint(473, 53 + 26));
    // Only the picture under the pointer changes, and the row needs a result for it, since a
    // disabled button has no hover picture among the fixtures.
    EXPECT_EQ(picture().pixel(473, 53 + 26), colourOf("docx/hover.png"));
}

TEST_F(ConversionListViewTest, RemoveButtonShowsOnTheHotRowWhichStartsAsTheFirst) {
    makeView({RowCells(), RowCells()});
    // Remove box: (int)(0 + 5) = 5 to 20, (int)((53 - 15) / 2) = 19 to 34.
    const QPoint remove(12, 26);
    // No mouse event has been sent yet, so the first row is hot from the start and shows its
    // remove button.
    EXPECT_EQ(m_view->hotRow(), 0);
    QImage image = picture();
    EXPECT_EQ(image.pixel(remove), colourOf("remove/normal.png"));
    EXPECT_EQ(image.pixel(remove + QPoint(0, 53)), kWhite);

    // Rows are shrunk by 3 pixels on each side when finding the hot one.
    const std::pair<QPoint, int> moves[] = {{QPoint(100, 53 + 2), -1}, {QPoint(100, 53 + 3), 1},
                                            {QPoint(2, 80), -1},       {QPoint(3, 80), 1},
                                            {QPoint(100, 49), 0},      {QPoint(100, 250), -1}};
    for (const auto& [point, hot] : moves) {
        moveTo(point);
        EXPECT_EQ(m_view->hotRow(), hot) << point.x() << "," << point.y();
    }
    // The pointer now rests on the button itself, so row 1 shows the hover picture and not the
    // normal one, and row 0 loses its button.
    moveTo(remove + QPoint(0, 53));
    image = picture();
    EXPECT_EQ(image.pixel(remove), kWhite);
    EXPECT_EQ(image.pixel(remove + QPoint(0, 53)), colourOf("remove/hover.png"));
}

TEST_F(ConversionListViewTest, ButtonPressSendsOneRequestRightAwayAndKeepsTheSelection) {
    RowCells noResult;
    RowCells withResult;
    withResult.source = QStringLiteral("/in/second.pdf");
    withResult.result = QStringLiteral("/out/second.docx");
    makeView({noResult, withResult, RowCells()});
    QSignalSpy removes(m_view.get(), &ConversionListView::removeRequested);
    QSignalSpy opens(m_view.get(), &ConversionListView::openRequested);
    // Selects a row that none of the button presses below touches, so any change of the selection
    // by a press would show.
    m_view->selectionModel()->select(m_model->index(2, 0), QItemSelectionModel::ClearAndSelect);

    // A press on row 1's remove button, which is not the hot row.
    sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(12, 53 + 26));
    // The request is queued: nothing has arrived when the press returns, and one signal comes once
    // events are processed. A slot that removes the row therefore runs after the press has been
    // handled.
    EXPECT_EQ(removes.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(removes.count(), 1);
    EXPECT_EQ(removes.at(0).at(0).toInt(), 1);
    // The request belongs to the press, so the release must not send a second one.
    sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(12, 53 + 26));
    QCoreApplication::processEvents();
    EXPECT_EQ(removes.count(), 1);
    EXPECT_EQ(selectedRows(), QList<int>{2});

    struct Case {
        QPoint point;
        QString path;
        // The second argument of openRequested: 0 from the file and result icons, 1 from the
        // folder button.
        int mode;
    };
    // File icon (int)(20 + 2) = 22, 36 square from 8; result icon 455 and
    // folder 495 as painted.
    const Case cases[] = {{QPoint(40, 53 + 26), QStringLiteral("/in/second.pdf"), 0},
                          {QPoint(473, 53 + 26), QStringLiteral("/out/second.docx"), 0},
                          {QPoint(502, 53 + 26), QStringLiteral("/out/second.docx"), 1},
                          {QPoint(473, 26), QString(), 0},
                          {QPoint(502, 26), QString(), 1}};
    for (const Case& c : cases) {
        opens.clear();
        sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, c.point);
        QCoreApplication::processEvents();
        sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, c.point);
        QCoreApplication::processEvents();
        // The last two cases press the buttons of a row without a result. They still send a
        // request, with an empty path, so the receiver has to cope with one.
        ASSERT_EQ(opens.count(), 1) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(opens.at(0).at(0).toString(), c.path);
        EXPECT_EQ(opens.at(0).at(1).toInt(), c.mode);
    }
    EXPECT_EQ(removes.count(), 1);
    EXPECT_EQ(selectedRows(), QList<int>{2});

    // A press on the row elsewhere selects it as usual.
    sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(300, 53 + 26));
    sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(300, 53 + 26));
    EXPECT_EQ(selectedRows(), QList<int>{1});
}

// With no remove pictures the whole row stops offering buttons. The press lands on the file icon,
// which would otherwise ask to open the source, and selects the row like a press on bare space.
TEST_F(ConversionListViewTest, WithoutRemovePicturesNoButtonReacts) {
    makeView({RowCells(), RowCells()}, QStringLiteral("remove/"));
    QSignalSpy opens(m_view.get(), &ConversionListView::openRequested);
    sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 53 + 26));
    QCoreApplication::processEvents();
    sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 53 + 26));
    EXPECT_EQ(opens.count(), 0);
    EXPECT_EQ(selectedRows(), QList<int>{1});
}

TEST_F(ConversionListViewTest, PressBelowTheLastRowChangesNothing) {
    makeView({RowCells(), RowCells()});
    m_view->selectionModel()->select(m_model->index(1, 0), QItemSelectionModel::ClearAndSelect);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        sendMouse(QEvent::MouseButtonPress, button, QPoint(100, 200));
        sendMouse(QEvent::MouseButtonRelease, button, QPoint(100, 200));
        EXPECT_EQ(selectedRows(), QList<int>{1});
    }
}

TEST_F(ConversionListViewTest, NameAndSecondLineAreCutAt170ScaledPixels) {
    for (const double scale : {1.0, 1.25}) {
        SCOPED_TRACE(scale);
        // Both factors must be set before makeView(), which sizes the rows and the view with them.
        uiScaleX = scale;
        uiScaleY = scale;
        RowCells longName;
        longName.name = QStringLiteral("a-very-long-file-name-that-goes-on-and-on-well-past-the-cut.pdf");
        longName.size = QStringLiteral("1.0 MB and a size text long enough to be cut as well as the name");
        longName.format.clear();
        longName.status = QStringLiteral("Success");
        makeView({longName});
        const QImage image = picture();
        // The text starts after the remove button, a gap and the file icon: 5 + 15 + 8 + 36 = 64
        // at scale 1, and 24 + 10 + 45 = 79 at 1.25.
        const int textLeft = static_cast<int>(
            static_cast<int>(static_cast<int>(static_cast<int>(5 * scale) + 15 * scale)) + 8 * scale + 36 * scale);
        // The cut lies at 64 + 170 = 234 at scale 1, and at 79 + 212.5, truncated to 291, at 1.25.
        const int cut = static_cast<int>(textLeft + 170 * scale);
        const int top = static_cast<int>(8 * scale);
        const int secondTop = static_cast<int>(top + 20 * scale);
        // The scan stops here, at 239 or 298, which leaves a few pixels beyond the cut where text
        // that runs too far would be seen.
        const int statusIconLeft = static_cast<int>(static_cast<int>(290 * scale + 5 * scale) - 56 * scale);
        // The rightmost text pixel of each line: dark for the name, grey for
        // the second line (the status icon is neither).
        const auto rightmost = [&](int fromY, int toY) {
            // Stays at -1 when the line holds no text, which then fails the lower bound below.
            int right = -1;
            for (int y = fromY; y < toY; ++y)
                for (int x = textLeft; x < statusIconLeft; ++x) {
                    const QColor colour(image.pixel(x, y));
                    // Red and blue close together mean a grey or black pixel, and the limit of 235
                    // leaves out the white row and the faintest edges of letters.
                    const bool grey = std::abs(colour.red() - colour.blue()) < 12 && colour.red() < 235;
                    if (grey) right = std::max(right, x);
                }
            return right;
        };
        const int nameRight = rightmost(top, secondTop);
        const int secondRight = rightmost(secondTop, static_cast<int>(53 * scale));
        EXPECT_LT(nameRight, cut);
        // The lower bound makes sure the text really runs up to the cut; a line that was missing
        // or cut much too early would pass the upper bound alone.
        EXPECT_GT(nameRight, cut - 20);
        EXPECT_LT(secondRight, cut);
        EXPECT_GT(secondRight, cut - 20);
        // The next round's makeView() replaces the model before the view, so the old view has to
        // be gone by then.
        m_view.reset();
    }
}

// The view holds each picture once in the shared cache. Loading the same folder again must not add
// a second hold, and destroying the view must give the hold back, or the pictures would stay in
// the cache.
TEST_F(ConversionListViewTest, PicturesAreHeldThroughTheCacheUntilTheViewGoes) {
    makeView({RowCells()});
    const QString removeName = m_folder.filePath(QStringLiteral("remove/normal.png"));
    EXPECT_EQ(skinResources().imageReferenceCount(removeName), 1);
    m_view->loadImages(m_folder.path());
    EXPECT_EQ(skinResources().imageReferenceCount(removeName), 1);
    m_view.reset();
    EXPECT_EQ(skinResources().imageReferenceCount(removeName), 0);
}

}  // namespace

}  // namespace conversion_list_view_test
