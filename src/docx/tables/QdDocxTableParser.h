// QdDocxTableParser: the table finder of one page. The page's table step
// hands it the paths that may carry ruling lines; it cuts them into
// horizontal and vertical lines, groups those into candidate table areas and
// gives the lines that belong to no table back to the page.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxBorders.h"
#include "docx/model/QdDocxNewArray.h"
#include "foundation/QdArray.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"

class QdPath;

class QdDocxTableParser : public QdObject {
public:
    QdDocxTableParser() = default;
    const char* className() const override;

    // No page frame, new empty candidate, line and frame-line lists.
    void reset();
    // The lines of every candidate path, candidate order first, element
    // order within a path; each line knows its path. A candidate that yields
    // no line loses its candidate flag. Empty when the candidates hold more
    // than kMostRulingLines lines: such a page is not searched.
    QdRef<QdArray> collectRulingLines();
    // Replaces `rulingLines` and returns the candidate areas
    // (QdDocxTableArea), smallest box first; empty when cancelled.
    QdRef<QdArray> findTableAreas(const QdCancelHandle& cancel);
    // Clears the candidate flag of every path that only used lines refer to.
    void clearUsedPathFlags();

    float pageWidth = 0, pageHeight = 0;
    // QdDocxRunPath that may hold ruling lines.
    QdRef<QdArray> candidatePaths = newArray();
    // QdDocxTableLine cut from the candidates in the current run.
    QdRef<QdArray> rulingLines = newArray();
    // 0 no page frame; 2 a frame round the page, described by pageBorders.
    int32_t pageBorderKind = 0;
    QdDocxBorders pageBorders = makeEmptyBorders();
    // QdDocxTableLine of the frame round the page while pageBorderKind is
    // set: the page that takes the frame as its borders stops drawing them.
    QdRef<QdArray> pageFrameLines = newArray();

    // Above this many lines on one page detection is skipped: one path can
    // hold any number of segments.
    static constexpr int32_t kMostRulingLines = 10000;

protected:
    ~QdDocxTableParser() override = default;
};

// The straight segments longer than 1 point of the path (coordinates rounded
// to hundredths), as new lines without owner path or geometry; null for a
// null path.
QdRef<QdArray> cutPathIntoLines(const QdPath* path);
