// The main window on the offscreen platform: where its panels go, what
// dropping files does, the preview's zoom, deleting rows, the row menu,
// opening paths, closing during a conversion, and the one running copy.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/conversion/ConversionColumns.h"
#include "app/conversion/ConversionList.h"
#include "app/conversion/ConversionRun.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/SettingsFile.h"
#include "app/skin/SkinButton.h"
#include "app/skin/SkinComboBox.h"
#include "app/skin/SkinMenu.h"
#include "app/skin/SkinScale.h"
#include "app/window/CaptionBar.h"
#include "app/window/ConversionBar.h"
#include "app/window/ConversionListView.h"
#include "app/window/EmptyListView.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowPreview.h"
#include "app/window/OptionPanel.h"
#include "app/window/ShadowWindow.h"
#include "conversion/ConversionTestEnvironment.h"
#include "conversion/TestDocuments.h"

namespace main_window_test {

namespace {

// The window tests share the conversion tests' environment: an offscreen
// QApplication, settings in temporary XDG folders and recording prompts. It
// is registered here, once for the whole program.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ConversionTestEnvironment);

constexpr int kRunTimeoutMs = 120000;

// A PDF of one page of `width` x `height` points, filled black, written with
// its cross-reference table.
QByteArray onePagePdf(int width, int height) {
    const QByteArray content = QByteArrayLiteral("0 g 0 0 ") + QByteArray::number(width) + ' ' +
                               QByteArray::number(height) + QByteArrayLiteral(" re f");
    const QList<QByteArray> objects = {
        QByteArrayLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
        QByteArrayLiteral("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        QByteArrayLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") + QByteArray::number(width) + ' ' +
            QByteArray::number(height) + QByteArrayLiteral("] /Contents 4 0 R >>"),
        QByteArrayLiteral("<< /Length ") + QByteArray::number(content.size()) + QByteArrayLiteral(" >>\nstream\n") +
            content + QByteArrayLiteral("\nendstream"),
    };
    QByteArray file = QByteArrayLiteral("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(file.size());
        file +=
            QByteArray::number(i + 1) + QByteArrayLiteral(" 0 obj\n") + objects[i] + QByteArrayLiteral("\nendobj\n");
    }
    const qsizetype xref = file.size();
    file += QByteArrayLiteral("xref\n0 ") + QByteArray::number(objects.size() + 1) +
            QByteArrayLiteral("\n0000000000 65535 f \n");
    for (const qsizetype offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + QByteArrayLiteral(" 00000 n \n");
    file += QByteArrayLiteral("trailer\n<< /Size ") + QByteArray::number(objects.size() + 1) +
            QByteArrayLiteral(" /Root 1 0 R >>\nstartxref\n") + QByteArray::number(xref) +
            QByteArrayLiteral("\n%%EOF\n");
    return file;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the window asked to open, as "open PATH" or "show PATH".
struct OpenedPaths {
    QStringList entries;
    MainWindow::PathOpener opener() {
        return [this](PathOpening opening, const QString& path) {
            entries.append((opening == PathOpening::Open ? QStringLiteral("open ") : QStringLiteral("show ")) + path);
        };
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        recordingPrompts().reset();
        // Recognition needs language data the tests do not have.
        setProfileOCRSwitch(false);
        QFile::remove(settingsFilePath());
        ASSERT_TRUE(files_.isValid());
    }
    void TearDown() override {
        window_.reset();
        uiScaleX = 1.0;
        uiScaleY = 1.0;
        QFile::remove(settingsFilePath());
    }

    MainWindow& window(QSize clientSize = QSize(765, 572)) {
        window_ = std::make_unique<MainWindow>(clientSize);
        window_->setPathOpener(opened_.opener());
        return *window_;
    }

    // A document of `pageCount` pages named `name` in the test's folder.
    QString document(const QString& name, int pageCount) {
        return writeDocument(files_.filePath(name), shortDocument(pageCount));
    }
    // The long document in the test's folder, slow enough to convert that a
    // test closes or destroys the window while it converts.
    QString longDocumentFile() { return writeDocument(files_.filePath(QStringLiteral("long.pdf")), longDocument()); }

    // Drops `paths` as file URLs and lets the window add them.
    void drop(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &dropped);
        QCoreApplication::processEvents();
    }

    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (int row = 0; row < window_->model().rowCount(); ++row)
            if (window_->listView().selectionModel()->isSelected(window_->model().index(row, FileNameColumn)))
                rows.push_back(row);
        return rows;
    }
    void selectOnly(int row) {
        ConversionListView& list = window_->listView();
        list.selectionModel()->select(window_->model().index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    QString fileNameOf(int row) const { return cellText(window_->model(), row, FileNameColumn); }

    // Whether the controls that follow the list's rows are enabled, in both
    // panels.
    bool controlsEnabled() const {
        return window_->optionPanel().formatList()->isEnabled() && window_->optionPanel().pageRangeField()->isEnabled();
    }

    QTemporaryDir files_;
    OpenedPaths opened_;
    std::unique_ptr<MainWindow> window_;
};

// The panels at the design size and at twice of it: caption on top, bar at
// the bottom of a window 12 scaled pixels shorter than its client height,
// option panel at the right, list or empty view in the rest with gaps of the
// truncated scale factors.
TEST_F(MainWindowTest, LayoutPlacesThePanelsByTheScale) {
    struct Case {
        QSize client;
        QRect caption, bar, option, list;
        QSize window;
    };
    const Case cases[] = {
        {QSize(765, 572), QRect(0, 0, 765, 42), QRect(0, 504, 765, 56), QRect(535, 42, 230, 462),
         QRect(1, 42, 533, 462), QSize(765, 560)},
        {QSize(1530, 1144), QRect(0, 0, 1530, 84), QRect(0, 1008, 1530, 112), QRect(1070, 84, 460, 924),
         QRect(2, 84, 1066, 924), QSize(1530, 1120)},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.client.width());
        MainWindow& shown = window(expected.client);
        EXPECT_DOUBLE_EQ(uiScaleX, expected.client.width() / 765.0);
        EXPECT_DOUBLE_EQ(uiScaleY, expected.client.height() / 572.0);
        EXPECT_EQ(shown.captionBar().geometry(), expected.caption);
        EXPECT_EQ(shown.conversionBar().geometry(), expected.bar);
        EXPECT_EQ(shown.optionPanel().geometry(), expected.option);
        EXPECT_EQ(shown.emptyListView().geometry(), expected.list);
        EXPECT_EQ(shown.listView().geometry(), expected.list);
        EXPECT_EQ(shown.size(), expected.window);
        EXPECT_EQ(shown.listView().rowHeight(), int(53 * uiScaleY));
        // Empty at start: the empty view stands in the list's place.
        EXPECT_TRUE(shown.listIsEmpty());
        EXPECT_FALSE(shown.listView().isVisibleTo(&shown));
        EXPECT_TRUE(shown.emptyListView().isVisibleTo(&shown));
    }
}

// Three dropped files become three rows: the list replaces the empty view,
// the controls are enabled, the last row is selected and previewed. A path
// longer than 259 characters is kept whole.
TEST_F(MainWindowTest, DroppingThreeFilesFillsTheList) {
    QString deep = files_.path();
    while (deep.size() < 300) deep += QLatin1Char('/') + QString(60, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longPath = document(deep.mid(files_.path().size() + 1) + QStringLiteral("/long.pdf"), 4);
    const QStringList paths = {document(QStringLiteral("one.pdf"), 1), longPath,
                               document(QStringLiteral("four.pdf"), 4)};
    MainWindow& shown = window();
    shown.show();
    ASSERT_FALSE(controlsEnabled());

    drop(paths);

    ASSERT_EQ(shown.model().rowCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(cellText(shown.model(), row, FileSrcColumn), paths[row]);
    EXPECT_EQ(cellText(shown.model(), 1, FileNameColumn), QStringLiteral("long.pdf"));
    EXPECT_FALSE(shown.listIsEmpty());
    EXPECT_TRUE(shown.listView().isVisible());
    EXPECT_FALSE(shown.emptyListView().isVisible());
    EXPECT_TRUE(controlsEnabled());
    EXPECT_EQ(selectedRows(), std::vector<int>{2});
    EXPECT_FALSE(shown.optionPanel().emptyLook());
    EXPECT_TRUE(shown.optionPanel().hasPreview());
    EXPECT_TRUE(recordingPrompts().records().isEmpty()) << recordingPrompts().records().join('\n').toStdString();
}

// The empty view's "Add files..." is the bar's Add command: the chosen
// files become rows and the list takes the view's place.
TEST_F(MainWindowTest, EmptyViewAddsFilesLikeTheBar) {
    MainWindow& shown = window();
    shown.show();
    const QStringList paths = {document(QStringLiteral("a.pdf"), 1), document(QStringLiteral("b.pdf"), 1)};
    shown.conversionBar().setFileChooser([&paths](QWidget*) { return paths; });

    shown.emptyListView().addFilesButton()->click();

    ASSERT_EQ(shown.model().rowCount(), 2);
    EXPECT_TRUE(shown.listView().isVisible());
    EXPECT_FALSE(shown.emptyListView().isVisible());
    EXPECT_TRUE(controlsEnabled());
    EXPECT_EQ(selectedRows(), std::vector<int>{1});
    EXPECT_TRUE(shown.optionPanel().hasPreview());
}

// A click shows the clicked row's settings; a click below the last row, left
// or right, selects and shows row 0 and opens no menu.
TEST_F(MainWindowTest, ClickShowsTheRowsSettings) {
    MainWindow& shown = window();
    shown.show();
    shown.addFiles({document(QStringLiteral("a.pdf"), 1), document(QStringLiteral("b.pdf"), 4)});
    setCellText(shown.model(), 0, PageRangeColumn, QStringLiteral("1"));
    setCellText(shown.model(), 1, PageRangeColumn, QStringLiteral("2-3"));
    ConversionListView& list = shown.listView();
    const QPoint belowRows(list.viewport()->width() / 2, list.viewport()->height() - 5);
    ASSERT_FALSE(list.indexAt(belowRows).isValid());

    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      list.visualRect(shown.model().index(1, 0)).center());
    EXPECT_EQ(shown.optionPanel().pageRangeText(), QStringLiteral("2-3"));

    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        selectOnly(1);
        QTest::mouseClick(list.viewport(), button, Qt::NoModifier, belowRows);
        EXPECT_EQ(selectedRows(), std::vector<int>{0});
        EXPECT_EQ(shown.optionPanel().pageRangeText(), QStringLiteral("1"));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The shadows follow the window: above it, below it and at both sides.
TEST_F(MainWindowTest, ShadowsSurroundTheMovedWindow) {
    MainWindow& shown = window();
    shown.show();
    shown.move(120, 90);
    QCoreApplication::processEvents();
    const QList<ShadowWindow*> shadows = shown.findChildren<ShadowWindow*>();
    ASSERT_EQ(shadows.size(), 4);
    const QRect client(shown.mapToGlobal(QPoint(0, 0)), shown.size());
    for (const ShadowWindow* shadow : shadows) {
        SCOPED_TRACE(static_cast<int>(shadow->side()));
        ASSERT_FALSE(shadow->shadowSize().isEmpty());
        EXPECT_TRUE(shadow->isVisible());
        const QRect place = shadow->geometry();
        switch (shadow->side()) {
            case ShadowSide::Up:
                EXPECT_EQ(place.bottom() + 1, client.top());
                break;
            case ShadowSide::Down:
                EXPECT_EQ(place.top(), client.bottom() + 1);
                break;
            case ShadowSide::Left:
                EXPECT_EQ(place.right() + 1, client.left());
                EXPECT_EQ(place.height(), client.height());
                break;
            case ShadowSide::Right:
                EXPECT_EQ(place.left(), client.right() + 1);
                EXPECT_EQ(place.height(), client.height());
                break;
        }
    }
    shown.hide();
    for (const ShadowWindow* shadow : shadows) EXPECT_FALSE(shadow->isVisible());
}

// A refused file leaves the empty window as it was.
TEST_F(MainWindowTest, DroppingARefusedFileKeepsTheEmptyLook) {
    const QString text = files_.filePath(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(writeBytes(text, "plain text, not a PDF\n"));
    MainWindow& shown = window();
    shown.show();

    drop({text});

    EXPECT_EQ(shown.model().rowCount(), 0);
    ASSERT_EQ(recordingPrompts().records().size(), 1);
    EXPECT_TRUE(recordingPrompts().records()[0].startsWith(QStringLiteral("message\tError\t") + text));
    EXPECT_TRUE(shown.listIsEmpty());
    EXPECT_TRUE(shown.emptyListView().isVisible());
    EXPECT_FALSE(controlsEnabled());
    EXPECT_FALSE(shown.optionPanel().hasPreview());
}

// A 200-inch page is rendered at the zoom that fits the frame, not at 100 %
// (which would take 830 MB); a small page is never enlarged.
TEST_F(MainWindowTest, PreviewRendersAtTheZoomThatFitsTheFrame) {
    struct Case {
        int pageWidth, pageHeight;
        QSize frame, picture;
    };
    const Case cases[] = {
        {14400, 14400, QSize(220, 300), QSize(220, 220)},
        {14400, 1440, QSize(220, 300), QSize(220, 22)},
        {1440, 14400, QSize(220, 300), QSize(30, 300)},
        {144, 72, QSize(220, 300), QSize(144, 72)},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(std::to_string(expected.pageWidth) + "x" + std::to_string(expected.pageHeight));
        const QString path = files_.filePath(QStringLiteral("page.pdf"));
        ASSERT_TRUE(writeBytes(path, onePagePdf(expected.pageWidth, expected.pageHeight)));
        const QImage picture = renderPreviewPage(path, QString(), expected.frame);
        ASSERT_FALSE(picture.isNull());
        EXPECT_NEAR(picture.width(), expected.picture.width(), 1);
        EXPECT_NEAR(picture.height(), expected.picture.height(), 1);
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::black));
    }
    EXPECT_TRUE(renderPreviewPage(files_.filePath(QStringLiteral("missing.pdf")), QString(), QSize(220, 300)).isNull());
}

TEST_F(MainWindowTest, HugePageIsPreviewedInTheWindow) {
    const QString path = files_.filePath(QStringLiteral("huge.pdf"));
    ASSERT_TRUE(writeBytes(path, onePagePdf(14400, 14400)));
    MainWindow& shown = window();
    drop({path});
    ASSERT_EQ(shown.model().rowCount(), 1);
    EXPECT_TRUE(shown.optionPanel().hasPreview());
}

TEST(MainWindowPreviewFit, CentresTheScaledPicture) {
    EXPECT_EQ(fitRectKeepingAspect(QSize(200, 100), QRect(10, 20, 100, 100)), QRect(10, 45, 100, 50));
    EXPECT_EQ(fitRectKeepingAspect(QSize(50, 100), QRect(0, 0, 101, 100)), QRect(25, 0, 50, 100));
    EXPECT_EQ(fitRectKeepingAspect(QSize(30, 70), QRect(3, 2, 214, 301)), QRect(45, 2, 129, 301));
    EXPECT_EQ(fitRectKeepingAspect(QSize(), QRect(0, 0, 10, 10)), QRect());
}

// Deleting keeps a selection: the row that took the deleted selected row's
// place, or the new last row; with nothing selected every row. A converting
// row is only beeped at, and the last deletion returns to the empty look.
TEST_F(MainWindowTest, DeleteRowSelectionRules) {
    MainWindow& shown = window();
    QStringList paths;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"})
        paths.append(document(QLatin1String(name), 1));
    shown.addFiles(paths);
    ASSERT_EQ(shown.model().rowCount(), 5);

    selectOnly(2);
    shown.deleteRow(2);
    EXPECT_EQ(shown.model().rowCount(), 4);
    ASSERT_EQ(selectedRows(), std::vector<int>{2});
    EXPECT_EQ(fileNameOf(2), QStringLiteral("d.pdf"));

    selectOnly(3);
    shown.deleteRow(3);
    ASSERT_EQ(selectedRows(), std::vector<int>{2});
    EXPECT_EQ(fileNameOf(2), QStringLiteral("d.pdf"));

    // Another row than the selected one leaves the selection where it was.
    selectOnly(0);
    shown.deleteRow(1);
    EXPECT_EQ(selectedRows(), std::vector<int>{0});
    EXPECT_EQ(fileNameOf(1), QStringLiteral("d.pdf"));

    setCellText(shown.model(), 0, StatusColumn, QStringLiteral("Converting"));
    shown.deleteRow(0);
    EXPECT_EQ(shown.model().rowCount(), 2);
    EXPECT_EQ(recordingPrompts().records(), QStringList{"beep\tstop"});
    setCellText(shown.model(), 0, StatusColumn, QStringLiteral("Ready!"));

    shown.listView().clearSelection();
    shown.deleteRow(1);
    EXPECT_EQ(selectedRows(), std::vector<int>{0});
    EXPECT_FALSE(shown.listIsEmpty());

    shown.deleteRow(0);
    EXPECT_EQ(shown.model().rowCount(), 0);
    EXPECT_TRUE(shown.listIsEmpty());
    EXPECT_TRUE(shown.emptyListView().isVisibleTo(&shown));
    EXPECT_FALSE(shown.listView().isVisibleTo(&shown));
    EXPECT_FALSE(controlsEnabled());
    EXPECT_TRUE(shown.optionPanel().emptyLook());
    EXPECT_FALSE(shown.optionPanel().hasPreview());
}

TEST_F(MainWindowTest, NoSelectionSelectsEveryRemainingRow) {
    MainWindow& shown = window();
    shown.addFiles({document(QStringLiteral("a.pdf"), 1), document(QStringLiteral("b.pdf"), 1),
                    document(QStringLiteral("c.pdf"), 1)});
    shown.listView().clearSelection();
    shown.deleteRow(0);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0, 1}));
}

// The menu's entries in order, and what each command does with its row.
TEST_F(MainWindowTest, RowMenuEntriesAndCommands) {
    MainWindow& shown = window();
    const std::unique_ptr<SkinMenu> menu = shown.makeRowMenu();
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-")
                                             : QString::number(action->data().toInt()) + ' ' + action->text());
    EXPECT_EQ(entries, (QStringList{"32780 Delete", "-", "32781 Open Sourece File", "32790 Open Sourece Directory",
                                    "32782 Open Output File", "32783 Open Output Directory"}));

    const QString source = document(QStringLiteral("a.pdf"), 1);
    shown.addFiles({source, document(QStringLiteral("b.pdf"), 1)});
    setCellText(shown.model(), 0, FileDesColumn, QStringLiteral("/out/a.docx"));
    for (const int command :
         {RowMenuOpenSourceFile, RowMenuOpenSourceFolder, RowMenuOpenOutputFile, RowMenuOpenOutputFolder})
        shown.runRowMenuCommand(command, 0);
    EXPECT_EQ(opened_.entries, (QStringList{"open " + source, "show " + source, QStringLiteral("open /out/a.docx"),
                                            QStringLiteral("show /out/a.docx")}));

    // The second row has no result yet: nothing to open.
    opened_.entries.clear();
    shown.runRowMenuCommand(RowMenuOpenOutputFile, 1);
    EXPECT_TRUE(opened_.entries.isEmpty());

    shown.runRowMenuCommand(RowMenuDelete, 0);
    ASSERT_EQ(shown.model().rowCount(), 1);
    EXPECT_EQ(fileNameOf(0), QStringLiteral("b.pdf"));
}

TEST_F(MainWindowTest, OpenOutputPathModes) {
    struct Case {
        const char* path;
        int mode;
        const char* opened;  // nullptr: nothing
    };
    const Case cases[] = {
        {"/out/a.docx", 0, "open /out/a.docx"},
        {" /out/a.docx\t", 0, "open /out/a.docx"},
        {"/out/a.docx", 1, "show /out/a.docx"},
        {"/out/a.docx", 7, "show /out/a.docx"},
        {"/out/a.zip", 0, "show /out/a.zip"},
        {"/out/A.RAR", 0, "show /out/A.RAR"},
        {"/out/a.zipx", 0, "open /out/a.zipx"},
        {"", 0, nullptr},
        {"   ", 1, nullptr},
    };
    MainWindow& shown = window();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path);
        opened_.entries.clear();
        shown.openOutputPath(QString::fromLatin1(entry.path), entry.mode);
        EXPECT_EQ(opened_.entries, entry.opened ? QStringList{QString::fromLatin1(entry.opened)} : QStringList());
    }
}

// Closing while converting asks first: Cancel keeps the run going; OK
// cancels it, greys the list and closes the window once the run has ended.
TEST_F(MainWindowTest, CloseWhileConvertingAsksAndClosesAfterTheEnd) {
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    MainWindow& shown = window();
    shown.addFiles({longDocumentFile(), document(QStringLiteral("next.pdf"), 1)});
    ASSERT_EQ(shown.model().rowCount(), 2);
    shown.show();
    ConversionRun& run = shown.conversionBar().conversionRun();
    run.start(output.path());
    ASSERT_TRUE(run.isConverting());
    recordingPrompts().reset();

    recordingPrompts().queueAnswer(PromptAnswer::Refused);
    EXPECT_FALSE(shown.close());
    const QString question = QStringLiteral(
        "message\tWarning\tThe document is being converted. Canceling the conversion will lose the conversion "
        "progress. Do you want to close app?\n");
    EXPECT_EQ(recordingPrompts().records(), (QStringList{"beep\texclamation", question}));
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(run.isConverting());
    EXPECT_TRUE(shown.listView().isEnabled());

    recordingPrompts().reset();
    recordingPrompts().queueAnswer(PromptAnswer::Accepted);
    EXPECT_FALSE(shown.close());
    EXPECT_EQ(recordingPrompts().records().mid(0, 2), (QStringList{"beep\texclamation", question}));
    EXPECT_FALSE(shown.listView().isEnabled());
    EXPECT_FALSE(controlsEnabled());
    // A second request while the close waits asks nothing more, and no more
    // files are taken.
    const qsizetype recordsBefore = recordingPrompts().records().size();
    shown.close();
    EXPECT_EQ(recordingPrompts().records().size(), recordsBefore);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(document(QStringLiteral("late.pdf"), 1))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(&shown, &enter);
    EXPECT_FALSE(enter.isAccepted());

    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isVisible(); }, kRunTimeoutMs));
    EXPECT_FALSE(run.isConverting());
    EXPECT_EQ(cellText(shown.model(), 0, StatusColumn), QStringLiteral("Failed"));
    EXPECT_EQ(cellText(shown.model(), 1, StatusColumn), QStringLiteral("Ready!"));
}

// Convert takes the folder shown in the option panel, and the result is
// opened once, through the window's opener.
TEST_F(MainWindowTest, ConvertedResultIsOpenedOnce) {
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    MainWindow& shown = window();
    shown.show();
    shown.addFiles({document(QStringLiteral("one.pdf"), 1)});
    shown.optionPanel().outputFolderField()->setText(output.path());
    auto* convert = shown.conversionBar().findChild<QAbstractButton*>(QStringLiteral("convertButton"));
    ASSERT_NE(convert, nullptr);
    ConversionRun& run = shown.conversionBar().conversionRun();

    convert->click();
    ASSERT_TRUE(run.isConverting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isConverting(); }, kRunTimeoutMs));

    EXPECT_EQ(cellText(shown.model(), 0, StatusColumn), QStringLiteral("Success"));
    const QString result = cellText(shown.model(), 0, FileDesColumn);
    EXPECT_EQ(QFileInfo(result).absolutePath(), QFileInfo(output.path()).absoluteFilePath());
    EXPECT_EQ(opened_.entries, QStringList{"open " + result});
}

// Three rows, the second's file deleted after it was added: the rows end
// Success, Failed, Success; each row's "Indicator/Status" pairs from the
// press of Convert start at 1 % converting and never go down, the
// successes end saving at 99 % and succeeding at 100 %, and each result is
// opened once.
TEST_F(MainWindowTest, RowsConvertInTurnPastAFileThatWentAway) {
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    MainWindow& shown = window();
    shown.show();
    const QString gone = document(QStringLiteral("gone.pdf"), 4);
    shown.addFiles({document(QStringLiteral("four.pdf"), 4), gone, document(QStringLiteral("one.pdf"), 1)});
    ASSERT_EQ(shown.model().rowCount(), 3);
    ASSERT_TRUE(QFile::remove(gone));
    shown.optionPanel().outputFolderField()->setText(output.path());

    std::vector<QStringList> traces(3);
    // Made after the traces, so gone before them: the window outlives the test.
    QObject recording;
    QObject::connect(&shown.model(), &QStandardItemModel::dataChanged, &recording,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int row = from.row(); row <= to.row(); ++row) {
                             const QString pair = cellText(shown.model(), row, IndicatorColumn) + QLatin1Char('/') +
                                                  cellText(shown.model(), row, StatusColumn);
                             if (traces[row].isEmpty() || traces[row].last() != pair) traces[row].append(pair);
                         }
                     });
    auto* convert = shown.conversionBar().findChild<QAbstractButton*>(QStringLiteral("convertButton"));
    ASSERT_NE(convert, nullptr);
    ConversionRun& run = shown.conversionBar().conversionRun();
    convert->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isConverting(); }, kRunTimeoutMs));

    const QString ends[] = {QStringLiteral("Success"), QStringLiteral("Failed"), QStringLiteral("Success")};
    QStringList results;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cellText(shown.model(), row, StatusColumn), ends[row]);
        const QStringList& trace = traces[row];
        ASSERT_FALSE(trace.isEmpty());
        EXPECT_EQ(trace.first(), QStringLiteral("1%/Converting")) << trace.join(',').toStdString();
        int percent = 0;
        for (const QString& pair : trace) {
            if (pair.endsWith(QLatin1String("/Failed"))) continue;
            EXPECT_GE(pair.section('%', 0, 0).toInt(), percent) << trace.join(',').toStdString();
            percent = pair.section('%', 0, 0).toInt();
        }
        if (ends[row] == QLatin1String("Success")) {
            EXPECT_EQ(trace.mid(trace.size() - 2), (QStringList{"99%/Saving", "100%/Success"}));
            results.append("open " + cellText(shown.model(), row, FileDesColumn));
        } else {
            EXPECT_EQ(trace.last(), QStringLiteral("0%/Failed"));
        }
    }
    EXPECT_EQ(opened_.entries, results);
}

// A window destroyed while a row converts stops the conversion and goes
// without a fault or a leak (the sanitizer build watches).
TEST_F(MainWindowTest, DestroyedWhileConvertingEndsCleanly) {
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    MainWindow& shown = window();
    shown.addFiles({longDocumentFile()});
    ConversionRun& run = shown.conversionBar().conversionRun();
    run.start(output.path());
    ASSERT_TRUE(run.isConverting());
    window_.reset();
    QCoreApplication::processEvents();
}

// A second copy of the program sends "activate" to the first and ends with
// status 1 without a window.
TEST(MainWindowProgram, SecondInstanceExitsWithOne) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), runtime.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString program = QStringLiteral(QD_VERDOCTA_PROGRAM);

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    const QString socket = runtime.filePath(QStringLiteral("Orvanta Verdocta Register"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 20000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
}

}  // namespace

}  // namespace main_window_test
