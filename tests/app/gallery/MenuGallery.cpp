#include "GalleryPictures.h"

std::vector<GalleryPicture> menuPictures() {
    return {};
}
