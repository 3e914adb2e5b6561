// The scale factors of the skinned windows. Every size of the skin is a
// design size in pixels (drawn for a 765 x 572 main window) times one of
// them: horizontal sizes and font heights by `uiScaleX`, vertical sizes by
// `uiScaleY`.
#pragma once

// Both 1.0 until the main window sets them from its client size.
extern double uiScaleX;
extern double uiScaleY;

// A position plus a scaled design size: the sum is formed in doubles and
// truncated toward zero once, so that (int)(base + design * scale) never
// loses the fraction that truncating the scaled size alone would.
int scaledPosition(int base, double designPixels, double scale);

// A design size scaled horizontally or vertically, truncated toward zero.
inline int scaledX(double designPixels) {
    return scaledPosition(0, designPixels, uiScaleX);
}
inline int scaledY(double designPixels) {
    return scaledPosition(0, designPixels, uiScaleY);
}
