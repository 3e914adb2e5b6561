// QdDocxRunPict: the base of picture-like runs (images, vector paths, text
// paths, text boxes, floating tables): anchoring, drawing order, wrap mode
// and one picture description.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunPictInfo.h"
#include "foundation/QdRef.h"

class QdDocxFlowContent;

class QdDocxRunPict : public QdDocxRun {
public:
    enum WrapMode : int32_t { BehindText = 5, InFrontOfText = 6 };

    // The picture's box from its description; the empty rectangle without one.
    virtual QdRect bounds() const;
    // The description itself, not retained for the caller.
    virtual QdDocxRunPictInfo* pictInfo() const { return pictInfo_.get(); }
    // Retains the new description and releases the old one.
    void setPictInfo(QdDocxRunPictInfo* info) { pictInfo_ = QdRef<QdDocxRunPictInfo>::retain(info); }

    // The z-index of the WordprocessingML picture writers: drawingOrder ×
    // 1024 − 251657216 behind the text, drawingOrder × 1024 + 251659264 in
    // front of it (512 more for a picture above its order), drawingOrder for
    // other wrap modes.
    int32_t wordZIndex() const;
    // The z-index of the HTML writers: drawingOrder for a picture in front
    // of the text; behind it, drawingOrder less a million, so that the
    // page's text, which is not positioned, paints over it and the pictures
    // keep their order among themselves.
    int32_t htmlZIndex() const;

    // Opens w:drawing > wp:anchor for the DrawingML writers: its attributes
    // and wp:simplePos. Its relativeHeight is unsigned, so pictures on
    // either side of the text keep their order through the in-front z-index
    // and behindDoc sends them back.
    void writeDrawingAnchorStart(QdXMLFileWriter* writer) const;
    // What follows the anchor's extent: no effect extent, no wrapping, the
    // drawing's id and name, and a locked aspect ratio.
    void writeDrawingFrameProperties(QdXMLFileWriter* writer, int32_t id, const char* name) const;
    // Opens a:graphic > a:graphicData > wps:wsp and writes the shape's
    // wps:cNvPr; the caller writes the rest of the shape and closes the three.
    void startWordShape(QdXMLFileWriter* writer, int32_t id, const char* name) const;
    // Writes a:xfrm: the shape at the origin of its frame, which the anchor
    // places, `width` by `height` points, turned clockwise by `rotation`
    // degrees and flipped as asked.
    static void writeShapeTransform(QdXMLFileWriter* writer, double width, double height, double rotation = 0,
                                    bool flipX = false, bool flipY = false);

    const char* className() const override;

    // Not owned: the paragraph the picture is anchored to (a QdDocxParagraph);
    // null: placed relative to the page.
    QdDocxFlowContent* anchorParagraph = nullptr;
    // Offset from the anchoring paragraph's origin; not read by the writers.
    float anchorOffsetX = 0, anchorOffsetY = 0;
    // Sequence number of the picture on its page.
    int32_t drawingOrder = 1;
    // Stacked half a step above its drawing order: over the picture of the
    // same order and under the next.
    uint8_t aboveItsOrder = 0;
    int32_t wrapMode = BehindText;

protected:
    QdDocxRunPict() = default;
    ~QdDocxRunPict() override = default;

private:
    // The drawing order in steps of 1024, half a step up when above it:
    // what both stacking values count from.
    int64_t stackedOrder() const;

    QdRef<QdDocxRunPictInfo> pictInfo_;
};
