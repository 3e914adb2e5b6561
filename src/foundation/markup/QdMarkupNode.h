// Reading markup one node at a time: the tokenizer of the markup document,
// and the names and attributes of its tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Node kinds. An element is a start tag (with or without its end tag); the
// markup that makeNodeText builds for each kind is in QdMarkupEscaping.h.
constexpr int32_t kMarkupNodeError = 0;
constexpr int32_t kMarkupNodeElement = 0x01;
constexpr int32_t kMarkupNodeText = 0x02;
// Text of only tab, line feed, carriage return and space.
constexpr int32_t kMarkupNodeWhiteSpace = 0x04;
constexpr int32_t kMarkupNodeCDATA = 0x08;
constexpr int32_t kMarkupNodeProcessingInstruction = 0x10;
constexpr int32_t kMarkupNodeComment = 0x20;
constexpr int32_t kMarkupNodeDocumentType = 0x40;
constexpr int32_t kMarkupNodeEndTag = 0x80;

// One node of text from `start` up to `end`.
struct QdMarkupNode {
    int32_t kind = kMarkupNodeError;
    int32_t start = 0;
    int32_t end = 0;
    // A start tag that ends in "/>".
    bool emptyElement = false;
    // For an error node: the name of its result ("first_tag_syntax", ...,
    // "unterminated_tag_syntax"); for the last also what was left open
    // ("start_tag", "end_tag", "cdata_section", "processing_instruction",
    // "comment", "document_type" or "tag").
    const char* error = nullptr;
    const char* unterminatedType = nullptr;
};

// The node that begins at `offset` (before the end of the text). A node with
// a syntax error ends at the next ">" (included) or before the next "<";
// one that the text ends inside runs to the end.
QdMarkupNode readMarkupNode(std::u16string_view text, int32_t offset);

// Whether the character ends a name taken from a tag: white space, "!",
// quotes, "/", ";", "<", "=", ">", "?" or backslash.
bool endsMarkupName(char16_t c);
bool isMarkupWhiteSpace(char16_t c);
// The name that begins at `offset`, up to the first character that ends it.
std::u16string_view markupNameAt(std::u16string_view text, int32_t offset);
// The name of a start tag, end tag or processing instruction node.
std::u16string_view markupTagName(std::u16string_view text, const QdMarkupNode& node);

// The value of an attribute of a start tag or processing instruction (the
// node's whole text), unescaped; nothing when the tag has no such attribute.
// `ignoreCase` compares the attribute names without ASCII case.
std::optional<std::u16string> markupAttribute(std::u16string_view tag, std::u16string_view name,
                                              bool ignoreCase = false);

// ASCII case only, as everywhere in the engine.
bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

// The encoding that a text declares: the "encoding" of an "xml" processing
// instruction, or in HTML the "charset=" of a "meta" element whose
// "http-equiv" is "Content-Type". Read from the start up to the first other
// element; empty when there is none.
std::u16string getDeclaredEncoding(std::u16string_view text);
