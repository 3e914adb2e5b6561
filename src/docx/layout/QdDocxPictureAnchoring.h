// Picture anchoring: the last step of the page layout. A picture-like run
// (image, path, text box, text path, floating table) is only written when a paragraph
// holds it, so every one is given to the paragraph whose text it stands
// beside, or to the page's first paragraph and placed relative to the page.
#pragma once

class QdArray;
class QdDocxPage;
class QdDocxPageSection;

// Anchors each QdDocxRunPict of `pictures` to a paragraph of the page's
// section bodies, found from the top-left corner of its box (its bounds, or
// an image's frame). The fallback is the first body paragraph of the page: with
// more than 50 pictures it takes them all; otherwise it takes a picture that
// no section's paragraph claims, which is then placed relative to the page.
// Nothing is anchored when the page has no body paragraph.
void anchorPicturesToParagraphs(QdDocxPage* page, const QdArray* pictures);

// The page's images, paths, text boxes and text paths, then every section's
// floating tables in section order, anchored by anchorPicturesToParagraphs.
// A floating table that no paragraph can hold (the page has no body
// paragraph, or the table no frame) is made inline and put into its
// section's body before the closing section property and end marker, so
// that it is still written, once.
void anchorPagePictures(QdDocxPage* page);

// The word processor places the pictures of a section's first paragraph
// from below the paragraph's space before, and those of any other paragraph
// from above it. When the paragraph that opens the section's body holds
// pictures, its space before goes to a blank paragraph put in front of it,
// with its column or section break, so that its pictures stand where they
// are measured from either way. anchorPagePictures calls it for every
// section once the pictures are anchored.
void clearSpaceAboveOpeningAnchors(QdDocxPageSection* section);
