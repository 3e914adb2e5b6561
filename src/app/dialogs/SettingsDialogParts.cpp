/*
 * Creates the controls of the settings dialogs as children of the dialog passed in, so Qt deletes
 * them with it and the returned pointers are not owned by the caller. Each builder takes design
 * pixels and places its control through scaledRect; there is no layout object, so positions are
 * absolute and setUpSettingsDialog fixes the window size to match. Labels get their font and
 * colour from styleLabel. The builders connect no signals: each dialog connects its own OK button
 * and passes the result of its save to confirmSettingsSaved.
 */
#include "app/dialogs/SettingsDialogParts.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

#include "app/skin/SkinButton.h"
#include "app/skin/SkinComboBox.h"
#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "app/ui/Prompts.h"

namespace {

// The side of a check box's square and the gap before its label.
constexpr int kCheckBoxSide = 16;
constexpr int kCheckBoxLabelGap = 8;
constexpr int kCheckBoxLabelWidth = 360;

// Places a design rectangle: each far edge is the scaled near edge plus the
// scaled size, truncated once (scaledPosition).
QRect scaledRect(const QRect& design) {
    // QRect takes its bottom right corner as the last pixel inside, hence the - 1. At scale 1 a
    // left edge of 30 and a width of 100 give a right edge of 129, which is again 100 pixels wide.
    const int left = scaledX(design.left());
    const int top = scaledY(design.top());
    return QRect(QPoint(left, top), QPoint(scaledPosition(left, design.width(), uiScaleX) - 1,
                                           scaledPosition(top, design.height(), uiScaleY) - 1));
}

QFont settingsFont(SettingsFont kind) {
    QFont font(interfaceFontFamily());
    // Drawn without smoothing, so that the text keeps its exact colours.
    font.setStyleStrategy(QFont::NoAntialias);
    switch (kind) {
        case SettingsFont::Title:
            // Font sizes follow the horizontal scale only, and are set in pixels so that they keep
            // in step with the scaled rectangles.
            font.setPixelSize(scaledX(24));
            font.setWeight(QFont::ExtraBold);
            break;
        case SettingsFont::Heading:
            font.setPixelSize(scaledX(14));
            font.setWeight(QFont::Bold);
            break;
        case SettingsFont::Text:
            font.setPixelSize(scaledX(12));
            break;
    }
    return font;
}

// A check box's label: a click on it is a click on the box.
class CheckBoxLabel : public QLabel {
public:
    CheckBoxLabel(const QString& text, SkinButton& box, QWidget* parent) : QLabel(text, parent), m_box(box) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        // Only a left button released inside the label counts, so dragging off the label before
        // letting go cancels the click. It goes through the box's own click(), which keeps the
        // state in the box alone.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_box.click();
    }

private:
    // Not owned: box and label are both children of the same dialog.
    SkinButton& m_box;
};

void styleLabel(QLabel& label, SettingsFont font, const QColor& color) {
    label.setFont(settingsFont(font));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
    label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace

void setUpSettingsDialog(QDialog& dialog, const QString& title, int designWidth, int designHeight) {
    dialog.setWindowTitle(title);
    dialog.setFixedSize(scaledX(designWidth), scaledY(designHeight));
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, kSettingsFaceColor);
    // The skinned buttons paint their images over the button face.
    palette.setColor(QPalette::Button, kSettingsFaceColor);
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

QLabel* addSettingsLabel(QDialog& dialog, SettingsFont font, const QColor& color, const QString& text,
                         const QRect& designRect) {
    auto* label = new QLabel(text, &dialog);
    styleLabel(*label, font, color);
    // This has to come after styleLabel, which centres text vertically; a wrapped hint starts at
    // the top of its rectangle instead.
    if (font == SettingsFont::Text) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    label->setGeometry(scaledRect(designRect));
    return label;
}

SkinComboBox* addSettingsList(QDialog& dialog, const QRect& designRect, const QString& iconPath) {
    auto* list = new SkinComboBox(&dialog);
    list->iconPaths.defaultIconPath = iconPath;
    list->applyComboSkin();
    // Only the position and width of this rectangle are used; the design height the caller passes
    // has no effect on the list.
    const QRect place = scaledRect(designRect);
    // The skin fixes the box's height.
    list->setGeometry(QRect(place.topLeft(), QSize(place.width(), list->sizeHint().height())));
    return list;
}

SkinButton* addSettingsCheckBox(QDialog& dialog, const QString& text, const QColor& labelColor, int designLeft,
                                int designTop, int checkState) {
    auto* box = new SkinButton(&dialog);
    box->setCheckBoxMode(true);
    // The box has no text of its own, as the visible label is a separate widget, so assistive
    // tools get the name from here.
    box->setAccessibleName(text);
    setCheckBoxImages(programFolder(), *box, checkState);
    box->setGeometry(scaledRect(QRect(designLeft, designTop, kCheckBoxSide, kCheckBoxSide)));

    auto* label = new CheckBoxLabel(text, *box, &dialog);
    styleLabel(*label, SettingsFont::Text, labelColor);
    // The label is 2 pixels taller than the box at each end, so both share a centre line: a box at
    // 70 covers 70 to 86 and its label 68 to 88. With a left edge of 30 the text starts at 30 + 16
    // + 8 = 54.
    label->setGeometry(scaledRect(
        QRect(designLeft + kCheckBoxSide + kCheckBoxLabelGap, designTop - 2, kCheckBoxLabelWidth, kCheckBoxSide + 4)));
    return box;
}

SkinButton* addSettingsOkButton(QDialog& dialog, int designLeft, int designTop) {
    auto* button = new SkinButton(&dialog);
    button->setText(QStringLiteral("OK"));
    const QString folder = QStringLiteral("Settings/");
    button->setImagePaths(
        skinImageFile(folder + QStringLiteral("normal.png")), skinImageFile(folder + QStringLiteral("hover.png")),
        skinImageFile(folder + QStringLiteral("down.png")), skinImageFile(folder + QStringLiteral("disable.png")));
    button->setGeometry(scaledRect(QRect(designLeft, designTop, 68, 20)));
    return button;
}

bool confirmSettingsSaved(QDialog& dialog, const SettingsSaveResult& result) {
    if (result.saved) return true;
    // The reason from the save goes on a second line under the fixed sentence. The dialog is not
    // closed here; callers return on false, which leaves it open.
    prompts().message(&dialog, QStringLiteral("The settings could not be saved.\n") + result.message,
                      dialog.windowTitle(), PromptIcon::Warning);
    return false;
}
