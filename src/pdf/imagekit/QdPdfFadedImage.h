// Faded saving: an image file drawn at a constant opacity, saved with that
// opacity in its own alpha, so that whoever shows the picture fades it.
#pragma once

class QdString;

// The image with every pixel's alpha multiplied by `opacity` (0 to 1),
// saved as "IMG_<name>_Faded_<random>.PNG" in the folder. Answers the new
// file's path (a new reference for the caller), or null when the opacity is
// not below 1, the file cannot be read or the copy cannot be saved.
QdString* QdPdfSaveFadedImage(const QdString* imagePath, float opacity, const char* name, const QdString* folder);
