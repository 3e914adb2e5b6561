/*
 * Computes the stacking values that put a picture behind or in front of a page's text, and writes
 * the DrawingML that picture-like runs share. The stacking values start from drawingOrder and
 * wrapMode. A caller runs writeDrawingAnchorStart, adds the position and extent, then runs
 * writeDrawingFrameProperties and, for a shape, startWordShape. Elements left open by the first
 * and last of these are the caller's to close.
 */
#include "docx/model/QdDocxRunPict.h"

#include <algorithm>

#include "docx/model/QdDocxWriting.h"

namespace {

// The z-index step between drawing orders and the offsets that put a picture
// behind or in front of the text.
constexpr int64_t kZIndexStep = 1024;
// Both offsets are whole multiples of kZIndexStep, -245759 and 245761 steps, so the half step for
// aboveItsOrder still falls between two orders.
constexpr int64_t kBehindTextOffset = -251657216;
constexpr int64_t kInFrontOfTextOffset = 251659264;
// Below every z-index of a page's pictures in front of the text.
constexpr int32_t kHTMLBehindTextOffset = 1000000;

}  // namespace

QdRect QdDocxRunPict::bounds() const {
    // Asks the virtual pictInfo() rather than the field, so a subclass that overrides it supplies
    // the box too.
    QdDocxRunPictInfo* info = pictInfo();
    return info ? info->box() : QdRect{};
}

int64_t QdDocxRunPict::stackedOrder() const {
    // Order 3 gives 3072, or 3584 with aboveItsOrder, still under order 4 at 4096. Widening first
    // keeps the product from overflowing 32 bits.
    return int64_t{drawingOrder} * kZIndexStep + (aboveItsOrder ? kZIndexStep / 2 : 0);
}

int32_t QdDocxRunPict::wordZIndex() const {
    int64_t value = drawingOrder;
    // Order 3 becomes -251654144 behind the text and 251662336 in front. The first stays negative
    // only while drawingOrder is below 245759.
    if (wrapMode == BehindText) value = stackedOrder() + kBehindTextOffset;
    if (wrapMode == InFrontOfText) value = stackedOrder() + kInFrontOfTextOffset;
    // The markup holds 32-bit values: past two million pictures the value wraps.
    return static_cast<int32_t>(value);
}

int32_t QdDocxRunPict::htmlZIndex() const {
    return wrapMode == BehindText ? drawingOrder - kHTMLBehindTextOffset : drawingOrder;
}

void QdDocxRunPict::writeDrawingAnchorStart(QdXMLFileWriter* writer) const {
    int64_t height = drawingOrder;
    // With the behind-text offset, ordinary orders would be negative and the clamp below would
    // flatten them to 0, losing their sequence.
    if (wrapMode == BehindText || wrapMode == InFrontOfText) height = stackedOrder() + kInFrontOfTextOffset;
    startWordElement(writer, "drawing");
    writer->writeStartElementNS(kWordDrawingNamespace, "anchor");
    for (const char* distance : {"distT", "distB", "distL", "distR", "simplePos"}) {
        writer->writeAttribute(distance, "0");
    }
    writer->writeAttributeFormat("relativeHeight", "%u",
                                 static_cast<uint32_t>(std::clamp<int64_t>(height, 0, UINT32_MAX)));
    writer->writeAttribute("behindDoc", wrapMode == BehindText ? "1" : "0");
    writer->writeAttribute("locked", "0");
    writer->writeAttribute("layoutInCell", "1");
    writer->writeAttribute("allowOverlap", "1");
    // The schema wants this child first, even though the simplePos attribute of 0 makes readers
    // ignore its coordinates.
    writer->writeStartElementNS(kWordDrawingNamespace, "simplePos");
    writer->writeAttribute("x", "0");
    writer->writeAttribute("y", "0");
    writer->writeEndElement();
}

void QdDocxRunPict::writeDrawingFrameProperties(QdXMLFileWriter* writer, int32_t id, const char* name) const {
    // The schema fixes this sequence after the extent: effectExtent, the wrapping element, docPr,
    // cNvGraphicFramePr.
    writer->writeStartElementNS(kWordDrawingNamespace, "effectExtent");
    for (const char* side : {"l", "t", "r", "b"}) writer->writeAttribute(side, "0");
    writer->writeEndElement();
    writer->writeStartElementNS(kWordDrawingNamespace, "wrapNone");
    writer->writeEndElement();
    writer->writeStartElementNS(kWordDrawingNamespace, "docPr");
    writer->writeAttributeFormat("id", "%d", id);
    writer->writeAttribute("name", name);
    writer->writeEndElement();
    writer->writeStartElementNS(kWordDrawingNamespace, "cNvGraphicFramePr");
    writer->setPrefix("a", kDrawingMLNamespace);
    writer->writeStartElementNS(kDrawingMLNamespace, "graphicFrameLocks");
    writer->writeAttribute("noChangeAspect", "1");
    writer->writeEndElement();
    writer->writeEndElement();
}

void QdDocxRunPict::startWordShape(QdXMLFileWriter* writer, int32_t id, const char* name) const {
    writer->setPrefix("a", kDrawingMLNamespace);
    writer->writeStartElementNS(kDrawingMLNamespace, "graphic");
    writer->writeStartElementNS(kDrawingMLNamespace, "graphicData");
    // The uri tells readers what kind of content follows, so it must match the namespace of the
    // wsp element.
    writer->writeAttribute("uri", kWordShapeNamespace);
    writer->setPrefix("wps", kWordShapeNamespace);
    writer->writeStartElementNS(kWordShapeNamespace, "wsp");
    writer->writeStartElementNS(kWordShapeNamespace, "cNvPr");
    writer->writeAttributeFormat("id", "%d", id);
    writer->writeAttribute("name", name);
    writer->writeEndElement();
}

void QdDocxRunPict::writeShapeTransform(QdXMLFileWriter* writer, double width, double height, double rotation,
                                        bool flipX, bool flipY) {
    writer->writeStartElementNS(kDrawingMLNamespace, "xfrm");
    // Rotation is counted in 60000ths of a degree: 90 is written as 5400000. Leaving the attribute
    // out means 0.
    if (rotation != 0) writer->writeAttributeFormat("rot", "%0.0f", outputNumber(rotation * 60000.0));
    if (flipX) writer->writeAttribute("flipH", "1");
    if (flipY) writer->writeAttribute("flipV", "1");
    writer->writeStartElementNS(kDrawingMLNamespace, "off");
    writer->writeAttribute("x", "0");
    writer->writeAttribute("y", "0");
    writer->writeEndElement();
    writer->writeStartElementNS(kDrawingMLNamespace, "ext");
    writer->writeAttributeFormat("cx", "%0.0f", emu(width));
    writer->writeAttributeFormat("cy", "%0.0f", emu(height));
    writer->writeEndElement();
    writer->writeEndElement();
}

const char* QdDocxRunPict::className() const {
    return "QdDocxRunPict";
}
