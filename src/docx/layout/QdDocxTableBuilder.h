// Building a table from a validated area: rows and cells on the rows of
// crossing points, each ruling line on one edge, the edges' lines resolved,
// and the text runs, filling paths, pictures, turned text and nested tables
// placed in the cells.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;
class QdDocxTable;
class QdDocxTableArea;

// The table of an area that passed validation (every point row the same
// length); null when the point rows give no cells, differ in length or hold
// more than 63 columns, or when the page's cancel flag was set while
// building. Each text run goes to the cell its letters are drawn in, in
// pieces when its words lie in several cells of a row; each nested table,
// picture and turned text box to one cell.
QdRef<QdDocxTable> buildTableFromArea(QdDocxTableArea* area, QdDocxPage* page);
// The lines of the orientation at least max(2, min(7.1, tolerance)) long,
// each once; for a merged line, the lines cut from paths that it stands
// for, at any depth.
QdRef<QdArray> collectBorderCandidateLines(const QdArray* lines, bool horizontal, float tolerance);
