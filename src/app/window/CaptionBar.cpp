/*
 * Builds the caption strip and turns clicks and menu choices into signals, opened addresses or a
 * started updater. The constructor creates the children and fixes the button sizes and tops;
 * resizeEvent and placeButtons then set the horizontal places, so they depend on those sizes. One
 * static table describes the application menu: makeAppMenu turns it into a menu, showAppMenu reads
 * the number of the chosen action back, and runCommand carries the command out. Links and the
 * manual pass through m_openAddress, while the updater is started as a separate process from
 * arguments made by the free functions here.
 */
#include "app/window/CaptionBar.h"

#include "app/skin/SkinButton.h"
#include "app/skin/SkinMenu.h"
#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "app/ui/Prompts.h"
#include "app/window/AboutDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStringList>
#include <QWindow>

namespace {

// Design sizes of the caption, in pixels at scale 1.
const double kIconLeft = 10.0;
const double kIconSize = 24.0;
const double kTitleGap = 8.0;
const double kTitleWidth = 200.0;
const double kButtonTop = 6.0;
const double kButtonSize = 30.0;

const char* const kUpdateDescriptionFile = "App_Update.xml";
const char* const kProductName = "Verdocta";
const char* const kManualFile = "Operation manual/manual.html";

// For a separator `text` and `icon` are null, so `command` has to be checked before either is
// read, as makeAppMenu does.
struct MenuEntry {
    int command;  // 0 marks a separator
    const char* text;
    const char* icon;
};

// Being constexpr, this lets the table below hold plain numbers fixed at compile time. showAppMenu
// casts the number back to the enum.
constexpr int id(CaptionCommand command) {
    return static_cast<int>(command);
}

// The order here is the order in the menu. No CaptionCommand has the value 0, so the separator
// mark cannot clash with a command. A new entry also needs its case in runCommand, or choosing it
// does nothing.
const MenuEntry kAppMenu[] = {
    {id(CaptionCommand::Preferences), "Preferences", "advanced.png"},
    {id(CaptionCommand::UserManual), "User Manual", "manual.png"},
    {id(CaptionCommand::TechnicalSupport), "Technical Support...", "feedback.png"},
    {0, nullptr, nullptr},
    {id(CaptionCommand::CheckForUpdates), "Check for Updates...", "update.png"},
    {id(CaptionCommand::VisitProductPage), "Visit the Product Page...", "website.png"},
    {0, nullptr, nullptr},
    {id(CaptionCommand::FollowUs), "Follow us...", "followus.png"},
    {id(CaptionCommand::About), "About this App", "about.png"},
    {id(CaptionCommand::Quit), "Quit this App", "quit.png"},
};

// The menu's pictures are skin cache names below the program's folder.
QString menuImageName(const char* file) {
    return QStringLiteral("Resources.bundle/Images/Caption/menu/") + QLatin1String(file);
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Expects normal.png, hover.png and down.png in `folder`. The empty last path means there is no
// picture for a disabled button, and the bar does not disable these three.
void setButtonImages(SkinButton& button, const QString& folder) {
    button.setImagePaths(skinImageFile(folder + QStringLiteral("/normal.png")),
                         skinImageFile(folder + QStringLiteral("/hover.png")),
                         skinImageFile(folder + QStringLiteral("/down.png")), QString());
}

}  // namespace

QString updaterVersionText(const QString& fourPartVersion) {
    const QStringList parts = fourPartVersion.split(QLatin1Char('.'));
    // Empty parts are kept by split, so "10.2..0" passes this count and fails at the number check
    // instead.
    if (parts.size() != 4) return QString();
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // Each part has to fit 16 bits: 65535 is accepted, while 65536, a negative number or a
        // word makes the whole text count as no version.
        if (!ok || numbers[i] < 0 || numbers[i] > 0xFFFF) return QString();
    }
    if (numbers[2] != 0 || numbers[3] != 0)
        return QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
    if (numbers[0] != 0 || numbers[1] != 0) return QStringLiteral("%1.%2").arg(numbers[0]).arg(numbers[1]);
    return QString();
}

// The order of the words matters, since they carry no option names. With version "10.2" and path
// "/opt/app" the line begins: Auto_Update 10.2 "/opt/app". startUpdater passes the same values in
// the same order, so a change here belongs there as well.
QString updateCommandLine(const QString& versionText, const QString& programPath) {
    const QStringList words = {QLatin1String(kUpdaterProgramName),
                               versionText,
                               quoted(programPath),
                               QLatin1String(kReleasePageAddress),
                               QLatin1String(kUpdateDescriptionFile),
                               quoted(QLatin1String(kProductName)),
                               QStringLiteral("1")};
    return words.join(QLatin1Char(' '));
}

bool startUpdater(const QString& folder, const QString& versionText, const QString& programPath) {
    // Only the updater beside the program: a program of that name found on
    // the search path could be anything.
    const QString program = folder + QLatin1String(kUpdaterProgramName);
    // isFile turns away a directory of that name, and isExecutable a file the user may not run; in
    // both cases no process is started.
    const QFileInfo file(program);
    if (!file.isFile() || !file.isExecutable()) return false;
    // The arguments as the command line gives them: an empty version is no
    // argument of its own, and the quoted texts lose their quotes.
    QStringList arguments;
    if (!versionText.isEmpty()) arguments << versionText;
    arguments << programPath << QLatin1String(kReleasePageAddress) << QLatin1String(kUpdateDescriptionFile)
              << QLatin1String(kProductName) << QStringLiteral("1");
    // The arguments go over as a list without a shell, so a program path with blanks stays one
    // argument and needs no quotes. The updater runs on independently, even after this program
    // ends.
    return QProcess::startDetached(program, arguments);
}

// The window system carries out the move from here on, so no mouse moves have to be followed. The
// handle is null until the top-level window has its native window, and then nothing happens.
void dragWindowOf(QWidget* widget) {
    if (QWindow* window = widget->window()->windowHandle()) window->startSystemMove();
}

CaptionBar::CaptionBar(QWidget* parent)
    : QWidget(parent), m_openAddress([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    QFont font(interfaceFontFamily());
    font.setPointSize(12);
    setFont(font);

    m_icon = new QLabel(this);
    m_icon->setPixmap(QPixmap(skinImageFile(QStringLiteral("App/caption_icon.png"))));
    m_icon->setScaledContents(true);

    m_title = new QLabel(QStringLiteral("Verdocta"), this);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, kTextColor);
    m_title->setPalette(titlePalette);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_menuButton = new SkinButton(this);
    m_minimizeButton = new SkinButton(this);
    m_closeButton = new SkinButton(this);
    setButtonImages(*m_menuButton, QStringLiteral("Caption/Option"));
    setButtonImages(*m_minimizeButton, QStringLiteral("Caption/Min"));
    setButtonImages(*m_closeButton, QStringLiteral("Caption/Exit"));
    // Without a focus policy a click on a button leaves the keyboard focus where it was. The left
    // position 0 is provisional, but width, top and height are final: placeButtons reads them
    // back.
    for (SkinButton* button : {m_menuButton, m_minimizeButton, m_closeButton}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(0, scaledY(kButtonTop), scaledX(kButtonSize), scaledY(kButtonSize));
    }
    connect(m_closeButton, &SkinButton::clicked, this, &CaptionBar::closeRequested);
    connect(m_minimizeButton, &SkinButton::clicked, this, &CaptionBar::minimizeRequested);
    connect(m_menuButton, &SkinButton::clicked, this, &CaptionBar::showAppMenu);

    // Qt holds back the resize event of a hidden widget until it is shown, so icon, title and
    // buttons get their places then and not during construction.
    resize(scaledX(kDesignWindowWidth), scaledY(42));
}

CaptionBar::~CaptionBar() = default;

// Each call builds a new menu owned by the caller. Every command entry carries its number, which
// showAppMenu later finds in the data of the chosen action.
std::unique_ptr<SkinMenu> CaptionBar::makeAppMenu() {
    auto menu = std::make_unique<SkinMenu>();
    for (const MenuEntry& entry : kAppMenu) {
        if (entry.command == 0) {
            menu->appendSeparator();
        } else {
            menu->appendTextItem(entry.command, QLatin1String(entry.text), menuImageName(entry.icon));
        }
    }
    menu->setBackgroundsFromFolder(QStringLiteral("Resources.bundle/Images/Caption/menu"));
    return menu;
}

void CaptionBar::showAppMenu() {
    // The menu lives until this function returns, so the chosen action can still be read after
    // exec and the command runs before the menu is destroyed.
    const std::unique_ptr<SkinMenu> menu = makeAppMenu();
    // The menu opens five pixels above the button's bottom edge and so overlaps it slightly; exec
    // needs the point in screen coordinates.
    const QPoint below = m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height() - 5));
    const QAction* chosen = menu->exec(below);
    // A menu closed without a choice ends here, as does a separator, which stands for no command.
    if (chosen == nullptr || chosen->isSeparator()) return;
    runCommand(static_cast<CaptionCommand>(chosen->data().toInt()));
}

// Preferences and Quit are only signalled, for the owner of the bar to act on; Quit shares
// closeRequested with the close button, so both take the same way out. The other commands are
// carried out from here.
void CaptionBar::runCommand(CaptionCommand command) {
    switch (command) {
        case CaptionCommand::Preferences:
            emit preferencesRequested();
            break;
        case CaptionCommand::UserManual:
            openUserManual();
            break;
        case CaptionCommand::TechnicalSupport:
            m_openAddress(QUrl(QStringLiteral("mailto:") + QLatin1String(kSupportMailAddress) +
                               QStringLiteral("?subject=Hello&Body=This is a test")));
            break;
        case CaptionCommand::CheckForUpdates:
            startUpdater(programFolder(), updaterVersionText(QLatin1String(kAppVersion)),
                         QCoreApplication::applicationFilePath());
            break;
        case CaptionCommand::VisitProductPage:
            m_openAddress(QUrl(QLatin1String(kProductPageAddress)));
            break;
        case CaptionCommand::FollowUs:
            m_openAddress(QUrl(QLatin1String(kFollowUsAddress)));
            break;
        case CaptionCommand::About:
            openAbout();
            break;
        case CaptionCommand::Quit:
            emit closeRequested();
            break;
    }
}

// The opener is called without a check for emptiness, so it has to be a callable function; calling
// an empty std::function throws.
void CaptionBar::setAddressOpener(AddressOpener opener) {
    m_openAddress = std::move(opener);
}

void CaptionBar::openUserManual() {
    // The manual is found with the same lookup as the skin's pictures, although it is no picture.
    const QString path = skinImageFile(QLatin1String(kManualFile));
    if (!QFileInfo(path).isFile()) {
        // Opening a missing file would only show the desktop's own error
        // after this message, so the message is all the user gets.
        prompts().message(this,
                          QStringLiteral("The manual.html file isn't exist, please contact us at ") +
                              QLatin1String(kSupportMailAddress),
                          QGuiApplication::applicationDisplayName(), PromptIcon::Information);
        return;
    }
    m_openAddress(QUrl::fromLocalFile(path));
}

// The box has no parent, so it is a window of its own. exec returns once it is closed, which lets
// it live on the stack.
void CaptionBar::openAbout() {
    AboutDialog about(nullptr);
    about.exec();
}

void CaptionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(kBorderColor);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel further right and down than the size given, hence the
    // - 1: at width 800 the right line falls on column 799, the last one.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void CaptionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int iconSide = scaledY(kIconSize);
    const int iconLeft = scaledX(kIconLeft);
    m_icon->setGeometry(iconLeft, (height() - iconSide) / 2, scaledX(kIconSize), iconSide);
    // QRect::right() is the last column inside the rectangle, so + 1 gives the first free one. At
    // scale 1 the icon covers columns 10 to 33 and the title starts at 34 + 8 = 42.
    m_title->setGeometry(m_icon->geometry().right() + 1 + scaledX(kTitleGap), 0, scaledX(kTitleWidth), height());
    placeButtons();
}

void CaptionBar::placeButtons() {
    // The three buttons sit side by side at the right end, one pixel from
    // the frame, all as wide as the close button; each keeps its top and
    // height.
    const int buttonWidth = m_closeButton->width();
    // At width 800 with 30-pixel buttons, close starts at 769, minimise at 739 and the menu button
    // at 709. Close ends on column 798, which leaves 799 to the frame line.
    int x = width() - 1 - buttonWidth;
    for (SkinButton* button : {m_closeButton, m_minimizeButton, m_menuButton}) {
        button->setGeometry(x, button->y(), buttonWidth, button->height());
        x -= buttonWidth;
    }
}

// QLabel passes presses on to its parent, so the icon and the title drag the window as well as the
// free area does.
void CaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragWindowOf(this);
    QWidget::mousePressEvent(event);
}
