/*
 * Accepts a name only if it holds nothing that could make it a path.
 */
#include "pdf/fonts/PdfMapFileName.h"

bool isPlainMapFileName(std::string_view name) {
    // The length 3 keeps the NUL in the set; without it the view would end before it.
    constexpr std::string_view kSeparators("/\\\0", 3);
    return !name.empty() && name.find_first_of(kSeparators) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}
