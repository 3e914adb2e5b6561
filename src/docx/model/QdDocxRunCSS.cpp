/*
 * Turns a run's character formatting into CSS declarations appended to a string. Typeface and
 * decorations are written first, then background, vertical position, spacing and scale. With a
 * paragraph as base, its mark properties serve as the reference that the typeface, decorations and
 * background are compared with, so a run repeats little of what it inherits; without one, a
 * shorter, self-contained set is written. The layout mode runs through the helpers, because text
 * flow (mode 1) adjusts colours and sizes and leaves out letter spacing.
 */
#include "docx/model/QdDocxRunCSS.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "docx/model/QdDocxCSSString.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxWriting.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdString.h"

namespace {

// The outline of outlined text, as thin as a PDF's usual hairline stroke
// around a letter of the size.
constexpr const char* kOutlineWidth = "0.04em";

// The name sits in a fixed-size array that may be filled to the last byte with no terminator, so
// the length search stops at the capacity.
std::string recordFontName(const QdDocxRunProperties& properties) {
    return std::string(properties.fontNames[0],
                       strnlen(properties.fontNames[0], QdDocxRunProperties::fontNameCapacity));
}

// In the text-flow layout near-white text is darkened to stay readable on
// the page's white background.
QdRGBA readableColor(QdRGBA color, int layoutMode) {
    // A component counts as near white from 223 up, since 255 - 223 is 32. Alpha has to pass the
    // same test, so clearly translucent text keeps its colour.
    auto nearWhite = [](int32_t component) { return 255 - component <= 32; };
    if (layoutMode != 1 || !nearWhite(color.red) || !nearWhite(color.green) || !nearWhite(color.blue) ||
        !nearWhite(color.alpha)) {
        return color;
    }
    // The product is cut to a whole number: 255 becomes 191 and 223 becomes 167. Alpha is passed
    // on unchanged.
    auto darker = [](int32_t component) { return static_cast<int32_t>(0.75 * component); };
    return QdRGBA{darker(color.red), darker(color.green), darker(color.blue), color.alpha};
}

void appendColor(QdString* out, const char* property, const QdRGBA& color) {
    out->appendFormat("%s: #%s;", property, rgbHexText(color).data());
}

// Unpainted text is transparent, so that it stays searchable over the
// picture of it; outlined text shows only its outline.
void appendTextColor(QdString* out, const QdDocxRunProperties& properties, QdRGBA color) {
    // This test comes first, so text that counts as unpainted never gets an outline.
    if (properties.isUnpainted()) {
        out->appendFormat("color: transparent;");
    } else if (properties.paint == QdTextPaint::Outlined) {
        out->appendFormat("color: transparent;");
        out->appendFormat("-webkit-text-stroke: %s #%s;", kOutlineWidth, rgbHexText(color).data());
    } else {
        appendColor(out, "color", color);
    }
}

float cssFontSize(const QdDocxRunProperties& properties, int layoutMode) {
    float size = properties.size;
    // Raised or lowered text is held at 8 or more in every layout; text flow holds all text
    // between 8 and 32. A superscript of size 6 becomes 8, and a heading of 40 becomes 32 only in
    // text flow.
    if (properties.verticalAlign > 0) size = std::max(8.0f, size);
    if (layoutMode == 1) size = std::min(32.0f, std::max(8.0f, size));
    return size;
}

void appendDecorations(QdString* out, const QdDocxRunProperties& properties, const QdDocxRunProperties* reference) {
    std::string words;
    bool struck = properties.strike > 0;
    bool underlined = properties.underline > 0;
    // A decoration is named only where its value differs from the reference's, so a struck run in
    // a paragraph with the same strike adds nothing here.
    if (struck && (!reference || properties.strike != reference->strike)) words += "line-through ";
    if (underlined && (!reference || properties.underline != reference->underline)) words += "underline ";
    // An explicit none is needed only when the reference is decorated and the run has neither
    // decoration; otherwise the words stay empty and no declaration is written.
    if (reference && (reference->underline > 0 || reference->strike > 0) && !struck && !underlined) words += "none ";
    if (words.empty()) return;
    // Each word was added with a trailing space, and the last one is dropped here.
    words.pop_back();
    out->appendFormat("text-decoration: %s;", words.c_str());
}

void appendBackground(QdString* out, const QdDocxRunProperties& properties) {
    if (const char* name = highlightColorName(properties.highlightColor)) {
        out->appendFormat("background-color: %s;", name);
    } else {
        appendColor(out, "background-color", properties.highlightColor);
    }
}

void appendLetterSpacing(QdString* out, float characterSpacing, int layoutMode) {
    float value = static_cast<float>(characterSpacing * 0.98);
    // Rounds to tenths, with negative values going down so that tightened text is never left
    // looser than asked. Spacing 0.52 scales to 0.5096 and gives 0.5, while -0.52 gives -0.6. A
    // positive 0.04 rounds to 0 and is not written at all.
    value = value < 0 ? std::floor(value * 10.0f) / 10.0f : std::roundf(value * 10.0f) / 10.0f;
    if (layoutMode != 1 && value != 0) out->appendFormat("letter-spacing: %0.3f%s;", outputNumber(value / 10.0), "rem");
}

// Font, size, colour, weight and style.
void appendTypeface(QdString* out, const QdDocxRunProperties& properties, const QdDocxRunProperties* reference,
                    int layoutMode) {
    if (!reference || firstFontNameOrFallback(properties) != recordFontName(*reference)) {
        out->appendFormat("font-family: %s;", cssString(cleanFontName(properties)).c_str());
    }
    float size = cssFontSize(properties, layoutMode);
    // One rem stands for ten units of size, so 12 is written as 1.2 rem.
    if (!reference || size != reference->size) {
        out->appendFormat("font-size: %0.3f%s;", outputNumber(size / 10.0), "rem");
    }
    QdRGBA color = readableColor(properties.color, layoutMode);
    // With nothing to inherit from, the colour is written unconditionally, but weight and style
    // only when they are set, as normal is the CSS default.
    if (!reference) {
        appendTextColor(out, properties, color);
        if (properties.bold) out->appendFormat("font-weight: bold;");
        if (properties.italic) out->appendFormat("font-style: italic;");
        return;
    }
    // The paint state is compared as well as the colour: an outlined run and a filled one can
    // share a colour and still need different declarations.
    if (!colorsNearlyEqual(color, readableColor(reference->color, layoutMode)) ||
        properties.isUnpainted() != reference->isUnpainted() ||
        (properties.paint == QdTextPaint::Outlined) != (reference->paint == QdTextPaint::Outlined)) {
        appendTextColor(out, properties, color);
    }
    // Both sides are reduced to set or not set, so two different nonzero values do not count as a
    // change.
    if ((properties.bold != 0) != (reference->bold != 0)) {
        out->appendFormat("font-weight: %s;", properties.bold ? "bold" : "normal");
    }
    if ((properties.italic != 0) != (reference->italic != 0)) {
        out->appendFormat("font-style: %s;", properties.italic ? "italic" : "normal");
    }
}

}  // namespace

void cssForRunProperties(const QdPDF2WordOptions* options, QdString* out, const QdDocxRunProperties& properties,
                         const QdDocxParagraphProperties* base) {
    int layoutMode = options ? options->layoutMode : 0;
    const QdDocxRunProperties* reference = base ? &base->markRunProperties : nullptr;
    appendTypeface(out, properties, reference, layoutMode);
    appendDecorations(out, properties, reference);
    if (!reference) {
        if (properties.isHighlighted) appendBackground(out, properties);
        return;
    }
    // A highlighted run differs from a block record by its flag alone, since blockRunProperties
    // clears the flag but keeps the colour. The background is therefore written even when the two
    // colours are equal.
    bool highlightChanged = reference->isHighlighted != properties.isHighlighted ||
                            !colorsNearlyEqual(properties.highlightColor, reference->highlightColor);
    if (properties.isHighlighted && highlightChanged) appendBackground(out, properties);
    if (properties.verticalAlign == 1 || properties.verticalAlign == 2) {
        out->appendFormat("vertical-align: %s;", properties.verticalAlign == 1 ? "super" : "sub");
        out->appendFormat("font-size: smaller;");
    }
    if (properties.characterSpacing != 0) appendLetterSpacing(out, properties.characterSpacing, layoutMode);
    // Scale is a percentage, so 80 becomes scaleX(0.80). The left origin replaces the CSS default
    // of the centre, so the text narrows or widens from its left edge.
    if (properties.scale != 100.0f) {
        out->appendFormat("transform: scaleX(%0.2f);", outputNumber(properties.scale / 100.0));
        out->appendFormat("transform-origin: left;");
    }
}

QdDocxRunProperties blockRunProperties(const QdDocxRunProperties& properties) {
    QdDocxRunProperties block = properties;
    block.underline = 0;
    block.strike = 0;
    block.isHighlighted = 0;
    return block;
}
