/*
 * Writes a vector path as a VML shape, as a DrawingML freeform with a VML fallback, or as a div
 * with an inline SVG graphic. The three writers first call preparePathForWriting, which returns
 * the outline to write and may turn a thin filled bar into a stroked line in the run's
 * description; paint is therefore read after that call. Place and size come from the description's
 * box, not from pathFrame. The opacity written is that of the fill or stroke times the overall
 * opacity of the description.
 */
#include "docx/model/QdDocxRunPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "docx/model/QdDocxValueNames.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdNumber.h"
#include "foundation/QdString.h"

namespace {

// VML path coordinates are page points × 20.
constexpr float kVMLScale = 20.0f;
// Room round a VML shape's path, points: a line without height still has a
// box to be drawn in.
constexpr float kShapeRoom = 1.0f;
// The thinnest stroke written, points.
constexpr float kThinnestStroke = 0.01f;
// A filled bar thinner than this is written as a stroked line.
constexpr float kThinBar = 1.0f;
// The text-flow reference page without section properties.
constexpr float kDefaultFlowPageWidth = 596.0f;
constexpr float kDefaultFlowLeftMargin = 2.4f;
// A shape wider than this keeps a minimum width in the text flow.
constexpr float kWideFlowShape = 240.0f;

// The number is zIndex + 1 in the callers, so the first run in drawing order is Shape_1. The SVG
// graphic and the VML shape build their identifiers from the same name.
std::string shapeName(int32_t number) {
    return "Shape_" + std::to_string(number);
}

// 20010 is tested on its own and lies outside the range, so a plain 2010 is not accepted and gives
// a run without a shape.
bool isDrawingMLVersion(int32_t markupVersion) {
    return (markupVersion >= 2007 && markupVersion <= 2009) || markupVersion == 20010;
}

// An empty element in the namespace with one attribute.
void writeEmptyElement(QdXMLFileWriter* writer, const char* uri, const char* name, const char* attribute,
                       const char* value) {
    writer->writeStartElementNS(uri, name);
    writer->writeAttribute(attribute, value);
    writer->writeEndElement();
}

// The coordinate space of a:path begins at 0,0, so the corner of the box is taken off first. With
// the box at x 100, a point at x 110 lies 10 points in and is written as 127000 EMU.
void writeDrawingPoint(QdXMLFileWriter* writer, float x, float y, const QdRect& box) {
    writer->writeStartElementNS(kDrawingMLNamespace, "pt");
    writer->writeAttributeFormat("x", "%0.0f", emu(x - box.x));
    writer->writeAttributeFormat("y", "%0.0f", emu(y - box.y));
    writer->writeEndElement();
}

// a:srgbClr of the colour text with its alpha in thousandths of a percent.
void writeDrawingSolidFill(QdXMLFileWriter* writer, const char* colorHex, float alpha) {
    // The alpha element is written for opaque colours too: 1 gives 100000, 0.5 gives 50000. It is
    // a child of the colour, so the colour's val attribute has to come before it.
    writer->writeStartElementNS(kDrawingMLNamespace, "solidFill");
    writer->writeStartElementNS(kDrawingMLNamespace, "srgbClr");
    writer->writeAttribute("val", colorHex);
    writer->writeStartElementNS(kDrawingMLNamespace, "alpha");
    writer->writeAttributeFormat("val", "%0.0f", outputNumber(alpha * 100000.0f));
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
}

// The dash lengths truncated to whole points, each at least 1, separated by
// blanks; empty without a pattern.
std::string svgDashArray(const QdArray* dashPattern) {
    std::string text;
    if (!dashPattern) return text;
    for (QdObject* item : *dashPattern) {
        auto* number = dynamic_cast<QdNumber*>(item);
        // An entry that is no number counts as 0 and so becomes 1. A pattern of 3.7 and 0.4 gives
        // "3 1": the first is cut, not rounded, and the second raised so that no dash vanishes.
        double length = number ? outputNumber(number->value()) : 0;
        auto whole = std::max<int64_t>(1, static_cast<int64_t>(length));
        if (!text.empty()) text += ' ';
        text += std::to_string(whole);
    }
    return text;
}

// Makes a filled bar a stroked line of the bar's thickness in its fill paint.
void strokeInsteadOfFill(QdDocxPathInfo* info, float thickness) {
    // Works on the run's own description, so the change outlasts the call. The fill colour and
    // opacity are copied to the stroke and stay set; what stops the fill being drawn is the
    // cleared flag.
    info->stroked = true;
    info->filled = false;
    info->setStrokeOpacity(info->fillOpacity());
    info->setStrokeColor(info->fillColor());
    info->lineWidth = thickness;
}

// Points as "%0.2frem".
void appendRem(QdString* style, const char* property, double points) {
    style->appendFormat("%s: %0.2f%s;", property, outputNumber(pointsToRem(points)), "rem");
}

// The style of the shape's div in the exact page layout.
void appendPageLayoutStyle(QdString* style, const QdDocxPathInfo& info) {
    // The stacking order is not set here; writeHTML appends it after this call.
    style->appendFormat("display: block;");
    appendRem(style, "left", info.x);
    appendRem(style, "top", info.y);
    appendRem(style, "width", info.width);
    appendRem(style, "height", info.height);
}

// The style of the shape's div in the text flow: lines, rectangles and
// shapes larger than half the page in both directions are hidden; the rest
// flow with their offset and width in percent of the paragraph's box or,
// without one, of the page.
void appendTextFlowStyle(QdString* style, const QdDocxPathInfo& info, int32_t kind,
                         const QdDocxSectionProperties* section, const QdRect& nodeRect) {
    const float pageWidth = section ? section->pageWidth : kDefaultFlowPageWidth;
    const float leftMargin = section ? section->marginLeft : kDefaultFlowLeftMargin;
    // Half the page width is the limit for height as well as width. On a page 596 wide it is 298:
    // a shape of 300 by 310 is hidden, 300 by 100 becomes a block, and 200 by 400 an inline block.
    const float half = pageWidth / 2;
    // Slanted lines and small squares are not in this list, so they stay visible in the flow.
    const bool isRuling = kind == QdDocxRunPath::HorizontalLine || kind == QdDocxRunPath::VerticalLine ||
                          kind == QdDocxRunPath::Rectangle;
    const bool hidden = isRuling || (info.width > half && info.height > half);
    if (hidden) {
        style->appendFormat("position: absolute;");
        style->appendFormat("display: none;");
    } else {
        style->appendFormat(info.width <= half ? "display: inline-block;" : "display: block;");
    }
    // The minimum keeps a wide shape legible when the percentage width below shrinks with a narrow
    // window.
    if (info.width > kWideFlowShape) style->appendFormat("min-width: %0.2f%s;", 24.0, "rem");
    // A paragraph box without width cannot serve as the divisor, so the page is used then, and for
    // hidden shapes too.
    const bool inNode = !hidden && nodeRect.width > 0;
    const float referenceX = inNode ? nodeRect.x : leftMargin;
    const float referenceWidth = inNode ? nodeRect.width : pageWidth;
    // With the default page, a shape at x 62 and 149 wide gets a margin of (62 - 2.4) * 100 / 596
    // = 10 percent and a width of 25 percent.
    style->appendFormat("margin-left: %0.2f%%;", outputNumber((info.x - referenceX) * 100 / referenceWidth));
    style->appendFormat("width: %0.2f%%;", outputNumber(info.width * 100 / referenceWidth));
    // The percentages scale with the window; these limits keep the shape from growing beyond its
    // size on the page.
    appendRem(style, "max-width", info.width);
    appendRem(style, "max-height", info.height);
}

// Widens the box of a stroked path by the line width where the stroke is
// wider than the box, so that the whole stroke shows in the graphic.
void widenBoxForStroke(QdDocxPathInfo* info) {
    // The side grows by a full line width at each end, twice what the stroke itself covers. A
    // vertical line at x 100 with no width and a line width of 2 gets a box from 98 to 102. A
    // second call adds nothing, as the widened side is then larger than the line width.
    if (!info->stroked) return;
    if (info->lineWidth > info->width) {
        info->x -= info->lineWidth;
        info->width += 2 * info->lineWidth;
    }
    if (info->lineWidth > info->height) {
        info->y -= info->lineWidth;
        info->height += 2 * info->lineWidth;
    }
}

// The path with each subpath that has segments closed, as filling it
// closes them.
QdRef<QdPath> closedSubpaths(const QdPath* path) {
    // open tells whether the current subpath has segments that no close has ended yet. A subpath
    // made of a moveTo alone is therefore not closed, and one that is closed already gets no
    // second close.
    QdRef<QdPath> closed = QdRef<QdPath>::adopt(new QdPath());
    bool open = false;
    for (const QdPathElement& e : *path) {
        switch (e.kind) {
            case QdPathMoveTo:
                // The close has to go in before the new moveTo, as it would otherwise apply to the
                // subpath that is just beginning.
                if (open) closed->closePath();
                closed->moveTo(e.x1, e.y1);
                open = false;
                break;
            case QdPathLineTo:
                closed->lineTo(e.x1, e.y1);
                open = true;
                break;
            case QdPathCurveTo:
                closed->curveTo(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
                open = true;
                break;
            case QdPathClose:
                closed->closePath();
                open = false;
                break;
            default:
                // An element kind without a case of its own, such as a quadratic curve, ends the
                // rebuilding: the caller gets a plain copy with its subpaths as they were.
                return QdRef<QdPath>::adopt((new QdPath())->initWithPath(path));
        }
    }
    // The last subpath has no following moveTo to trigger its close.
    if (open) closed->closePath();
    return closed;
}

}  // namespace

// Needs a path description, which the public writers check before they get here. The returned path
// is a new one in each case, so path_ itself is not changed.
QdRef<QdPath> QdDocxRunPath::preparePathForWriting() {
    QdRef<QdPath> path = QdRef<QdPath>::adopt((new QdPath())->initWithPath(path_.get()));
    QdDocxPathInfo* info = pathInfo();
    // A stroked path keeps its open subpaths even if it is filled as well, because closing them
    // would draw a side the page does not have.
    if (!info->filled || info->stroked) return path;
    // A fill closes every subpath; readers fill only closed ones.
    path = closedSubpaths(path.get());
    if (info->width < kThinBar) {
        path = QdRef<QdPath>::adopt(new QdPath());
        path->moveTo(info->x, info->y);
        path->lineTo(info->x, info->y + info->height);
        strokeInsteadOfFill(info, info->width);
    } else if (info->height < kThinBar) {
        path = QdRef<QdPath>::adopt(new QdPath());
        path->moveTo(info->x, info->y);
        path->lineTo(info->x + info->width, info->y);
        strokeInsteadOfFill(info, info->height);
    }
    return path;
}

void QdDocxRunPath::writeDocx(QdXMLFileWriter* writer) {
    writeDocx(writer, wordVersion);
}

void QdDocxRunPath::writeDocx(QdXMLFileWriter* writer, int32_t markupVersion) {
    // Unlike an image run, a path run without its description writes nothing, not even an empty
    // w:r. The writers called below rely on this test and dereference the description directly.
    if (!pathInfo()) return;
    startWordElement(writer, "r");
    writeRunProperties(writer, runProperties);
    if (markupVersion == 2006) {
        writePathVML(writer);
    } else if (isDrawingMLVersion(markupVersion)) {
        writePathAlternateContent(writer);
    }
    writer->writeEndElement();
}

void QdDocxRunPath::writePathVML(QdXMLFileWriter* writer) {
    // Has to come before the paint is read: it may change the filled and stroked flags and the
    // line width of the same description that info refers to.
    QdRef<QdPath> path = preparePathForWriting();
    const QdDocxPathInfo& info = *pathInfo();
    const int32_t number = zIndex + 1;
    const std::string name = shapeName(number);

    startWordElement(writer, "pict");
    writer->writeStartElementNS(kVMLNamespace, "shape");
    writer->writeAttributeFormat("id", "WS_%s", name.c_str());
    writer->writeAttribute("type", name.c_str());
    writer->writeAttributeFormat("alt", "%s, Index(%d), Rect(%0.0f, %0.0f, %0.0f, %0.0f), Stroked(%d), Filled(%d)",
                                 kindName(kind), number, outputNumber(info.x), outputNumber(info.y),
                                 outputNumber(info.width), outputNumber(info.height), info.stroked ? 1 : 0,
                                 info.filled ? 1 : 0);
    // The coordinate space covers the shape's box, which has a point of room
    // on every side: the path keeps its size and place on the page.
    writer->writeAttributeFormat("coordorigin", "%0.0f,%0.0f", outputNumber((info.x - kShapeRoom) * kVMLScale),
                                 outputNumber((info.y - kShapeRoom) * kVMLScale));
    // A shape at x 50 and 100 wide gets an origin of (50 - 1) * 20 = 980 and a size of 102 * 20 =
    // 2040. The style below gives it a width of 102 points, so 20 units make a point. Changing the
    // room in one place only would scale or shift the path.
    writer->writeAttributeFormat("coordsize", "%0.0f,%0.0f", outputNumber((info.width + 2 * kShapeRoom) * kVMLScale),
                                 outputNumber((info.height + 2 * kShapeRoom) * kVMLScale));
    // "e" ends the path: a reader may otherwise drop the last segment of a
    // path that is not closed, so a lone line would vanish.
    QdRef<QdString> vmlPath = QdRef<QdString>::adopt(path->vmlPathString(kVMLScale));
    vmlPath->appendFormat("e");
    writer->writeAttribute("path", vmlPath->UTF8String());

    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    style->appendFormat("position:%s;", "absolute");
    style->appendFormat("width:%0.2fpt;", outputNumber(info.width + 2 * kShapeRoom));
    style->appendFormat("height:%0.2fpt;", outputNumber(info.height + 2 * kShapeRoom));
    style->appendFormat("mso-position-horizontal-relative:%s;", "page");
    style->appendFormat("margin-left:%0.2fpt;", outputNumber(info.x - kShapeRoom));
    // The room is taken off in both cases, since the shape's box begins one point above the path.
    // At y 300 under a paragraph origin of 250 the margin is 300 - 250 - 1 = 49 points; without an
    // anchor it is 299.
    if (anchorParagraph) {
        style->appendFormat("mso-position-vertical-relative:%s;", "paragraph");
        style->appendFormat("margin-top:%0.2fpt;",
                            outputNumber(info.y - anchorParagraph->anchorOriginY() - kShapeRoom));
    } else {
        style->appendFormat("mso-position-vertical-relative:%s;", "page");
        style->appendFormat("margin-top:%0.2fpt;", outputNumber(info.y - kShapeRoom));
    }
    style->appendFormat("z-index:%d", wordZIndex());
    writer->writeAttribute("style", style->UTF8String());

    writer->writeAttribute("filled", info.filled ? "true" : "false");
    if (info.filled) writer->writeAttribute("fillcolor", info.fillColorHex(true));
    writer->writeAttribute("stroked", info.stroked ? "true" : "false");
    if (info.stroked) {
        // A line width of 0 is written as 0.01pt, so a hairline keeps a weight.
        writer->writeAttributeFormat("strokeweight", "%0.2fpt",
                                     outputNumber(std::max(kThinnestStroke, info.lineWidth)));
        writer->writeAttribute("strokecolor", info.strokeColorHex(true));
    }

    writeEmptyElement(writer, kVMLNamespace, "path", "arrowok", "t");

    // One fill and one stroke element each, so that no reader has to merge
    // the attributes of repeated elements.
    writer->writeStartElementNS(kVMLNamespace, "fill");
    // The element is written for unfilled shapes too, with an opacity of 0. For filled ones the
    // two opacities multiply: 0.5 and 0.5 give 0.25, and only a product below 1 is written.
    if (info.filled) {
        writer->writeAttribute("type", "solid");
        const float fillOpacity = info.fillOpacity() * info.opacity;
        if (fillOpacity < 1) {
            writer->writeAttributeFormat("opacity", "%0.0ff", outputNumber(fillOpacity * kVMLFractionScale));
        }
    } else {
        writer->writeAttribute("opacity", "0");
    }
    writer->writeEndElement();

    if (info.stroked) {
        writer->writeStartElementNS(kVMLNamespace, "stroke");
        const float strokeOpacity = info.strokeOpacity() * info.opacity;
        if (strokeOpacity < 1) {
            writer->writeAttributeFormat("opacity", "%0.0ff", outputNumber(strokeOpacity * kVMLFractionScale));
        }
        // A null name means that no dash style applies, and the stroke is written as solid. The
        // phase is meaningful only together with a dash, so it is left out then and also when it
        // is 0.
        const char* dashStyle = DashTypeName(info.dashPattern(), info.lineWidth, 2006);
        writer->writeAttribute("dashstyle", dashStyle ? dashStyle : "solid");
        if (dashStyle && info.dashPhase > 0) writer->writeAttributeFormat("dashPhase", "%d", info.dashPhase);
        writer->writeEndElement();
    }

    // The shape floats at its position and does not push text aside.
    writeEmptyElement(writer, kWordVMLNamespace, "wrap", "type", "none");
    writer->writeEndElement();
    writer->writeEndElement();
}

// A reader that understands the wps namespace takes the Choice, others take the Fallback, so the
// shape appears once. Requires names the prefix and not the namespace itself, so the prefix must
// be bound before Choice is started. Choice has to precede Fallback.
void QdDocxRunPath::writePathAlternateContent(QdXMLFileWriter* writer) {
    writer->writeStartElementNS(kMarkupCompatibilityNamespace, "AlternateContent");
    writer->setPrefix("wps", kWordShapeNamespace);
    writer->writeStartElementNS(kMarkupCompatibilityNamespace, "Choice");
    writer->writeAttribute("Requires", "wps");
    writePathDrawing(writer);
    writer->writeEndElement();
    writer->writeStartElementNS(kMarkupCompatibilityNamespace, "Fallback");
    writePathVML(writer);
    writer->writeEndElement();
    writer->writeEndElement();
}

void QdDocxRunPath::writePathDrawing(QdXMLFileWriter* writer) {
    QdRef<QdPath> path = preparePathForWriting();
    const QdDocxPathInfo& info = *pathInfo();
    const int32_t number = zIndex + 1;

    // Leaves the drawing and its anchor open; the loop at the end of this method closes them
    // together with the three elements started after them.
    writeDrawingAnchorStart(writer);

    writer->writeStartElementNS(kWordDrawingNamespace, "positionH");
    writer->writeAttribute("relativeFrom", "page");
    writer->writeStartElementNS(kWordDrawingNamespace, "posOffset");
    writer->writeCharactersFormat("%0.0f", emu(info.x));
    writer->writeEndElement();
    writer->writeEndElement();

    writer->writeStartElementNS(kWordDrawingNamespace, "positionV");
    // The reference named here and the offset computed below must depend on the same test, or the
    // offset would be measured from the wrong origin.
    writer->writeAttribute("relativeFrom", anchorParagraph ? "paragraph" : "page");
    writer->writeStartElementNS(kWordDrawingNamespace, "posOffset");
    const float top = anchorParagraph ? info.y - anchorParagraph->anchorOriginY() - 2 : info.y;
    writer->writeCharactersFormat("%0.0f", emu(top));
    writer->writeEndElement();
    writer->writeEndElement();

    writer->writeStartElementNS(kWordDrawingNamespace, "extent");
    writer->writeAttributeFormat("cx", "%0.0f", emu(info.width));
    writer->writeAttributeFormat("cy", "%0.0f", emu(info.height));
    writer->writeEndElement();
    // Large enough for the longer of the two names: 16 characters of text, at most 11 for the
    // number, and the terminator.
    char frameName[48];
    std::snprintf(frameName, sizeof frameName, "Freeform: Shape %d", number);
    writeDrawingFrameProperties(writer, number, frameName);

    std::snprintf(frameName, sizeof frameName, "Shape %d", number);
    startWordShape(writer, number, frameName);
    writer->writeStartElementNS(kWordShapeNamespace, "cNvSpPr");
    writer->writeEndElement();

    writer->writeStartElementNS(kWordShapeNamespace, "spPr");
    // No rotation or flip is passed, as the points of the path are already where the page has
    // them.
    writeShapeTransform(writer, info.width, info.height);

    // The schema wants the parts of custGeom in this order. The two lists are empty because the
    // outline uses fixed coordinates, without adjustable values or guides.
    writer->writeStartElementNS(kDrawingMLNamespace, "custGeom");
    writer->writeStartElementNS(kDrawingMLNamespace, "avLst");
    writer->writeEndElement();
    writer->writeStartElementNS(kDrawingMLNamespace, "gdLst");
    writer->writeEndElement();
    writer->writeStartElementNS(kDrawingMLNamespace, "rect");
    // The values are the built-in guides named like the attributes, the edges of the shape, so the
    // text rectangle covers the whole shape.
    for (const char* side : {"b", "l", "r", "t"}) writer->writeAttribute(side, side);
    writer->writeEndElement();
    writer->writeStartElementNS(kDrawingMLNamespace, "pathLst");
    writePathGeometry(writer, path.get());
    writer->writeEndElement();
    writer->writeEndElement();

    if (info.filled) writeDrawingSolidFill(writer, info.fillColorHex(false), info.fillOpacity() * info.opacity);
    if (info.stroked) {
        writer->writeStartElementNS(kDrawingMLNamespace, "ln");
        writer->writeAttribute("cap", "flat");
        writer->writeAttribute("cmpd", "sng");
        // Same lower limit as in the VML form, converted to EMU.
        writer->writeAttributeFormat("w", "%0.0f", emu(std::max(kThinnestStroke, info.lineWidth)));
        writeDrawingSolidFill(writer, info.strokeColorHex(false), info.strokeOpacity() * info.opacity);
        // The preset dash has no phase in this markup.
        if (const char* dashStyle = DashTypeName(info.dashPattern(), info.lineWidth, 2007)) {
            writeEmptyElement(writer, kDrawingMLNamespace, "prstDash", "val", dashStyle);
        } else {
            // Either a preset dash or a miter join is written, never both.
            writeEmptyElement(writer, kDrawingMLNamespace, "miter", "lim", "400000");
        }
        writer->writeEndElement();
    }
    writer->writeEndElement();

    // A wps:wsp must have a bodyPr even though this shape holds no text.
    writer->writeStartElementNS(kWordShapeNamespace, "bodyPr");
    for (const char* inset : {"bIns", "lIns", "rIns", "tIns"}) writer->writeAttribute(inset, "0");
    writer->writeAttribute("wrap", "square");
    writer->writeStartElementNS(kDrawingMLNamespace, "prstTxWarp");
    writer->writeAttribute("prst", "textNoShape");
    writer->writeStartElementNS(kDrawingMLNamespace, "avLst");
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeStartElementNS(kDrawingMLNamespace, "noAutofit");
    writer->writeEndElement();
    writer->writeEndElement();

    // wps:wsp, a:graphicData, a:graphic, wp:anchor, w:drawing.
    for (int i = 0; i < 5; ++i) writer->writeEndElement();
}

// The box is taken from the path passed in, not from the description, because the path may be the
// line that replaced a thin bar. Each point is written as its offset from the corner of that box.
void writePathGeometry(QdXMLFileWriter* writer, const QdPath* path) {
    const QdRect box = path->boundingBox();
    writer->writeStartElementNS(kDrawingMLNamespace, "path");
    writer->writeAttributeFormat("w", "%0.0f", emu(box.width));
    writer->writeAttributeFormat("h", "%0.0f", emu(box.height));
    // A moveTo is held back until a segment follows it. Of several in a row only the last is
    // written, and one at the end of the path leaves no trace. The pointer refers to an element
    // inside the path, which must not change during the loop.
    const QdPathElement* pendingMove = nullptr;
    auto writeSegment = [&](const char* name, std::initializer_list<QdPoint> points) {
        // Writes the held moveTo once, ahead of the first segment of its subpath, and forgets it
        // so that later segments continue from there.
        if (pendingMove) {
            writer->writeStartElementNS(kDrawingMLNamespace, "moveTo");
            writeDrawingPoint(writer, pendingMove->x1, pendingMove->y1, box);
            writer->writeEndElement();
            pendingMove = nullptr;
        }
        writer->writeStartElementNS(kDrawingMLNamespace, name);
        for (const QdPoint& point : points) writeDrawingPoint(writer, point.x, point.y, box);
        writer->writeEndElement();
    };
    for (const QdPathElement& element : *path) {
        switch (element.kind) {
            case QdPathMoveTo:
                pendingMove = &element;
                break;
            case QdPathLineTo:
                writeSegment("lnTo", {{element.x1, element.y1}});
                break;
            case QdPathQuadCurveTo:
                writeSegment("quadBezTo", {{element.x1, element.y1}, {element.x2, element.y2}});
                break;
            case QdPathCurveTo:
                writeSegment("cubicBezTo",
                             {{element.x1, element.y1}, {element.x2, element.y2}, {element.x3, element.y3}});
                break;
            case QdPathClose:
                // close has no points, so the empty list gives an empty element.
                writeSegment("close", {});
                break;
        }
    }
    writer->writeEndElement();
}

void QdDocxRunPath::writeHTML(QdHTMLFileWriter* writer, bool) {
    // Without a path description there is nothing to place or paint, and the code below
    // dereferences it unchecked.
    if (!pathInfo()) return;
    QdRef<QdPath> path = preparePathForWriting();
    QdDocxPathInfo& info = *pathInfo();
    // Comes after the preparation, which may set the line width this compares with, and before any
    // use of the box: the attributes, the styles and the view box all have to show the widened
    // one.
    widenBoxForStroke(&info);
    const std::string name = shapeName(zIndex + 1);

    writer->writeStartElement("div");
    writer->writeAttribute("class", "shape");
    // These attributes keep the box in page points, while the style gives it in rem or percent.
    writer->writeAttributeFormat("qd-pdf-x", "%0.2f", outputNumber(info.x));
    writer->writeAttributeFormat("qd-pdf-y", "%0.2f", outputNumber(info.y));
    writer->writeAttributeFormat("qd-pdf-width", "%0.2f", outputNumber(info.width));
    writer->writeAttributeFormat("qd-pdf-height", "%0.2f", outputNumber(info.height));
    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    const int layoutMode = QdDocxWriteContext::of(*writer).layoutMode();
    // Mode 0 is the exact page layout and mode 1 the text flow. In another mode the style
    // attribute is still written, but empty.
    if (layoutMode == 0) {
        appendPageLayoutStyle(style.get(), info);
        // The div is what is positioned: its z-index puts the shape on the
        // side of the text the page paints it on.
        style->appendFormat("z-index: %d;", htmlZIndex());
    }
    if (layoutMode == 1) appendTextFlowStyle(style.get(), info, kind, sectionPropertiesRef, nodeRect);
    writer->writeAttribute("style", style->UTF8String());

    writer->writeStartElement("svg");
    writer->writeAttribute("class", "graphic");
    // The view box lies in page points, so the path data can keep its page coordinates and needs
    // no shift. HTML parsers turn the lower-case name into SVG's viewBox.
    writer->writeAttributeFormat("viewbox", "%0.2f,%0.2f,%0.2f,%0.2f", outputNumber(info.x), outputNumber(info.y),
                                 outputNumber(info.width), outputNumber(info.height));
    QdRef<QdString> graphicStyle = QdRef<QdString>::adopt(new QdString());
    graphicStyle->appendFormat("display: block; left: 0.00rem; top: -0.00rem;");
    appendRem(graphicStyle.get(), "width", info.width);
    appendRem(graphicStyle.get(), "height", info.height);
    graphicStyle->appendFormat("z-index: %d;", htmlZIndex());
    writer->writeAttribute("style", graphicStyle->UTF8String());
    writer->writeAttributeFormat("id", "WS_%s", name.c_str());

    writer->writeStartElement("path");
    // Scale 1 keeps the data in the units of the view box. The temporary string lives until the
    // end of the statement, so its text is valid during the call.
    writer->writeAttribute("d", QdRef<QdString>::adopt(path->svgPathString(1))->UTF8String());
    writer->writeAttribute("fill", info.filled ? info.fillColorHex(true) : "none");
    writer->writeAttribute("stroke", info.stroked ? info.strokeColorHex(true) : "none");
    if (info.stroked) {
        // Uses the same lower limit as the document markup, with four decimals so that thin
        // strokes keep their width.
        writer->writeAttributeFormat("stroke-width", "%0.4f", outputNumber(std::max(kThinnestStroke, info.lineWidth)));
        const float strokeOpacity = info.strokeOpacity() * info.opacity;
        if (strokeOpacity < 1) writer->writeAttributeFormat("stroke-opacity", "%0.4f", outputNumber(strokeOpacity));
    }
    const float fillOpacity = info.fillOpacity() * info.opacity;
    // Left out for an opaque fill, for which SVG's default of 1 serves, and for a shape that is
    // not filled.
    if (info.filled && fillOpacity < 1) {
        writer->writeAttributeFormat("fill-opacity", "%0.4f", outputNumber(fillOpacity));
    }
    // Written whether or not the shape is stroked; without a dash pattern the value is empty and
    // the line stays solid.
    writer->writeAttribute("stroke-dasharray", svgDashArray(info.dashPattern()).c_str());
    writer->writeEndElement(false);
    writer->writeEndElement(false);
    writer->writeEndElement(false);
}
