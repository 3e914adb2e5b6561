// Page ranges as the conversion list shows them: "All Pages", or a list of
// page numbers and ranges such as "1,5,3-12".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QdArray;

enum QdPageRangeResult : int32_t {
    QdPageRangeAccepted = 0,
    QdPageRangeError = 3,
};

// Fills `pages` with the pages the text names, ascending and each once, and
// answers QdPageRangeAccepted; on an error the list is left empty and
// `reason`, when given, says what is wrong in words a user reads.
//
// "All Pages" (exactly) names 1 .. pageCount. Otherwise the text, trimmed of
// white space at both ends, holds items separated by commas, each a page
// number N or a range N-M with N <= M ("2-2" is page 2). Pages count from 1:
// a page 0, an empty item, a range without its first or last page and any
// character other than digits, "," and "-" make the text an error, as does a
// page above the page count. Nothing is expanded beyond the document.
QdPageRangeResult parsePageRange(const char* text, std::vector<int32_t>& pages, int32_t pageCount,
                                 std::string* reason = nullptr);

// The errors of parsePageRange that do not depend on the document, so that
// a range is refused before any file is opened.
QdPageRangeResult checkPageRangeSyntax(const char* text, std::string* reason = nullptr);

// The page numbers as an autoreleased array of QdNumber, the converter's
// page list.
QdArray* pageListWithPages(const std::vector<int32_t>& pages);
