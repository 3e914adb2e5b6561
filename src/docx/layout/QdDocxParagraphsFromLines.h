// Paragraphs from the text lines of a page section: the lines are cleaned
// up, the section's text columns derived, every line (or group of
// overlapping lines) made into a paragraph with its space before, pitch,
// space after and alignment measured from the lines' positions, and large
// vertical gaps filled with blank paragraphs. mergeParagraphs then evens out
// rounding, folds blank paragraphs into their neighbours and, with the Word
// option isMergeParagraph, joins the one-line paragraphs that belong
// together (QdDocxLineMerging.h).
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPageSection;

// `lineColumns` is a list of lists of QdDocxRunTextLine: the sub-columns of
// one text column; it is not changed. Fills the section's lineColumns,
// paragraphColumns, topFillers, contentFrame, bottomSpace and text columns.
// The section's sectionProperties, frame and contentFrame must be set;
// previousSection is read when set. Nothing is made from no lines.
void buildParagraphsFromLines(QdDocxPageSection* section, const QdArray* lineColumns);
// Runs once after buildParagraphsFromLines; `joinLines`: the Word option
// isMergeParagraph.
void mergeParagraphs(QdDocxPageSection* section, bool joinLines);

// Steps of buildParagraphsFromLines.
// Lines all of superscript or all of subscript runs are small print: their
// runs get the measured size and baseline alignment.
void normaliseRunSizes(const QdArray* lineColumns);
// Grows the content frame by the line gap of the section's lines when there
// is room below it.
void extendContentFrameDown(QdDocxPageSection* section);

// Steps of mergeParagraphs.
// The rounding of the pitches to twentieths of a point, summed over the
// paragraphs, is added to the last one's pitch.
void distributeTwipRounding(const QdArray* paragraphs);
// New lists of the section's paragraph columns in which blank paragraphs
// are folded into the space after of the text paragraph before them, and
// the gap between two text paragraphs is carried as the space before the
// second.
QdRef<QdArray> absorbBlankParagraphs(const QdDocxPageSection* section);
