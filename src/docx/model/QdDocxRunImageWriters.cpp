// The WordprocessingML writers of image runs: a VML picture, the form the
// converter writes, and a DrawingML anchor for the later markup version.
#include <algorithm>
#include <cstdint>

#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxValueNames.h"
#include "docx/model/QdDocxWriting.h"

namespace {

// Compared for equality, not as a lower bound, so a markup version of 2008 gives a run without a
// picture here although path runs accept it.
constexpr int kDrawingMLVersion = 2007;

// Below this opacity the VML picture is also washed out, as a faded image.
constexpr float kWashOutOpacity = 0.75f;

// Text of a string reference, "" for none.
const char* textOf(const QdString* text) {
    return text ? text->UTF8String() : "";
}

// The picture's top: relative to its anchor paragraph (whole points) or to
// the page.
void appendVerticalPosition(QdString* style, const QdDocxRunPictInfo& info, const QdDocxFlowContent* anchor) {
    // An anchor makes the offset relative to the paragraph's origin: a picture at y 300 under an
    // origin of 250 gets margin-top:50pt. Without one the page offset keeps two decimals, as in
    // 300.25pt.
    if (anchor) {
        style->appendFormat("mso-position-vertical-relative:%s;margin-top:%0.0fpt;", "paragraph",
                            outputNumber(static_cast<double>(info.y) - anchor->anchorOriginY()));
    } else {
        style->appendFormat("mso-position-vertical-relative:%s;margin-top:%0.2fpt;", "page", outputNumber(info.y));
    }
}

// Each non-empty result ends in a semicolon because the caller appends it straight into the style
// text. Without a flip the empty text leaves the style as it was.
const char* flipStyle(bool flipX, bool flipY) {
    if (flipX && flipY) return "flip:x y;";
    if (flipX) return "flip:x;";
    if (flipY) return "flip:y;";
    return "";
}

// DrawingML measures in EMU, 12700 to the point, as whole numbers. An offset of 10 points is
// therefore 127000.
void writeEMUElement(QdXMLFileWriter* writer, const char* name, double points) {
    writer->writeStartElementNS(kWordDrawingNamespace, name);
    writer->writeCharactersFormat("%0.0f", emu(points));
    writer->writeEndElement();
}

// The attribute has to be written before the posOffset child, while the start tag is still open.
void writePositionElement(QdXMLFileWriter* writer, const char* name, const char* relativeFrom, double points) {
    writer->writeStartElementNS(kWordDrawingNamespace, name);
    writer->writeAttribute("relativeFrom", relativeFrom);
    writeEMUElement(writer, "posOffset", points);
    writer->writeEndElement();
}

// Adds to the element the caller has just started, so it must be called before that element gets a
// child or text.
void writeExtentAttributes(QdXMLFileWriter* writer, const QdDocxRunPictInfo& info) {
    writer->writeAttributeFormat("cx", "%0.0f", emu(info.width));
    writer->writeAttributeFormat("cy", "%0.0f", emu(info.height));
}

void writeEmptyElement(QdXMLFileWriter* writer, const char* uri, const char* name) {
    writer->writeStartElementNS(uri, name);
    writer->writeEndElement();
}

// pic:pic's content: its name, the image by relationship, and its shape
// with size, rotation and flips.
void writePictureContent(QdXMLFileWriter* writer, const QdDocxImageInfo& info, int32_t number,
                         const QdString* relationshipID) {
    // The schema fixes the order of the three parts of pic:pic: nvPicPr, then blipFill, then spPr.
    // Moving a block makes the markup invalid.
    writer->writeStartElementNS(kDrawingMLPictureNamespace, "nvPicPr");
    writer->writeStartElementNS(kDrawingMLPictureNamespace, "cNvPr");
    writer->writeAttributeFormat("id", "%d", number);
    writer->writeAttributeFormat("name", "Image %d", number);
    writer->writeEndElement();
    writeEmptyElement(writer, kDrawingMLPictureNamespace, "cNvPicPr");
    writer->writeEndElement();

    writer->writeStartElementNS(kDrawingMLPictureNamespace, "blipFill");
    writer->writeStartElementNS(kDrawingMLNamespace, "blip");
    // The markup holds no image data. It names the image part by its relationship identifier, so
    // the media step has to set relationshipID before the run is written.
    writer->writeAttributeNS(kRelationshipsNamespace, "embed", relationshipID ? relationshipID->UTF8String() : nullptr);
    writer->writeAttribute("cstate", "print");
    if (info.opacity < 1) {
        writer->writeStartElementNS(kDrawingMLNamespace, "alphaModFix");
        writer->writeAttributeFormat("amt", "%0.0f", outputNumber(info.opacity * 60000.0));
        writer->writeEndElement();
    }
    writer->writeEndElement();
    // An empty fillRect has no insets, so the image is stretched over the whole shape box whatever
    // its pixel size is.
    writer->writeStartElementNS(kDrawingMLNamespace, "stretch");
    writeEmptyElement(writer, kDrawingMLNamespace, "fillRect");
    writer->writeEndElement();
    writer->writeEndElement();

    writer->writeStartElementNS(kDrawingMLPictureNamespace, "spPr");
    // Takes the unrotated width and height, the same values as the anchor's extent. Rotation and
    // flips travel in the transform here, where the VML form puts them in the style text.
    QdDocxRunPict::writeShapeTransform(writer, info.width, info.height, info.rotation, info.flipX, info.flipY);
    writer->writeStartElementNS(kDrawingMLNamespace, "prstGeom");
    writer->writeAttribute("prst", "rect");
    writeEmptyElement(writer, kDrawingMLNamespace, "avLst");
    writer->writeEndElement();
    writer->writeEndElement();
}

}  // namespace

// Passing wordVersion selects the first branch of writeDocxMarkup, the VML picture.
void QdDocxRunImage::writeDocx(QdXMLFileWriter* writer) {
    writeDocxMarkup(writer, wordVersion);
}

// The run and its properties are written even when no picture goes inside. The imageInfo() test is
// what lets both picture writers dereference the description unchecked. The two version tests are
// independent, so a single picture comes out only as long as wordVersion differs from
// kDrawingMLVersion.
void QdDocxRunImage::writeDocxMarkup(QdXMLFileWriter* writer, int markupVersion) {
    startWordElement(writer, "r");
    writeRunProperties(writer, runProperties);
    if (imageInfo()) {
        if (markupVersion == wordVersion) writeImageVML(writer);
        if (markupVersion == kDrawingMLVersion) writeImageDrawing(writer);
    }
    writer->writeEndElement();
}

// Needs a description of the image kind; writeDocxMarkup checks that before the call.
void QdDocxRunImage::writeImageVML(QdXMLFileWriter* writer) {
    const QdDocxImageInfo& info = *imageInfo();
    startWordElement(writer, "pict");
    writer->writeStartElementNS(kVMLNamespace, "shape");
    writer->writeAttribute("type", "#_x0000_t75");
    // The alternative text names the picture for a reader of the document. Only the last path
    // component goes in, so the temporary folder stays out of the document, and the index counts
    // from 1: zIndex 0 gives Index(1).
    if (imageFile && imageFile->length() > 0) {
        QdRef<QdString> alt = QdRef<QdString>::adopt(new QdString());
        alt->appendFormat("Image, Index(%d), Rect(%0.0f, %0.0f, %0.0f, %0.0f), File(%s)", zIndex + 1,
                          outputNumber(info.x), outputNumber(info.y), outputNumber(info.width),
                          outputNumber(info.height), imageFile->lastPathComponent()->UTF8String());
        writer->writeAttribute("alt", alt->UTF8String());
    }

    // The style is collected piece by piece and written as one attribute. Every piece must end in
    // its own semicolon, as nothing is put between them.
    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    style->appendFormat("position:%s;", "absolute");
    style->appendFormat("width:%0.2fpt;height:%0.2fpt;", outputNumber(info.width), outputNumber(info.height));
    // The angle is written without decimals, and an unrotated picture gets no rotation entry at
    // all.
    if (info.rotation != 0) style->appendFormat("rotation:%0.0f;", outputNumber(info.rotation));
    style->appendFormat("%s", flipStyle(info.flipX, info.flipY));
    style->appendFormat("z-index:%d;", wordZIndex());
    style->appendFormat("mso-position-horizontal-relative:%s;margin-left:%0.2fpt;", "page", outputNumber(info.x));
    appendVerticalPosition(style.get(), info, anchorParagraph);
    writer->writeAttribute("filled", "false");
    writer->writeAttribute("stroked", "false");
    writer->writeAttribute("style", style->UTF8String());

    writer->writeStartElementNS(kVMLNamespace, "imagedata");
    writer->writeAttributeNS(kRelationshipsNamespace, "id", relationshipID ? relationshipID->UTF8String() : nullptr);
    writer->writeAttributeNS(kOfficeNamespace, "title", textOf(imageID.get()));
    // Two thresholds work together: at opacity 0.8 only the fill element below is written, at 0.5
    // the image is washed out as well, and at 1 neither happens.
    if (info.opacity < kWashOutOpacity) {
        writer->writeAttribute("gain", "34078f");
        writer->writeAttribute("blacklevel", "11796f");
    }
    writer->writeEndElement();
    if (info.opacity < 1) {
        writer->writeStartElementNS(kVMLNamespace, "fill");
        // The trailing f belongs to the VML number format, in which a value is given as a fraction
        // in 65536ths.
        writer->writeAttributeFormat("opacity", "%0.0ff", outputNumber(info.opacity * kVMLFractionScale));
        writer->writeEndElement();
    }
    // Other wrap kinds write no wrap element.
    if (info.wrapKind == 1) {
        writer->writeStartElementNS(kWordVMLNamespace, "wrap");
        writer->writeAttribute("type", "topAndBottom");
        writer->writeEndElement();
    }
    writer->writeEndElement();
    writer->writeEndElement();
}

// Mirrors the VML writer for the same description, which must not be null. The children of the
// anchor follow the order of the schema: positions, extent, frame properties, graphic.
void QdDocxRunImage::writeImageDrawing(QdXMLFileWriter* writer) {
    const QdDocxImageInfo& info = *imageInfo();
    writeDrawingAnchorStart(writer);
    writePositionElement(writer, "positionH", "page", info.x);
    // Same choice of reference as in the VML form, but in EMU, so the anchored offset is not
    // rounded to whole points.
    if (anchorParagraph) {
        writePositionElement(writer, "positionV", "paragraph",
                             static_cast<double>(info.y) - anchorParagraph->anchorOriginY());
    } else {
        writePositionElement(writer, "positionV", "page", info.y);
    }
    writer->writeStartElementNS(kWordDrawingNamespace, "extent");
    writeExtentAttributes(writer, info);
    writer->writeEndElement();
    writeDrawingFrameProperties(writer, zIndex + 1, textOf(imageID.get()));

    // The prefix is bound before the first element of its namespace starts; the same holds for pic
    // below.
    writer->setPrefix("a", kDrawingMLNamespace);
    writer->writeStartElementNS(kDrawingMLNamespace, "graphic");
    writer->writeStartElementNS(kDrawingMLNamespace, "graphicData");
    writer->writeAttribute("uri", kDrawingMLPictureNamespace);
    writer->setPrefix("pic", kDrawingMLPictureNamespace);
    writer->writeStartElementNS(kDrawingMLPictureNamespace, "pic");
    // The picture gets the number already given to the frame properties, so both carry the same
    // identifier.
    writePictureContent(writer, info, zIndex + 1, relationshipID.get());
    // Closes pic, graphicData and graphic, then the anchor and the drawing that
    // writeDrawingAnchorStart left open. The number of these calls has to match what that helper
    // opens.
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
}
