// The page's table step: chooses the paths that may be ruling lines, has
// the page's table finder turn them into areas, rejects the areas that are
// no tables, gives the others the text runs and images lying in them and
// builds a table of each, which takes the place of its lines and text.
#pragma once

class QdArray;
class QdDocxPage;
class QdDocxTableArea;

// The kept tables become the page's `tables` and take the place of their
// ruling paths and of the text runs their cells write; a frame round the
// page becomes the page's borders once some area passes the checks. A page
// where the run stops, or where no area passes the checks, keeps its paths,
// text and tables.
// `builtTables`, when given, receives each kept table (QdDocxTable).
void detectTables(QdDocxPage* page, QdArray* builtTables = nullptr);
// The page is white behind the area: the last filled path drawn before the
// area that covers more than 75% of its box is nearly white, or there is
// none.
bool isAreaOnWhiteBackground(const QdDocxPage* page, const QdDocxTableArea* area);
