#include "app/skin/SkinButton.h"

#include "app/skin/SkinImage.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

// There is no shading step (bitmaps of the button colours made ready for a
// shaded look): no drawing would read them, so none are made.

namespace {

int indexOf(SkinButton::ImageState state) {
    return static_cast<int>(state);
}

}  // namespace

SkinButton::SkinButton(QWidget* parent)
    : QAbstractButton(parent), m_openAddress([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    // Hover follows every move of the pointer, not only drags.
    setMouseTracking(true);
    // Connected first, so that the button's own work (menu, address) is done
    // before anyone else hears of the click; a check box has toggled by then.
    connect(this, &QAbstractButton::clicked, this, &SkinButton::handleClick);
}

SkinButton::~SkinButton() = default;

void SkinButton::setImagePath(ImageState state, const QString& path) {
    m_imagePaths[indexOf(state)] = path;
    update();
}

const QString& SkinButton::imagePath(ImageState state) const {
    return m_imagePaths[indexOf(state)];
}

void SkinButton::setImagePaths(const QString& normal, const QString& hover, const QString& down,
                               const QString& disable) {
    m_imagePaths = {normal, hover, down, disable};
    update();
}

void SkinButton::setCheckBoxMode(bool on) {
    setCheckable(on);
    update();
}

void SkinButton::setCheckState(int state) {
    if (!checkBoxMode()) return;
    setChecked(state == 1 || state == 2);
    update();
}

void SkinButton::setMenu(std::unique_ptr<QMenu> menu) {
    m_menu = std::move(menu);
}

void SkinButton::setAddressOpener(AddressOpener opener) {
    m_openAddress = std::move(opener);
}

SkinButton::ImageState SkinButton::shownState() const {
    if (!isEnabled()) return ImageState::Disable;
    // A checked box shows down even under the pointer; so does a button
    // whose menu is open.
    const bool drawPressed = isDown() || (checkBoxMode() ? isChecked() : (m_menu && m_menuOpen));
    if (drawPressed) return ImageState::Down;
    if (m_hovering) return ImageState::Hover;
    return ImageState::Normal;
}

void SkinButton::paintEvent(QPaintEvent*) {
    // The parent's pixels under the button come from Qt's backing store,
    // which paints the parent first; no copy of them is kept here. The
    // button-face fill covers them in any case.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));

    // Read at every paint, so that a changed file or path shows at once; a
    // missing or unreadable file leaves the button face alone.
    const QString path = imagePath(shownState()).trimmed();
    if (path.isEmpty()) return;
    SkinImage image;
    if (image.loadFromFile(path)) image.drawStretched(painter, 0, 0, width(), height());
}

void SkinButton::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    // A drag that began elsewhere does not light the button up: hover
    // waits until the button is released and the pointer moves again.
    if ((event->buttons() & Qt::LeftButton) && !m_hovering) return;
    setHovering(rect().contains(event->position().toPoint()));
}

void SkinButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void SkinButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    setHovering(false);
}

void SkinButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Qt itself moves the focus off a button that is disabled.
    const bool disabled = event->type() == QEvent::EnabledChange && !isEnabled();
    const bool deactivated = event->type() == QEvent::ActivationChange && !isActiveWindow();
    if (disabled || deactivated) setHovering(false);
}

void SkinButton::setHovering(bool hovering) {
    if (m_hovering == hovering) return;
    m_hovering = hovering;
    update();
}

void SkinButton::handleClick() {
    setFocus(Qt::MouseFocusReason);
    // In check-box mode the toggle has already been made by the click
    // itself, and it is all that a click does.
    if (checkBoxMode()) return;
    if (m_menu) {
        popUpMenu();
        return;
    }
    if (!m_address.isEmpty() && m_openAddress) m_openAddress(QUrl::fromUserInput(m_address));
}

void SkinButton::popUpMenu() {
    m_menuOpen = true;
    repaint();
    // The chosen action reports itself (triggered) as the menu closes; what
    // it does may delete this button.
    const QPointer<SkinButton> self(this);
    m_menu->exec(mapToGlobal(QPoint(0, height())));
    if (!self) return;
    m_menuOpen = false;
    update();
}

void setCheckBoxImages(const QString& programFolder, SkinButton& button, int checkState) {
    const QString folder = programFolder + QStringLiteral("Resources.bundle/Images/CheckBox/");
    button.setImagePaths(folder + QStringLiteral("normal.png"), folder + QStringLiteral("hover.png"),
                         folder + QStringLiteral("down.png"), folder + QStringLiteral("disable.png"));
    button.setCheckState(checkState);
}
