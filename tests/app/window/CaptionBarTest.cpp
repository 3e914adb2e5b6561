// The caption bar: its buttons, the application menu and what each entry
// does, the updater's command line and start, and the about box.
#include "app/skin/SkinButton.h"
#include "app/skin/SkinMenu.h"
#include "app/skin/WindowLook.h"
#include "app/window/AboutDialog.h"
#include "app/window/CaptionBar.h"
#include "conversion/ConversionTestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace caption_bar_test {

namespace {

class CaptionBarTest : public ::testing::Test {
protected:
    // The recorder behind recordingPrompts() is shared between tests, so messages left by an
    // earlier one have to go before a test can expect an empty list.
    void SetUp() override {
        recordingPrompts().reset();
        // The replacement opener notes each address in `opened` and returns true for success, so
        // menu entries can be run without handing an address to the desktop.
        caption.setAddressOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }

    CaptionBar caption{nullptr};
    QList<QUrl> opened;
};

// The buttons are placed from the right edge inwards: close, minimise, menu, each 30 pixels wide
// with no gap between them. At width 765 the close button starts at 734 and ends one pixel short
// of the edge; the other two start at 704 and 674.
TEST_F(CaptionBarTest, ButtonsSitAtTheRightEndAsWideAsTheCloseButton) {
    // A hidden widget gets its resize events when shown.
    caption.show();
    // The second, narrower width shows that the positions are worked out again on a resize rather
    // than fixed once.
    for (int width : {765, 500}) {
        caption.resize(width, 42);
        EXPECT_EQ(caption.closeButton()->geometry(), QRect(width - 31, 6, 30, 30)) << width;
        EXPECT_EQ(caption.minimizeButton()->geometry(), QRect(width - 61, 6, 30, 30)) << width;
        EXPECT_EQ(caption.menuButton()->geometry(), QRect(width - 91, 6, 30, 30)) << width;
    }
    EXPECT_EQ(caption.titleLabel()->text(), QStringLiteral("Verdocta"));
    EXPECT_EQ(caption.titleLabel()->palette().color(QPalette::WindowText), kTextColor);
}

// The bar closes and minimises nothing itself; a click only emits a signal for the window to act
// on. Checking both counts after the first click also catches two buttons wired to the same
// signal.
TEST_F(CaptionBarTest, CloseAndMinimiseButtonsAskTheWindow) {
    caption.resize(765, 42);
    QSignalSpy closing(&caption, &CaptionBar::closeRequested);
    QSignalSpy minimizing(&caption, &CaptionBar::minimizeRequested);
    QTest::mouseClick(caption.minimizeButton(), Qt::LeftButton);
    EXPECT_EQ(minimizing.count(), 1);
    EXPECT_EQ(closing.count(), 0);
    QTest::mouseClick(caption.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closing.count(), 1);
}

// For a separator `text` is null; the loop below tests `command` first, so the null is never
// turned into a string.
struct ExpectedEntry {
    int command;  // 0 for a separator
    const char* text;
};

TEST_F(CaptionBarTest, AppMenuHasItsEntriesInOrder) {
    const ExpectedEntry expected[] = {
        {32791, "Preferences"},
        {32779, "User Manual"},
        {32785, "Technical Support..."},
        {0, nullptr},
        {32784, "Check for Updates..."},
        {32787, "Visit the Product Page..."},
        {0, nullptr},
        {32786, "Follow us..."},
        {32778, "About this App"},
        {32788, "Quit this App"},
    };
    const std::unique_ptr<SkinMenu> menu = CaptionBar::makeAppMenu();
    const QList<QAction*> actions = menu->actions();
    // This has to stop the test on a mismatch, because the loop uses the menu's own length to
    // index `expected` and a longer menu would read past its end.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // A QVariant without a value converts to 0, so a separator that carries no data matches
        // the 0 in its expected entry.
        EXPECT_EQ(actions[i]->data().toInt(), expected[i].command) << i;
        if (expected[i].command == 0) {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
        } else {
            EXPECT_EQ(actions[i]->text(), QLatin1String(expected[i].text)) << i;
        }
    }
    // Every item's icon is read from the skin: an item with an icon is as
    // wide as one without, so look at the picture files themselves.
    for (const char* icon : {"advanced", "manual", "feedback", "update", "website", "followus", "about", "quit"})
        EXPECT_TRUE(QFileInfo::exists(skinImageFile(QStringLiteral("Caption/menu/%1.png").arg(QLatin1String(icon)))))
            << icon;
}

// Commands leave the bar by two ways: Preferences and Quit come out as signals, while support,
// product page and follow go through the address opener in the order they are run.
TEST_F(CaptionBarTest, MenuCommandsSignalOrOpenTheirAddresses) {
    QSignalSpy preferences(&caption, &CaptionBar::preferencesRequested);
    QSignalSpy closing(&caption, &CaptionBar::closeRequested);
    caption.runCommand(CaptionCommand::Preferences);
    EXPECT_EQ(preferences.count(), 1);
    caption.runCommand(CaptionCommand::Quit);
    EXPECT_EQ(closing.count(), 1);

    caption.runCommand(CaptionCommand::TechnicalSupport);
    caption.runCommand(CaptionCommand::VisitProductPage);
    caption.runCommand(CaptionCommand::FollowUs);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened[0].path(), QStringLiteral("support@verdocta.example"));
    // The query is compared fully decoded, so the expected text has plain spaces however the
    // address encodes them.
    EXPECT_EQ(opened[0].query(QUrl::FullyDecoded), QStringLiteral("subject=Hello&Body=This is a test"));
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://verdocta.example/")));
    EXPECT_EQ(opened[2], QUrl(QStringLiteral("https://verdocta.example/follow")));
    // Without an updater beside the program, checking for updates does
    // nothing at all.
    ASSERT_FALSE(QFileInfo::exists(programFolder() + QStringLiteral("Auto_Update")));
    // The checks after this command repeat the counts reached before it: three addresses, one
    // preferences signal, one close signal and no prompt.
    caption.runCommand(CaptionCommand::CheckForUpdates);
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(preferences.count(), 1);
    EXPECT_EQ(closing.count(), 1);
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
}

// Runs the same command twice, first with the manual missing, which gives a message and no
// address, then with the file in place, which gives a local file address and no message.
TEST_F(CaptionBarTest, UserManualIsOpenedOrMissedWithAMessage) {
    const QString manual = skinImageFile(QStringLiteral("Operation manual/manual.html"));
    ASSERT_FALSE(QFileInfo::exists(manual));
    caption.runCommand(CaptionCommand::UserManual);
    EXPECT_EQ(recordingPrompts().records(),
              QStringList{QStringLiteral("message\t") + QGuiApplication::applicationDisplayName() +
                          QStringLiteral("\tThe manual.html file isn't exist, please contact us at "
                                         "support@verdocta.example")});
    EXPECT_TRUE(opened.isEmpty());

    // The manual's folder may not exist in the test skin, so it is made first. The file itself
    // stays empty, since only its presence decides between the message and the address.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(manual).path()));
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Drops the message of the first half, so that the empty list checked below speaks for the
    // second command alone.
    recordingPrompts().reset();
    caption.runCommand(CaptionCommand::UserManual);
    // The file lies in the skin folder, so leaving it there would break the check at the top of
    // this test on the next run. rmdir removes only an empty folder, so other skin files are not
    // touched.
    QFile::remove(manual);
    QDir().rmdir(QFileInfo(manual).path());
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
}

// The command returns only when the modal box is closed, so the box has to be closed from inside
// its own event loop. The timer does that.
TEST_F(CaptionBarTest, AboutRunsTheAboutBoxModally) {
    QString shownTitle;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&shownTitle] {
        auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
        // The timer keeps firing, so a tick that comes before the box is the active modal widget
        // is simply passed over.
        if (about == nullptr) return;
        shownTitle = about->windowTitle();
        about->accept();
    });
    closer.start();
    caption.runCommand(CaptionCommand::About);
    // The title is still empty if no AboutDialog was ever seen, so this also proves that the box
    // opened.
    EXPECT_EQ(shownTitle, QStringLiteral("About the Company"));
}

TEST(AboutDialogTest, ShowsTitleVersionAndLogo) {
    AboutDialog about(nullptr);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About the Company"));
    EXPECT_EQ(about.titleLabel()->text(), QStringLiteral("Verdocta"));
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Version: 10.2.5.0"));
    EXPECT_FALSE(about.descriptionLabel()->text().isEmpty());
    EXPECT_EQ(about.titleLabel()->font().pixelSize(), 14);

    // grab() renders the dialog without showing it. The pixel at (5, 5) gives the plain background
    // that the two checks around the logo are compared with.
    const QImage picture = about.grab().toImage();
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(245, 245, 248));
    // The logo is drawn at (70, 30), 64 pixels square.
    EXPECT_NE(picture.pixelColor(70 + 32, 30 + 32), QColor(245, 245, 248));
    // The logo covers rows 30 to 93, so row 100 in the same column must be background again.
    EXPECT_EQ(picture.pixelColor(70 + 32, 30 + 70), QColor(245, 245, 248));
}

struct VersionCase {
    const char* version;
    const char* text;
};

TEST(UpdaterTest, VersionTextDropsZeroHalves) {
    const VersionCase cases[] = {
        {"10.2.5.0", "10.2.5.0"}, {"10.2.0.0", "10.2"}, {"10.2.0.7", "10.2.0.7"}, {"0.0.0.0", ""}, {"", ""},
        {"10.2.5", ""},           {"10.x.5.0", ""},
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(updaterVersionText(QLatin1String(c.version)), QLatin1String(c.text)) << c.version;
    EXPECT_EQ(updaterVersionText(QLatin1String(kAppVersion)), QStringLiteral("10.2.5.0"));
}

// The program path and product name stand in quotes, so a path such as /a b/v stays one argument
// when the line is split.
TEST(UpdaterTest, CommandLineNamesVersionProgramAndProduct) {
    EXPECT_EQ(updateCommandLine(QStringLiteral("10.2.5.0"), QStringLiteral("/opt/verdocta/verdocta")),
              QStringLiteral("Auto_Update 10.2.5.0 \"/opt/verdocta/verdocta\" https://verdocta.example/releases "
                             "App_Update.xml \"Verdocta\" 1"));
    EXPECT_EQ(updateCommandLine(QStringLiteral("10.2"), QStringLiteral("/a b/v")),
              QStringLiteral("Auto_Update 10.2 \"/a b/v\" https://verdocta.example/releases App_Update.xml "
                             "\"Verdocta\" 1"));
    // An empty version leaves its place empty, which shows as two spaces in a row. Splitting the
    // line then yields one argument fewer.
    EXPECT_TRUE(updateCommandLine(QString(), QStringLiteral("/v")).startsWith(QStringLiteral("Auto_Update  \"/v\" ")));
}

// Writes an updater script into `folder` that records its arguments in
// "arguments.txt" beside itself.
void writeRecordingUpdater(const QString& folder) {
    QFile script(folder + QStringLiteral("/Auto_Update"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The arguments go to a temporary name and are then renamed, so whoever waits for
    // arguments.txt never reads a half-written file. Both names are built from the script's own
    // path, whatever the working folder is.
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.tmp\"\n"
        "mv \"$(dirname \"$0\")/arguments.tmp\" \"$(dirname \"$0\")/arguments.txt\"\n");
    script.close();
    // Without the execute permission startUpdater refuses the file, as the plain file in the last
    // test shows.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

// Polls every 20 ms for at most ten seconds, because the updater runs as a process of its own. A
// timeout gives an empty list. Empty lines are skipped to lose the piece after the last newline,
// so an empty argument would vanish too.
QStringList waitForArguments(const QString& file) {
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(file) && clock.elapsed() < 10000) QThread::msleep(20);
    QFile arguments(file);
    if (!arguments.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(arguments.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(UpdaterTest, StartsOnlyTheUpdaterBesideTheProgram) {
    QTemporaryDir programFolder;
    QTemporaryDir elsewhere;
    // startUpdater is given its folder with the closing slash, which QTemporaryDir::path() leaves
    // out.
    const QString folder = programFolder.path() + QLatin1Char('/');
    // An updater on the search path is never started.
    writeRecordingUpdater(elsewhere.path());
    const QByteArray oldPath = qgetenv("PATH");
    // The other folder goes in front of the old PATH, so any lookup by name would find its script
    // first. PATH is restored before the result is checked.
    qputenv("PATH", elsewhere.path().toLocal8Bit() + ':' + oldPath);
    const bool startedWithout = startUpdater(folder, QStringLiteral("10.2.5.0"), QStringLiteral("/opt/v"));
    qputenv("PATH", oldPath);
    EXPECT_FALSE(startedWithout);
    // There is nothing to poll for when no file is expected, so a wrongly started script gets a
    // fixed time to write one.
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("arguments.txt"))));

    writeRecordingUpdater(programFolder.path());
    // The space in the program path checks that it arrives as one argument and without its quotes.
    ASSERT_TRUE(startUpdater(folder, QStringLiteral("10.2.5.0"), QStringLiteral("/opt/my v/verdocta")));
    EXPECT_EQ(waitForArguments(programFolder.filePath(QStringLiteral("arguments.txt"))),
              (QStringList{QStringLiteral("10.2.5.0"), QStringLiteral("/opt/my v/verdocta"),
                           QStringLiteral("https://verdocta.example/releases"), QStringLiteral("App_Update.xml"),
                           QStringLiteral("Verdocta"), QStringLiteral("1")}));
}

TEST(UpdaterTest, EmptyVersionIsNoArgumentAndAPlainFileIsNotStarted) {
    QTemporaryDir programFolder;
    const QString folder = programFolder.path() + QLatin1Char('/');
    QFile plain(programFolder.filePath(QStringLiteral("Auto_Update")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // If this script were run in spite of its permissions, it would leave an arguments.txt behind.
    plain.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/arguments.txt\"\n");
    plain.close();
    plain.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(startUpdater(folder, QString(), QStringLiteral("/opt/v")));

    // Opening an existing file for writing keeps its permissions, so the plain file is removed to
    // let the recording script start as a new one.
    QFile::remove(plain.fileName());
    writeRecordingUpdater(programFolder.path());
    ASSERT_TRUE(startUpdater(folder, QString(), QStringLiteral("/opt/v")));
    const QStringList arguments = waitForArguments(programFolder.filePath(QStringLiteral("arguments.txt")));
    // Stops here on a timeout, since first() must not be called on an empty list.
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_EQ(arguments.first(), QStringLiteral("/opt/v"));
    // Five instead of six: path, address, file name, product and the closing 1, with no empty
    // argument in place of the version.
    EXPECT_EQ(arguments.size(), 5);
}

}  // namespace

}  // namespace caption_bar_test
