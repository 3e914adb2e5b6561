// QdDocxRun: the base of every object placed on a page by drawing order, and
// the orderings and renumbering of arrays of runs.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxRunProperties.h"
#include "foundation/QdGeometry.h"

class QdArray;
struct QdDocxParagraphProperties;

class QdDocxRun : public QdDocxObject {
public:
    QdDocxRun();
    // A run with these properties in place of the defaults.
    explicit QdDocxRun(const QdDocxRunProperties& properties);

    // The box of the run: zero here; text runs answer their geometry's
    // frame, image runs their picture's box.
    virtual QdRect frame() const;

    // A plain run with the drawing order, properties, geometry, flags and
    // references of this one; its firstZIndex is this one's, or this one's
    // zIndex when that was never set.
    QdDocxRun* copy() const override;
    const char* className() const override;

    // The text geometry as the layout reads it.
    float topY() const { return textGeometry.topY; }
    float baselineY() const { return textGeometry.baseY; }
    float bottomY() const { return textGeometry.bottomY; }
    float leftX() const { return textGeometry.baselineStartX; }
    float rightX() const { return textGeometry.baselineEndX; }
    QdRect frameRect() const { return textGeometry.bounds; }
    // Length of the text's vertical and horizontal vectors at its font size,
    // at least 3.
    float verticalSize() const { return textGeometry.emHeight; }
    float horizontalSize() const { return textGeometry.emWidth; }

    // Drawing order on the page.
    int32_t zIndex = 0;
    // Not owned: the properties of the paragraph being written (set by the
    // paragraph's HTML writer); the run's CSS lists only what differs.
    const QdDocxParagraphProperties* paragraphPropertiesRef = nullptr;
    QdDocxRunProperties runProperties = makeDefaultRunProperties();
    // Set by the run's creator (textBoxUnderMatrix or recognised word boxes).
    QdGlyphGeometry textGeometry;
    // The page parser's value, carried along.
    int32_t sourceTag = 0;
    // The first zIndex the run had; -1 until set.
    int32_t firstZIndex = -1;
    // Drawing-order slots the run stands for (merging adds those of merged runs).
    int32_t zSpan = 1;
    uint8_t fromAnnotation = 0;
    // Runs of one annotation appearance share it.
    int32_t annotationIndex = 0;
    // An image run made from a shading or a pattern-filled path.
    uint8_t isPaintedFill = 0;
    // The run comes from OCR.
    uint8_t isRecognized = 0;

protected:
    ~QdDocxRun() override;
    // Copies the base run's fields (not nodeRect) into a new run of a
    // subclass, with firstZIndex filled as copy() does.
    void copyRunFieldsTo(QdDocxRun* run) const;
};

// Three-way orderings for QdArray::sort of runs and of arrays.
// By zIndex, smaller first.
int compareRunsByZOrder(QdObject* a, QdObject* b);
// By baseline y, larger (lower on the page) first.
int compareRunsByYDescending(QdObject* a, QdObject* b);
// By element count, smaller first.
int compareArraysByCount(QdObject* a, QdObject* b);

// Sorts the runs by zIndex as QdArray::sort with compareRunsByZOrder does,
// without a call through the comparison for each pair when they are in
// order already, as they mostly are.
void sortRunsByZOrder(QdArray* runs);

// Sorts the runs by zIndex (when there are two or more), then numbers them
// 0, 1, 2, ...: zIndex = position, firstZIndex = position when unset, zSpan 1.
void renumberZOrder(QdArray* runs);
