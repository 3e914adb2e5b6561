#include "GalleryPictures.h"
#include "app/dialogs/OcrLanguageList.h"
#include "app/skin/SkinComboBox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

namespace {

// The option panel's background behind its boxes.
const QColor kPanelColour(245, 245, 248);
const QSize kBoxSize(200, 26);

QString comboIconPath(const char* name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Resources.bundle/Images/Option/ComboBox/") +
           QLatin1String(name);
}

// A panel holding one box, its look settled before the box is filled.
struct PanelWithBox {
    PanelWithBox() : box(&panel) {
        panel.setAutoFillBackground(true);
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, kPanelColour);
        panel.setPalette(palette);
        panel.resize(kBoxSize.width() + 20, kBoxSize.height() + 20);
        box.setGeometry(QRect(QPoint(10, 10), kBoxSize));
        box.applyComboSkin();
    }
    QImage picture() { return panel.grab(box.geometry()).toImage(); }

    QWidget panel;
    SkinComboBox box;
};

// The output format box: Word and text show their icons, HTML none.
void fillFormatBox(SkinComboBox& box) {
    box.iconPaths.docx = comboIconPath("docx.png");
    box.iconPaths.txt = comboIconPath("txt.png");
    box.iconPaths.defaultIconPath = comboIconPath("docx.png");
    box.addItem(QStringLiteral("Microsoft Word(.docx)"));
    box.addItem(QStringLiteral("UTF-8 Plain Text(.txt)"));
    box.addItem(QStringLiteral("Web Source Files(.html)"));
    box.setCurrentIndex(0);
}

// The primary OCR language box: every language under the earth icon.
void fillLanguageBox(SkinComboBox& box) {
    box.iconPaths.defaultIconPath = comboIconPath("earth.png");
    fillLanguageCombo(box, false);
    box.setCurrentIndex(0);
}

// The box and its open list in one picture, each where the screen has it.
QImage openBoxPicture(PanelWithBox& panel) {
    panel.panel.show();
    // An unexposed panel gives an empty picture, which the gallery's check
    // reports.
    if (!QTest::qWaitForWindowExposed(&panel.panel)) return {};
    // Opened by a click, as a user would, so the button shows pressed.
    QTest::mouseClick(&panel.box, Qt::LeftButton, Qt::NoModifier, QPoint(10, kBoxSize.height() / 2));
    QWidget* list = panel.box.view()->window();
    const QRect boxArea(panel.box.mapToGlobal(QPoint(0, 0)), panel.box.size());
    const QRect listArea = list->frameGeometry();
    const QRect whole = boxArea.united(listArea);
    QImage picture(whole.size(), QImage::Format_ARGB32);
    picture.fill(kPanelColour);
    QPainter painter(&picture);
    painter.drawImage(boxArea.topLeft() - whole.topLeft(), panel.picture());
    painter.drawImage(listArea.topLeft() - whole.topLeft(), list->grab().toImage());
    painter.end();
    panel.box.hidePopup();
    return picture;
}

}  // namespace

std::vector<GalleryPicture> comboPictures() {
    std::vector<GalleryPicture> pictures;
    {
        PanelWithBox format;
        fillFormatBox(format.box);
        pictures.push_back({QStringLiteral("combo-format"), format.picture()});
        format.box.setEnabled(false);
        pictures.push_back({QStringLiteral("combo-format-disabled"), format.picture()});
    }
    PanelWithBox language;
    fillLanguageBox(language.box);
    pictures.push_back({QStringLiteral("combo-language-open"), openBoxPicture(language)});
    return pictures;
}
