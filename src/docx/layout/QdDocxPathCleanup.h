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
// changed them.
void cleanUpPaths(QdDocxPage* page);
