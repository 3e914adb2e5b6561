/*
 * Writes one string drawn as a shape in three forms: a VML shape inside a Word run, bracketed
 * plain text, and an HTML div. The Word writer and, outside layout mode 1, the HTML writer first
 * call fitTextPathFont, which may change the run's own font names and text, so the order in which
 * outputs are made can show in later ones. They then take the shape description, or a default one,
 * and pass it with the run properties to the local helpers that build the style strings. The VML
 * shape depends on the shape type written just before it.
 */
#include "docx/model/QdDocxRunTextPath.h"

#include <cmath>
#include <cstring>
#include <string>

#include "docx/model/QdDocxCSSString.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdTextFileWriter.h"

namespace {

std::string firstFontName(const QdDocxRunProperties& properties) {
    // strnlen bounds the read, so a name that fills its whole slot with no terminating zero is
    // still taken correctly.
    return std::string(properties.fontNames[0],
                       strnlen(properties.fontNames[0], QdDocxRunProperties::fontNameCapacity));
}

// The v:shape style: an absolutely placed box on the page.
QdRef<QdString> shapeStyle(const QdDocxTextPathInfo& info, int32_t zIndex) {
    // adopt takes over the reference that new creates; retain, used in descriptionOrDefault, adds
    // one to a pointer owned elsewhere.
    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    style->appendFormat("position:%s;left:%0.2f;text-align:%s;", "absolute", 0.0, "left");
    style->appendFormat("margin-left:%0.2fpt;margin-top:%0.2fpt;", outputNumber(info.x), outputNumber(info.y));
    // The sign of a size is dropped, so a width of -40 is written as 40; mirroring is expressed
    // only by the flip entry below.
    style->appendFormat("width:%0.2fpt;height:%0.2fpt;", outputNumber(std::fabs(info.width)),
                        outputNumber(std::fabs(info.height)));
    // Makes the two margins above count from the page's corner rather than from the paragraph that
    // holds the run.
    style->appendFormat("mso-position-horizontal-relative:%s;mso-position-vertical-relative:%s;", "page", "page");
    // The format keeps whole degrees: 44.6 is written as 45. No entry is written for an unrotated
    // shape.
    if (info.rotation != 0) style->appendFormat("rotation:%0.0f;", outputNumber(info.rotation));
    // Both axes are tested first, because either single test would also match such a shape and
    // lose the other axis.
    if (info.flipX && info.flipY) {
        style->appendFormat("flip:x y;");
    } else if (info.flipX) {
        style->appendFormat("flip:x;");
    } else if (info.flipY) {
        style->appendFormat("flip:y;");
    }
    style->appendFormat("z-index:%d", zIndex);
    return style;
}

QdRef<QdString> textPathStyle(const QdDocxRunProperties& properties) {
    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    // Quoted as Word quotes it, so that a font name from the document can
    // never end the declaration or add one.
    style->appendFormat("font-family:%s;", cssString(firstFontName(properties), '"').c_str());
    if (properties.bold) style->appendFormat("font-weight:bold;");
    if (properties.italic) style->appendFormat("font-style:italic;");
    // Whole points only, so 11.6 becomes 12. The shape type sets fitshape, which stretches the
    // text to the shape's box in any case.
    style->appendFormat("font-size:%0.0fpt;", outputNumber(properties.size));
    style->appendFormat("v-text-kern:t;mso-text-shadow:auto");
    return style;
}

void writePaint(QdXMLFileWriter* writer, const QdDocxTextPathInfo& info) {
    // Both switches are written even when off, since VML fills and strokes a shape that does not
    // say otherwise.
    writer->writeAttribute("filled", info.filled ? "t" : "f");
    if (info.filled) writer->writeAttribute("fillcolor", info.fillColorHex());
    writer->writeAttribute("stroked", info.stroked ? "t" : "f");
    if (info.stroked) {
        writer->writeAttributeFormat("strokeweight", "%0.0fpt", outputNumber(info.lineWidth));
        writer->writeAttribute("strokecolor", info.strokeColorHex());
    }
}

// The formulas of the plain text-path shape: where its two baselines run
// for the shape's adjust value.
constexpr const char* kTextPathFormulas[] = {
    "sum #0 0 10800", "prod #0 2 1",    "sum 21600 0 @1", "sum 0 0 @2",     "sum 21600 0 @3",
    "if @0 @3 0",     "if @0 21600 @1", "if @0 0 @2",     "if @0 @4 21600", "mid @5 @6",
    "mid @8 @5",      "mid @7 @8",      "mid @6 @7",      "sum @6 0 @5",
};

// The v:shapetype that defines the plain text-path type. A reader without
// the definition does not know that the shape lays out text and draws
// nothing, so each text path carries it, as each text box carries its own.
void writeTextPathShapeType(QdXMLFileWriter* writer) {
    writer->writeStartElementNS(kVMLNamespace, "shapetype");
    // The shape refers to this id as "#_x0000_t136"; the two must change together.
    writer->writeAttribute("id", "_x0000_t136");
    writer->writeAttribute("coordsize", "21600,21600");
    writer->writeAttributeNS(kOfficeNamespace, "spt", "136");
    writer->writeAttribute("adj", "10800");
    // Each @n is the result of formula n, counted from 0. With the adjust value 10800, @0 is 0, @1
    // is 21600 and @2 is 0, which gives @7 = 0, @8 = 21600, @5 = 0 and @6 = 21600: one line along
    // the top edge and one along the bottom, with the text set between them.
    writer->writeAttribute("path", "m@7,l@8,m@5,21600l@6,21600e");
    writer->writeStartElementNS(kVMLNamespace, "formulas");
    // The order of the table is part of its meaning: a formula inserted or moved would shift the
    // @n references in the path, the connection points and the other formulas.
    for (const char* formula : kTextPathFormulas) {
        writer->writeStartElementNS(kVMLNamespace, "f");
        writer->writeAttribute("eqn", formula);
        writer->writeEndElement();
    }
    writer->writeEndElement();
    writer->writeStartElementNS(kVMLNamespace, "path");
    writer->writeAttribute("textpathok", "t");
    writer->writeAttributeNS(kOfficeNamespace, "connecttype", "custom");
    writer->writeAttributeNS(kOfficeNamespace, "connectlocs", "@9,0;@10,10800;@11,21600;@12,10800");
    writer->writeAttributeNS(kOfficeNamespace, "connectangles", "270,180,90,0");
    writer->writeEndElement();
    writer->writeStartElementNS(kVMLNamespace, "textpath");
    // The shape's own v:textpath gives only the style and the string; it relies on the type for
    // these two switches.
    writer->writeAttribute("on", "t");
    writer->writeAttribute("fitshape", "t");
    writer->writeEndElement();
    writer->writeEndElement();
}

QdRef<QdString> htmlStyle(const QdDocxTextPathInfo& info, const QdDocxRunProperties& properties, int layoutMode,
                          int32_t zIndex) {
    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    // Only mode 0 places the box on the page. In other modes the div gets its font, colour and
    // effects but no position or size.
    if (layoutMode == 0) {
        style->appendFormat("left: %0.2f%s;top: %0.2f%s;", outputNumber(pointsToRem(info.x)), "rem",
                            outputNumber(pointsToRem(info.y)), "rem");
        style->appendFormat("width:  %0.2f%s;height: %0.2f%s;", outputNumber(pointsToRem(info.width)), "rem",
                            outputNumber(pointsToRem(info.height)), "rem");
    }
    style->appendFormat("font-family:%s;", cssString(firstFontName(properties)).c_str());
    if (properties.bold) style->appendFormat("font-weight:bold;");
    if (properties.italic) style->appendFormat("font-style:italic;");
    if (properties.underline != 0) style->appendFormat("text-decoration:underline;");
    if (properties.strike != 0) style->appendFormat("text-decoration:line-through;");
    if (properties.allCaps) style->appendFormat("text-transform:uppercase;");
    // An unfilled shape gets no colour of its own, so the div inherits the one around it.
    if (info.filled) style->appendFormat("color: %s;", info.fillColorHex());
    if (info.rotation != 0) style->appendFormat("transform:rotate(%0.0fdeg);", outputNumber(info.rotation));
    if (info.opacity < 1) style->appendFormat("opacity:%0.2f;", outputNumber(info.opacity));
    style->appendFormat("z-index: %d;", zIndex);
    return style;
}

}  // namespace

// text_ starts as an empty string, not null, because the writers use it without a check.
QdDocxRunTextPath::QdDocxRunTextPath() : text_(QdRef<QdString>::adopt(new QdString())) {}

QdDocxRunTextPath::QdDocxRunTextPath(const QdString* text, QdDocxTextPathInfo* info,
                                     const QdDocxRunProperties* properties)
    : QdDocxRunTextPath() {
    // The delegated constructor has already set up an empty text and default properties, so null
    // properties simply leave the defaults in place.
    setText(text);
    setPictInfo(info);
    if (properties) runProperties = *properties;
}

void QdDocxRunTextPath::setText(const QdString* text) {
    text_ = QdRef<QdString>::adopt((new QdString())->initWithString(text));
}

QdDocxTextPathInfo* QdDocxRunTextPath::textPathInfo() const {
    // Gives null both for a run without a description and for one whose description is of another
    // kind.
    return dynamic_cast<QdDocxTextPathInfo*>(pictInfo());
}

QdRef<QdDocxTextPathInfo> QdDocxRunTextPath::descriptionOrDefault() const {
    // The pointer is borrowed from the run, so it is retained; both branches thus return a
    // reference that the caller owns. The default made below is not stored in the run.
    if (QdDocxTextPathInfo* info = textPathInfo()) return QdRef<QdDocxTextPathInfo>::retain(info);
    return QdRef<QdDocxTextPathInfo>::adopt(new QdDocxTextPathInfo());
}

void QdDocxRunTextPath::fitTextPathFont(const QdTextMeasurer& measurer) {
    std::string primary = firstFontName(runProperties);
    std::string substitute(runProperties.substituteFontNames[0],
                           strnlen(runProperties.substituteFontNames[0], QdDocxRunProperties::fontNameCapacity));
    // Nothing changes when the first font is installed or when neither font is. After a swap the
    // first name is an installed one, so fitting again with the same measurer returns here.
    if (measurer.isFontInstalled(primary.c_str(), true) || !measurer.isFontInstalled(substitute.c_str(), true)) return;
    // Replaces the whole list of names, not just the first one that was tested.
    memcpy(runProperties.fontNames, runProperties.substituteFontNames, sizeof runProperties.fontNames);
    if (runProperties.allCaps) setText(text_->uppercaseString());
}

void QdDocxRunTextPath::writeDocx(QdXMLFileWriter* writer) {
    startWordElement(writer, "r");
    writeRunProperties(writer, runProperties);
    startWordElement(writer, "pict");
    writeTextPathVML(writer);
    writer->writeEndElement();
    writer->writeEndElement();
}

void QdDocxRunTextPath::writeTextPathVML(QdXMLFileWriter* writer) {
    QdDocxWriteContext& context = QdDocxWriteContext::of(*writer);
    // Must come before the style and string are written, as both the font names and the text may
    // change here.
    fitTextPathFont(context.measurer());
    QdRef<QdDocxTextPathInfo> info = descriptionOrDefault();
    writeTextPathShapeType(writer);
    writer->writeStartElementNS(kVMLNamespace, "shape");
    writer->writeAttributeFormat("id", "TextPath %lld", static_cast<long long>(context.nextShapeNumber()));
    writer->writeAttributeNS(kOfficeNamespace, "spid", "_x0000_t136");
    writer->writeAttribute("type", "#_x0000_t136");
    writer->writeAttribute("style", shapeStyle(*info, wordZIndex())->UTF8String());
    // Paint is written as attributes, so it has to precede the first child element of the shape.
    writePaint(writer, *info);
    if (info->opacity < 1) {
        writer->writeStartElementNS(kVMLNamespace, "fill");
        // VML reads the suffix f as 65536ths, so half opacity is 32768f.
        writer->writeAttributeFormat("opacity", "%0.0ff", outputNumber(info->opacity * kVMLFractionScale));
        writer->writeEndElement();
    }
    writer->writeStartElementNS(kOfficeNamespace, "extrusion");
    writer->writeAttributeNS(kVMLNamespace, "ext", "view");
    writer->writeAttribute("autorotationcenter", "t");
    writer->writeEndElement();
    writer->writeStartElementNS(kVMLNamespace, "textpath");
    writer->writeAttribute("style", textPathStyle(runProperties)->UTF8String());
    writer->writeAttribute("string", text_->UTF8String());
    writer->writeEndElement();
    writer->writeStartElementNS(kWordVMLNamespace, "wrap");
    writer->writeAttribute("anchorx", "page");
    writer->writeAttribute("anchory", "page");
    writer->writeEndElement();
    writer->writeEndElement();
}

void QdDocxRunTextPath::writeText(QdTextFileWriter* writer, bool) {
    // No font is fitted here, so the text appears as the run holds it by now, upper-cased if an
    // earlier writer did so.
    writer->writeText("[");
    writer->writeText(text_->UTF8String(), static_cast<size_t>(text_->byteLength()));
    writer->writeText("]");
}

void QdDocxRunTextPath::writeHTML(QdHTMLFileWriter* writer, bool) {
    const QdDocxWriteContext& context = QdDocxWriteContext::of(*writer);
    int layoutMode = context.layoutMode();
    // Returns before fitting, so this mode leaves the run unchanged.
    if (layoutMode == 1) return;
    fitTextPathFont(context.measurer());
    QdRef<QdDocxTextPathInfo> info = descriptionOrDefault();
    writer->writeStartElement("div");
    writer->writeAttribute("class", "textpath");
    writer->writeAttribute("style", htmlStyle(*info, runProperties, layoutMode, htmlZIndex())->UTF8String());
    writer->writeText(false, text_->UTF8String(), false);
    writer->writeEndElement(false);
}

QdDocxRunTextPath* QdDocxRunTextPath::copy() const {
    auto* path = new QdDocxRunTextPath();
    path->runProperties = runProperties;
    path->setText(text_.get());
    // Copies through the base type, so a description of another kind is kept as well. The
    // temporary reference gives up its hold once setPictInfo has taken its own.
    if (QdDocxRunPictInfo* info = pictInfo()) path->setPictInfo(QdRef<QdDocxRunPictInfo>::adopt(info->copy()).get());
    path->sourceTag = sourceTag;
    return path;
}

const char* QdDocxRunTextPath::className() const {
    return "QdDocxRunTextPath";
}
