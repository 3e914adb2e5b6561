#include "app/skin/SkinMenu.h"

#include "app/skin/SkinMenuStyle.h"
#include "app/skin/SkinResources.h"
#include "app/skin/SkinScale.h"

#include <QAction>
#include <QColor>
#include <QFontMetrics>
#include <QLine>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

const QColor kTextColour(0, 0, 0);
const QColor kSelectedTextColour(255, 255, 255);
const QColor kDisabledTextColour(128, 128, 128);
const QColor kStripFallback(255, 255, 255);
const QColor kSelectionFallback(213, 231, 242);
// Separators without a picture are filled in the frame's light grey.
const QColor kSeparatorFillColour(237, 239, 238);
const QColor kFrameColour(237, 239, 238);

const int kBackgroundMargin = 2;

// The design sizes of an item, in pixels at scale 1.
const double kIconStripWidth = 24.0;
const double kIconSize = 16.0;
const double kTextGap = 8.0;
const double kTextRightGap = 5.0;
const double kTextItemExtraWidth = 37.0;
const double kTextItemHeight = 24.0;
const double kSeparatorHeight = 3.0;

}  // namespace

SkinMenu::SkinMenu(QWidget* parent) : QMenu(parent), m_font(skinResources().createFont(scaledX(12))) {
    // No platform border and no platform shadow: the skin draws its own
    // frame. The style takes away the panel frame and margins as well, so
    // the window is exactly as large as its items; nothing has to trim the
    // size the platform would propose for a bordered menu.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    auto* style = new SkinMenuStyle;
    style->setParent(this);
    setStyle(style);
    setContentsMargins(0, 0, 0, 0);
    setFont(m_font);
}

SkinMenu::~SkinMenu() {
    SkinResources& resources = skinResources();
    for (const auto& item : m_items) resources.releaseImage(item->icon);
    for (SkinImage** slot : {&m_leftBackground, &m_rightBackground, &m_selectedBackground, &m_separatorImage})
        resources.releaseImage(*slot);
}

QAction* SkinMenu::appendTextItem(int commandId, const QString& text, const QString& iconName) {
    auto item = std::make_unique<Item>();
    item->kind = ItemKind::Text;
    item->text = text;
    item->icon = skinResources().acquireImage(iconName);
    // The action's text only serves the keyboard: an ampersand of the item
    // is a plain character, not a mnemonic.
    QString actionText = text;
    actionText.replace(QLatin1Char('&'), QStringLiteral("&&"));
    item->action = addAction(actionText);
    item->action->setData(commandId);
    m_items.push_back(std::move(item));
    return m_items.back()->action;
}

QAction* SkinMenu::appendSeparator() {
    auto item = std::make_unique<Item>();
    item->kind = ItemKind::Separator;
    item->action = addSeparator();
    item->action->setData(0);
    m_items.push_back(std::move(item));
    return m_items.back()->action;
}

void SkinMenu::setLeftBackground(const QString& name) {
    setBackground(m_leftBackground, name);
}

void SkinMenu::setRightBackground(const QString& name) {
    setBackground(m_rightBackground, name);
}

void SkinMenu::setSelectedBackground(const QString& name) {
    setBackground(m_selectedBackground, name);
}

void SkinMenu::setSeparatorImage(const QString& name) {
    setBackground(m_separatorImage, name);
}

void SkinMenu::setBackgroundsFromFolder(const QString& folder) {
    const QString prefix = folder + QLatin1Char('/');
    setLeftBackground(prefix + QStringLiteral("menu_left_bg.png"));
    setRightBackground(prefix + QStringLiteral("menu_right_bg.png"));
    setSelectedBackground(prefix + QStringLiteral("menu_selected.png"));
    setSeparatorImage(prefix + QStringLiteral("menu_separtor.png"));
}

void SkinMenu::setBackground(SkinImage*& slot, const QString& name) {
    skinResources().releaseImage(slot);
    slot = skinResources().acquireImage(name);
    if (slot)
        slot->ninePartMargins = QMargins(kBackgroundMargin, kBackgroundMargin, kBackgroundMargin, kBackgroundMargin);
    update();
}

QSize SkinMenu::separatorSize() {
    return QSize(0, scaledY(kSeparatorHeight));
}

QSize SkinMenu::textItemSize(const QString& text) const {
    const int textWidth = QFontMetrics(m_font).horizontalAdvance(text);
    return QSize(scaledPosition(textWidth, kTextItemExtraWidth, uiScaleX), scaledY(kTextItemHeight));
}

QSize SkinMenu::itemSize(const QStyleOptionMenuItem& option) const {
    if (option.menuItemType == QStyleOptionMenuItem::Separator) return separatorSize();
    return textItemSize(option.text);
}

void SkinMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    // The item's own text is what is measured, not the action's escaped one.
    const Item* item = itemOf(action);
    if (item && item->kind == ItemKind::Text) option->text = item->text;
}

const SkinMenu::Item* SkinMenu::itemOf(const QAction* action) const {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [action](const std::unique_ptr<Item>& item) { return item->action == action; });
    return found == m_items.end() ? nullptr : found->get();
}

void SkinMenu::paintEvent(QPaintEvent* event) {
    // Qt's backing store buffers the painting, so the items are drawn
    // straight onto the widget.
    QPainter painter(this);
    for (const auto& item : m_items) {
        const QRect rect = actionGeometry(item->action);
        if (rect.isEmpty() || !event->rect().intersects(rect)) continue;
        ItemState state;
        state.selected = item->action == activeAction();
        state.disabled = !item->action->isEnabled();
        // Each item paints only its own rectangle, including its share of
        // the menu's frame.
        painter.save();
        painter.setClipRect(rect);
        drawItem(painter, *item, rect, state);
        painter.restore();
    }
}

// The items never have submenus nor check marks, so there is no submenu
// arrow to draw and no checked background.
void SkinMenu::drawItem(QPainter& painter, const Item& item, const QRect& rect, ItemState state) const {
    drawBackgrounds(painter, rect);
    if (state.selected && !state.disabled && item.kind != ItemKind::Separator) drawSelection(painter, rect);
    if (item.kind == ItemKind::Text) drawTextItem(painter, item, rect, state);
    if (item.kind == ItemKind::Separator) drawSeparator(painter, rect);
    drawFrame(painter, rect);
}

// The left strip behind the icons and the right part behind the texts; the
// left strip starts at the item's left edge but ends at a fixed x.
void SkinMenu::drawBackgrounds(QPainter& painter, const QRect& rect) const {
    const double sx = uiScaleX;
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int height = rect.height();
    const int stripWidth = scaledX(kIconStripWidth);
    if (m_leftBackground) {
        m_leftBackground->drawNinePart(painter, QRect(left, top, stripWidth - left, height));
    } else {
        painter.fillRect(QRect(left, top, stripWidth, height), kStripFallback);
    }
    if (m_rightBackground) {
        const int x = scaledPosition(left, kIconStripWidth, sx);
        m_rightBackground->drawNinePart(painter, QRect(x, top, right - x - left, height));
    } else {
        painter.fillRect(QRect(static_cast<int>(left + kIconStripWidth * sx), top,
                               static_cast<int>(right - left - kIconStripWidth * sx), height),
                         kStripFallback);
    }
}

void SkinMenu::drawSelection(QPainter& painter, const QRect& rect) const {
    const int left = rect.x();
    const int right = rect.x() + rect.width();
    if (m_selectedBackground) {
        m_selectedBackground->drawNinePart(painter,
                                           QRect(left + 2, rect.y() + 2, right - 2 * left - 4, rect.height() - 4));
    } else {
        painter.fillRect(QRect(left + 2, rect.y() + 2, rect.width() - 4, rect.height() - 4), kSelectionFallback);
    }
}

void SkinMenu::drawTextItem(QPainter& painter, const Item& item, const QRect& rect, ItemState state) const {
    const double sx = uiScaleX;
    const double sy = uiScaleY;
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int height = rect.height();
    if (item.icon) {
        const int x = static_cast<int>((scaledX(kIconStripWidth) - left - kIconSize * sx) * 0.5);
        const int y = static_cast<int>((height - kIconSize * sy) * 0.5 + top);
        item.icon->drawStretched(painter, x, y, scaledX(kIconSize), scaledY(kIconSize));
    }
    QColor colour = kTextColour;
    if (state.disabled) {
        colour = kDisabledTextColour;
    } else if (state.selected) {
        colour = kSelectedTextColour;
    }
    const int textLeft = static_cast<int>(kIconStripWidth * sx + left + kTextGap * sx);
    const int textRight = static_cast<int>(right - kTextRightGap * sx);
    painter.setFont(m_font);
    painter.setPen(colour);
    painter.drawText(QRect(textLeft, top, textRight - textLeft, height),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, item.text);
}

// The separator picture sits one pixel below the row's top and is two pixels
// lower than the row; the two short lines carry the frame's sides across
// the row.
void SkinMenu::drawSeparator(QPainter& painter, const QRect& rect) const {
    const double sx = uiScaleX;
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    const int x = static_cast<int>(kIconStripWidth * sx + left + kTextGap * sx);
    if (m_separatorImage) {
        m_separatorImage->drawNinePart(
            painter, QRect(x, top + 1, static_cast<int>(right - kTextRightGap * sx) - x, rect.height() - 2));
    } else {
        painter.fillRect(
            QRect(x, top + 1, static_cast<int>(right - left - kTextItemExtraWidth * sx), rect.height() - 2),
            kSeparatorFillColour);
    }
    drawSkinLine(painter, QLine(left, top, left + 1, bottom + 1));
    drawSkinLine(painter, QLine(right - 1, top, right, bottom + 1));
}

// The outline of the whole menu, one pixel wide inside the rectangle from
// (0, 0) to the item's right edge and down to the menu's height as this item
// reckons it: its own height for every text entry and a separator's measured
// height for each separator. (Three unrounded design pixels per separator
// would reach below the menu at scales such as 1.25 and lose the bottom
// line.) The clipping keeps the part that crosses the item.
void SkinMenu::drawFrame(QPainter& painter, const QRect& rect) const {
    const int entries = static_cast<int>(actions().size());
    const int separators =
        static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const std::unique_ptr<Item>& item) {
            return item->kind == ItemKind::Separator;
        }));
    const int frameRight = rect.x() + rect.width();
    const int frameBottom = rect.height() * (entries - separators) + separatorSize().height() * separators;
    if (frameRight <= 0 || frameBottom <= 0) return;
    painter.setPen(QPen(kFrameColour, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline of a QRect covers its width plus one column.
    painter.drawRect(QRect(0, 0, frameRight - 1, frameBottom - 1));
}
