/*
 * Reads a range text in two stages. readSpans checks the syntax and yields spans without knowing
 * the document; parsePageRange then holds the spans against the page count and marks their pages
 * in a table, from which the list is filled. checkPageRangeSyntax runs the first stage alone, so
 * both functions give the same reason for the same syntax error.
 */
#include "converter/QdPageRange.h"

#include <algorithm>
#include <string_view>

#include "foundation/QdArray.h"
#include "foundation/QdNumber.h"

namespace {

constexpr std::string_view kAllPages = "All Pages";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kRangeCharacters = "0123456789,-";
// Digits beyond any page count are not accumulated: a number stays just
// above INT32_MAX, which no page count reaches.
constexpr int64_t kBeyondAnyPage = int64_t{INT32_MAX} + 1;

// Pages first .. last, with the text that named the last one for messages.
struct PageSpan {
    int64_t first;
    int64_t last;
    // A view into the caller's text, valid only as long as that text. It keeps the digits as
    // typed, since the number in `last` may have been capped.
    std::string_view lastText;
};

std::string_view trimmed(std::string_view text) {
    const size_t start = text.find_first_not_of(kWhiteSpace);
    // A text of nothing but white space ends here; substr with npos as its start would throw.
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(kWhiteSpace) - start + 1);
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The value of a text of digits.
int64_t numberOf(std::string_view digits) {
    int64_t value = 0;
    // Capping after each digit keeps the next product far inside 64 bits, however long the text:
    // 99999999999 ends as 2147483648.
    for (const char digit : digits) value = std::min(value * 10 + (digit - '0'), kBeyondAnyPage);
    return value;
}

// The result is false in every case, so that a caller can give the reason and leave in one
// statement. A null `reason` drops the message.
bool fail(std::string* reason, std::string message) {
    if (reason) *reason = std::move(message);
    return false;
}

// One item between commas: a page N or a range N-M.
bool readItem(std::string_view item, std::vector<PageSpan>& spans, std::string* reason) {
    if (item.empty()) return fail(reason, "an item between commas is empty");
    const size_t hyphen = item.find('-');
    // Without a hyphen the count is npos and the whole item is taken, so "5" becomes the span 5 to
    // 5.
    const std::string_view firstText = item.substr(0, hyphen);
    const std::string_view lastText = hyphen == std::string_view::npos ? item : item.substr(hyphen + 1);
    // "-4" or "0-4" once read as page 4, which hid a mistyped range.
    if (firstText.empty()) return fail(reason, "the range " + quoted(item) + " has no first page");
    // Only the first hyphen splits the item, so "1-2-3" leaves "2-3" here and is refused. After
    // this test both texts hold digits alone, which numberOf relies on.
    if (lastText.find('-') != std::string_view::npos) {
        return fail(reason, quoted(item) + " is neither a page nor a range");
    }
    if (lastText.empty()) return fail(reason, "the range " + quoted(item) + " has no last page");
    const int64_t first = numberOf(firstText);
    const int64_t last = numberOf(lastText);
    if (first == 0 || last == 0) return fail(reason, "page 0 does not exist (pages count from 1)");
    if (last < first) return fail(reason, "the range " + quoted(item) + " runs backwards");
    spans.push_back({first, last, lastText});
    return true;
}

bool readSpans(const char* text, std::vector<PageSpan>& spans, std::string* reason) {
    const std::string_view range = trimmed(text ? text : "");
    if (range.empty()) return fail(reason, "no page is named");
    // Only the ends were trimmed, so white space inside the text, as in "1, 3", is refused here.
    if (range.find_first_not_of(kRangeCharacters) != std::string_view::npos) {
        return fail(reason, "only page numbers, \",\" and \"-\" may appear");
    }
    // The text after the last comma is read as an item too, even when nothing is left: "1," has an
    // empty second item and is an error.
    for (size_t start = 0;;) {
        const size_t comma = range.find(',', start);
        if (!readItem(range.substr(start, comma == std::string_view::npos ? comma : comma - start), spans, reason)) {
            return false;
        }
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

QdPageRangeResult parsePageRange(const char* text, std::vector<int32_t>& pages, int32_t pageCount,
                                 std::string* reason) {
    pages.clear();
    // The null test has to come first, because the comparison reads the characters behind the
    // pointer.
    if (text && text == kAllPages) {
        for (int32_t page = 1; page <= pageCount; ++page) pages.push_back(page);
        return QdPageRangeAccepted;
    }
    std::vector<PageSpan> spans;
    if (!readSpans(text, spans, reason)) return QdPageRangeError;
    const int64_t lastPage = std::max(pageCount, 0);
    // Slot 0 stays unused, so that a page number is its own index.
    std::vector<bool> named(static_cast<size_t>(lastPage) + 1, false);
    for (const PageSpan& span : spans) {
        // Tested before the span is marked, which keeps every index inside the table; a capped
        // number exceeds any 32-bit page count and ends here as well.
        if (span.last > lastPage) {
            fail(reason, lastPage == 0 ? std::string("the document has no pages")
                                       : "page " + std::string(span.lastText) + " is beyond the last page, " +
                                             std::to_string(lastPage));
            return QdPageRangeError;
        }
        for (int64_t page = span.first; page <= span.last; ++page) named[static_cast<size_t>(page)] = true;
    }
    // Reading the table in index order sorts the pages and drops repeats: "3-5,1,4" gives 1, 3, 4,
    // 5.
    for (size_t page = 1; page < named.size(); ++page) {
        if (named[page]) pages.push_back(static_cast<int32_t>(page));
    }
    return QdPageRangeAccepted;
}

QdPageRangeResult checkPageRangeSyntax(const char* text, std::string* reason) {
    if (text && text == kAllPages) return QdPageRangeAccepted;
    std::vector<PageSpan> spans;
    return readSpans(text, spans, reason) ? QdPageRangeAccepted : QdPageRangeError;
}

QdArray* pageListWithPages(const std::vector<int32_t>& pages) {
    auto* list = new QdArray;
    for (const int32_t page : pages) list->addInt(page);
    return qdAutorelease(list);
}
