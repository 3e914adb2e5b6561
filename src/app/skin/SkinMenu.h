// The skinned pop-up menu: a left strip with the item icons, a right part
// with the texts, an image behind the item under the pointer, separator
// images and a thin frame around the whole menu, all drawn from skin
// pictures with plain colours where a picture is missing.
#pragma once

#include "app/skin/SkinImage.h"

#include <QFont>
#include <QMenu>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QPainter;
class QRect;
class QStyleOptionMenuItem;

class SkinMenu : public QMenu {
    Q_OBJECT

public:
    explicit SkinMenu(QWidget* parent = nullptr);
    ~SkinMenu() override;
    SkinMenu(const SkinMenu&) = delete;
    SkinMenu& operator=(const SkinMenu&) = delete;

    // Appends an item showing `text` with the skin picture `iconName` (a
    // name for the skin cache; an empty or unreadable name shows no icon).
    // The answered action carries `commandId` as its data, so that the
    // action exec() or popup() chooses tells the command.
    QAction* appendTextItem(int commandId, const QString& text, const QString& iconName);
    // Appends a separator; its action carries command 0.
    QAction* appendSeparator();

    // The four background pictures, each taken from the skin cache with
    // nine-part margins of 2 on every side; a slot whose picture cannot be
    // read stays empty and is drawn with its plain colour. Setting a slot
    // again releases what it held.
    void setLeftBackground(const QString& name);
    void setRightBackground(const QString& name);
    void setSelectedBackground(const QString& name);
    void setSeparatorImage(const QString& name);
    // All four from `folder` (a skin cache name without the trailing slash):
    // "menu_left_bg.png", "menu_right_bg.png", "menu_selected.png" and
    // "menu_separtor.png".
    void setBackgroundsFromFolder(const QString& folder);

    // The sizes the menu gives its items: a separator is 0 wide and
    // (int)(3 * uiScaleY) high; a text item is (int)(37 * uiScaleX + the
    // text's width in the menu font) wide and (int)(24 * uiScaleY) high.
    // The menu itself is exactly as large as its items.
    static QSize separatorSize();
    QSize textItemSize(const QString& text) const;

    // The size the menu's style asks for an item described by `option`.
    QSize itemSize(const QStyleOptionMenuItem& option) const;

    const QFont& menuFont() const { return m_font; }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class ItemKind { Text, Separator };

    // One entry of the menu. The items never have submenus and never get a
    // second icon for the selected state, so neither is kept.
    struct Item {
        ItemKind kind = ItemKind::Text;
        QAction* action = nullptr;
        QString text;
        SkinImage* icon = nullptr;
    };

    struct ItemState {
        bool selected = false;
        bool disabled = false;
    };

    const Item* itemOf(const QAction* action) const;
    void setBackground(SkinImage*& slot, const QString& name);

    void drawItem(QPainter& painter, const Item& item, const QRect& rect, ItemState state) const;
    void drawBackgrounds(QPainter& painter, const QRect& rect) const;
    void drawSelection(QPainter& painter, const QRect& rect) const;
    void drawTextItem(QPainter& painter, const Item& item, const QRect& rect, ItemState state) const;
    void drawSeparator(QPainter& painter, const QRect& rect) const;
    void drawFrame(QPainter& painter, const QRect& rect) const;

    QFont m_font;
    SkinImage* m_leftBackground = nullptr;
    SkinImage* m_rightBackground = nullptr;
    SkinImage* m_selectedBackground = nullptr;
    SkinImage* m_separatorImage = nullptr;
    std::vector<std::unique_ptr<Item>> m_items;
};
