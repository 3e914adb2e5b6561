// QdMarkupDocument: one XML (or HTML) text held in memory as UTF-16 and
// indexed by a table of element records, without node objects. The settings
// file is read and written through it: load, look values up by element name,
// change or add elements, write the text back.
//
// Offsets and lengths count UTF-16 units. Record 0 stands for the document;
// positions of the other records follow the order of their start tags after
// a parse. Edits change the one text in place and shift the records after
// the change, so the index stays valid without a new parse.
//
// A cursor of three positions walks the elements: the parent, the current
// element among its children (0: none yet), and the current child of the
// current element (0: none).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/markup/QdMarkupElementTable.h"
#include "foundation/markup/QdMarkupEscaping.h"
#include "foundation/markup/QdMarkupFile.h"

struct QdMarkupNode;

// insertElement flags.
// The content as a CDATA section.
constexpr uint32_t kMarkupInsertCDATA = 0x01;
// No line break after the element (nor around it in an empty parent).
constexpr uint32_t kMarkupInsertNoLineBreak = 0x02;
// An empty element written "<name />".
constexpr uint32_t kMarkupInsertSpacedEmptyTag = 0x04;
// A start tag without an end tag; refused with a text.
constexpr uint32_t kMarkupInsertUnended = 0x10;
// Before the reference element instead of after it.
constexpr uint32_t kMarkupInsertBefore = 0x2000;
// Into the current element, next to the child position.
constexpr uint32_t kMarkupInsertAsChild = 0x4000;

class QdMarkupDocument {
public:
    // An empty document.
    QdMarkupDocument();
    // A document of the text, parsed (for reading result records).
    explicit QdMarkupDocument(std::u16string_view text);

    // Replaces the text (null: empty), clears the results and parses.
    // Answers whether the text is well formed.
    bool setDocument(const char16_t* text);
    // Reads the file into the text, keeping its byte-order mark in the
    // flags, and parses. True only when the file was read and is well
    // formed; the results say what happened.
    bool load(std::u16string_view path);
    // Rebuilds the element table from the text; answers whether the text
    // holds exactly one top-level element and no error.
    bool parseDocument();

    // Moves to the next sibling after the current element (the parent's
    // first child when there is none) whose name is `name`; a null or empty
    // name matches any element. Searches forward only: when nothing matches,
    // nothing changes and the answer is false.
    bool findElement(const char16_t* name = nullptr);
    // The next findElement starts at the parent's first child again.
    void resetPosition();
    // The current element becomes the parent; false when there is none.
    bool intoElement();
    // The parent becomes the current element; false at the top level.
    bool outOfElement();

    // The text content of an element: empty for an element with child
    // elements or without content, unescaped text and CDATA otherwise
    // (comments, processing instructions and white-space nodes between
    // them are left out).
    std::u16string getElementData(int32_t position) const;
    // Replaces the content of an element without children by the text,
    // escaped; an empty-element tag gets a start and an end tag.
    bool setElementData(int32_t position, std::u16string_view text);
    // Adds an element "<name/>" or "<name>text</name>" (flags above) after
    // the current element, or as a child with kMarkupInsertAsChild, on a
    // line of its own; an empty parent is opened. The new element becomes
    // current (with kMarkupInsertAsChild: the child position).
    bool insertElement(const char16_t* name, const char16_t* text, uint32_t flags);
    // insertElement as the next sibling after the current element.
    bool addElement(const char16_t* name, const char16_t* text = nullptr, uint32_t flags = 0);
    // Places the markup of one element where insertElement would put it
    // (flags kMarkupInsertAsChild, kMarkupInsertBefore and
    // kMarkupInsertNoLineBreak) and indexes it as insertElement does.
    bool insertNodeText(std::u16string_view markup, uint32_t flags);
    // findElement(name), then its text replaced by the value in decimal, or a
    // new element of that text when none was found.
    bool setIntElement(const char16_t* name, int value);
    // findElement(name); when found, `value` becomes 1 when its text reads as
    // a non-zero integer (integerFromText), else 0. False, `value` untouched,
    // when not found.
    bool getBoolElement(const char16_t* name, int& value);

    // The document's text written to the file in its encoding: the mark of
    // the flags, else the encoding the text declares, else UTF-8. The old
    // file is replaced only by a complete new one; a failure leaves it as it
    // was and adds a "file_error" record with the system's message to
    // `results` (resultValue(results, u"file_error", u"msg")). `flags` come
    // back without the file layer's mode bits.
    static bool writeTextFile(std::u16string_view text, std::u16string& results, std::u16string_view path,
                              uint32_t& flags);

    const std::u16string& text() const { return text_; }
    const std::u16string& results() const { return results_; }
    // kMarkupUtf8Mark, kMarkupUtf16LEMark or kMarkupUtf16BEMark of the file
    // that was loaded.
    uint32_t flags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }

    int32_t parentPosition() const { return parent_; }
    int32_t currentPosition() const { return current_; }
    int32_t childPosition() const { return child_; }
    // Number of element records, the document's record 0 not counted.
    int32_t elementCount() const { return freePosition_ - 1; }
    const QdMarkupElement& element(int32_t position) const { return elements_[position]; }
    // The name in the element's start tag.
    std::u16string_view tagName(int32_t position) const;
    // The element after this one in document order (0 after the last): its
    // first child, else its next sibling, else the next sibling of its
    // nearest ancestor that has one. From 0, the first top-level element.
    int32_t nextInDocumentOrder(int32_t position) const;

private:
    // Parsing.
    struct OpenElements;
    void resetCursor();
    int32_t pairTags();
    void startElement(const QdMarkupNode& node, OpenElements& open);
    void endElement(const QdMarkupNode& node, OpenElements& open);
    void markError(const OpenElements& open);
    void closeOpenElements(OpenElements& open, size_t depth, int32_t foundAt);
    int32_t newRecord();
    void linkAfter(int32_t position, int32_t parent, int32_t previous);
    void closeUnended(int32_t* open, int32_t count, int32_t foundAt);
    void setLevelsFromTree();

    // Editing.
    struct Insertion {
        int32_t parent = 0;
        // The sibling the new element follows; 0: it comes first.
        int32_t previous = 0;
        int32_t offset = 0;
    };
    Insertion insertionPlace(uint32_t flags) const;
    int32_t openEmptyParent(int32_t parent, std::u16string_view markup, std::u16string_view lineBreak, int32_t& delta);
    int32_t lastChild(int32_t parent) const;
    int32_t nextAfterSubtree(int32_t position) const;
    void replaceText(int32_t offset, int32_t removed, std::u16string_view inserted);
    void shiftFrom(int32_t position, int32_t delta);
    void growAncestors(int32_t position, int32_t delta);
    int32_t afterWhiteSpaceBeforeTag(int32_t offset) const;

    std::u16string text_;
    std::u16string results_;
    int32_t parent_ = 0;
    int32_t current_ = 0;
    int32_t child_ = 0;
    int32_t freePosition_ = 1;
    uint32_t flags_ = 0;
    QdMarkupElementTable elements_;
};

// A decimal integer as the C library reads one: leading white space and a
// sign, then digits up to the first other character; 0 without digits.
// Values beyond the int range give its limits.
int integerFromText(std::u16string_view text);
