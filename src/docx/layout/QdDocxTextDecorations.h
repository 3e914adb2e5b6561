// Clean-up steps that weigh a page's text against its pictures: text an
// opaque picture covers is dropped, searchable text that paints nothing goes
// under the picture it lies on, thin lines under or through text become
// its underline or strike-through, and pale rectangles tightly behind text
// become its highlight. Each works on the page's lists and renumbers the
// page's objects where it removed text.
#pragma once

class QdDocxPage;
class QdDocxRunPath;

// Drops the text runs that an opaque picture drawn later covers wholly: a
// picture of at least 90% opacity that is no PNG (a PNG may be transparent),
// or a filled rectangle of at least 90% fill opacity that comes from the
// page itself, not from an annotation. Unpainted text stays, and goes under
// the pictures it lies on (placeUnpaintedTextUnderPictures).
void removeTextHiddenByImages(QdDocxPage* page);

// Unpainted text runs (a scan's layer of searchable text) lying wholly on a
// picture of at least 90% opacity are drawn first. A picture over such
// runs with nothing else drawn over it that shows (text, a text box of
// painted text, a path, another picture) then stands in front of the text,
// and its runs are written as ordinary text that it hides; the others stay
// hidden text. The page's objects are renumbered when runs moved.
void placeUnpaintedTextUnderPictures(QdDocxPage* page);

// A horizontal line at most 10 points high in the colour of the text it
// spans underlines it when the line's middle lies at the baseline or below
// it, within the descent; one through the lower part of the letters (the
// x-height band) strikes it through. The line then leaves the page's paths.
// A run one underline covers only in part is cut into its words before,
// under and after the line, and only those under it are underlined. Stops
// early once the page's cancel flag is set.
void detectTextDecorationLines(QdDocxPage* page);

// A filled, unstroked rectangle at most 100 points high that holds a piece
// of text with no more than 2 points to spare on either side becomes the
// highlight of that text and leaves the page's paths; a rectangle with a
// border or a ruling line along an edge stays a shape.
void detectTextShading(QdDocxPage* page);

// Whether the rectangle run is stroked, or some other stroked, unfilled
// horizontal (vertical) line of the page's paths lies within a point of its
// top or bottom (left or right) edge. False for a run that is no rectangle.
bool isRectangleEdgedByLine(const QdDocxPage* page, const QdDocxRunPath* rectangle);
