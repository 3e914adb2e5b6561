// Draws the items of a skinned box's open list: the selected item on the
// dark selection colour under the list selection picture, each with the
// icon its text chooses and the text in the box's item font.
#pragma once

#include "app/skin/SkinImage.h"

#include <QStyledItemDelegate>

class SkinComboBox;

class SkinComboItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SkinComboItemDelegate(SkinComboBox& owner);
    ~SkinComboItemDelegate() override;

    // Takes the selection picture (nine parts, margins of 3).
    void applySkin();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Every item is the box's item height high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    SkinComboBox& m_owner;
    SkinImage* m_selectedItemBackground = nullptr;
};
