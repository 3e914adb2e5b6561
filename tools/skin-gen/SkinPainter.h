// Paints one picture of the skin's image folder.
#pragma once

#include <QImage>
#include <string>

#include "SkinImageTable.h"

// The button state a file name stands for: hover is drawn lighter, down
// darker and disable in grey; every other name is a picture of its own.
enum class ButtonState { Normal, Hover, Down, Disabled };
ButtonState buttonStateOfName(const std::string& name);

// The picture `name` of `set`, at the set's size, with straight
// (non-premultiplied) alpha.
QImage paintSkinImage(const ImageSet& set, const std::string& name);
