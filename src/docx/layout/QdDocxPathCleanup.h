// Clean-up of a page's vector paths before text and tables are analysed:
// paths too small to see, the page's white background rectangle and shapes
// that merely repeat a background's colour are dropped, and the rest are
// regrouped (thin bars into lines, dashes into whole lines, abutting
// rectangles into one).
#pragma once

class QdDocxPage;

// The path clean-up step of the page layout. Stops between its passes once
// the page's cancel flag is set, leaving the paths as the last finished pass
// left them; the page's objects are renumbered after every pass that
// changed them. A page of more than kMostPathsGrouped paths, whose drawing
// becomes one picture anyway, only loses its invisible paths.
void cleanUpPaths(QdDocxPage* page);
// The regrouping passes of the clean-up on their own, for any number of
// paths: thin bars into lines, dashes into whole lines, abutting rectangles
// into one.
void regroupPaths(QdDocxPage* page);
