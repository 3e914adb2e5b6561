// The page's table step: chooses the paths that may be ruling lines, has
// the page's table finder turn them into areas, rejects the areas that are
// no tables, gives the others the text runs and images lying in them and
// builds a table of each.
#pragma once

class QdArray;
class QdDocxPage;
class QdDocxTableArea;

// Tables are not written yet: every table built is handed back to the page
// as a rejected area is, its ruling paths staying drawings and its text
// runs page text. `builtTables`, when given, receives each table built
// (QdDocxTable) before it is handed back.
void detectTables(QdDocxPage* page, QdArray* builtTables = nullptr);
// The page is white behind the area: the last filled path drawn before the
// area that covers more than 75% of its box is nearly white, or there is
// none.
bool isAreaOnWhiteBackground(const QdDocxPage* page, const QdDocxTableArea* area);
