#include "GalleryPictures.h"

std::vector<GalleryPicture> checkBoxPictures() {
    return {};
}
