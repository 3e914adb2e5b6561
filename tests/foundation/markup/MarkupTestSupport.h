// What the markup tests share: UTF-8 spelling of UTF-16 texts, a short
// picture of an element tree, and a check that the element table agrees with
// its text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/QdTextUtils.h"
#include "foundation/markup/QdMarkupDocument.h"

inline std::u16string u16(std::string_view text) {
    return utf16FromUtf8(text.data(), text.size());
}

inline std::string u8(std::u16string_view text) {
    return utf8FromUtf16(text.data(), text.size());
}

// The children of a record, in order.
inline std::vector<int32_t> childrenOf(const QdMarkupDocument& document, int32_t position) {
    std::vector<int32_t> children;
    for (int32_t child = document.element(position).firstChild; child != 0;
         child = document.element(child).nextSibling) {
        children.push_back(child);
    }
    return children;
}

// "r[a+u b c[d]]": names with their children in brackets, "+u" for a start
// tag without end tag, "+e" for an element that holds an error.
inline std::string describeTree(const QdMarkupDocument& document, int32_t position = 0) {
    std::string picture;
    for (const int32_t child : childrenOf(document, position)) {
        if (!picture.empty()) picture += " ";
        picture += u8(document.tagName(child));
        const uint32_t flags = document.element(child).flags;
        if (flags & kMarkupUnended) picture += "+u";
        if (flags & kMarkupHoldsError) picture += "+e";
        if (document.element(child).firstChild != 0) picture += "[" + describeTree(document, child) + "]";
    }
    return picture;
}

// Every record agrees with the text and with its neighbours: links, the
// first-child flag, levels, tags at their offsets, children inside their
// parent's content, and document order following the text.
inline ::testing::AssertionResult indexAgreesWithText(const QdMarkupDocument& document) {
    const std::u16string& text = document.text();
    if (document.element(0).length != static_cast<int32_t>(text.size())) {
        return ::testing::AssertionFailure() << "record 0 is " << document.element(0).length << " long";
    }
    // The last child of each parent: the one document order reaches last.
    std::unordered_map<int32_t, int32_t> lastChild;
    for (int32_t p = document.nextInDocumentOrder(0); p != 0; p = document.nextInDocumentOrder(p)) {
        lastChild[document.element(p).parent] = p;
    }
    int32_t count = 0;
    int32_t lastStart = -1;
    for (int32_t p = document.nextInDocumentOrder(0); p != 0; p = document.nextInDocumentOrder(p), ++count) {
        const QdMarkupElement& e = document.element(p);
        const QdMarkupElement& parent = document.element(e.parent);
        const std::string name = u8(document.tagName(p));
        auto failure = [&] { return ::testing::AssertionFailure() << "element " << name << " at " << e.start << ": "; };
        const bool first = parent.firstChild == p;
        if (first != bool(e.flags & kMarkupFirstChild)) return failure() << "first-child flag";
        if (first && e.previousSibling != lastChild[e.parent]) return failure() << "first child's link to the last";
        if (e.nextSibling == 0 && lastChild[e.parent] != p) return failure() << "ends its siblings too early";
        if (!first && document.element(e.previousSibling).nextSibling != p) return failure() << "previous link";
        if (e.level != (e.parent == 0 ? 0 : parent.level + 1)) return failure() << "level " << e.level;
        if (e.start <= lastStart) return failure() << "out of document order";
        lastStart = e.start;
        if (text.compare(e.start, 1 + name.size(), u"<" + u16(name)) != 0) return failure() << "no start tag there";
        if (text[e.start + e.startTagLength - 1] != u'>') return failure() << "start tag length";
        if (e.endTagLength > 0 && text.compare(e.end() - e.endTagLength, 2 + name.size(), u"</" + u16(name)) != 0) {
            return failure() << "no end tag at its end";
        }
        if ((e.flags & kMarkupUnended) && (e.endTagLength != 0 || e.length != e.startTagLength)) {
            return failure() << "unended with content";
        }
        if (e.parent != 0 && (e.start < parent.contentStart() || e.end() > parent.contentEnd())) {
            return failure() << "outside its parent's content";
        }
    }
    if (count != document.elementCount()) return ::testing::AssertionFailure() << count << " elements reached";
    return ::testing::AssertionSuccess();
}

// After edits: the records equal those a new parse of the text builds.
inline ::testing::AssertionResult indexMatchesNewParse(const QdMarkupDocument& document) {
    if (auto agrees = indexAgreesWithText(document); !agrees) return agrees;
    const QdMarkupDocument parsed(document.text());
    int32_t p = document.nextInDocumentOrder(0);
    int32_t q = parsed.nextInDocumentOrder(0);
    for (; p != 0 && q != 0; p = document.nextInDocumentOrder(p), q = parsed.nextInDocumentOrder(q)) {
        const QdMarkupElement& a = document.element(p);
        const QdMarkupElement& b = parsed.element(q);
        if (a.start != b.start || a.length != b.length || a.startTagLength != b.startTagLength ||
            a.endTagLength != b.endTagLength || a.level != b.level || a.flags != b.flags ||
            document.element(a.parent).start != parsed.element(b.parent).start) {
            return ::testing::AssertionFailure()
                   << "element at " << a.start << " differs from the new parse's at " << b.start;
        }
    }
    if (p != 0 || q != 0) return ::testing::AssertionFailure() << "element counts differ";
    return ::testing::AssertionSuccess();
}
