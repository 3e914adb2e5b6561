/*
 * Works out a page's boxes, rotation and resources by laying a node's own entries over those of
 * its parent. Each node of the page tree is initialised from the one above it, so values flow down
 * from the root to the page. Clipping to the MediaBox is a separate last step, which leaves the
 * parent's boxes as they were read.
 */
#include "pdf/reader/PdfPageAttributes.h"

#include <algorithm>
#include <utility>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

constexpr PdfBox kBlankBox{0, 0, 50, 50};

PdfObjectValue nullValue() {
    PdfObjectValue value;
    value.initNull();
    return value;
}

// A box wholly outside the frame collapses onto its edge: 700..800 in a frame of 0..612 becomes
// 612..612. The frame's corners must be in order, as std::clamp requires; readBox sees to that.
void clampInto(PdfBox& box, const PdfBox& frame) {
    box.x1 = std::clamp(box.x1, frame.x1, frame.x2);
    box.x2 = std::clamp(box.x2, frame.x1, frame.x2);
    box.y1 = std::clamp(box.y1, frame.y1, frame.y2);
    box.y2 = std::clamp(box.y2, frame.y1, frame.y2);
}

}  // namespace

PdfPageAttributes::PdfPageAttributes()
    : mediaBox_(kBlankBox),
      cropBox_(kBlankBox),
      bleedBox_(kBlankBox),
      trimBox_(kBlankBox),
      artBox_(kBlankBox),
      lastModified_(nullValue()),
      boxColorInfo_(nullValue()),
      group_(nullValue()),
      metadata_(nullValue()),
      pieceInfo_(nullValue()),
      separationInfo_(nullValue()),
      resources_(nullValue()) {}

void PdfPageAttributes::initWithParent(const PdfPageAttributes* parent, const PdfDictionaryObject& dictionary) {
    if (parent) {
        mediaBox_ = parent->mediaBox_;
        cropBox_ = parent->cropBox_;
        hasCropBox_ = parent->hasCropBox_;
        rotate_ = parent->rotate_;
        resources_ = parent->resources_;
    } else {
        mediaBox_ = kDefaultMediaBox;
        rotate_ = 0;
        resources_.initNull();
    }
    // The MediaBox has to be settled first, since the CropBox may fall back to it, and the other
    // three boxes start from the CropBox.
    readBox(dictionary, "MediaBox", mediaBox_);
    if (readBox(dictionary, "CropBox", cropBox_)) {
        hasCropBox_ = true;
    } else if (!hasCropBox_) {
        // Neither this node nor one above it gave a CropBox, so the copy taken from the parent is
        // replaced by this node's own MediaBox.
        cropBox_ = mediaBox_;
    }
    // These three are not inherited: without an entry of its own, a node uses its CropBox even if
    // the parent had a different box.
    bleedBox_ = cropBox_;
    trimBox_ = cropBox_;
    artBox_ = cropBox_;
    readBox(dictionary, "BleedBox", bleedBox_);
    readBox(dictionary, "TrimBox", trimBox_);
    readBox(dictionary, "ArtBox", artBox_);

    PdfObjectValue rotate;
    dictionary.valueForKey("Rotate", rotate);
    if (rotate.isInteger()) {
        rotate_ = normalizeRotation(rotate.integerValue());
        if (rotate.integerValue() % 90 != 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Page rotation {0:d} is not a multiple of 90",
                           rotate.integerValue());
        }
    }
    dictionary.valueForKey("LastModified", lastModified_);
    dictionary.valueForKey("BoxColorInfo", boxColorInfo_);
    dictionary.valueForKey("Group", group_);
    dictionary.valueForKey("Metadata", metadata_);
    dictionary.valueForKey("PieceInfo", pieceInfo_);
    dictionary.valueForKey("SeparationInfo", separationInfo_);
    PdfObjectValue resources;
    dictionary.valueForKey("Resources", resources);
    if (resources.isDictionary()) resources_ = std::move(resources);
}

// Brings the angle into 0..359 first, because % keeps the sign, then rounds halves up: -90 becomes
// 270, 100 gives 145 / 90 * 90 = 90, and 315 gives 360, which the last % turns into 0.
int PdfPageAttributes::normalizeRotation(long degrees) {
    long turned = degrees % 360;
    if (turned < 0) turned += 360;
    return static_cast<int>((turned + 45) / 90 * 90 % 360);
}

// Writes to the box only after all four numbers have been read, so a malformed entry leaves the
// inherited or default box whole. Corners may come in either order: 612 792 0 0 is stored as 0, 0,
// 612, 792.
bool PdfPageAttributes::readBox(const PdfDictionaryObject& dictionary, const char* key, PdfBox& box) {
    PdfObjectValue value;
    dictionary.valueForKey(key, value);
    const PdfArrayObject* array = value.arrayValue();
    if (!array || array->count() != 4) return false;
    double corners[4];
    for (int i = 0; i < 4; ++i) {
        PdfObjectValue item;
        array->itemAt(i, item);
        if (!item.isNumber()) return false;
        corners[i] = item.numberValue();
    }
    box.x1 = std::min(corners[0], corners[2]);
    box.x2 = std::max(corners[0], corners[2]);
    box.y1 = std::min(corners[1], corners[3]);
    box.y2 = std::max(corners[1], corners[3]);
    return true;
}

void PdfPageAttributes::clipBoxes() {
    clampInto(cropBox_, mediaBox_);
    clampInto(bleedBox_, mediaBox_);
    clampInto(trimBox_, mediaBox_);
    clampInto(artBox_, mediaBox_);
}
