/*
 * Draws a skinned check box in six states, each on a fresh widget that is grabbed without being
 * shown, and returns the images with their names.
 */
#include "GalleryPictures.h"
#include "app/skin/SkinButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>

namespace {

// A 16 x 16 skinned check box with the program's CheckBox images, drawn in
// one state.
GalleryPicture checkBoxPicture(const QString& name, bool checked, bool hovered, bool disabled) {
    SkinButton box;
    box.resize(16, 16);
    box.setCheckBoxMode(true);
    setCheckBoxImages(QCoreApplication::applicationDirPath() + QStringLiteral("/"), box, checked ? 1 : 0);
    // No pointer is over the box, so the hover comes from a move event sent straight to it, with
    // no button held. (8, 8) is the middle of the 16 x 16 box.
    if (hovered) {
        const QPoint centre(8, 8);
        QMouseEvent move(QEvent::MouseMove, centre, box.mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&box, &move);
    }
    // Disabling comes after the move event, because a disabled Qt widget drops mouse events.
    box.setEnabled(!disabled);
    return {name, box.grab().toImage()};
}

}  // namespace

std::vector<GalleryPicture> checkBoxPictures() {
    return {
        checkBoxPicture(QStringLiteral("checkbox-unchecked"), false, false, false),
        checkBoxPicture(QStringLiteral("checkbox-checked"), true, false, false),
        checkBoxPicture(QStringLiteral("checkbox-unchecked-hover"), false, true, false),
        checkBoxPicture(QStringLiteral("checkbox-checked-hover"), true, true, false),
        checkBoxPicture(QStringLiteral("checkbox-unchecked-disabled"), false, false, true),
        checkBoxPicture(QStringLiteral("checkbox-checked-disabled"), true, false, true),
    };
}
