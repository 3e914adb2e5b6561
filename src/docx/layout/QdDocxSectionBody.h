// Section body assembly: once a section's paragraphs are built and its tables
// given to it, its `body` receives everything its writers walk, in output
// order: the start marker, the blank paragraphs above the text, the column
// content between the properties and markers that a multi-column section
// needs, the blank paragraphs below, the section break the section ends
// with, and the end marker.
#pragma once

class QdDocxPageSection;

// Builds the section's body anew (an earlier body is emptied, not released).
// The section's page, when set, records the first new-page break it writes.
// Tables given to the section are left floating: they go to its
// floatingTables, in order.
void assembleSectionBody(QdDocxPageSection* section);

// Blank paragraphs standing for the section's free space below its text,
// appended to its body; nothing when there is a point or less of it.
void appendBottomFillers(QdDocxPageSection* section);
