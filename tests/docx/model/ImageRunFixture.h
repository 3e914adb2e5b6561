// A bare image run: a box and nothing more, for the tests that place,
// copy, write or merge image runs; and the owned strings they carry.
#pragma once

#include <cstdint>
#include <string>

#include "QdDocxImageInfo.h"
#include "QdDocxRunImage.h"
#include "QdRef.h"
#include "QdString.h"

inline QdRef<QdString> stringOf(const std::string& text) {
    return QdRef<QdString>::adopt((new QdString())->initWithBytes(static_cast<int32_t>(text.size()), text.data()));
}

// An image run whose picture stands in `box`, upright, with no file.
inline QdRef<QdDocxRunImage> imageRunIn(QdRect box) {
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo());
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    QdRef<QdDocxRunImage> run = QdRef<QdDocxRunImage>::adopt(new QdDocxRunImage());
    run->setPictInfo(info.get());
    return run;
}
