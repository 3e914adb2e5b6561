// Small helpers of the WordprocessingML writers: numbers that are always
// finite and of a size the markup can hold, and the w: elements and
// attributes most writers are made of.
#pragma once

#include <algorithm>
#include <cmath>

#include "docx/model/QdDocxNamespaces.h"
#include "foundation/QdXMLFileWriter.h"

// NaN and infinities (from untrusted input) become 0; other values are held
// within ±1e9 so that "%0.0f" stays a short integer.
inline double outputNumber(double value) {
    if (!std::isfinite(value)) return 0;
    return std::clamp(value, -1e9, 1e9);
}

// Points in twentieths of a point, as a double ready for "%0.0f".
inline double twips(double points) {
    return outputNumber(points * 20.0);
}

// Points in DrawingML's English metric units, ready for "%0.0f".
inline double emu(double points) {
    return outputNumber(points / 72.0 * 914400.0);
}

// VML writes opacities as fixed-point fractions with an "f" suffix, scaled by
// 65792 (257 × 256): 0.5 is "32896f".
inline constexpr double kVMLFractionScale = 65792.0;

inline void startWordElement(QdXMLFileWriter* writer, const char* name) {
    writer->writeStartElementNS(kWordNamespace, name);
}

inline void writeWordAttribute(QdXMLFileWriter* writer, const char* name, const char* value) {
    writer->writeAttributeNS(kWordNamespace, name, value);
}

// w:name = "%0.0f" of the value.
inline void writeWordNumber(QdXMLFileWriter* writer, const char* name, double value) {
    writer->writeAttributeNSFormat(kWordNamespace, name, "%0.0f", outputNumber(value));
}

// An empty w:element; with a value, carrying w:val.
inline void writeWordElement(QdXMLFileWriter* writer, const char* name, const char* value = nullptr) {
    startWordElement(writer, name);
    if (value) writeWordAttribute(writer, "val", value);
    writer->writeEndElement();
}
