// The equality tests and measures that decide when two colours, borders,
// shadings or run formats count as the same. Stateless.
#pragma once

#include <cstdint>

struct QdDocxBorder;
struct QdDocxRunProperties;
struct QdDocxShading;
struct QdRGBA;

// Every component differs by less than 5.
bool colorsNearlyEqual(const QdRGBA& a, const QdRGBA& b);
// Every component differs by less than `tolerance`.
bool colorsWithinTolerance(const QdRGBA& a, const QdRGBA& b, int32_t tolerance);
bool compareBorders(const QdDocxBorder& a, const QdDocxBorder& b);
// The leading opacity is not compared.
bool shadingsEqual(const QdDocxShading& a, const QdDocxShading& b);
// The width rounded to quarter points times the number of lines the style
// draws (0, 1, 2 or 3).
float borderWidthForCount(const QdDocxBorder& border);
// Size within 1 point, colour, highlight, bold, italic, underline, strike,
// vertical alignment, how the text is painted and whether the PDF's font is
// one of symbols or sets every character in one width (code beside the
// signs of a formula font stays apart from them). Not the font name: which
// installed font a run is written in differs from machine to machine, and
// the layout's decisions that ask this must not.
bool runPropertiesEqual(const QdDocxRunProperties& a, const QdDocxRunProperties& b);
