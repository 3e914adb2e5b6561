// QdDocxParagraphProperties: the formatting of a paragraph, copied by value,
// with its maker of defaults, the tab-stop record, and the w:pPr writer.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxRunProperties.h"

class QdXMLFileWriter;
struct QdDocxSectionProperties;

struct QdDocxParagraphProperties {
    // A constructed record is a cleared one: everything empty or 0, the mark
    // run properties cleared.
    void clear() { *this = QdDocxParagraphProperties(); }

    // Not written.
    char styleId[128] = {};
    uint8_t flag = 0;
    // The paragraph's text as a whole: the reference of the run CSS.
    QdDocxRunProperties markRunProperties;
    // Points.
    float spaceBefore = 0;
    float spaceAfter = 0;
    // Line pitch in points.
    float lineSpacing = 0;
    // "exact" or "auto".
    char lineRule[16] = {};
    // The font size an "auto" line spacing is measured against.
    float lineFontSize = 0;
    // Points; negative for a hanging indent.
    float firstLineIndent = 0;
    float leftIndent = 0;
    float rightIndent = 0;
    // Index into justificationName: 0 left, 1 right, 2 center, 3 both, 4 distribute.
    int32_t alignment = 0;
    // Written when greater than 0.
    int32_t outlineLevel = 0;
    int32_t numberingLevel = 0;
    // 0: no list.
    int32_t numberingId = 0;
    char textDirectionName[16] = {};
    char textAlignName[16] = {};
    int32_t reservedValues[2] = {};
};

// styleId "null", line spacing 12 "exact", textDirectionName "none",
// textAlignName "left".
QdDocxParagraphProperties makeDefaultParagraphProperties();

// One tab stop of a paragraph as the w:pPr writer takes it.
struct QdDocxTabStop {
    // "none"; not written.
    char leader[16] = {};
    // The w:val, such as "left" or "right".
    char kind[16] = {};
    // Points from the paragraph's left edge.
    float position = 0;
};

// A w:pPr element: tab stops, numbering, spacing, indents, alignment, the
// paragraph mark's run properties and, when the section record has its break
// flag, the section properties. `tabStops` holds `tabCount` entries.
void writeParagraphProperties(QdXMLFileWriter* writer, const QdDocxParagraphProperties& paragraph,
                              const QdDocxRunProperties& run, const QdDocxSectionProperties& section, int32_t tabCount,
                              const QdDocxTabStop* tabStops, bool autoSpaceDE, bool autoSpaceDN);
