#include "GalleryPictures.h"

std::vector<GalleryPicture> rowPictures() {
    return {};
}
