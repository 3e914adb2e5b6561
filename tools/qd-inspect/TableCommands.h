// The subcommand that shows the tables the table step builds on a page.
#pragma once

#include <span>

// tables FILE [N-M] [--password PW]: lays out every page of the file (or the
// pages from N to M that exist; "N" alone is one page) as a .docx conversion
// does, through the table step, prepares each table that step builds for
// output as the page's section would (a nested table in the box of the cell
// holding it) and prints it, tab-separated, in page points from the page's
// top left:
//   table PAGE ID PARENT X Y W H ROWS COLS
// then one line per cell, row by row:
//   cell PAGE ID ROW COL ROWSPAN COLSPAN X Y W H TOP LEFT BOTTOM RIGHT TEXT
// A merged cell is one line, at its top-left grid cell, with its spans, its
// whole rectangle and the text of all its grid cells; the grid cells it
// covers have no line of their own.
// IDs count 1, 2, ... per page in build order, a nested table right after
// the table holding it, whose ID is its PARENT (0 at top level). ROW and COL
// count from 0; TOP ... RIGHT are the border-style indexes of the cell's
// edges; TEXT is the cell's text runs in reading order, a space between
// lines and between runs more than a point apart.
int inspectTables(std::span<char*> arguments);
