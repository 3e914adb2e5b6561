/*
 * Turns a box of separately laid out text into VML for a Word document, braced plain text or
 * nested HTML divs, and tallies boxes by quarter turn. The three writers choose their content
 * alike: the sections when there are some, else the paragraphs, each object writing itself. For
 * Word and HTML, place, paint and insets come from the box's description, or from a default one
 * where the box has none. The Word path writes the shape type before the shape that refers to it,
 * and the shape's attributes before its children.
 */
#include "docx/model/QdDocxRunTextBox.h"

#include <algorithm>

#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxHTMLLinePlacement.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxValueNames.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdString.h"
#include "foundation/QdTextFileWriter.h"

namespace {

// A null reference and an empty array count the same, so an empty section list falls back to the
// paragraphs.
bool hasItems(const QdRef<QdArray>& array) {
    return array && array->count() > 0;
}

// The flow objects of the box's content: its sections, else its paragraphs.
template <class Action>
void forEachContent(const QdRef<QdArray>& sections, const QdRef<QdArray>& paragraphs, Action action) {
    const QdArray* content = hasItems(sections) ? sections.get() : paragraphs.get();
    if (!content) return;
    for (QdObject* item : *content) {
        // An item that is no flow content is passed over without notice.
        if (auto* flow = dynamic_cast<QdDocxFlowContent*>(item)) action(flow);
    }
}

// Appends the box's offsets and size for Word. In a turned box x and y name a corner other than
// the top left, so the left and top edges are worked out first. At 90 with x 300, y 100 and width
// 40 the box starts at left 260, top 100; at 270 with x 300, y 400 and height 200 it starts at
// left 300, top 200.
void appendVerticalStyle(QdString* style, const QdDocxTextBoxInfo& info, const QdDocxFlowContent* anchor) {
    double x = info.x, y = info.y, width = info.width, height = info.height;
    // The angles are compared exactly; a box at any other angle is placed like an upright one.
    if (info.rotation == 90 || info.rotation == 180 || info.rotation == 270) {
        double left = info.rotation == 270 ? x : x - width;
        double top = info.rotation == 270 ? y - height : y;
        style->appendFormat("margin-left:%0.0fpt;margin-top:%0.0fpt;", outputNumber(left), outputNumber(top));
        style->appendFormat("width:%0.0fpt;height:%0.0fpt;", outputNumber(width), outputNumber(height));
        // A turned box is placed against the page even when it has an anchor paragraph.
        style->appendFormat("mso-position-vertical-relative:%s;", "page");
        return;
    }
    style->appendFormat("margin-left:%0.0fpt;width:%0.0fpt;height:%0.0fpt;", outputNumber(x), outputNumber(width),
                        outputNumber(height));
    // With an anchor the offset counts from the paragraph's origin: y 250 and an origin of 200
    // give a margin-top of 50pt. Without one, y itself is the offset from the page, kept to a
    // hundredth of a point.
    if (anchor) {
        style->appendFormat("mso-position-vertical-relative:%s;margin-top:%0.0fpt;", "paragraph",
                            outputNumber(y - anchor->anchorOriginY()));
    } else {
        style->appendFormat("mso-position-vertical-relative:%s;margin-top:%0.2fpt;", "page", outputNumber(y));
    }
}

// Empty for an upright box of a fixed size. Text turned a quarter turn
// clockwise flows vertically, top to bottom, with no alternative flow named:
// a word processor that reads "right-to-left" there sets the text upright,
// a character a line.
const char* textFlowStyle(float rotation, bool growsWithText) {
    if (rotation == 90) return "layout-flow:vertical";
    if (rotation == 180) return "layout-flow:horizontal;mso-layout-flow-alt:left-to-right";
    if (rotation == 270) return "layout-flow:vertical;mso-layout-flow-alt:bottom-to-top";
    // growsWithText matters only here; the turned boxes have returned by now without the fitting
    // style.
    return growsWithText ? "mso-fit-shape-to-text:t" : "";
}

// WordprocessingML wants a paragraph in a text box even when there is nothing to show. Its sizes
// are in half points, so 12 makes this one 6 points high, small enough to add little height.
void writeEmptyParagraph(QdXMLFileWriter* writer) {
    startWordElement(writer, "p");
    startWordElement(writer, "pPr");
    startWordElement(writer, "rPr");
    writeWordElement(writer, "sz", "12");
    writeWordElement(writer, "szCs", "12");
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
}

// Place and writing mode of the box in the exact page layout. Vertical
// writing flows down its columns; text turned a quarter turn flows as the
// turn has it.
void appendHTMLPlacement(QdString* style, const QdDocxTextBoxInfo& info, bool verticalWriting) {
    double left = info.x, top = info.y;
    const char* writingMode = "writing-mode: horizontal-tb;";
    if (info.rotation == 90) {
        left = info.x - info.width;
        // Vertical writing also has rotation 90, so only the flag tells it from turned text; both
        // stack their lines from right to left.
        writingMode = verticalWriting ? "writing-mode: vertical-rl;" : "writing-mode: vertical-rl; direction:rtl;";
    } else if (info.rotation == 180) {
        left = info.x - info.width;
        top = static_cast<double>(info.y) + info.height;
        writingMode = "writing-mode: horizontal-tb;transform: rotate(180deg);";
    } else if (info.rotation == 270) {
        // At 270 y is the bottom edge, so the top lies one height above it.
        top = info.y - info.height;
        writingMode = "writing-mode: vertical-lr; direction:ltr;transform: rotate(180deg);";
    }
    // Offsets and sizes are in rem, so that they scale together with the root font size.
    style->appendFormat("left: %0.2f%s;top: %0.2f%s;", outputNumber(pointsToRem(left)), "rem",
                        outputNumber(pointsToRem(top)), "rem");
    style->appendFormat("width:  %0.2f%s;height: %0.2f%s;", outputNumber(pointsToRem(info.width)), "rem",
                        outputNumber(pointsToRem(info.height)), "rem");
    style->appendFormat("%s", writingMode);
}

QdRef<QdString> htmlStyle(const QdDocxTextBoxInfo& info, int layoutMode, int32_t zIndex, bool verticalWriting) {
    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    if (info.filled) style->appendFormat("background-color: %s;", info.fillColorHex());
    if (info.stroked) {
        style->appendFormat("border: %0.2fpt solid %s;", outputNumber(info.lineWidth), info.strokeColorHex());
    }
    // The padding is written only when all four insets are above zero; insets of 4, 4, 0 and 4
    // give none at all.
    if (info.insetTop > 0 && info.insetRight > 0 && info.insetBottom > 0 && info.insetLeft > 0) {
        style->appendFormat("padding: %0.0fpt %0.0fpt %0.0fpt %0.0fpt;", outputNumber(info.insetTop),
                            outputNumber(info.insetRight), outputNumber(info.insetBottom),
                            outputNumber(info.insetLeft));
    }
    // Mode 0 places the box on the page and mode 1 hides it; any other mode leaves its place to
    // the surrounding HTML.
    if (layoutMode == 0) appendHTMLPlacement(style.get(), info, verticalWriting);
    if (layoutMode == 1) style->appendFormat("display:none;");
    style->appendFormat("z-index: %d;", zIndex);
    return style;
}

}  // namespace

QdDocxRunTextBox::QdDocxRunTextBox() : paragraphs(newArray()), sections(newArray()) {}

// The delegated constructor has made both arrays already, so a null list leaves an empty one. A
// given list is shared, not copied: what is added to it later shows in the box.
QdDocxRunTextBox::QdDocxRunTextBox(QdArray* paragraphList, QdDocxTextBoxInfo* info) : QdDocxRunTextBox() {
    if (paragraphList) paragraphs = QdRef<QdArray>::retain(paragraphList);
    setPictInfo(info);
}

// Null both for a box without a description and for one whose description is of another type.
QdDocxTextBoxInfo* QdDocxRunTextBox::textBoxInfo() const {
    return dynamic_cast<QdDocxTextBoxInfo*>(pictInfo());
}

// The default description is not stored in the box, so writing a box leaves it unchanged. The
// reference keeps the description alive for as long as the caller uses it.
QdRef<QdDocxTextBoxInfo> QdDocxRunTextBox::descriptionOrDefault() const {
    if (QdDocxTextBoxInfo* info = textBoxInfo()) return QdRef<QdDocxTextBoxInfo>::retain(info);
    return QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
}

QdRef<QdArray> QdDocxRunTextBox::collectSectionRuns() const {
    QdRef<QdArray> runs = newArray();
    forEachContent(sections, paragraphs, [&](QdDocxFlowContent* flow) { flow->appendLineRuns(runs.get()); });
    return runs;
}

void writeTextBoxShapeType(QdXMLFileWriter* writer) {
    writer->writeStartElementNS(kVMLNamespace, "shapetype");
    // startTextBoxShape refers to this id with a leading #, so the two strings must change
    // together.
    writer->writeAttribute("id", "_x0000_t202");
    writer->writeAttribute("coordsize", "21600,21600");
    writer->writeAttributeNS(kOfficeNamespace, "spt", "202");
    writer->writeAttribute("path", "m,l,21600r21600,l21600,xe");
    writer->writeStartElementNS(kVMLNamespace, "stroke");
    writer->writeAttribute("joinstyle", "miter");
    writer->writeEndElement();
    writer->writeStartElementNS(kVMLNamespace, "path");
    writer->writeAttribute("gradientshapeok", "t");
    writer->writeAttributeNS(kOfficeNamespace, "connecttype", "rect");
    writer->writeEndElement();
    writer->writeEndElement();
}

// Leaves the shape element open: the caller adds its attributes and children and then ends it.
void startTextBoxShape(QdXMLFileWriter* writer, const char* name) {
    writer->writeStartElementNS(kVMLNamespace, "shape");
    // The number comes from the writer's context, not from the box, so writing one box twice asks
    // for a number each time.
    writer->writeAttributeFormat("id", "%s %lld", name,
                                 static_cast<long long>(QdDocxWriteContext::of(*writer).nextShapeNumber()));
    writer->writeAttributeNS(kOfficeNamespace, "spid", "_x0000_t202");
    writer->writeAttribute("type", "#_x0000_t202");
}

void QdDocxRunTextBox::writeDocx(QdXMLFileWriter* writer) {
    startWordElement(writer, "r");
    writeRunProperties(writer, runProperties);
    startWordElement(writer, "pict");
    writeTextBoxVML(writer);
    writer->writeEndElement();
    writer->writeEndElement();
}

void QdDocxRunTextBox::writeTextBoxVML(QdXMLFileWriter* writer) {
    QdRef<QdDocxTextBoxInfo> info = descriptionOrDefault();
    writeTextBoxShapeType(writer);
    startTextBoxShape(writer, "TextBox");
    // Style and paint are attributes of the shape still open, so both must come before the textbox
    // element. Style goes first because the paint may already open a child.
    writeShapeStyle(writer, *info);
    writeShapePaint(writer, *info);
    writer->writeStartElementNS(kVMLNamespace, "textbox");
    const char* flow = textFlowStyle(info->rotation, growsWithText != 0);
    if (*flow) writer->writeAttribute("style", flow);
    // The insets are written as wrap distances in the shape's style. Without this explicit zero,
    // Word would add its own default padding inside the box.
    writer->writeAttribute("inset", "0pt,0pt,0pt,0pt");
    writeTextBoxContent(writer);
    writer->writeEndElement();
    writer->writeStartElementNS(kWordVMLNamespace, "wrap");
    writer->writeAttribute("anchorx", "page");
    writer->writeAttribute("anchory", "page");
    writer->writeEndElement();
    writer->writeEndElement();
}

void QdDocxRunTextBox::writeShapeStyle(QdXMLFileWriter* writer, const QdDocxTextBoxInfo& info) {
    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    // left stays 0, so the horizontal place rests on the margin-left that appendVerticalStyle
    // adds.
    style->appendFormat("position:%s;left:%0.0f;text-align:%s;mso-position-horizontal-relative:%s;", "absolute", 0.0,
                        "left", "page");
    appendVerticalStyle(style.get(), info, anchorParagraph);
    style->appendFormat("z-index:%d;", wordZIndex());
    // Only a half turn rotates the shape itself; quarter turns are made by the text flow that
    // textFlowStyle names.
    if (info.rotation == 180) style->appendFormat("rotation:%s;mso-wrap-edited:f;", "180");
    style->appendFormat("mso-wrap-style:%s;", "square");
    style->appendFormat("mso-wrap-distance-left:%0.0fpt;mso-wrap-distance-top:%0.0fpt;", outputNumber(info.insetLeft),
                        outputNumber(info.insetTop));
    style->appendFormat("mso-wrap-distance-right:%0.0fpt;mso-wrap-distance-bottom:%0.0fpt;",
                        outputNumber(info.insetRight), outputNumber(info.insetBottom));
    style->appendFormat("v-text-anchor:%s", "top");
    writer->writeAttribute("style", style->UTF8String());
}

void QdDocxRunTextBox::writeShapePaint(QdXMLFileWriter* writer, const QdDocxTextBoxInfo& info) {
    writer->writeAttribute("filled", info.filled ? "t" : "f");
    if (info.filled) writer->writeAttribute("fillcolor", info.fillColorHex());
    writer->writeAttribute("stroked", info.stroked ? "t" : "f");
    if (!info.stroked) return;
    writer->writeAttributeFormat("strokeweight", "%0.0fpt", outputNumber(info.lineWidth));
    writer->writeAttribute("strokecolor", info.strokeColorHex());
    const char* dashStyle = DashTypeName(info.dashPattern.get(), info.lineWidth, wordVersion);
    if (!dashStyle) return;
    // From here on the shape can take no more attributes, as a child element has been opened. A
    // null dash name returns before this and leaves the line without a dash style.
    writer->writeStartElementNS(kVMLNamespace, "stroke");
    writer->writeAttribute("dashstyle", dashStyle);
    if (info.dashPhase > 0) writer->writeAttributeFormat("dashPhase", "%d", info.dashPhase);
    writer->writeEndElement();
}

void QdDocxRunTextBox::writeTextBoxContent(QdXMLFileWriter* writer) {
    startWordElement(writer, "txbxContent");
    if (hasItems(sections) || hasItems(paragraphs)) {
        forEachContent(sections, paragraphs, [&](QdDocxFlowContent* flow) { flow->writeTextBoxDocx(writer); });
    } else {
        writeEmptyParagraph(writer);
    }
    writer->writeEndElement();
}

// The braces are written for an empty box too, which gives "{}".
void QdDocxRunTextBox::writeText(QdTextFileWriter* writer, bool) {
    writer->writeText("{");
    forEachContent(sections, paragraphs, [&](QdDocxFlowContent* flow) { flow->writeTextBoxText(writer); });
    writer->writeText("}");
}

void QdDocxRunTextBox::writeHTML(QdHTMLFileWriter* writer, bool) {
    // The box may be turned or written vertically: the browser lays out its lines.
    const QdDocxHTMLLinePlacement inBox;
    QdRef<QdDocxTextBoxInfo> info = descriptionOrDefault();
    const int layoutMode = QdDocxWriteContext::of(*writer).layoutMode();
    writer->writeStartElement("div");
    writer->writeAttribute("class", "textbox");
    writer->writeAttribute("style", htmlStyle(*info, layoutMode, htmlZIndex(), verticalWriting != 0)->UTF8String());
    writer->writeStartElement("div");
    writer->writeAttribute("class", "textbox-content");
    writeContentHTML(writer);
    writer->writeEndElement(false);
    writer->writeEndElement(false);
}

void QdDocxRunTextBox::writeContentHTML(QdHTMLFileWriter* writer) {
    if (hasItems(sections) || hasItems(paragraphs)) {
        forEachContent(sections, paragraphs, [&](QdDocxFlowContent* flow) { flow->writeTextBoxHTML(writer); });
        return;
    }
    // Any kind of description will do here, since only its height is needed; without one the font
    // size is 0.
    QdDocxRunPictInfo* info = pictInfo();
    double height = info ? info->height : 0;
    writer->writeStartElement("p");
    writer->writeAttributeFormat("style", "font-size: %0.2f%s;", outputNumber(pointsToRem(height)), "rem");
    writer->writeEndElement(false);
}

// The paragraph and section arrays are shared with the copy, while the description is duplicated:
// moving one box leaves the other in place, but an edited paragraph changes in both. A new field
// must be added here if copies are to keep it.
QdDocxRunTextBox* QdDocxRunTextBox::copy() const {
    auto* box = new QdDocxRunTextBox();
    box->runProperties = runProperties;
    box->paragraphs = paragraphs;
    box->sections = sections;
    if (QdDocxRunPictInfo* info = pictInfo()) box->setPictInfo(QdRef<QdDocxRunPictInfo>::adopt(info->copy()).get());
    box->sourceTag = sourceTag;
    box->isPaintedFill = isPaintedFill;
    box->isRecognized = isRecognized;
    box->verticalWriting = verticalWriting;
    box->growsWithText = growsWithText;
    return box;
}

const char* QdDocxRunTextBox::className() const {
    return "QdDocxRunTextBox";
}

namespace {

// The index of an angle is also its bucket in dominantTextBoxRotation, and the order decides ties
// there.
constexpr int32_t kQuarterAngles[] = {0, 90, 180, 270};

// The quarter turn (its index in kQuarterAngles) a box is set at, within 5
// degrees; 0 for any other angle.
int32_t quarterTurnOf(const QdDocxRunTextBox* box) {
    QdDocxTextBoxInfo* info = box ? box->textBoxInfo() : nullptr;
    // A null box or one without a description counts as upright. The bounds below are exclusive:
    // 93 gives index 1, while 85 and 95 give 0.
    const float rotation = info ? info->rotation : 0.0f;
    if (rotation > 85 && rotation < 95) return 1;
    if (rotation > 175 && rotation < 185) return 2;
    if (rotation > 265 && rotation < 275) return 3;
    return 0;
}

}  // namespace

int32_t dominantTextBoxRotation(const QdArray* textBoxes) {
    int32_t counts[4] = {0, 0, 0, 0};
    if (!textBoxes) return 0;
    for (QdObject* item : *textBoxes) {
        auto* box = dynamic_cast<QdDocxRunTextBox*>(item);
        // An item that is no text box passes this test as null and is counted as upright.
        if (box && box->verticalWriting) continue;
        ++counts[quarterTurnOf(box)];
    }
    int32_t fullest = 0;
    for (int32_t bucket = 1; bucket < 4; ++bucket) {
        // The strict comparison keeps the earlier angle on a tie: counts of 2, 3, 3 and 0 answer
        // 90.
        if (counts[bucket] > counts[fullest]) fullest = bucket;
    }
    return counts[fullest] > 0 ? kQuarterAngles[fullest] : 0;
}

int32_t runCountOfTextBoxesAt(const QdArray* textBoxes, int32_t rotation) {
    int32_t count = 0;
    if (!textBoxes) return 0;
    for (QdObject* item : *textBoxes) {
        auto* box = dynamic_cast<QdDocxRunTextBox*>(item);
        // The box's angle is rounded to its quarter turn but the argument is not: a box at 93 is
        // counted for 90, while an argument of 93 matches no box. Items that are no text boxes are
        // left out here.
        if (!box || box->verticalWriting || kQuarterAngles[quarterTurnOf(box)] != rotation) continue;
        // Each box builds a new array just for its count, and the temporary reference releases it
        // at the end of the statement.
        count += box->collectSectionRuns()->count();
    }
    return count;
}
