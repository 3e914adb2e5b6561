// The skinned image button of the desktop program's panels and dialogs: a
// button that paints itself from four PNG files, one per state (normal,
// hover, down, disable), over the button-face colour. It shows the hover
// state while the pointer is over it, can act as a check box that toggles on
// each click, and on a click can pop up an attached menu or open an address.
#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>

class SkinButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class ImageState { Normal, Hover, Down, Disable };

    // Opens an address for a click; answers whether it could.
    using AddressOpener = std::function<bool(const QUrl&)>;

    explicit SkinButton(QWidget* parent = nullptr);
    ~SkinButton() override;

    // The full path of a state's PNG file. Surrounding white space is
    // ignored; the file is read at each paint, so a new path or a changed
    // file shows at the next one.
    void setImagePath(ImageState state, const QString& path);
    const QString& imagePath(ImageState state) const;
    void setImagePaths(const QString& normal, const QString& hover, const QString& down, const QString& disable);

    // In check-box mode a click toggles the check state.
    void setCheckBoxMode(bool on);
    bool checkBoxMode() const { return isCheckable(); }
    // 1 (checked) and 2 (indeterminate) check the box, any other state
    // clears it; outside check-box mode nothing changes.
    void setCheckState(int state);
    // 1 when checked, else 0.
    int checkState() const { return isChecked() ? 1 : 0; }

    // The menu that a click pops up at the button's bottom-left corner,
    // owned by the button. Its actions report the choice (triggered).
    void setMenu(std::unique_ptr<QMenu> menu);
    QMenu* menu() const { return m_menu.get(); }
    bool isMenuOpen() const { return m_menuOpen; }

    // The address that a click opens, when the button is neither a check
    // box nor has a menu.
    void setAddress(const QString& address) { m_address = address; }
    const QString& address() const { return m_address; }
    // Replaces the desktop's opener (tests watch the calls with it).
    void setAddressOpener(AddressOpener opener);

    bool isHovering() const { return m_hovering; }
    // The state whose image the next paint draws.
    ImageState shownState() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void handleClick();
    void popUpMenu();
    void setHovering(bool hovering);

    std::array<QString, 4> m_imagePaths;
    bool m_hovering = false;
    std::unique_ptr<QMenu> m_menu;
    bool m_menuOpen = false;
    QString m_address;
    AddressOpener m_openAddress;
};

// Makes `button` a skinned check box: its four images become the CheckBox
// set below `programFolder` (which ends with a slash), and in check-box mode
// its check state becomes `checkState` (as setCheckState).
void setCheckBoxImages(const QString& programFolder, SkinButton& button, int checkState);
