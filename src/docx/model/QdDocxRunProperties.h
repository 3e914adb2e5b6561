// QdDocxRunProperties: the character formatting of a run, copied by value,
// with its maker of defaults and its w:rPr writer.
#pragma once

#include <cstdint>
#include <string>

#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdRGBA.h"

class QdXMLFileWriter;

// How the PDF paints a run's text, and so how the output shows it.
enum class QdTextPaint : uint8_t {
    // Filled in the run's colour.
    Filled,
    // Only its outline is stroked, in the run's colour.
    Outlined,
    // Not painted at all, as a scan's layer of searchable text is: the text
    // stays the document's, but nobody sees it.
    Unpainted,
    // Not painted, and lying under a picture that stands in front of the
    // text: the picture hides it, and it stays ordinary text.
    UnpaintedUnderPicture,
};

struct QdDocxRunProperties {
    static constexpr int32_t fontNameCount = 4;
    static constexpr size_t fontNameCapacity = kRecordNameCapacity;

    // A constructed record is a cleared one: everything empty or 0, except
    // size and sizeCopy 8.0, valueC 15 and flagB 1.
    void clear() { *this = QdDocxRunProperties(); }

    char language[16] = {};
    // The writers use the first.
    QdRecordName fontNames[fontNameCount];
    // Used in place of fontNames when the first font is not installed.
    QdRecordName substituteFontNames[fontNameCount];
    QdRecordName fallbackFontName;
    uint8_t flagA = 0;
    int32_t valueA = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t flagC = 0;
    // Font fitting upper-cases the text.
    uint8_t allCaps = 0;
    // Points.
    float size = 8.0f;
    // Kept equal to size by the code that rounds sizes; not written.
    float sizeCopy = 8.0f;
    QdRGBA color;
    uint8_t isHighlighted = 0;
    QdRGBA highlightColor;
    // Points of extra space between characters.
    float characterSpacing = 0;
    float valueB = 0;
    // Horizontal scale in percent.
    float scale = 0;
    // 0 none, 1 single, 2 double, 4 dotted, 6 dash; other positive values "normal".
    int32_t underline = 0;
    int32_t reservedValues[4] = {};
    // Greater than 0: struck through.
    int32_t strike = 0;
    int32_t valueC = 15;
    int32_t moreReservedValues[2] = {};
    // 0 baseline, 1 superscript, 2 subscript.
    int32_t verticalAlign = 0;
    uint8_t flagB = 1;
    // The PDF names the run's font as one of symbols or pictures (Symbol,
    // Wingdings...), whatever installed font the run is written in: the
    // layout's decisions go by the PDF's font, so that they come out the
    // same on every machine.
    uint8_t symbolFont = 0;
    // The PDF's font sets every character in one width (its descriptor or
    // its name says so), as code and typed text are set.
    uint8_t fixedPitch = 0;
    QdTextPaint paint = QdTextPaint::Filled;

    // The text is painted neither filled nor stroked.
    bool isUnpainted() const { return paint == QdTextPaint::Unpainted || paint == QdTextPaint::UnpaintedUnderPicture; }
};

// The font name is one of a font of symbols or pictures: it holds "Symbol",
// "Wingdings", "Webdings", "Dingbats" or "Marlett".
bool isSymbolFontName(const char* fontName);

// "en-US", "Times New Roman" for the font names and the fallback, size 12,
// opaque black text and highlight, scale 100.
QdDocxRunProperties makeDefaultRunProperties();

// The first of the sixteen highlight colours that is nearly equal to the
// colour (alpha included), or null.
const char* highlightColorName(const QdRGBA& color);

// The first font name, or for a run without one "Arial" with the style
// words of its bold and italic flags.
std::string firstFontNameOrFallback(const QdDocxRunProperties& properties);

// The first font name as written: "Arial" with the style words of the
// bold and italic flags when it is empty, and style words such as "Regular",
// "Bold" or "Italic" removed; at most 1023 bytes.
std::string cleanFontName(const QdDocxRunProperties& properties);

// The widest letter spacing the markup holds, twentieths of a point, and
// nearly the same in points.
constexpr float kMostSpacingTwentieths = 1585.0f;
constexpr float kMostCharacterSpacing = kMostSpacingTwentieths / 20.0f;

// The letter spacing a run is written with, points: twentieths of a point,
// condensing rounded down so that the text is never wider than the page's.
float writtenCharacterSpacing(float characterSpacing);
// A w:rPr element, outlined text marked as such.
void writeRunProperties(QdXMLFileWriter* writer, const QdDocxRunProperties& properties);
// The w:rPr of a text run: as writeRunProperties, and unpainted text that no
// picture hides is hidden text, so that it is kept but not shown. Not for
// paragraph marks, whose hiding would join paragraphs.
void writeTextRunProperties(QdXMLFileWriter* writer, const QdDocxRunProperties& properties);
