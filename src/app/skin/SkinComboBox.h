// The skinned drop-down box of the option panel and the settings dialogs: a
// pick list (never editable) that paints its own outline and drop button
// from skin pictures and shows an icon, chosen by a word in the text, before
// the selection and before each item of its list.
#pragma once

#include "app/skin/SkinImage.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

class SkinComboItemDelegate;

// The icon files of a box, one per word that may occur in an item's text,
// and the one for texts with none of the words. An empty path shows no icon.
struct ComboIconPaths {
    QString docx;
    QString xlsx;
    QString pptx;
    QString csv;
    QString image;
    QString txt;
    QString html;
    QString rtf;
    QString defaultIconPath;
};

// The path of the first of "docx", "xlsx", "pptx", "csv", "txt", "rtf",
// "html", "Image" that occurs in `text` (compared with case), else the
// default path. A text naming two formats shows the earlier word's icon.
QString iconPathFor(const ComboIconPaths& paths, const QString& text);

// The 8-point "Microsoft YaHei" of the selection and the list items, drawn
// without smoothing so that its pixels keep the exact text colour.
QFont comboTextFont();

class SkinComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit SkinComboBox(QWidget* parent = nullptr);
    ~SkinComboBox() override;

    // Takes the skin pictures, sizes and colours; called once by the dialog
    // that owns the box, with the scale factors that hold then.
    void applyComboSkin();

    // Filled in by the dialog before the items: full file paths.
    ComboIconPaths iconPaths;

    // The icon for `text` (loaded once per path), null for none.
    QImage iconFor(const QString& text) const;

    // The height of every list item.
    int itemHeight() const { return m_itemHeight; }
    // Where the pointer counts as over the drop button.
    QRect buttonRect() const;
    // The box around the selection's icon and text.
    QRect selectionFieldRect() const;
    // Whether the list is open by a click on the box.
    bool isDropPressed() const { return m_dropPressed; }
    bool isOverButton() const { return m_overButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

signals:
    // The right mouse button was released over the open list: the row under
    // the pointer, -1 over no row.
    void listItemRightReleased(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOnButton(const QPoint& point) const;
    // The square of the drop button picture at the right end of the box.
    QRect buttonBox() const;
    const SkinImage* buttonImage() const;
    void paintSelectionField(QPainter& painter) const;
    void paintOutline(QPainter& painter) const;
    void watchPopup();
    void onListHidden();

    SkinImage* m_dropButtonNormal = nullptr;
    SkinImage* m_dropButtonHover = nullptr;
    SkinImage* m_dropButtonDown = nullptr;
    SkinImage* m_dropButtonDisabled = nullptr;
    bool m_dropPressed = false;
    bool m_overButton = false;
    int m_buttonWidth = 17;
    int m_selectionFieldHeight = 20;
    int m_itemHeight = 15;
    QColor m_frameColour{77, 153, 229};
    SkinComboItemDelegate* m_delegate = nullptr;
    mutable QHash<QString, QImage> m_icons;
};
