// The pictures of the skin gallery: each skinned control drawn in the states
// worth looking at, grabbed at scale 1.0 from widgets on the offscreen
// platform. Each family of controls makes its own pictures.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

struct GalleryPicture {
    QString name;
    QImage image;
};

// checkbox-{unchecked,checked,unchecked-hover,checked-hover,
// unchecked-disabled,checked-disabled}
std::vector<GalleryPicture> checkBoxPictures();
// row-{ready,converting-45,success,failed}: the visible columns of one row
std::vector<GalleryPicture> rowPictures();
// menu-app, menu-row, menu-row-noimages
std::vector<GalleryPicture> menuPictures();
// combo-format, combo-format-disabled, combo-language-open
std::vector<GalleryPicture> comboPictures();
