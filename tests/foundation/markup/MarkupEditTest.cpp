/*
 * Edits markup through QdMarkupDocument and checks three things after a change: the text, the
 * cursor, and the index of element records kept beside the text. A test loads a text, moves the
 * cursor with findElement(), intoElement() and outOfElement(), and then inserts or replaces. The
 * index is compared with a new parse where the text is well formed, and otherwise checked only
 * against the text itself. Searches start at the cursor and run forward, so the order of calls
 * decides what is found and where an insertion lands.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "foundation/markup/QdMarkupDocument.h"
#include "foundation/markup/QdMarkupNode.h"

namespace markup_edit_test {

namespace {

// The position of the first element of that name, in document order.
int32_t positionOf(const QdMarkupDocument& document, const char* name) {
    // Position 0 stands for the document itself: the walk starts from it and returns to it at the
    // end. That leaves 0 free to mean that no element has the name.
    for (int32_t p = document.nextInDocumentOrder(0); p != 0; p = document.nextInDocumentOrder(p)) {
        if (document.tagName(p) == u16(name)) return p;
    }
    return 0;
}

// A document of the text with the cursor inside its root.
void enterRoot(QdMarkupDocument& document, const char* text) {
    document.setDocument(u16(text).c_str());
    // A failed ASSERT leaves only this helper, and the calling test goes on. On success no child
    // is current yet, so the next findElement() starts with the root's first child.
    ASSERT_TRUE(document.findElement());
    ASSERT_TRUE(document.intoElement());
}

TEST(MarkupEdit, SettingsFileGrowsOneLinePerElement) {
    QdMarkupDocument document;
    // False, because the text has no element, yet the text is kept and the root is added after it.
    EXPECT_FALSE(document.setDocument(u"<?xml version=\"1.0\" ?>\r\n"));
    ASSERT_TRUE(document.addElement(u"Settings"));
    EXPECT_EQ(u8(document.text()), "<?xml version=\"1.0\" ?>\r\n<Settings/>\r\n");
    EXPECT_TRUE(indexMatchesNewParse(document));

    // Settings is current after being added, and a search would only look beyond it. Going back to
    // the start lets findElement() reach it again.
    document.resetPosition();
    ASSERT_TRUE(document.findElement());
    ASSERT_TRUE(document.intoElement());
    // Settings was written as an empty tag. Its first child makes it a start and an end tag, with
    // a line break after the start tag and one after the child.
    ASSERT_TRUE(document.addElement(u"isOpenFileAfterConversion", u"1"));
    EXPECT_EQ(u8(document.text()),
              "<?xml version=\"1.0\" ?>\r\n<Settings>\r\n"
              "<isOpenFileAfterConversion>1</isOpenFileAfterConversion>\r\n</Settings>\r\n");
    EXPECT_TRUE(indexMatchesNewParse(document));

    ASSERT_TRUE(document.addElement(u"Options-Word"));
    ASSERT_TRUE(document.intoElement());
    ASSERT_TRUE(document.addElement(u"isMergeParagraph", u"0"));
    // Makes Options-Word current again, so the next element goes after the section and not into
    // it.
    ASSERT_TRUE(document.outOfElement());
    ASSERT_TRUE(document.addElement(u"isParserAnnots", u"1"));
    EXPECT_EQ(u8(document.text()),
              "<?xml version=\"1.0\" ?>\r\n<Settings>\r\n"
              "<isOpenFileAfterConversion>1</isOpenFileAfterConversion>\r\n"
              "<Options-Word>\r\n<isMergeParagraph>0</isMergeParagraph>\r\n</Options-Word>\r\n"
              "<isParserAnnots>1</isParserAnnots>\r\n</Settings>\r\n");
    EXPECT_TRUE(indexMatchesNewParse(document));
    EXPECT_EQ(describeTree(document),
              "Settings[isOpenFileAfterConversion Options-Word[isMergeParagraph] isParserAnnots]");
}

TEST(MarkupEdit, MissingKeysAreAddedAfterTheLastOneFound) {
    QdMarkupDocument document;
    enterRoot(document, "<S>\r\n<isOpen>1</isOpen>\r\n<Options-Word>\r\n<m>1</m>\r\n</Options-Word>\r\n</S>\r\n");
    ASSERT_TRUE(document.findElement(u"isOpen"));
    for (const char16_t* key : {u"isParserAnnots", u"threadMax_Index"}) {
        // A failed search leaves the cursor where it was, on the element after which the missing
        // key is then added.
        EXPECT_FALSE(document.findElement(key));
        // The added element becomes current, so the second key follows the first one and not
        // isOpen.
        ASSERT_TRUE(document.setIntElement(key, 3));
    }
    EXPECT_EQ(u8(document.text()),
              "<S>\r\n<isOpen>1</isOpen>\r\n<isParserAnnots>3</isParserAnnots>\r\n"
              "<threadMax_Index>3</threadMax_Index>\r\n<Options-Word>\r\n<m>1</m>\r\n</Options-Word>\r\n</S>\r\n");
    EXPECT_TRUE(indexMatchesNewParse(document));
    // The section is still found after them.
    EXPECT_TRUE(document.findElement(u"Options-Word"));
}

TEST(MarkupEdit, NewTextMovesWhatFollows) {
    QdMarkupDocument document;
    enterRoot(document, "<S><a>0</a><b>x</b><c/></S>");
    const int32_t a = positionOf(document, "a");
    const int32_t b = positionOf(document, "b");
    const int32_t bStart = document.element(b).start;

    ASSERT_TRUE(document.setElementData(a, u"1"));
    EXPECT_EQ(u8(document.text()), "<S><a>1</a><b>x</b><c/></S>");
    // "0" and "1" are equally long, so nothing after them moves.
    EXPECT_EQ(document.element(b).start, bStart);

    ASSERT_TRUE(document.setElementData(a, u"123"));
    // The text grows from 1 to 3 characters, so the start of each later element must rise by 2.
    // The lengths of the enclosing elements grow with it, which the next check reads from S.
    EXPECT_EQ(document.element(b).start, bStart + 2);
    EXPECT_EQ(document.element(positionOf(document, "S")).length, static_cast<int32_t>(document.text().size()));

    // Plain text goes in and is escaped in the document; getElementData() gives back the unescaped
    // form.
    ASSERT_TRUE(document.setElementData(b, u"a<b & c"));
    EXPECT_EQ(u8(document.text()), "<S><a>123</a><b>a&lt;b &amp; c</b><c/></S>");
    EXPECT_EQ(u8(document.getElementData(b)), "a<b & c");

    // Empty text leaves "<b></b>" and does not shorten it to an empty tag.
    ASSERT_TRUE(document.setElementData(b, u""));
    ASSERT_TRUE(document.setElementData(positionOf(document, "c"), u"v"));
    EXPECT_EQ(u8(document.text()), "<S><a>123</a><b></b><c>v</c></S>");
    EXPECT_TRUE(indexMatchesNewParse(document));

    // S holds child elements, which new text would wipe out together with their records, so the
    // call is refused. Position 0 is no element. Both refusals leave the text untouched.
    EXPECT_FALSE(document.setElementData(positionOf(document, "S"), u"no"));
    EXPECT_FALSE(document.setElementData(0, u"no"));
    EXPECT_EQ(u8(document.text()), "<S><a>123</a><b></b><c>v</c></S>");
}

TEST(MarkupEdit, NewTextCompletesTagsWithoutContent) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Only the slash of an empty tag goes; a space before it stays, so "<e a='1' />" becomes "<e
    // a='1' >v</e>".
    const Case cases[] = {
        {"<S><e/></S>", "<S><e>v</e></S>"},
        {"<S><e a='1' /></S>", "<S><e a='1' >v</e></S>"},
        // A start tag that the parse left without an end tag gets one.
        {"<S><e></S>", "<S><e>v</e></S>"},
        // Content with an error is replaced, and the error mark goes.
        {"<S><e>< x</e></S>", "<S><e>v</e></S>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QdMarkupDocument document;
        document.setDocument(u16(c.text).c_str());
        ASSERT_TRUE(document.setElementData(positionOf(document, "e"), u"v"));
        EXPECT_EQ(u8(document.text()), c.expected);
        // Both marks describe the old content. If one stayed set, the record would contradict the
        // text that now has an end tag and no error.
        EXPECT_EQ(document.element(positionOf(document, "e")).flags & (kMarkupUnended | kMarkupHoldsError), 0u);
        EXPECT_TRUE(indexMatchesNewParse(document));
    }
}

TEST(MarkupEdit, InsertionPlacesAndFlags) {
    struct Case {
        const char* what;
        uint32_t flags;
        const char* text;
        const char* expected;
        // The tag names expected at the cursor after the insertion, as current element and as
        // child; a null child means that there is none.
        const char* current;
        const char* child;
    };
    const char* const base = "<r>\r\n<a/>\r\n<b/>\r\n</r>";
    // A new element goes in after the line break that follows the current one, so without a line
    // break of its own it shares the line with b. Inserted as a child it leaves "a" current and
    // becomes the child position; otherwise it is current itself. A CDATA section cannot hold
    // "]]>", so the text is split between "]]" and ">" into two sections.
    const Case cases[] = {
        {"after the current element", 0, nullptr, "<r>\r\n<a/>\r\n<x/>\r\n<b/>\r\n</r>", "x", nullptr},
        {"before it", kMarkupInsertBefore, nullptr, "<r>\r\n<x/>\r\n<a/>\r\n<b/>\r\n</r>", "x", nullptr},
        {"without a line break", kMarkupInsertNoLineBreak, "1", "<r>\r\n<a/>\r\n<x>1</x><b/>\r\n</r>", "x", nullptr},
        {"with a spaced empty tag", kMarkupInsertSpacedEmptyTag, nullptr, "<r>\r\n<a/>\r\n<x />\r\n<b/>\r\n</r>", "x",
         nullptr},
        {"as a CDATA section", kMarkupInsertCDATA, "p]]>q",
         "<r>\r\n<a/>\r\n<x><![CDATA[p]]]]><![CDATA[>q]]></x>\r\n<b/>\r\n</r>", "x", nullptr},
        {"as a child, opening the empty element", kMarkupInsertAsChild, "1",
         "<r>\r\n<a>\r\n<x>1</x>\r\n</a>\r\n<b/>\r\n</r>", "a", "x"},
        {"as a child without line breaks", kMarkupInsertAsChild | kMarkupInsertNoLineBreak, "1",
         "<r>\r\n<a><x>1</x></a>\r\n<b/>\r\n</r>", "a", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QdMarkupDocument document;
        enterRoot(document, base);
        ASSERT_TRUE(document.findElement(u"a"));
        // Keeps the converted text alive for the pointer passed below. Null and empty are kept
        // apart, as null asks for an element without content.
        const std::u16string text = c.text ? u16(c.text) : u"";
        ASSERT_TRUE(document.insertElement(u"x", c.text ? text.c_str() : nullptr, c.flags));
        EXPECT_EQ(u8(document.text()), c.expected);
        EXPECT_EQ(u8(document.tagName(document.currentPosition())), c.current);
        EXPECT_EQ(document.childPosition() == 0 ? "" : u8(document.tagName(document.childPosition())),
                  c.child ? c.child : "");
        EXPECT_TRUE(indexMatchesNewParse(document));
        if (c.flags & kMarkupInsertCDATA) {
            EXPECT_EQ(u8(document.getElementData(positionOf(document, "x"))), "p]]>q");
        }
    }
}

TEST(MarkupEdit, UnendedInsertionAndRefusals) {
    QdMarkupDocument document;
    enterRoot(document, "<r>\r\n<a/>\r\n</r>");
    const std::u16string before = document.text();
    EXPECT_FALSE(document.insertElement(u"x", u"text", kMarkupInsertUnended));
    // Right after enterRoot() no element is current, so there is none to take a child.
    EXPECT_FALSE(document.insertElement(u"x", nullptr, kMarkupInsertAsChild));
    EXPECT_FALSE(document.insertNodeText(u"plain text", 0));
    EXPECT_EQ(document.text(), before);

    // With no current element, the new one goes after the last child of r.
    ASSERT_TRUE(document.insertElement(u"x", nullptr, kMarkupInsertUnended));
    EXPECT_EQ(u8(document.text()), "<r>\r\n<a/>\r\n<x>\r\n</r>");
    // A reference into the document's records. It is read only before the next insertion, which
    // may move them.
    const QdMarkupElement& x = document.element(document.currentPosition());
    EXPECT_EQ(x.flags & kMarkupUnended, kMarkupUnended);
    // An element without an end tag covers just its start tag, and "<x>" is 3 characters.
    EXPECT_EQ(x.length, 3);
    EXPECT_TRUE(indexAgreesWithText(document));

    // The markup the settings dialogs build themselves goes where an added
    // element would.
    document.resetPosition();
    ASSERT_TRUE(document.findElement(u"a"));
    ASSERT_TRUE(document.insertNodeText(u"<k>v</k>", 0));
    EXPECT_EQ(u8(document.text()), "<r>\r\n<a/>\r\n<k>v</k>\r\n<x>\r\n</r>");
    EXPECT_EQ(u8(document.getElementData(document.currentPosition())), "v");
}

TEST(MarkupEdit, SearchesRunForwardOnly) {
    QdMarkupDocument document;
    enterRoot(document, "<r><a/><b/><c/></r>");
    EXPECT_TRUE(document.findElement(u"b"));
    // "a" lies before the cursor. The search fails and leaves the cursor on b, as the next check
    // shows.
    EXPECT_FALSE(document.findElement(u"a"));
    EXPECT_EQ(u8(document.tagName(document.currentPosition())), "b");
    EXPECT_FALSE(document.findElement(u"missing"));
    EXPECT_TRUE(document.findElement(u"c"));
    EXPECT_FALSE(document.findElement());
    document.resetPosition();
    EXPECT_TRUE(document.findElement(u"a"));

    // "a" can be entered although it is empty, but nothing is found in it. The check after
    // outOfElement() proves the entry: had intoElement() failed, r would be current there instead
    // of a.
    EXPECT_FALSE(document.intoElement() && document.findElement());
    EXPECT_TRUE(document.outOfElement());
    EXPECT_EQ(u8(document.tagName(document.currentPosition())), "a");
    EXPECT_TRUE(document.outOfElement());
    EXPECT_EQ(u8(document.tagName(document.currentPosition())), "r");
    // At the top level there is nothing left to leave. moveTo() uses this result to end its climb.
    EXPECT_FALSE(document.outOfElement());
}

// Moves the cursor to the element, through the public operations only.
bool moveTo(QdMarkupDocument& document, int32_t position) {
    std::vector<int32_t> path;
    // Puts each parent in front, so the path runs from the root down to the target.
    for (int32_t p = position; p != 0; p = document.element(p).parent) path.insert(path.begin(), p);
    // Climbs to the top first, because a search covers only the siblings after the cursor.
    while (document.outOfElement()) {}
    document.resetPosition();
    // On each level, enters the element just found and steps through its children to the next one
    // on the path. For c in "<a><b/><c/></a>" it finds a, enters it, passes b and stops at c.
    // False means that the siblings ran out.
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0 && !document.intoElement()) return false;
        while (document.currentPosition() != path[i]) {
            if (!document.findElement()) return false;
        }
    }
    return true;
}

// Texts pieced together from well-formed and broken markup, edited at
// random: the records always agree with the text, and with a new parse
// whenever the text is well formed.
TEST(MarkupEdit, RandomEditsKeepTheIndexInStep) {
    // Pieces that can join into good markup stand beside stray end tags, a lone "<", an unfinished
    // tag and a ">" inside quotes, so records for broken text are exercised as well.
    const char* const pieces[] = {"<a>", "</a>",      "<b/>", "<!--x-->", "<![CDATA[y]]>", "< ",  "</b>", "t&amp;",
                                  " ",   "<c x='>'>", "</c>", "<?p?>",    "\r\n",          "<b>", "<!x>", "<a"};
    std::mt19937 random(28);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        // Takes 0 to 13 pieces; a text without elements skips the edits below.
        for (int i = static_cast<int>(random() % 14); i > 0; --i) text += pieces[random() % std::size(pieces)];
        QdMarkupDocument document;
        document.setDocument(u16(text).c_str());
        ASSERT_TRUE(indexAgreesWithText(document)) << text;
        for (int edit = 0; edit < 4 && document.elementCount() > 0; ++edit) {
            // Element positions run from 1 to elementCount(), with 0 left out as the document. The
            // count is read anew for each edit, since insertions raise it.
            const int32_t position = 1 + static_cast<int32_t>(random() % document.elementCount());
            const uint32_t choice = random() % 16;
            if (choice < 4) {
                document.setElementData(position, u"v<");
            } else if (moveTo(document, position)) {
                // Values below 4 have been used for new text, so choice is 4 to 15 here and its
                // bits select the options. 13, for example, inserts a child without line breaks
                // and with the text "1".
                const uint32_t flags = (choice & 1 ? kMarkupInsertAsChild : 0) |
                                       (choice & 2 ? kMarkupInsertBefore : 0) |
                                       (choice & 4 ? kMarkupInsertNoLineBreak : 0);
                // The result is ignored on purpose: an edit may be refused, and the index must
                // still agree with the text.
                document.insertElement(u"n", choice & 8 ? u"1" : nullptr, flags);
            }
            // Parses the edited text anew and reads the flags on record 0, the document; none set
            // means no error was found. For broken text, edited records may rightly differ from a
            // new parse, so only agreement with the text is required.
            const bool wellFormed = QdMarkupDocument(document.text()).element(0).flags == 0;
            ASSERT_TRUE(wellFormed ? indexMatchesNewParse(document) : indexAgreesWithText(document))
                << text << " edited into " << u8(document.text());
        }
    }
}

TEST(MarkupEdit, IntegerReadingsSaturate) {
    struct Case {
        const char* text;
        int value;
    };
    // White space and a sign may come first, reading stops at the first character that is not a
    // digit, and no digits give 0. Values outside the range of int stop at its ends: 4294967296
    // would wrap to 0 in 32 bits but must give INT_MAX.
    const Case cases[] = {
        {" 12", 12},
        {"+1", 1},
        {"-7x", -7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"\t\n 5", 5},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"4294967296", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(integerFromText(u16(c.text)), c.value) << c.text;
}

TEST(MarkupEdit, FlagsReadAsIntegers) {
    QdMarkupDocument document;
    enterRoot(document, "<r><a> 12</a><b>0</b><c>abc</c><d>true</d><e>4294967296</e></r>");
    int value = 7;
    // A missing element leaves the caller's value as it was, so a default set beforehand survives.
    EXPECT_FALSE(document.getBoolElement(u"missing", value));
    EXPECT_EQ(value, 7);
    // The names stand in document order, as searches run forward only. A number other than 0
    // becomes 1, "true" has no digits and reads as 0, and the large value counts as 1 because it
    // saturates instead of wrapping to 0.
    const std::pair<const char16_t*, int> expected[] = {{u"a", 1}, {u"b", 0}, {u"c", 0}, {u"d", 0}, {u"e", 1}};
    for (const auto& [name, flag] : expected) {
        ASSERT_TRUE(document.getBoolElement(name, value));
        EXPECT_EQ(value, flag) << u8(name);
    }
}

TEST(MarkupEdit, NodeMarkup) {
    struct Case {
        int32_t kind;
        const char* text;
        const char* markup;
    };
    // A null markup means that the node cannot be written: a CDATA node may not contain "]]>", and
    // 3 is not a kind that has markup. Text is escaped while CDATA is kept as it is, and a
    // document type passes through whole.
    const Case cases[] = {
        {kMarkupNodeElement, "e a='1'", "<e a='1'/>"},
        {kMarkupNodeText, "a<b", "a&lt;b"},
        {kMarkupNodeWhiteSpace, " ", " "},
        {kMarkupNodeCDATA, "a<b", "<![CDATA[a<b]]>"},
        {kMarkupNodeCDATA, "a]]>b", nullptr},
        {kMarkupNodeProcessingInstruction, "pi x", "<?pi x?>"},
        {kMarkupNodeComment, " c ", "<!-- c -->"},
        {kMarkupNodeDocumentType, "<!DOCTYPE x>", "<!DOCTYPE x>"},
        {kMarkupNodeEndTag, "e", "</e>"},
        {3, "x", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::u16string> markup = makeNodeText(c.kind, u16(c.text));
        EXPECT_EQ(markup.has_value(), c.markup != nullptr) << c.kind << " " << c.text;
        if (markup && c.markup) {
            EXPECT_EQ(u8(*markup), c.markup);
        }
    }
    // Unlike the CDATA node above, this function accepts "]]>" and splits the text at each one.
    // Two of them give three sections, the last holding only ">".
    EXPECT_EQ(u8(makeCDATASection(u"a]]>b]]>")), "<![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]>");
}

}  // namespace

}  // namespace markup_edit_test
