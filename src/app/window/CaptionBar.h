// The caption bar across the top of the borderless main window: the
// program's icon and title, a free area that drags the window, and three
// image buttons at the right end (application menu, minimise, close). The
// application menu leads to the preferences, the manual, the support mail,
// the updater, the product's web pages, the about box and quitting.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class SkinButton;
class SkinMenu;

// The version of this build, as the updater and the about box show it. The
// build may set it through QD_APP_VERSION; otherwise it is this release's.
#ifdef QD_APP_VERSION
inline constexpr const char* kAppVersion = QD_APP_VERSION;
#else
inline constexpr const char* kAppVersion = "10.2.5.0";
#endif

// The addresses of the product that the menu opens.
inline constexpr const char* kSupportMailAddress = "support@verdocta.example";
inline constexpr const char* kProductPageAddress = "https://verdocta.example/";
inline constexpr const char* kFollowUsAddress = "https://verdocta.example/follow";
inline constexpr const char* kReleasePageAddress = "https://verdocta.example/releases";

// The updater's program file, looked for in the program's folder only.
inline constexpr const char* kUpdaterProgramName = "Auto_Update";

// The commands of the application menu; each menu action carries its
// command as data.
enum class CaptionCommand {
    Preferences = 32791,
    UserManual = 32779,
    TechnicalSupport = 32785,
    CheckForUpdates = 32784,
    VisitProductPage = 32787,
    FollowUs = 32786,
    About = 32778,
    Quit = 32788,
};

// The version as the updater is told it: all four parts when the last two
// are not both 0, else the first two when those are not both 0, else empty
// (also for a text that is not four numbers). "10.2.0.0" gives "10.2".
QString updaterVersionText(const QString& fourPartVersion);

// The updater's command line: its program name, the version text, the
// quoted program path, the release page, "App_Update.xml", the quoted
// product name and "1", separated by single blanks (an empty version leaves
// two blanks after the program name).
QString updateCommandLine(const QString& versionText, const QString& programPath);

// Starts the updater of `folder` (which ends with "/") with the command
// line's arguments, without waiting for it. Only a program file that exists
// in that folder is started, never one found elsewhere; answers whether a
// process was started.
bool startUpdater(const QString& folder, const QString& versionText, const QString& programPath);

class CaptionBar : public QWidget {
    Q_OBJECT

public:
    // Opens an address in the desktop's handler; answers whether it could.
    using AddressOpener = std::function<bool(const QUrl&)>;

    explicit CaptionBar(QWidget* parent);
    ~CaptionBar() override;

    // The application menu with its entries, icons, pictures and font.
    static std::unique_ptr<SkinMenu> makeAppMenu();
    // Runs the action of a menu command.
    void runCommand(CaptionCommand command);
    // Pops the application menu up below the menu button and runs the
    // chosen command.
    void showAppMenu();

    // Replaces the desktop's opener of mail links, web pages and the manual
    // (tests watch the calls with it).
    void setAddressOpener(AddressOpener opener);

    SkinButton* menuButton() const { return m_menuButton; }
    SkinButton* minimizeButton() const { return m_minimizeButton; }
    SkinButton* closeButton() const { return m_closeButton; }
    QLabel* titleLabel() const { return m_title; }

signals:
    void closeRequested();
    void minimizeRequested();
    void preferencesRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void placeButtons();
    void openUserManual();
    void openAbout();

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    SkinButton* m_menuButton = nullptr;
    SkinButton* m_minimizeButton = nullptr;
    SkinButton* m_closeButton = nullptr;
    AddressOpener m_openAddress;
};

// Starts moving the top-level window of `widget` with the pointer, as a
// press on a title bar does; the panels' free areas share it.
void dragWindowOf(QWidget* widget);
