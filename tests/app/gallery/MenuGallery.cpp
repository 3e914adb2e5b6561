/*
 * Draws the application menu and the row menu from fixed tables of entries. Each table is turned
 * into a SkinMenu, which is sized, given an active item and grabbed without being opened. The row
 * menu is drawn a second time without background images, from the same entries and icons, so that
 * the two pictures differ only in the backgrounds.
 */
#include "GalleryPictures.h"
#include "app/skin/SkinMenu.h"

#include <QAction>

namespace {

// In a separator the text and icon are null, so `command` has to be tested before either is read.
struct MenuEntry {
    int command;  // 0 for a separator
    const char* text;
    const char* icon;
};

// The folders carry no trailing slash; menuPicture adds it before each icon name.
const char* const kAppMenuFolder = "Resources.bundle/Images/Caption/menu";
const char* const kRowMenuFolder = "Resources.bundle/Images/ListCtrl/Menu";

const MenuEntry kAppMenu[] = {
    {32791, "Preferences", "advanced.png"},
    {32779, "User Manual", "manual.png"},
    {32785, "Technical Support...", "feedback.png"},
    {0, nullptr, nullptr},
    {32784, "Check for Updates...", "update.png"},
    {32787, "Visit the Product Page...", "website.png"},
    {0, nullptr, nullptr},
    {32786, "Follow us...", "followus.png"},
    {32778, "About this App", "about.png"},
    {32788, "Quit this App", "quit.png"},
};

const MenuEntry kRowMenu[] = {
    {32780, "Delete", "delete.png"},         {0, nullptr, nullptr},
    {32781, "Open Sourece File", "pdf.png"}, {32790, "Open Sourece Directory", "dir.png"},
    {32782, "Open Output File", "docx.png"}, {32783, "Open Output Directory", "dir-output.png"},
};

// The menu drawn at its own size with its first enabled item under the
// pointer. The icons always come from `folder`; the backgrounds only when
// `withBackgrounds` is set, otherwise their plain colours show.
template <size_t N>
QImage menuPicture(const MenuEntry (&entries)[N], const QString& folder, bool withBackgrounds) {
    SkinMenu menu;
    // The table comes in by reference, so its length N is known and the loop needs no end marker.
    for (const MenuEntry& entry : entries) {
        if (entry.command == 0) {
            menu.appendSeparator();
        } else {
            menu.appendTextItem(entry.command, QString::fromLatin1(entry.text),
                                folder + QLatin1Char('/') + QString::fromLatin1(entry.icon));
        }
    }
    if (withBackgrounds) menu.setBackgroundsFromFolder(folder);
    // The menu is never opened, so the style has to be applied here, before sizeHint() measures
    // the items, and the size set by hand.
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    // Making an action active highlights it without a pointer. Separators are skipped and the loop
    // stops at the first match, which in the application menu is "Preferences" if it is enabled.
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isEnabled()) continue;
        menu.setActiveAction(action);
        break;
    }
    return menu.grab().toImage();
}

}  // namespace

std::vector<GalleryPicture> menuPictures() {
    const QString appFolder = QString::fromLatin1(kAppMenuFolder);
    const QString rowFolder = QString::fromLatin1(kRowMenuFolder);
    std::vector<GalleryPicture> pictures;
    pictures.push_back({QStringLiteral("menu-app"), menuPicture(kAppMenu, appFolder, true)});
    pictures.push_back({QStringLiteral("menu-row"), menuPicture(kRowMenu, rowFolder, true)});
    pictures.push_back({QStringLiteral("menu-row-noimages"), menuPicture(kRowMenu, rowFolder, false)});
    return pictures;
}
