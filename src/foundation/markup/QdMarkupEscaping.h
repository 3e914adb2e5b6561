// Escaping and unescaping the text of markup, and the markup of new nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// escapeText flags.
// An "&" that already begins a reference ("&name;", "&#...;") stays.
constexpr uint32_t kMarkupKeepReferences = 0x08;
// Attribute values: quotation marks and apostrophes are escaped too.
constexpr uint32_t kMarkupAttributeText = 0x100;

// "<", "&" and ">" become "&lt;", "&amp;" and "&gt;"; in attribute mode also
// '"' and "'" become "&quot;" and "&apos;".
std::u16string escapeText(std::u16string_view text, uint32_t flags = 0);

// Replaces each "&" reference of at most 9 characters ending in ";":
// "&#digits;" and "&#xhex;" by that character, a named character reference
// of HTML 4.01 (or "apos") by its character. Names match without ASCII case,
// except where two names differ only in case ("Eacute" and "eacute"): there
// the name as written decides. Anything else is copied unchanged, as are
// references to 0, to a surrogate (D800 to DFFF) and beyond U+10FFFF, so
// that the result is always well-formed UTF-16.
std::u16string unescapeText(std::u16string_view text);

// The text in one or more CDATA sections: each "]]>" in it splits the
// section ("]]]]><![CDATA[>").
std::u16string makeCDATASection(std::u16string_view text);

// The markup of a new node of a kind of QdMarkupNode.h made from the text:
// "<text/>" for an element, the text escaped for text and white space,
// "<![CDATA[text]]>", "<?text?>", "<!--text-->", the text as it is for a
// document type, "</text>" for an end tag. Nothing for a CDATA section
// whose text holds "]]>" and for an unknown kind.
std::optional<std::u16string> makeNodeText(int32_t kind, std::u16string_view text);

// The character of an HTML 4.01 named character reference (or "apos"),
// matched as unescapeText matches names; 0 when the name is none of them.
char32_t namedCharacter(std::u16string_view name);
