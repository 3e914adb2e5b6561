#include "GalleryPictures.h"

std::vector<GalleryPicture> comboPictures() {
    return {};
}
