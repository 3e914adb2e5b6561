// The attributes a page takes from its own dictionary and inherits from the
// nodes of the page tree above it: its boxes, rotation and resources.
#pragma once

#include "pdf/reader/PdfObjectValue.h"

class PdfDictionaryObject;

// x1 <= x2 and y1 <= y2 once read.
struct PdfBox {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;

    bool operator==(const PdfBox&) const = default;
};

class PdfPageAttributes {
public:
    // Page size when no node names a MediaBox: US Letter.
    static constexpr PdfBox kDefaultMediaBox{0, 0, 612, 792};

    // Boxes 0, 0, 50, 50, no rotation, Null values: the blank page.
    PdfPageAttributes();

    // Starts from the parent's boxes, rotation and resources (defaults for
    // the root, `parent` null) and reads the node's own entries over them.
    void initWithParent(const PdfPageAttributes* parent, const PdfDictionaryObject& dictionary);
    // Clamps every box into the MediaBox.
    void clipBoxes();

    const PdfBox& mediaBox() const { return mediaBox_; }
    const PdfBox& cropBox() const { return cropBox_; }
    bool hasCropBox() const { return hasCropBox_; }
    const PdfBox& bleedBox() const { return bleedBox_; }
    const PdfBox& trimBox() const { return trimBox_; }
    const PdfBox& artBox() const { return artBox_; }
    // 0, 90, 180 or 270.
    int rotate() const { return rotate_; }
    const PdfObjectValue& lastModified() const { return lastModified_; }
    const PdfObjectValue& boxColorInfo() const { return boxColorInfo_; }
    const PdfObjectValue& group() const { return group_; }
    const PdfObjectValue& metadata() const { return metadata_; }
    const PdfObjectValue& pieceInfo() const { return pieceInfo_; }
    const PdfObjectValue& separationInfo() const { return separationInfo_; }
    const PdfObjectValue& resources() const { return resources_; }

    // Any whole number of degrees brought to the nearest quarter turn in
    // 0..270, since pages can only be shown turned by quarter turns.
    static int normalizeRotation(long degrees);

private:
    static bool readBox(const PdfDictionaryObject& dictionary, const char* key, PdfBox& box);

    PdfBox mediaBox_;
    PdfBox cropBox_;
    bool hasCropBox_ = false;
    PdfBox bleedBox_;
    PdfBox trimBox_;
    PdfBox artBox_;
    int rotate_ = 0;
    PdfObjectValue lastModified_;
    PdfObjectValue boxColorInfo_;
    PdfObjectValue group_;
    PdfObjectValue metadata_;
    PdfObjectValue pieceInfo_;
    PdfObjectValue separationInfo_;
    PdfObjectValue resources_;
};
