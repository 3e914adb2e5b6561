/*
 * Paints and measures the items of the box's open list, asking the owning box for the icon and the
 * item height at each call. applySkin() has to run before the selected item can show its picture;
 * until then, or when the picture cannot be had, paint() leaves that item on its plain fill. One
 * picture from the skin cache is held at a time and given back on replacement and on destruction.
 */
#include "app/skin/SkinComboItemDelegate.h"

#include "app/skin/SkinComboBox.h"
#include "app/skin/SkinResources.h"
#include "app/skin/SkinScale.h"

#include <QPainter>

namespace {

const QColor kSelectedFill(10, 36, 106);
const QColor kTextColour(0, 0, 0);
const QColor kSelectedTextColour(255, 255, 255);
const int kSelectionMargin = 3;

}  // namespace

SkinComboItemDelegate::SkinComboItemDelegate(SkinComboBox& owner) : QStyledItemDelegate(&owner), m_owner(owner) {}

// The box is the parent, and QObject deletes remaining children after the SkinComboBox destructor
// has run, so m_owner must not be used here.
SkinComboItemDelegate::~SkinComboItemDelegate() {
    skinResources().releaseImage(m_selectedItemBackground);
}

void SkinComboItemDelegate::applySkin() {
    SkinImage* selection =
        skinResources().acquireImage(QStringLiteral("Resources.bundle/Images/Option/ComboBox/listitem_select.png"));
    if (selection)
        selection->ninePartMargins = QMargins(kSelectionMargin, kSelectionMargin, kSelectionMargin, kSelectionMargin);
    // The old picture goes back only once the new one is acquired, so repeated calls still hold
    // one; the first call passes null here.
    skinResources().releaseImage(m_selectedItemBackground);
    m_selectedItemBackground = selection;
}

void SkinComboItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QRect item = option.rect;
    const int w = item.width();
    const int h = item.height();
    const bool selected = option.state & QStyle::State_Selected;
    // The item is composed at its own size and laid onto its rectangle; a
    // selected item with its picture lands one pixel inside, so the list's
    // white shows as a thin gap between selection and neighbours.
    const bool framed = selected && m_selectedItemBackground;
    const QRect target = framed ? item.adjusted(1, 1, -1, -1) : item;

    painter->save();
    painter->setClipRect(target);
    painter->translate(target.topLeft());
    painter->fillRect(QRect(0, 0, w, h), selected ? kSelectedFill : QColor(Qt::white));
    if (framed) m_selectedItemBackground->drawNinePart(*painter, QRect(0, 0, w - 2, h - 2));

    const QString text = index.data(Qt::DisplayRole).toString();
    const QImage icon = m_owner.iconFor(text);
    // An icon taller than the item starts above it and is cut by the clip: h = 15 at scale 1 gives
    // -1.5, truncated to -1.
    const int iconTop = static_cast<int>((h - 18 * uiScaleY) * 0.5);
    if (!icon.isNull()) painter->drawImage(QRect(0, iconTop, scaledX(18), scaledY(18)), icon);

    const int textLeft = icon.isNull() ? scaledX(5) : scaledX(25);
    // The text ends 8 scaled pixels before the right edge: at scale 1, an item 100 wide stops it
    // at 92.
    const int textRight = scaledPosition(w, -8, uiScaleX);
    painter->setFont(comboTextFont());
    painter->setPen(selected ? kSelectedTextColour : kTextColour);
    painter->drawText(QRect(textLeft, 0, textRight - textLeft, h),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

QSize SkinComboItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_owner.itemHeight());
}
