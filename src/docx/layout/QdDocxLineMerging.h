// Joining one-line paragraphs that read as the wrapped lines of one
// paragraph: where a paragraph ends (list items, headings ending in a colon,
// leader lines, changes of size, pitch or indent), and how the joined
// paragraph is aligned, indented and spaced. Used by mergeParagraphs when
// the Word option isMergeParagraph is set.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxParagraph;

// What the lines of a whole column tell about each of its runs: the pitch
// at which its lines of each height follow one another (the closest
// spacing that two or more pairs of its lines share, which is that of its
// wrapped paragraphs: two lines set further apart are two paragraphs), and
// the edges its text reaches.
class QdDocxColumnLines {
public:
    // From the one-line paragraphs of a column, in their order.
    explicit QdDocxColumnLines(const QdArray* paragraphs);
    // 0 when no two pairs of lines of about that height share a pitch.
    float pitchFor(float height) const;
    float leftEdge() const { return left_; }
    float rightEdge() const { return right_; }
    // Half its lines or more, and at least a few, end at its right edge, as
    // the wrapped lines of justified text do.
    bool isJustified() const { return justified_; }
    // A line ending at `end` reaches the right edge.
    bool reachesRightEdge(float end) const;

private:
    struct HeightPitch {
        float height;
        float pitch;
    };
    void countLinesAtRightEdge(const QdArray* paragraphs);

    std::vector<HeightPitch> pitches_;
    float left_ = 0;
    float right_ = 0;
    bool justified_ = false;
};

// The leading paragraphs of `paragraphs` (the remaining ones of a column,
// QdDocxParagraph) that form one paragraph, at least the first. Writes the
// run's alignment to `alignmentOut` when the run holds more than one
// paragraph and leaves it unchanged otherwise. `column`, when given,
// describes the whole column. A new list owned by the caller; for a list of
// fewer than two paragraphs, a list of the same ones.
QdRef<QdArray> mergeLinesIntoParagraphs(const QdArray* paragraphs, int32_t* alignmentOut,
                                        const QdDocxColumnLines* column = nullptr);
// One paragraph of a non-empty run: the paragraph itself for a run of one,
// otherwise a new paragraph of all their lines with the given alignment,
// spacing from the run and indents from its lines. Null for an empty run.
QdRef<QdDocxParagraph> joinParagraphs(const QdArray* paragraphs, int32_t alignment);
// For three or more paragraphs the alignment of the first, the second and
// the last (alignmentOfThreeParagraphs); 0 for fewer.
int32_t alignmentOfParagraphRun(const QdArray* paragraphs);
// The paragraphs' heights add up to about `pitch` each.
bool pitchIsConsistent(const QdArray* paragraphs, float pitch);
