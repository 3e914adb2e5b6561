// Section body assembly: once a section's paragraphs are built and its tables
// given to it, its `body` receives everything its writers walk, in output
// order: the start marker, the blank paragraphs above the text, the column
// content between the properties and markers that a multi-column section
// needs, the blank paragraphs below, the section break the section ends
// with, and the end marker.
#pragma once

class QdArray;
class QdDocxPageSection;

// Builds the section's body anew (an earlier body is emptied, not released).
// The section's page, when set, records the first new-page break it writes.
// Tables given to the section are prepared and placed inline where blank
// paragraphs stand for them (above the text, level with them in a column,
// or in the free space below the page's last text); the others float and
// go to its floatingTables, in order.
void assembleSectionBody(QdDocxPageSection* section);

// Each table of `tables` near the section's text goes inline into the
// paragraph column that holds it, in place of the blank paragraphs level
// with it, and leaves the list; then every column's objects are appended to
// the body.
void placeTablesInColumns(QdDocxPageSection* section, QdArray* tables);

// Blank paragraphs standing for the section's free space below its text,
// appended to its body; nothing when there is a point or less of it.
void appendBottomFillers(QdDocxPageSection* section);
