// The layout of the text inside a region that is not a page: a text box or a
// table cell. It follows the page's text layout (runs to lines, drop
// capitals out, lines to columns and sections of paragraphs) with the
// region's insets in place of measured margins, drops copies of runs printed
// on top of each other first, and decides where the text sits vertically.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxSectionProperties.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;

// One section per final column of the region's text, top to bottom, in a
// new array owned by the caller (empty when the region holds no text).
// `runs` is changed in place: repeated and blank runs leave it and the rest
// are renumbered. `regionKind` (QdDocxPageSection::TextBoxRegion or
// TableCellRegion) becomes each section's regionKind. `properties` describe
// the region: its size as the page size and its insets as margins; the text's
// vertical alignment is written into each section's copy. Drop capitals
// become text boxes of `page`. The sections come back with no page, both
// page flags set, their paragraphs built and no body.
QdRef<QdArray> layoutTextRegion(QdArray* runs, int32_t regionKind, QdDocxSectionProperties properties,
                                QdDocxPage* page);
