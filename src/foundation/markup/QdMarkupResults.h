// Result records: what a load, parse or save of a markup document found and
// did, kept as markup. Each record is one empty element named by the result,
// with its values as attributes:
//   <read encoding="UTF-8" length="120"/><converted_to encoding="UTF-16" length="118"/>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Records stop once the text holds this many characters.
constexpr size_t kMaxMarkupResultsLength = 1000;

// One record under construction.
class QdMarkupResult {
public:
    explicit QdMarkupResult(const char* name) : name_(name) {}

    // A text value: "type", "encoding", "msg" or "tagname".
    QdMarkupResult& text(const char* attribute, std::u16string_view value);
    // A number: "n", "count", "length", "offset" or "offset2".
    QdMarkupResult& number(const char* attribute, int64_t value);

    // Appends the record unless the results are already full.
    void appendTo(std::u16string& results) const;

private:
    const char* name_;
    std::vector<std::pair<const char*, std::u16string>> attributes_;
};

// The value of an attribute of the last record of that name; empty when
// there is none. For callers that report a failure:
//   resultValue(results, "file_error", "msg")
std::u16string resultValue(std::u16string_view results, std::u16string_view name, std::u16string_view attribute);
