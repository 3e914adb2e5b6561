// QdDocxRunTextLine: a row of text runs that share one baseline, in reading
// order, with the row's text and the gaps between its runs; and
// QdDocxRunTextLineSpace, one such gap. The caller decides which runs form a
// line; the line orders them, merges neighbours that are one piece of text,
// measures its box and builds its text and gaps.
#pragma once

#include <cstdint>

#include "foundation/QdArray.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdDocxRun;

class QdDocxRunTextLineSpace : public QdObject {
public:
    QdDocxRunTextLineSpace(QdRect rect, QdDocxRun* runBefore, QdDocxRun* runAfter);

    const char* className() const override;

    QdRect rect;
    // Null for the gap before the first run and after the last.
    QdRef<QdDocxRun> runBefore;
    QdRef<QdDocxRun> runAfter;

protected:
    ~QdDocxRunTextLineSpace() override = default;
};

class QdDocxRunTextLine : public QdObject {
public:
    // An empty line: no runs, an empty text, height 5.
    QdDocxRunTextLine();
    // A line of the same runs (none for null), measured and arranged.
    explicit QdDocxRunTextLine(const QdArray* lineRuns);

    // The same measures, text and gaps, and a new array of the same runs.
    QdDocxRunTextLine* copy() const override;
    const char* className() const override;

    // Box, height, baseline and drawing-order range from the runs; nothing
    // for a null or empty array, so a line that lost its runs keeps them.
    void updateBounds(const QdArray* runs);
    // Merges the runs that continue each other, orders them left to right,
    // measures the line and rebuilds its text and gaps.
    void arrangeRuns();
    // The gaps of the runs, left to right; the line's text becomes theirs.
    QdRef<QdArray> buildSpacesAndText(const QdArray* runs);
    // Width of the text in the first run's first font and size, not bold nor
    // italic, as the measurer of the line's text runs has it; 0 for a line
    // without runs.
    float widthOfString(const QdString* string) const;
    // The run the line is read to last gets one more blank, and the line is
    // measured again; nothing for a line without runs. A line read from its
    // right end ends at its leftmost run, whose blank stands left of it.
    void appendSpaceToLastRun();
    // A zero-width space after the run the line is read to last: the line
    // may end there.
    void appendBreakOpportunityToLastRun();

    // The line's runs, as a rule QdDocxRunText.
    QdRef<QdArray> runs;
    QdRef<QdString> text;
    QdRect box;
    // The tallest frame of the runs.
    float height = 5.0f;
    // QdDocxRunTextLineSpace objects.
    QdRef<QdArray> spaces;
    // The lowest baseline of the runs (the largest y).
    float baseline = 0;
    int32_t lowestZIndex = 0;
    // One past the last drawing slot the line covers.
    int32_t endZIndex = 0;
    // A dot or a square is drawn just left of the line, on its middle: the
    // bullet of a list item drawn as a shape rather than set as a glyph.
    bool followsDrawnBullet = false;

protected:
    ~QdDocxRunTextLine() override = default;

private:
    // The place in `runs` of the run the line is read to last: the rightmost,
    // or, in a line holding right-to-left text, the last one its reading
    // order reaches.
    int32_t indexOfRunReadLast() const;
};

// Union of the lines' boxes; zero for a null or empty array.
QdRect boundingBoxOfTextLines(const QdArray* lines);
// The earliest line wins a tie; null for a null or empty array.
QdDocxRunTextLine* tallestLine(const QdArray* lines);
// The line whose box reaches lowest on the page.
QdDocxRunTextLine* lowestLine(const QdArray* lines);
