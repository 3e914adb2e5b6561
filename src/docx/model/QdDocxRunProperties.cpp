#include "QdDocxRunProperties.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "QdDocxComparisons.h"
#include "QdDocxRecordText.h"
#include "QdDocxWriting.h"

namespace {

struct NamedColor {
    const char* name;
    QdRGBA color;
};

const NamedColor kHighlightColors[] = {
    {"red", {255, 0, 0, 255}},           {"green", {0, 255, 0, 255}},        {"blue", {0, 0, 255, 255}},
    {"black", {0, 0, 0, 255}},           {"white", {255, 255, 255, 255}},    {"yellow", {255, 255, 0, 255}},
    {"cyan", {0, 255, 255, 255}},        {"magenta", {255, 0, 255, 255}},    {"lightGray", {211, 211, 211, 255}},
    {"darkGray", {169, 169, 169, 255}},  {"darkYellow", {139, 139, 0, 255}}, {"darkCyan", {0, 139, 139, 255}},
    {"darkMagenta", {139, 0, 139, 255}}, {"darkRed", {139, 0, 0, 255}},      {"darkGreen", {0, 100, 0, 255}},
    {"darkBlue", {0, 0, 139, 255}},
};

const char* const kAlwaysRemoved[] = {" Regular", "Regular", "BookOS", " BookOS", "常规体"};
const char* const kBoldRemoved[] = {" BoldOS", " BoldItalOS", " Bold", "_Bold", "-Bold", ".Bold",
                                    ",Bold",   "+Bold",       "@Bold", "Bold",  "粗体"};
const char* const kItalicRemoved[] = {" BoldItalOS", " BookItalOS", " ItalOS",  " Italic",  "_Italic",  "-Italic",
                                      ".Italic",     ",Italic",     "+Italic",  "@Italic",  " Oblique", "_Oblique",
                                      "-Oblique",    ".Oblique",    ",Oblique", "+Oblique", "@Oblique", "Italic",
                                      "Ital",        "Oblique",     "斜体"};

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of the first ASCII case-insensitive occurrence of `word` at or
// after `from`, or npos.
size_t findIgnoringCase(const std::string& text, const char* word, size_t from) {
    size_t length = strlen(word);
    for (size_t i = from; i + length <= text.size(); ++i) {
        size_t j = 0;
        while (j < length && asciiLower(text[i + j]) == asciiLower(word[j])) ++j;
        if (j == length) return i;
    }
    return std::string::npos;
}

// Deletes every occurrence of each word in list order; the search goes on
// one byte after where a deleted word began.
template <size_t N>
void removeWords(std::string& name, const char* const (&words)[N]) {
    if (name.empty()) return;
    for (const char* word : words) {
        size_t position = findIgnoringCase(name, word, 0);
        while (position != std::string::npos) {
            name.erase(position, strlen(word));
            position = findIgnoringCase(name, word, position + 1);
        }
    }
}

// The name used for a run without a font name.
const char* styledArialName(const QdDocxRunProperties& properties) {
    if (properties.bold && properties.italic) return "Arial Bold Italic";
    if (properties.bold) return "Arial Bold";
    if (properties.italic) return "Arial Italic";
    return "Arial";
}

const char* underlineName(int32_t underline) {
    switch (underline) {
        case 1: return "single";
        case 2: return "double";
        case 4: return "dotted";
        case 6: return "dash";
        default: return "normal";
    }
}

const char* verticalAlignName(int32_t verticalAlign) {
    switch (verticalAlign) {
        case 1: return "superscript";
        case 2: return "subscript";
        default: return "normal";
    }
}

void writeFonts(QdXMLFileWriter* writer, const QdDocxRunProperties& properties) {
    std::string font = cleanFontName(properties);
    startWordElement(writer, "rFonts");
    for (const char* attribute : {"ascii", "hAnsi", "cs", "eastAsia"})
        writeWordAttribute(writer, attribute, font.c_str());
    writer->writeEndElement();
}

void writeCharacterSpacing(QdXMLFileWriter* writer, float characterSpacing) {
    float value = characterSpacing * 19.8125f;
    value = value < 0 ? std::floor(value) : std::roundf(value);
    value = std::clamp(value, -1585.0f, 1585.0f);
    startWordElement(writer, "spacing");
    writeWordNumber(writer, "val", value);
    writer->writeEndElement();
}

void writeScale(QdXMLFileWriter* writer, float scale) {
    startWordElement(writer, "w");
    // Word refuses a text scale outside 1 ... 600 percent.
    writeWordNumber(writer, "val", std::clamp(outputNumber(scale), 1.0, 600.0));
    writer->writeEndElement();
}

void writeSize(QdXMLFileWriter* writer, const QdDocxRunProperties& properties) {
    float size = properties.size;
    if (properties.verticalAlign > 0) size = std::max(8.0f, size);
    // Half points; Word refuses sizes outside 1 ... 1638 points.
    double halfPoints = std::clamp(outputNumber(size * 2.0), 2.0, 3276.0);
    for (const char* name : {"sz", "szCs"}) {
        startWordElement(writer, name);
        writeWordNumber(writer, "val", halfPoints);
        writer->writeEndElement();
    }
}

void writeHighlightShading(QdXMLFileWriter* writer, const QdRGBA& color) {
    startWordElement(writer, "shd");
    writeWordAttribute(writer, "fill", rgbHexText(color).data());
    writeWordAttribute(writer, "color", "auto");
    writeWordAttribute(writer, "val", "clear");
    writer->writeEndElement();
}

void writeUnderline(QdXMLFileWriter* writer, const QdDocxRunProperties& properties) {
    startWordElement(writer, "u");
    writeWordAttribute(writer, "val", underlineName(properties.underline));
    writeWordAttribute(writer, "color", rgbHexText(properties.color).data());
    writer->writeEndElement();
}

}  // namespace

QdDocxRunProperties makeDefaultRunProperties() {
    // Every run starts from these: built once, copied after.
    static const QdDocxRunProperties defaults = [] {
        QdDocxRunProperties properties;
        setRecordText(properties.language, "en-US");
        for (auto& name : properties.fontNames) setRecordText(name, "Times New Roman");
        setRecordText(properties.fallbackFontName, "Times New Roman");
        properties.size = 12.0f;
        properties.color = {0, 0, 0, 255};
        properties.highlightColor = {0, 0, 0, 255};
        properties.scale = 100.0f;
        return properties;
    }();
    return defaults;
}

const char* highlightColorName(const QdRGBA& color) {
    for (const NamedColor& entry : kHighlightColors) {
        if (colorsNearlyEqual(color, entry.color)) return entry.name;
    }
    return nullptr;
}

std::string firstFontNameOrFallback(const QdDocxRunProperties& properties) {
    const char* first = properties.fontNames[0];
    size_t length = strnlen(first, QdDocxRunProperties::fontNameCapacity);
    return length > 0 ? std::string(first, length) : styledArialName(properties);
}

std::string cleanFontName(const QdDocxRunProperties& properties) {
    std::string name = firstFontNameOrFallback(properties);
    removeWords(name, kAlwaysRemoved);
    if (properties.bold) removeWords(name, kBoldRemoved);
    if (properties.italic) removeWords(name, kItalicRemoved);
    return name;
}

// The children follow the schema's order of CT_RPr: rFonts, b, bCs, i,
// strike, noProof, color, spacing, w, sz, szCs, highlight, u, shd, vertAlign.
void writeRunProperties(QdXMLFileWriter* writer, const QdDocxRunProperties& properties) {
    startWordElement(writer, "rPr");
    writeFonts(writer, properties);
    if (properties.bold) {
        writeWordElement(writer, "b");
        writeWordElement(writer, "bCs");
    }
    if (properties.italic) writeWordElement(writer, "i");
    if (properties.strike > 0) writeWordElement(writer, "strike", "true");
    writeWordElement(writer, "noProof");
    writeWordElement(writer, "color", rgbHexText(properties.color).data());
    if (properties.characterSpacing != 0) writeCharacterSpacing(writer, properties.characterSpacing);
    if (properties.scale != 100.0f) writeScale(writer, properties.scale);
    writeSize(writer, properties);
    const char* highlight = properties.isHighlighted ? highlightColorName(properties.highlightColor) : nullptr;
    if (highlight) writeWordElement(writer, "highlight", highlight);
    if (properties.underline > 0) writeUnderline(writer, properties);
    if (properties.isHighlighted && !highlight) writeHighlightShading(writer, properties.highlightColor);
    if (properties.verticalAlign > 0)
        writeWordElement(writer, "vertAlign", verticalAlignName(properties.verticalAlign));
    writer->writeEndElement();
}
