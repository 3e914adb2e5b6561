/*
 * Turns plain text into markup text and back. Escaping and unescaping each make one pass into a
 * new string, and unescaping resolves a reference by number or through a name index that is built
 * on first use. A reference that cannot be resolved stays in the text as written, with 0 as the
 * sign for "no character" between the helpers. CDATA sections and the markup of single nodes are
 * assembled here as well.
 */
#include "foundation/markup/QdMarkupEscaping.h"

#include <string>
#include <unordered_map>

#include "foundation/markup/QdMarkupNode.h"
#include "foundation/markup/QdMarkupTables.h"

namespace {

// The longest reference body between "&" and ";" that is read.
constexpr size_t kMaxReferenceBody = 9;
// Marks a lower-case name shared by two references that differ in case.
constexpr char32_t kAmbiguous = 0xFFFFFFFF;

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The named references, by name as written and by name in lower case.
struct NamedCharacterIndex {
    std::unordered_map<std::string, char32_t> exact;
    std::unordered_map<std::string, char32_t> lowered;

    NamedCharacterIndex() {
        for (const QdNamedCharacter& entry : kHtmlNamedCharacters) {
            exact.emplace(entry.name, entry.character);
            std::string lower = entry.name;
            for (char& c : lower) c = asciiLower(c);
            const auto [place, added] = lowered.emplace(lower, entry.character);
            // Any second name with the same lower-case form blocks the loose lookup. With both
            // "Eacute" and "eacute" in the table, "EACUTE" finds nothing, while the two exact
            // spellings still work.
            if (!added) place->second = kAmbiguous;
        }
    }
};

const NamedCharacterIndex& namedCharacterIndex() {
    // Built once, at the first lookup, and shared by all later ones.
    static const NamedCharacterIndex index;
    return index;
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Whether the "&" at `offset` begins a reference: "&", then "#", ":", "_",
// a letter or a character from 0x80, then letters, digits, "-", ".", "_",
// ":" or characters from 0x80 up to ";".
bool beginsReference(std::u16string_view text, size_t offset) {
    size_t i = offset + 1;
    if (i >= text.size()) return false;
    const char16_t first = text[i];
    if (first != u'#' && first != u':' && first != u'_' && !isAsciiLetter(first) && first < 0x80) return false;
    for (++i; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Only the form is checked, not whether the name is known, so "&foo;" counts as a
        // reference, while "&" before a space or without a closing ";" does not.
        if (c == u';') return true;
        const bool nameCharacter =
            isAsciiLetter(c) || isAsciiDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u':' || c >= 0x80;
        if (!nameCharacter) return false;
    }
    return false;
}

// The character of "#digits" or "#xhex"; 0 when the body is no such
// number or names a character that UTF-16 cannot hold.
char32_t numericCharacter(std::u16string_view body) {
    // The body still has its "#" in front. "#x41" and "#65" both give 65; "#" and "#x" leave no
    // digits and give 0.
    const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    const std::u16string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint64_t value = 0;
    for (const char16_t c : digits) {
        int digit;
        if (isAsciiDigit(c)) {
            digit = c - u'0';
        } else if (hex && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (hex && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return 0;
        }
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    }
    // Surrogate values are refused because they are halves of a pair and no characters of their
    // own.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return static_cast<char32_t>(value);
}

void appendCharacter(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    // A character from 0x10000 up becomes a surrogate pair: 0x1F600 leaves 0xF600, whose upper ten
    // bits give 0xD83D and lower ten 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

void replaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    // The search goes on behind the inserted text. The replacement used for CDATA contains "]]>"
    // itself, so searching it again would never end.
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

char32_t namedCharacter(std::u16string_view name) {
    std::string ascii;
    for (const char16_t c : name) {
        if (c >= 0x80) return 0;
        ascii += static_cast<char>(c);
    }
    const NamedCharacterIndex& index = namedCharacterIndex();
    // The exact spelling is tried first, so names that differ only in case keep their own
    // characters; the lower-case form is a fallback.
    if (const auto found = index.exact.find(ascii); found != index.exact.end()) return found->second;
    for (char& c : ascii) c = asciiLower(c);
    const auto found = index.lowered.find(ascii);
    return found == index.lowered.end() || found->second == kAmbiguous ? 0 : found->second;
}

std::u16string escapeText(std::u16string_view text, uint32_t flags) {
    const bool attribute = flags & kMarkupAttributeText;
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'<') {
            out += u"&lt;";
        } else if (c == u'>') {
            // Escaping every ">" also keeps "]]>" from appearing in the text.
            out += u"&gt;";
        } else if (c == u'&') {
            out += (flags & kMarkupKeepReferences) && beginsReference(text, i) ? u"&" : u"&amp;";
        } else if (c == u'"' && attribute) {
            out += u"&quot;";
        } else if (c == u'\'' && attribute) {
            out += u"&apos;";
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string unescapeText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        // The window of ten units holds a body of up to nine and its ";". A longer body is not
        // read as a reference.
        const size_t end = text.substr(i + 1, kMaxReferenceBody + 1).find(u';');
        if (end == std::u16string_view::npos || end == 0) {
            out += u'&';
            continue;
        }
        const std::u16string_view body = text.substr(i + 1, end);
        const char32_t c = body[0] == u'#' ? numericCharacter(body) : namedCharacter(body);
        if (c == 0) {
            // Only the "&" is written and the scan goes on right behind it, so a reference that
            // begins inside the rejected body is still found, as in "& &lt;".
            out += u'&';
            continue;
        }
        appendCharacter(out, c);
        // Skips the body, and the loop's own step passes the ";". The character written is not
        // read again, so "&amp;lt;" gives "&lt;" and not "<".
        i += end + 1;
    }
    return out;
}

std::u16string makeCDATASection(std::u16string_view text) {
    std::u16string section(text);
    // A section cannot contain its own end mark, so the mark is split over two sections: "]]"
    // closes the first and ">" opens the second. readContentNodes joins them to the old text
    // again.
    replaceAll(section, u"]]>", u"]]]]><![CDATA[>");
    return u"<![CDATA[" + section + u"]]>";
}

std::optional<std::u16string> makeNodeText(int32_t kind, std::u16string_view text) {
    const std::u16string body(text);
    switch (kind) {
        case kMarkupNodeElement:
            // The body is taken as markup, so it may carry attributes: a b="1" gives <a b="1"/>.
            // Only the text and white-space kinds are escaped.
            return u"<" + body + u"/>";
        case kMarkupNodeText:
        case kMarkupNodeWhiteSpace:
            return escapeText(text);
        case kMarkupNodeCDATA:
            // Splitting would make two nodes where one was asked for, so unlike makeCDATASection
            // this gives no result.
            if (text.find(u"]]>") != std::u16string_view::npos) return std::nullopt;
            return u"<![CDATA[" + body + u"]]>";
        case kMarkupNodeProcessingInstruction:
            return u"<?" + body + u"?>";
        case kMarkupNodeComment:
            return u"<!--" + body + u"-->";
        case kMarkupNodeDocumentType:
            return body;
        case kMarkupNodeEndTag:
            return u"</" + body + u">";
        default:
            return std::nullopt;
    }
}
