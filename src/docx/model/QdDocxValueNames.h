// The tables that turn the model's small integer codes into WordprocessingML
// attribute values, and the choice of a dash style name from a dash pattern.
// Stateless; safe on any thread.
#pragma once

#include <cstdint>

class QdArray;

// The drawing markup the writers produce: 2006 is VML, the only form built.
inline constexpr int wordVersion = 2006;

// Each answers a constant text; a code outside its table gives the table's
// fallback (negative codes included).
const char* booleanName(int32_t code);
const char* frameAnchorName(int32_t code);
const char* heightRuleName(int32_t code);
const char* tableLayoutName(int32_t code);
const char* mergeStateName(int32_t code);
const char* alignmentName(int32_t code);
const char* verticalAlignmentName(int32_t code);
const char* widthTypeName(int32_t code);
// Null for a code outside 0 ... 4.
const char* justificationName(int32_t code);
const char* borderStyleName(int32_t code);
const char* shadingPatternName(int32_t code);

// The dash style for a pattern of QdNumber segment lengths drawn with a line
// of `lineWidth`: a VML dashstyle name for markup version 2006, a DrawingML
// preset name for any other version; null for a null or empty pattern.
const char* DashTypeName(const QdArray* dashPattern, float lineWidth, int32_t markupVersion);
