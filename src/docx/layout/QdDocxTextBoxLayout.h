// Text that does not flow with the page's text, put into a text box of its
// own that keeps it in place: the box is laid out as a region of the page
// (QdDocxTextRegion.h), its sections assembled. Such text is what the
// page's annotations drew, a scan's searchable layer, what a drawn frame
// surrounds, and drop capitals (QdDocxTextLayout.h).
#pragma once

#include "docx/model/QdDocxRunTextBox.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;
class QdPDFOptions;

// A text box holding the runs laid out as sections, drawn where the first
// run was drawn, numbered with the page's next text-box number. It does not
// grow with its text: it is 2 points larger than the runs on the left and
// above, 20 points on the right and 10 below (a box that grows can make an
// office suite's layout loop for ever). Null for no runs or no page. The
// runs array is laid out in place (see layoutTextRegion). A box is made
// wider to reach at least `reachesRightTo`, the right edge of the room its
// text had on the page.
QdRef<QdDocxRunTextBox> makeTextBoxFromLines(QdArray* runs, QdDocxPage* page, float reachesRightTo = 0);

// Takes the text runs drawn by annotations out of the page's textRuns and
// puts them into text boxes, one per annotation index, in textBoxes. The
// page parser gives every annotation run index 0, so all annotation text of
// a page shares one box.
void makeAnnotationTextBox(QdDocxPage* page);

// The text under a scan (runs of QdTextPaint::UnpaintedUnderPicture, the
// searchable layer its picture stands in front of) leaves textRuns for text
// boxes behind the picture, one per column the page's own text would make,
// each of the size its runs take on the page. In the page's flow the
// layer's word boxes, as recognition found them (overlapping, of sizes that
// vary word by word), add up to more height than the page has and push the
// rest of it onto a page of its own; in the boxes they stay where the scan
// shows them, and a scanned page of two columns reads a column at a time.
// Nothing happens for HTML in the flowing layout (options: null for the
// defaults).
void makeCoveredTextBoxes(QdDocxPage* page, const QdPDFOptions* options);

// Text inside a drawn frame gets a text box per line, stacked in front of
// its frame, and leaves textRuns.
// A frame is a dense group of neighbouring paths (as shapes are grouped into
// pictures) not drawn by an annotation; only its visible paths (opacity and
// paint opacity at least 0.95) count, and their united frame must be wider
// and higher than 13 points. The text drawn after the frame's first visible
// path that lies mostly (more than half of its area) within the frame grown
// by 8 points is boxed. Nothing happens for HTML in the flowing layout
// (options: null for the defaults), or for a page of no paths or more paths
// than are ever grouped. Polls the page's cancel flag.
void detectFramedTextBoxes(QdDocxPage* page, const QdPDFOptions* options);

// Cuts the runs into lines for text boxes: a new array of run arrays. Runs
// repeated in place keep their last copy (bold), lines of blanks only and,
// with `trimBlanks` (the Word option isTrimBlankSpace), the blanks of a line
// are put aside; the runs put aside leave `runs`, which is left sorted and
// renumbered by drawing order.
QdRef<QdArray> groupRunsIntoLines(QdArray* runs, bool trimBlanks);
