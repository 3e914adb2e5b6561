/*
 * Holds the shared scale factors and the one truncating conversion.
 */
#include "app/skin/SkinScale.h"

double uiScaleX = 1.0;
double uiScaleY = 1.0;

int scaledPosition(int base, double designPixels, double scale) {
    return static_cast<int>(static_cast<double>(base) + designPixels * scale);
}
