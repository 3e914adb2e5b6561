// Merging the words of a recognised text line into runs: a word joins the
// run before it when it looks the same and stands close enough.
#pragma once

#include <cstdint>

class QdOCRRecognizedBlock;

// Style flags of a text line, shared by all its words.
struct QdOCRLineStyle {
    bool bold, italic, underlined, monospace, serif, smallCaps;
};

// How far apart (in pixels) two words of a line of `lineHeight` pixels may
// stand and still merge: mode 1 half a line height, 2 one, 3 two, 4 three,
// 5 four; any other mode does not merge (0).
float ocrMergeDistance(int32_t mergeMode, float lineHeight);

// Merges `block` into `candidate` and returns true when every condition of
// the merge step holds; false leaves both unchanged.
//
// Both must be text; the block may be larger than the candidate but not two
// points or more smaller; the candidate's bold, italic and underline must be
// the line's; their text colours must be of one kind and no component may
// differ by more than 0.3; and the candidate's word box must meet the
// block's word box widened by `distance` on both sides. The candidate then
// takes the block's text (after one blank when either needs word spaces)
// and the union of both boxes.
bool mergeWordBlock(QdOCRRecognizedBlock* candidate, const QdOCRRecognizedBlock* block, float distance,
                    const QdOCRLineStyle& lineStyle);
