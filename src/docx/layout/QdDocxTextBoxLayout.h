// Text that does not flow with the page's text, put into a text box of its
// own that keeps it in place: the box is laid out as a region of the page
// (QdDocxTextRegion.h), its sections assembled.
#pragma once

#include "QdArray.h"
#include "QdDocxRunTextBox.h"
#include "QdRef.h"

class QdDocxPage;

// A text box 2 points larger on every side than the runs, drawn where the
// first run was drawn, holding the runs laid out as sections, numbered with
// the page's next text-box number. Null for no runs or no page. The runs
// array is laid out in place (see layoutTextRegion).
QdRef<QdDocxRunTextBox> makeTextBoxFromLines(QdArray* runs, QdDocxPage* page);

// Takes the text runs drawn by annotations out of the page's textRuns and
// puts them into text boxes, one per annotation index, in textBoxes. The
// page parser gives every annotation run index 0, so all annotation text of
// a page shares one box.
void makeAnnotationTextBox(QdDocxPage* page);
