// Page ranges as the conversion list shows them: "All Pages", or a list of
// page numbers and ranges such as "1,5,3-12".
#pragma once

#include <cstdint>
#include <vector>

class QdArray;

enum QdPageRangeResult : int32_t {
    QdPageRangeAccepted = 0,
    QdPageRangeError = 3,
};

// Fills `pages` with the pages the text names, ascending and each once, and
// answers QdPageRangeAccepted; on an error the list is left empty.
//
// "All Pages" (exactly) names 1 .. pageCount. Otherwise the text, trimmed of
// white space at both ends, may hold only digits, "," and "-" and may not be
// empty. Items are separated by commas; an empty item reads as 0. Without
// any "-" in the text every item is a page number. With one, every item is a
// number or a range first-last with first below last, where a missing or 0
// first stands for the single page last; a further "-" ends the last number.
// Page 0 is dropped. An error: a range that is not ascending, no page left,
// or a page above the page count.
QdPageRangeResult parsePageRange(const char* text, std::vector<int32_t>& pages, int32_t pageCount);

// The page numbers as an autoreleased array of QdNumber, the converter's
// page list.
QdArray* pageListWithPages(const std::vector<int32_t>& pages);
