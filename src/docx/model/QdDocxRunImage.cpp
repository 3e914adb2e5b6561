/*
 * Writes a picture run as an HTML img element and answers its frame and copies. The layout mode
 * decides the placement: mode 0 fixes the picture at its page position, mode 1 places it by shares
 * of its surroundings, and other modes write no position. Turning or mirroring, opacity and
 * stacking order follow in the same style attribute. Node rectangle, section properties and wrap
 * mode are read while writing, so they must be set before writeHTML is called.
 */
#include "docx/model/QdDocxRunImage.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdBase64.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdHTMLFileWriter.h"

namespace {

// The text flow leaves out strips far taller than wide (rules, borders cut
// into images), which would stand alone in the flow.
constexpr float kFlowStripMinHeight = 128.0f;
constexpr float kFlowStripRatio = 4.0f;
// The reference of a flowing picture without section properties: an A4 page
// and its left edge.
constexpr float kDefaultPageWidth = 596.0f;
constexpr float kDefaultLeftEdge = 2.4f;

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// In the text flow the picture keeps its place and width as shares of the
// box it sits in, and never grows past its own size.
void appendFlowPlacement(QdString* style, const QdDocxRunPictInfo& info, const QdRect& node,
                         const QdDocxSectionProperties* section, int32_t wrapMode) {
    // Section values replace both defaults together, so page width and left edge come from the
    // same source.
    const float referenceWidth = section ? section->pageWidth : kDefaultPageWidth;
    const float leftEdge = section ? section->marginLeft : kDefaultLeftEdge;
    if (wrapMode != QdDocxRunPict::BehindText) {
        style->appendFormat("position: static;");
        // A picture wider than half the page takes a line of its own; on the default 596 wide page
        // that means more than 298.
        style->appendFormat("display: %s;", info.width > referenceWidth / 2 ? "block" : "inline-block");
    }
    double left = 0;
    double width = 0;
    // A picture at x 100, 200 wide, in a box at x 50 that is 400 wide gets a left margin of 12.5%
    // and a width of 50%. A picture behind the text, or one whose box has no width, is measured
    // against the page instead. Both branches check the divisor first, so neither divides by zero.
    if (wrapMode != QdDocxRunPict::BehindText && node.width > 0) {
        left = (info.x - node.x) * 100.0 / node.width;
        width = info.width * 100.0 / node.width;
    } else if (referenceWidth > 0) {
        left = (info.x - leftEdge) * 100.0 / referenceWidth;
        width = info.width * 100.0 / referenceWidth;
    }
    style->appendFormat("margin-left: %0.2f%%;", outputNumber(left));
    style->appendFormat("width: %0.2f%%;", outputNumber(width));
    style->appendFormat("max-width: %0.2f%s;", outputNumber(pointsToRem(info.width)), "rem");
    style->appendFormat("max-height: %0.2f%s;", outputNumber(pointsToRem(info.height)), "rem");
}

void appendTransform(QdString* style, const QdDocxImageInfo* image) {
    if (!image) return;
    // Rotation takes precedence: the mirror flags are looked at only when the angle is 0.
    if (image->rotation != 0) {
        style->appendFormat("transform:rotate(%0.2fdeg);", outputNumber(image->rotation));
    } else if (image->flipX && image->flipY) {
        style->appendFormat("transform:scaleX(-1) scaleY(-1);");
    } else if (image->flipX) {
        style->appendFormat("transform:scaleX(-1);");
    } else if (image->flipY) {
        style->appendFormat("transform:scaleY(-1);");
    }
}

// Inline as a data URI in resource modes 2 and up (mode 2 only up to the
// size limit, as the package moves larger files); else the file in images.
void writeImageSource(QdHTMLFileWriter* writer, const std::string& path, int32_t resourceMode) {
    if (resourceMode > 1) {
        // The returned buffer is released with free on every path out of this block. A null result
        // is no error here: control falls through to the link below.
        const std::unique_ptr<char, decltype(&free)> uri(dataURIForImageFile(path.c_str(), resourceMode != 2, nullptr),
                                                         &free);
        if (uri) {
            writer->writeAttribute("src", uri.get());
            return;
        }
    }
    // Only the file name survives, so a path ending in /tmp/pic.png is linked as ./images/pic.png,
    // and the file has to be in that folder under the same name.
    writer->writeAttribute("src", ("./images/" + lastComponent(path)).c_str());
}

// A missing string stays missing; otherwise the caller gets a string of its own.
QdRef<QdString> stringCopy(const QdString* text) {
    if (!text) return {};
    return QdRef<QdString>::adopt((new QdString())->initCopy(text));
}

}  // namespace

QdDocxRunImage::QdDocxRunImage() = default;

// The answer is null both without picture info and when the info is of another kind, so callers
// must test it.
QdDocxImageInfo* QdDocxRunImage::imageInfo() const {
    return dynamic_cast<QdDocxImageInfo*>(pictInfo());
}

QdRect QdDocxRunImage::frame() const {
    QdDocxRunPictInfo* info = pictInfo();
    if (!info) return QdRect{};
    QdDocxImageInfo* image = imageInfo();
    // A turned picture covers the box of its turned unit square; its own
    // box holds the unturned size.
    if (image && image->rotation > 0) return boundingRectUnderMatrix(QdRect{0, 0, 1, 1}, image->transform);
    return info->box();
}

QdRect QdDocxRunImage::bounds() const {
    return QdRect{};
}

void QdDocxRunImage::writeText(QdTextFileWriter*, bool) {}

void QdDocxRunImage::writeHTML(QdHTMLFileWriter* writer, bool) {
    const QdDocxRunPictInfo* info = pictInfo();
    if (!info) return;
    // The defaults live on the stack of this call, as the options pointer may refer to them until
    // the element is finished.
    const QdPDF2WordOptions defaults;
    const QdPDF2WordOptions* options = QdDocxWriteContext::of(*writer).wordOptions();
    if (!options) options = &defaults;
    const int32_t layoutMode = options->layoutMode;
    // Both limits must be exceeded: 200 by 40 is left out, as 200 is more than 160, while 200 by
    // 60 stays, and so does a thin rule 120 high. The check comes before the element is opened, so
    // nothing half written remains.
    if (layoutMode == 1 && info->height > kFlowStripMinHeight && info->height > kFlowStripRatio * info->width) return;

    writer->writeStartElement("img");
    writer->writeAttribute("class", "image");
    // The picture's own box goes out in unconverted numbers in every layout, independent of the
    // rem or percentage values in the style.
    writer->writeAttributeFormat("qd-pdf-x", "%0.2f", outputNumber(info->x));
    writer->writeAttributeFormat("qd-pdf-y", "%0.2f", outputNumber(info->y));
    writer->writeAttributeFormat("qd-pdf-width", "%0.2f", outputNumber(info->width));
    writer->writeAttributeFormat("qd-pdf-height", "%0.2f", outputNumber(info->height));

    const QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    // Positions and sizes are converted from points to rem, so the picture scales with the root
    // font size.
    if (layoutMode == 0) {
        style->appendFormat("left: %0.2f%s;", outputNumber(pointsToRem(info->x)), "rem");
        style->appendFormat("top: %0.2f%s;", outputNumber(pointsToRem(info->y)), "rem");
        style->appendFormat("width: %0.2f%s;", outputNumber(pointsToRem(info->width)), "rem");
        style->appendFormat("height: %0.2f%s;", outputNumber(pointsToRem(info->height)), "rem");
    } else if (layoutMode == 1) {
        appendFlowPlacement(style.get(), *info, nodeRect, sectionPropertiesRef, wrapMode);
    }
    appendTransform(style.get(), imageInfo());
    // Full opacity is the CSS default and is not written.
    if (info->opacity < 1) style->appendFormat("opacity:%0.2f;", outputNumber(info->opacity));
    style->appendFormat("z-index: %d;", htmlZIndex());
    writer->writeAttribute("style", style->UTF8String());

    // Without a file name the element is still written, just with no src, so its place and box are
    // kept.
    if (imageFile && imageFile->hasText()) writeImageSource(writer, imageFile->UTF8String(), options->htmlResourceMode);
    writer->writeEndElement(true);
}

QdDocxRunImage* QdDocxRunImage::copy() const {
    auto* run = new QdDocxRunImage();
    run->zIndex = zIndex;
    run->firstZIndex = zIndex;
    run->sourceTag = sourceTag;
    run->runProperties = runProperties;
    run->textGeometry = textGeometry;
    run->isRecognized = isRecognized;
    // The strings and the picture info below are duplicated rather than shared, so changing them
    // on one run leaves the other as it was.
    run->relationshipID = stringCopy(relationshipID.get());
    run->imageID = stringCopy(imageID.get());
    run->imageFile = stringCopy(imageFile.get());
    // The copied info is adopted by a temporary reference that lets go at the end of the
    // statement, so ownership passes through setPictInfo.
    if (QdDocxRunPictInfo* info = pictInfo()) run->setPictInfo(QdRef<QdDocxRunPictInfo>::adopt(info->copy()).get());
    return run;
}

const char* QdDocxRunImage::className() const {
    return "QdDocxRunImage";
}
