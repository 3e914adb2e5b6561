/*
 * Builds one-element markup records from chained attribute calls, appends them to a growing
 * results string, and reads a value back by walking that string node by node. Values are kept raw
 * in the record and escaped when it is written.
 */
#include "foundation/markup/QdMarkupResults.h"

#include "foundation/QdTextUtils.h"
#include "foundation/markup/QdMarkupEscaping.h"
#include "foundation/markup/QdMarkupNode.h"

QdMarkupResult& QdMarkupResult::text(const char* attribute, std::u16string_view value) {
    attributes_.emplace_back(attribute, value);
    return *this;
}

QdMarkupResult& QdMarkupResult::number(const char* attribute, int64_t value) {
    attributes_.emplace_back(attribute, utf16FromUtf8(std::to_string(value).c_str()));
    return *this;
}

void QdMarkupResult::appendTo(std::u16string& results) const {
    // The length is tested before writing, so a record added at 999 characters goes in whole and
    // carries the text past the limit; no record is cut in the middle.
    if (results.size() >= kMaxMarkupResultsLength) return;
    results += u"<" + utf16FromUtf8(name_);
    for (const auto& [attribute, value] : attributes_) {
        results += u" " + utf16FromUtf8(attribute) + u"=\"" + escapeText(value, kMarkupAttributeText) + u"\"";
    }
    results += u"/>";
}

std::u16string resultValue(std::u16string_view results, std::u16string_view name, std::u16string_view attribute) {
    std::u16string value;
    for (int32_t offset = 0; offset < static_cast<int32_t>(results.size());) {
        const QdMarkupNode node = readMarkupNode(results, offset);
        if (node.kind == kMarkupNodeElement && markupTagName(results, node) == name) {
            const std::u16string_view tag =
                results.substr(static_cast<size_t>(node.start), static_cast<size_t>(node.end - node.start));
            // The walk goes on after a match, so the last record wins, and if that one lacks the
            // attribute the value is empty even when an earlier record had it.
            value = markupAttribute(tag, attribute).value_or(u"");
        }
        offset = node.end;
    }
    return value;
}
