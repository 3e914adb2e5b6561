/*
 * Cuts markup into nodes without copying it: a node is a kind and a range of offsets into the
 * caller's text. readMarkupNode picks a reader by the characters after "<", and broken markup
 * comes back as an error node, so that a caller can go on from its end. The name and attribute
 * functions scan a node's text again when asked. getDeclaredEncoding runs this whole path over the
 * start of a text to find the encoding it names. Nothing is kept between calls.
 */
#include "foundation/markup/QdMarkupNode.h"

#include "foundation/markup/QdMarkupEscaping.h"

namespace {

using View = std::u16string_view;

// Offsets are int32_t throughout, so a text must have fewer than 2^31 characters.
int32_t sizeOf(View text) {
    return static_cast<int32_t>(text.size());
}

// The offset must not lie beyond the end of the text, where substr throws.
bool startsAt(View text, int32_t offset, View prefix) {
    return text.substr(static_cast<size_t>(offset)).starts_with(prefix);
}

// The offset just after the first `terminator` at or after `from`; -1 when
// there is none.
int32_t endAfter(View text, int32_t from, View terminator) {
    if (from > sizeOf(text)) return -1;
    const size_t found = text.find(terminator, static_cast<size_t>(from));
    // In "a]]>b" the terminator "]]>" is found at 1, and the result is 4.
    return found == View::npos ? -1 : static_cast<int32_t>(found + terminator.size());
}

// What the text ended inside of runs to the end.
QdMarkupNode unterminated(View text, int32_t start, const char* type) {
    return {kMarkupNodeError, start, sizeOf(text), false, "unterminated_tag_syntax", type};
}

// A syntax error: the node runs from its start to the next ">" (included) or
// to just before the next "<", searched from `from`.
QdMarkupNode syntaxError(View text, int32_t start, int32_t from, const char* error) {
    // Each caller passes a `from` after `start`, so an error node is never empty and a loop over
    // the nodes moves forward.
    int32_t end = from;
    while (end < sizeOf(text) && text[end] != u'<') {
        if (text[end++] == u'>') break;
    }
    return {kMarkupNodeError, start, end, false, error, nullptr};
}

// A closed node of the kind: the terminator found, or the text ended inside.
QdMarkupNode closedNode(View text, int32_t start, int32_t from, View terminator, int32_t kind, const char* type) {
    const int32_t end = endAfter(text, from, terminator);
    if (end < 0) return unterminated(text, start, type);
    return {kind, start, end};
}

bool beginsStartTag(char16_t c) {
    // From 0x61 on everything is let in: the small letters, but also "{" to "~" and the characters
    // beyond ASCII. A digit, "-" or "." is refused.
    return (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c >= 0x61;
}

QdMarkupNode readText(View text, int32_t start) {
    int32_t end = start;
    // In the loop the test of the character stands before "&& whiteSpace", because it also
    // advances `end`; the other way round the loop would stand still after the first character
    // that is not white space.
    bool whiteSpace = true;
    while (end < sizeOf(text) && text[end] != u'<') whiteSpace = isMarkupWhiteSpace(text[end++]) && whiteSpace;
    return {whiteSpace ? kMarkupNodeWhiteSpace : kMarkupNodeText, start, end};
}

// A start tag ends at its first ">" outside quotes; quoted values may hold
// ">" and "/". It is an empty-element tag when "/" comes right before that
// ">", unless the "/" is the end of an unquoted attribute value.
QdMarkupNode readStartTag(View text, int32_t start) {
    const int32_t length = sizeOf(text);
    int32_t i = start + 1 + sizeOf(markupNameAt(text, start + 1));
    // True only while i stands right behind an unquoted value whose last character is "/".
    bool slashEndsValue = false;
    while (i < length) {
        const char16_t c = text[i];
        if (c == u'>') {
            QdMarkupNode node{kMarkupNodeElement, start, i + 1};
            // In "<a/>" the ">" is at 3 and the "/" before it makes the tag empty. In "<a b=x/>"
            // the "/" belongs to the value "x/", so the tag is an ordinary start tag.
            node.emptyElement = text[i - 1] == u'/' && !slashEndsValue;
            return node;
        }
        // Any character between the value and the ">" ends its claim on the slash: "<a b=x/ />" is
        // empty.
        slashEndsValue = false;
        if (c == u'"' || c == u'\'') {
            // The terminator is the same quote that opened the value, so an apostrophe between
            // quotation marks ends nothing.
            const int32_t close = endAfter(text, i + 1, View(&text[i], 1));
            if (close < 0) break;
            i = close;
        } else if (c == u'=') {
            ++i;
            while (i < length && isMarkupWhiteSpace(text[i])) ++i;
            // Quotes and ">" are left to the next round, which handles them as anywhere else in
            // the tag.
            if (i >= length || text[i] == u'"' || text[i] == u'\'' || text[i] == u'>') continue;
            while (i < length && !isMarkupWhiteSpace(text[i]) && text[i] != u'>') ++i;
            slashEndsValue = text[i - 1] == u'/';
        } else {
            ++i;
        }
    }
    return unterminated(text, start, "start_tag");
}

// A document type declaration ends at the ">" of its own level: declarations
// inside it ("<!ATTLIST", "<!ELEMENT", "<!ENTITY", "<!NOTATION") nest.
// Quoted literals, comments and processing instructions inside it are
// skipped whole, so a ">" in them ends nothing.
QdMarkupNode readDocumentType(View text, int32_t start) {
    const int32_t length = sizeOf(text);
    // Counts the open declarations, starting at 1 for the "<!" already passed; a ">" that is not
    // skipped takes one off. In "<!DOCTYPE a [<!ENTITY b 'c>'>]>" the depth rises to 2 at the
    // inner "<!", the quoted ">" is skipped, the next one gives 1 and the last gives 0.
    int32_t depth = 1;
    int32_t i = start + 2;
    while (i < length) {
        const char16_t c = text[i];
        int32_t next = i + 1;
        // The order of the tests matters: a comment also begins with "<!", and in the later branch
        // its "-" would be a syntax error.
        if (c == u'"' || c == u'\'') {
            next = endAfter(text, i + 1, View(&text[i], 1));
        } else if (startsAt(text, i, u"<!--")) {
            next = endAfter(text, i + 4, u"-->");
        } else if (startsAt(text, i, u"<?")) {
            next = endAfter(text, i + 2, u"?>");
        } else if (startsAt(text, i, u"<!")) {
            if (i + 2 >= length) break;
            const char16_t kind = text[i + 2];
            // The first letter alone decides. Anything but A, E or N turns the whole declaration,
            // from its start, into an error node.
            if (kind != u'A' && kind != u'E' && kind != u'N') {
                return syntaxError(text, start, i + 2, "doctype_tag_syntax");
            }
            ++depth;
            next = i + 2;
        } else if (c == u'>' && --depth == 0) {
            return {kMarkupNodeDocumentType, start, i + 1};
        }
        // A literal, comment or instruction that is never closed leaves the whole declaration
        // unterminated.
        if (next < 0) break;
        i = next;
    }
    return unterminated(text, start, "document_type");
}

QdMarkupNode readExclamationNode(View text, int32_t start) {
    const int32_t length = sizeOf(text);
    if (start + 2 >= length) return unterminated(text, start, "tag");
    switch (text[start + 2]) {
        case u'-':
            if (start + 3 >= length) return unterminated(text, start, "tag");
            if (text[start + 3] != u'-') return syntaxError(text, start, start + 3, "comment_tag_syntax");
            // The search starts behind the opening dashes, so they cannot serve as part of the
            // terminator: "<!-->" is still open.
            return closedNode(text, start, start + 4, u"-->", kMarkupNodeComment, "comment");
        case u'[':
            if (start + 3 >= length) return unterminated(text, start, "tag");
            // The "C" alone decides that this is a CDATA section.
            if (text[start + 3] != u'C') return syntaxError(text, start, start + 3, "cdata_section_syntax");
            return closedNode(text, start, start + 4, u"]]>", kMarkupNodeCDATA, "cdata_section");
        case u'D':
            return readDocumentType(text, start);
        default:
            // Searching from the offending character itself lets "<!>" end at its own ">".
            return syntaxError(text, start, start + 2, "exclamation_tag_syntax");
    }
}

}  // namespace

bool isMarkupWhiteSpace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// ":", "-" and "." are not in the list, so "xml:lang" is one name.
bool endsMarkupName(char16_t c) {
    switch (c) {
        case u'\t':
        case u'\n':
        case u'\r':
        case u' ':
        case u'!':
        case u'"':
        case u'\'':
        case u'/':
        case u';':
        case u'<':
        case u'=':
        case u'>':
        case u'?':
        case u'\\':
            return true;
        default:
            return false;
    }
}

std::u16string_view markupNameAt(std::u16string_view text, int32_t offset) {
    // The name is empty when the character at the offset already ends a name or the text ends
    // there. The result is a view into the text and lives no longer than it.
    int32_t end = offset;
    while (end < sizeOf(text) && !endsMarkupName(text[end])) ++end;
    return text.substr(static_cast<size_t>(offset), static_cast<size_t>(end - offset));
}

std::u16string_view markupTagName(std::u16string_view text, const QdMarkupNode& node) {
    // An element opens with "<"; end tags and processing instructions open with two characters.
    const int32_t prefix = node.kind == kMarkupNodeElement ? 1 : 2;
    // Cutting the text at the node's end, not its start, keeps node.start valid as an offset.
    return markupNameAt(text.substr(0, static_cast<size_t>(node.end)), node.start + prefix);
}

QdMarkupNode readMarkupNode(std::u16string_view text, int32_t offset) {
    // The offset must lie before the end of the text, since this character is read unchecked.
    if (text[offset] != u'<') return readText(text, offset);
    if (offset + 1 >= sizeOf(text)) return unterminated(text, offset, "tag");
    const char16_t next = text[offset + 1];
    // Quotes mean nothing in an end tag: its first ">" ends it.
    if (next == u'/') return closedNode(text, offset, offset + 2, u">", kMarkupNodeEndTag, "end_tag");
    if (next == u'?') {
        return closedNode(text, offset, offset + 2, u"?>", kMarkupNodeProcessingInstruction, "processing_instruction");
    }
    if (next == u'!') return readExclamationNode(text, offset);
    if (beginsStartTag(next)) return readStartTag(text, offset);
    // "< b>" becomes one error node up to its ">". In "<<a>" the node is the first "<" alone, and
    // the next call reads "<a>" as an element.
    return syntaxError(text, offset, offset + 1, "first_tag_syntax");
}

std::optional<std::u16string> markupAttribute(std::u16string_view tag, std::u16string_view name, bool ignoreCase) {
    const int32_t length = sizeOf(tag);
    // Steps over "<?" or "<", then over the tag's name, so that the name is not taken for an
    // attribute.
    int32_t i = tag.starts_with(u"<?") ? 2 : 1;
    i += sizeOf(markupNameAt(tag, i));
    while (i < length) {
        while (i < length && (isMarkupWhiteSpace(tag[i]) || tag[i] == u'/' || tag[i] == u'?')) ++i;
        if (i >= length || tag[i] == u'>') break;
        const View attribute = markupNameAt(tag, i);
        // A stray character such as ";" gives an empty name; stepping over it keeps the loop from
        // standing still.
        i += attribute.empty() ? 1 : sizeOf(attribute);
        while (i < length && isMarkupWhiteSpace(tag[i])) ++i;
        // An attribute without "=" has no value and is passed over, so asking for "checked" in "<a
        // checked>" gives nothing.
        if (i >= length || tag[i] != u'=') continue;
        ++i;
        while (i < length && isMarkupWhiteSpace(tag[i])) ++i;
        int32_t valueStart = i;
        int32_t valueEnd;
        if (i < length && (tag[i] == u'"' || tag[i] == u'\'')) {
            const size_t close = tag.find(tag[i], static_cast<size_t>(i + 1));
            valueStart = i + 1;
            // Without a closing quote the value runs to the end of the tag, and the outer loop
            // then ends.
            valueEnd = close == View::npos ? length : static_cast<int32_t>(close);
            i = valueEnd + 1;
        } else {
            while (i < length && !isMarkupWhiteSpace(tag[i]) && tag[i] != u'>') ++i;
            // An unquoted value keeps a "/" at its end, in step with readStartTag.
            valueEnd = i;
        }
        const bool matches = ignoreCase ? equalsIgnoringAsciiCase(attribute, name) : attribute == name;
        // An empty `name` would otherwise match a stray character before "=". Of several
        // attributes with the same name the first decides.
        if (matches && !attribute.empty()) {
            return unescapeText(
                tag.substr(static_cast<size_t>(valueStart), static_cast<size_t>(valueEnd - valueStart)));
        }
    }
    return std::nullopt;
}

bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    // Only A to Z are shifted, by 32; letters beyond ASCII must match exactly.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

namespace {

// The value after "charset=" of a Content-Type text.
std::u16string charsetOf(std::u16string_view content) {
    // 8 is the length of "charset=". For "text/html; charset=utf-8" the match is at 11, the value
    // starts at 19 and "utf-8" is returned. The first match decides, even when its value is empty.
    for (size_t at = 0; at + 8 <= content.size(); ++at) {
        if (!equalsIgnoringAsciiCase(content.substr(at, 8), u"charset=")) continue;
        size_t start = at + 8;
        while (start < content.size() && (content[start] == u'"' || content[start] == u'\'')) ++start;
        size_t end = start;
        while (end < content.size() && !isMarkupWhiteSpace(content[end]) && content[end] != u';' &&
               content[end] != u'"' && content[end] != u'\'') {
            ++end;
        }
        return std::u16string(content.substr(start, end - start));
    }
    return {};
}

}  // namespace

std::u16string getDeclaredEncoding(std::u16string_view text) {
    for (int32_t offset = 0; offset < sizeOf(text);) {
        const QdMarkupNode node = readMarkupNode(text, offset);
        offset = node.end;
        // Text, comments, document types, end tags and error nodes are passed over, so a tag cut
        // off at the end of the text does no harm to the search.
        if (node.kind != kMarkupNodeProcessingInstruction && node.kind != kMarkupNodeElement) continue;
        const View tag = text.substr(static_cast<size_t>(node.start), static_cast<size_t>(node.end - node.start));
        const View name = markupTagName(text, node);
        if (node.kind == kMarkupNodeProcessingInstruction) {
            // An "xml" instruction ends the search even without an "encoding"; other instructions
            // are skipped.
            if (name == u"xml") return markupAttribute(tag, u"encoding").value_or(u"");
            continue;
        }
        // HTML names are compared without case.
        if (equalsIgnoringAsciiCase(name, u"html") || equalsIgnoringAsciiCase(name, u"head")) continue;
        // An element such as "title" or the root of an XML document ends the search.
        if (!equalsIgnoringAsciiCase(name, u"meta")) return {};
        const std::optional<std::u16string> equivalent = markupAttribute(tag, u"http-equiv", true);
        // A "meta" element for another purpose does not end the search; a later one may still
        // declare the encoding.
        if (!equivalent || !equalsIgnoringAsciiCase(*equivalent, u"Content-Type")) continue;
        return charsetOf(markupAttribute(tag, u"content", true).value_or(u""));
    }
    return {};
}
