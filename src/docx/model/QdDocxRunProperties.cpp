#include "docx/model/QdDocxRunProperties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxWriting.h"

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

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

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
        case 1:
            return "single";
        case 2:
            return "double";
        case 4:
            return "dotted";
        case 6:
            return "dash";
        default:
            return "normal";
    }
}

const char* verticalAlignName(int32_t verticalAlign) {
    switch (verticalAlign) {
        case 1:
            return "superscript";
        case 2:
            return "subscript";
        default:
            return "normal";
    }
}

// "%0.0f" of the value, kept finite and within the markup's limits.
std::string wholeNumber(double value) {
    char text[32];
    snprintf(text, sizeof text, "%0.0f", outputNumber(value));
    return text;
}

void appendElement(std::string& markup, const char* name, const char* value = nullptr) {
    markup += "<w:";
    markup += name;
    if (value) {
        markup += " w:val=\"";
        markup += value;
        markup += '"';
    }
    markup += "/>";
}

float twentiethsOfSpacing(float characterSpacing) {
    float value = characterSpacing * 19.8125f;
    value = value < 0 ? std::floor(value) : std::roundf(value);
    return std::clamp(value, -kMostSpacingTwentieths, kMostSpacingTwentieths);
}

std::string spacingElement(float characterSpacing) {
    const float value = twentiethsOfSpacing(characterSpacing);
    std::string markup;
    appendElement(markup, "spacing", wholeNumber(value).c_str());
    return markup;
}

void appendSizes(std::string& markup, const QdDocxRunProperties& properties) {
    float size = properties.size;
    if (properties.verticalAlign > 0) size = std::max(8.0f, size);
    // Half points; Word refuses sizes outside 1 ... 1638 points.
    const std::string halfPoints = wholeNumber(std::clamp(outputNumber(size * 2.0), 2.0, 3276.0));
    for (const char* name : {"sz", "szCs"}) appendElement(markup, name, halfPoints.c_str());
}

// The w:rPr of one property record, but for its character spacing, which
// changes from run to run while the rest stays: the children follow the
// schema's order of CT_RPr: rFonts, b, bCs, i, strike, outline, noProof,
// vanish, color, spacing, w, sz, szCs, highlight, u, shd, vertAlign. The
// font name goes through the writer's escaping as it is written; everything
// else is ASCII that needs none.
struct RunPropertiesMarkup {
    // The record with a character spacing of 0.
    QdDocxRunProperties properties;
    // Written as hidden text.
    bool vanish = false;
    std::string font;
    // From the end of rFonts to the end of color.
    std::string beforeSpacing;
    // From w to the end of rPr.
    std::string afterSpacing;
};

void buildMarkup(RunPropertiesMarkup& markup, const QdDocxRunProperties& properties, bool vanish) {
    markup.properties = properties;
    markup.properties.characterSpacing = 0;
    markup.vanish = vanish;
    markup.font = cleanFontName(properties);
    std::string& before = markup.beforeSpacing;
    before = "/>";
    if (properties.bold) {
        appendElement(before, "b");
        appendElement(before, "bCs");
    }
    if (properties.italic) appendElement(before, "i");
    if (properties.strike > 0) appendElement(before, "strike", "true");
    if (properties.paint == QdTextPaint::Outlined) appendElement(before, "outline");
    appendElement(before, "noProof");
    if (vanish) appendElement(before, "vanish");
    appendElement(before, "color", rgbHexText(properties.color).data());
    std::string& after = markup.afterSpacing;
    after.clear();
    // Word refuses a text scale outside 1 ... 600 percent.
    if (properties.scale != 100.0f)
        appendElement(after, "w", wholeNumber(std::clamp(outputNumber(properties.scale), 1.0, 600.0)).c_str());
    appendSizes(after, properties);
    const char* highlight = properties.isHighlighted ? highlightColorName(properties.highlightColor) : nullptr;
    if (highlight) appendElement(after, "highlight", highlight);
    if (properties.underline > 0) {
        after += "<w:u w:val=\"";
        after += underlineName(properties.underline);
        after += "\" w:color=\"";
        after += rgbHexText(properties.color).data();
        after += "\"/>";
    }
    if (properties.isHighlighted && !highlight) {
        after += "<w:shd w:fill=\"";
        after += rgbHexText(properties.highlightColor).data();
        after += "\" w:color=\"auto\" w:val=\"clear\"/>";
    }
    if (properties.verticalAlign > 0) appendElement(after, "vertAlign", verticalAlignName(properties.verticalAlign));
    after += "</w:rPr>";
}

// The markup of the record: runs of a paragraph mostly share a few
// records, so each thread keeps the markup of the last few it wrote.
const RunPropertiesMarkup& markupOf(const QdDocxRunProperties& properties, bool vanish) {
    constexpr size_t kKept = 4;
    thread_local std::array<RunPropertiesMarkup, kKept> kept;
    thread_local std::array<bool, kKept> filled{};
    thread_local size_t next = 0;
    QdDocxRunProperties key = properties;
    key.characterSpacing = 0;
    for (size_t i = 0; i < kKept; ++i) {
        if (filled[i] && kept[i].vanish == vanish && memcmp(&kept[i].properties, &key, sizeof key) == 0) {
            return kept[i];
        }
    }
    RunPropertiesMarkup& markup = kept[next];
    buildMarkup(markup, key, vanish);
    filled[next] = true;
    next = (next + 1) % kKept;
    return markup;
}

// Written as bytes rather than element by element: a page writes a w:rPr for
// every run. Every part that holds runs binds the word namespace to "w".
void writeMarkup(QdXMLFileWriter* writer, const QdDocxRunProperties& properties, bool vanish) {
    const RunPropertiesMarkup& markup = markupOf(properties, vanish);
    // Ends the start tag of the element the properties belong to.
    writer->writeCharacters(nullptr);
    writer->writeString("<w:rPr><w:rFonts");
    for (const char* attribute : {" w:ascii=\"", " w:hAnsi=\"", " w:cs=\"", " w:eastAsia=\""}) {
        writer->writeString(attribute);
        writer->writeEscaped(markup.font.data(), markup.font.size());
        writer->writeString("\"");
    }
    writer->writeBytes(markup.beforeSpacing.data(), markup.beforeSpacing.size());
    if (properties.characterSpacing != 0) {
        const std::string spacing = spacingElement(properties.characterSpacing);
        writer->writeBytes(spacing.data(), spacing.size());
    }
    writer->writeBytes(markup.afterSpacing.data(), markup.afterSpacing.size());
}

}  // namespace

bool isSymbolFontName(const char* fontName) {
    if (!fontName) return false;
    for (const char* symbolFont : {"Symbol", "Wingdings", "Webdings", "Dingbats", "Marlett"}) {
        if (strstr(fontName, symbolFont)) return true;
    }
    return false;
}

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

void writeRunProperties(QdXMLFileWriter* writer, const QdDocxRunProperties& properties) {
    writeMarkup(writer, properties, false);
}

void writeTextRunProperties(QdXMLFileWriter* writer, const QdDocxRunProperties& properties) {
    writeMarkup(writer, properties, properties.paint == QdTextPaint::Unpainted);
}

float writtenCharacterSpacing(float characterSpacing) {
    return twentiethsOfSpacing(characterSpacing) / 20.0f;
}
