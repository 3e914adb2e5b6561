#include "QdPageRange.h"

#include <algorithm>
#include <string_view>

#include "QdArray.h"
#include "QdNumber.h"

namespace {

constexpr std::string_view kAllPages = "All Pages";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kRangeCharacters = "0123456789,-";

std::string_view trimmed(std::string_view text) {
    const size_t start = text.find_first_not_of(kWhiteSpace);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(kWhiteSpace) - start + 1);
}

// The decimal number at the start of the text (0 without digits). Digits
// beyond any page count are not accumulated: the value stays just above
// INT32_MAX, which no page count reaches.
int64_t leadingNumber(std::string_view text) {
    constexpr int64_t kBeyondAnyPage = int64_t{INT32_MAX} + 1;
    int64_t value = 0;
    for (const char character : text) {
        if (character < '0' || character > '9') break;
        value = std::min(value * 10 + (character - '0'), kBeyondAnyPage);
    }
    return value;
}

// Marks pages 1 .. pageCount; a page above the count makes the text an
// error, so nothing is ever expanded beyond the document.
class PageMarks {
public:
    explicit PageMarks(int32_t pageCount) : marks_(static_cast<size_t>(std::max(pageCount, 0)) + 1, false) {}

    // False when a page of the range lies above the page count.
    bool markRange(int64_t first, int64_t last) {
        if (last >= static_cast<int64_t>(marks_.size())) return false;
        for (int64_t page = first; page <= last; ++page) marks_[static_cast<size_t>(page)] = true;
        return true;
    }

    std::vector<int32_t> pages() const {
        std::vector<int32_t> pages;
        for (size_t page = 1; page < marks_.size(); ++page) {
            if (marks_[page]) pages.push_back(static_cast<int32_t>(page));
        }
        return pages;
    }

private:
    std::vector<bool> marks_;
};

// One item of a text with a hyphen: a page, or a range first-last.
bool markItem(std::string_view item, PageMarks& marks) {
    const size_t hyphen = item.find('-');
    const int64_t first = hyphen == std::string_view::npos ? 0 : leadingNumber(item.substr(0, hyphen));
    const int64_t last = leadingNumber(hyphen == std::string_view::npos ? item : item.substr(hyphen + 1));
    if (last <= first) return false;
    return marks.markRange(first == 0 ? last : first, last);
}

bool markItems(std::string_view text, PageMarks& marks) {
    const bool withRanges = text.find('-') != std::string_view::npos;
    for (;;) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        if (withRanges) {
            if (!markItem(item, marks)) return false;
        } else if (!marks.markRange(leadingNumber(item), leadingNumber(item))) {
            return false;
        }
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

QdPageRangeResult parsePageRange(const char* text, std::vector<int32_t>& pages, int32_t pageCount) {
    pages.clear();
    const std::string_view whole = text ? text : "";
    if (whole == kAllPages) {
        for (int32_t page = 1; page <= pageCount; ++page) pages.push_back(page);
        return QdPageRangeAccepted;
    }
    const std::string_view range = trimmed(whole);
    if (range.empty() || range.find_first_not_of(kRangeCharacters) != std::string_view::npos) return QdPageRangeError;

    PageMarks marks(pageCount);
    if (!markItems(range, marks)) return QdPageRangeError;
    std::vector<int32_t> named = marks.pages();
    if (named.empty()) return QdPageRangeError;
    pages = std::move(named);
    return QdPageRangeAccepted;
}

QdArray* pageListWithPages(const std::vector<int32_t>& pages) {
    auto* list = new QdArray;
    for (const int32_t page : pages) list->addInt(page);
    return qdAutorelease(list);
}
