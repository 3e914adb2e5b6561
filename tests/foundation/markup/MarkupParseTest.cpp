/*
 * Checks how QdMarkupDocument turns text into a table of element records, and how it recovers from
 * and reports broken markup. A table of short texts covers the verdict, the tree and the exact
 * results, while separate tests look at offsets, very long names and very deep nesting. Record 0
 * stands for the document and the elements follow from 1, so the positions used here are record
 * numbers. After parsing or editing, the shared helpers compare the records with the text itself,
 * which catches links, levels or lengths that a single expected value would miss.
 */
#include <gtest/gtest.h>

#include <string>

#include "MarkupTestSupport.h"
#include "foundation/markup/QdMarkupDocument.h"
#include "foundation/markup/QdMarkupResults.h"

namespace markup_parse_test {

namespace {

struct ParseCase {
    const char* what;
    const char* text;
    // What setDocument must answer. It is false for broken tags, but also for a text with no root
    // element or with more than one.
    bool wellFormed;
    // The tree in describeTree's notation: "a[b+u]" is an a holding a b whose end tag is missing.
    const char* tree;
    const char* results;
};

// Offsets count characters from 0. For an unended tag, offset is where it starts and offset2 where
// the parser gave up on it: in "<a><b></a>", b starts at 3 and "</a>" at 6. When one end tag
// closes several open elements, the innermost is reported first, so in "<r><a><b/><c><d/></r>" c
// at 10 comes before a at 3, both ended by the "</r>" at 17. An unended element keeps no content;
// what it held moves out to follow it as siblings.
const ParseCase kParseCases[] = {
    {"an empty text", "", false, "", ""},
    {"text without an element", "just text", false, "", "<no_root_element/>"},
    {"a declaration, a comment and white space", "<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n", false, "",
     "<no_root_element/>"},
    {"two top-level elements", "<a/><b></b>", false, "a b", "<root_has_sibling/>"},
    {"a settings file", "<?xml version=\"1.0\" ?>\r\n<S>\r\n<x>1</x>\r\n<g><y>2</y></g>\r\n</S>\r\n", true, "S[x g[y]]",
     ""},
    {"a start tag closed by its parent's end tag", "<a><b></a>", false, "a[b+u]",
     "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"6\"/>"},
    {"the children of an unended element follow it", "<r><a><b/><c><d/></r>", false, "r[a+u b c+u d]",
     "<unended_start_tag tagname=\"c\" offset=\"10\" offset2=\"17\"/>"
     "<unended_start_tag tagname=\"a\" offset=\"3\" offset2=\"17\"/>"},
    {"an end tag without a start tag", "<a></b></a>", false, "a+e", "<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
    {"names compare with their case", "<a></A>", false, "a+u",
     "<lone_end_tag tagname=\"A\" offset=\"3\"/><unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"7\"/>"},
    {"an error mark moves up from an unended element", "<r><a>< x</r>", false, "r+e[a+u]",
     "<first_tag_syntax offset=\"6\"/><unended_start_tag tagname=\"a\" offset=\"3\" offset2=\"9\"/>"},
    {"\">\" and \"/>\" inside quoted values", "<a x='>' y=\"/>\" z='a\"b'/>", true, "a", ""},
    {"a \"/\" that ends an unquoted value", "<a href=x/>", false, "a+u",
     "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"11\"/>"},
    {"markup inside comments, CDATA and instructions", "<r><!-- <x> --><![CDATA[<y>]]><?p <z>?></r>", true, "r", ""},
    {"a document type with nested declarations",
     "<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!ATTLIST r v CDATA \"a>b\"><!ENTITY e '<e>'>"
     "<!-- > --><?p >?><!NOTATION n SYSTEM \"n\">]><r>t</r>",
     true, "r", ""},
    {"a bad declaration inside a document type", "<!DOCTYPE r [<!X>]><r/>", false, "r",
     "<doctype_tag_syntax offset=\"0\"/>"},
    {"\"<\" before a character that begins no tag", "<a>< b</a>", false, "a+e", "<first_tag_syntax offset=\"3\"/>"},
    {"\"<!\" before neither \"-\", \"[\" nor \"D\"", "<a><!x></a>", false, "a+e",
     "<exclamation_tag_syntax offset=\"3\"/>"},
    {"\"<!-\" without its second \"-\"", "<a><!-x></a>", false, "a+e", "<comment_tag_syntax offset=\"3\"/>"},
    {"\"<![\" before anything but \"C\"", "<a><![x></a>", false, "a+e", "<cdata_section_syntax offset=\"3\"/>"},
    {"the text ends in a start tag", "<a><b x='1", false, "a+u",
     "<unterminated_tag_syntax type=\"start_tag\" offset=\"3\"/>"
     "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"10\"/>"},
    {"the text ends in an end tag", "<a></a", false, "a+u",
     "<unterminated_tag_syntax type=\"end_tag\" offset=\"3\"/>"
     "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/>"},
    {"the text ends in a CDATA section", "<a/><![CDATA[x", false, "a",
     "<unterminated_tag_syntax type=\"cdata_section\" offset=\"4\"/>"},
    {"the text ends in a processing instruction", "<a/><?p", false, "a",
     "<unterminated_tag_syntax type=\"processing_instruction\" offset=\"4\"/>"},
    {"the text ends in a comment", "<a/><!-- c -", false, "a",
     "<unterminated_tag_syntax type=\"comment\" offset=\"4\"/>"},
    {"the text ends in a document type", "<!DOCTYPE a [<!ELEMENT a ANY>", false, "",
     "<unterminated_tag_syntax type=\"document_type\" offset=\"0\"/><no_root_element/>"},
    {"the text ends after \"<!\"", "<a/><!", false, "a", "<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
    {"the text ends after \"<\"", "<a/><", false, "a", "<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
    {"text and white space may end the document", "<a/> tail \r\n", true, "a", ""},
};

TEST(MarkupParse, VerdictTreeAndResults) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.what);
        QdMarkupDocument document;
        EXPECT_EQ(document.setDocument(u16(c.text).c_str()), c.wellFormed);
        EXPECT_EQ(describeTree(document), c.tree);
        EXPECT_EQ(u8(document.results()), c.results);
        // The flag on record 0 marks faulty tags only. The results "no_root_element" and
        // "root_has_sibling" contain neither search text, so those documents are refused without
        // being flagged. The space in "_tag " matches a result's name followed by its attributes,
        // as in "unended_start_tag tagname".
        EXPECT_EQ(bool(document.element(0).flags & kMarkupIllFormed),
                  std::string(c.results).find("syntax") != std::string::npos ||
                      std::string(c.results).find("_tag ") != std::string::npos);
        EXPECT_TRUE(indexAgreesWithText(document));
        EXPECT_EQ(u8(document.text()), c.text);
    }
}

TEST(MarkupParse, RecordsHoldOffsetsAndTagLengths) {
    QdMarkupDocument document;
    ASSERT_TRUE(document.setDocument(u"<?xml version=\"1.0\"?><r a=\"1\"><e/><t>x &amp; y</t></r>"));
    ASSERT_EQ(document.elementCount(), 3);
    const QdMarkupElement& root = document.element(1);
    // The declaration takes 21 characters, so r starts at 21. Tag lengths include the angle
    // brackets: 9 for the start tag with its attribute, 4 for "</r>".
    EXPECT_EQ(root.start, 21);
    EXPECT_EQ(root.startTagLength, 9);
    EXPECT_EQ(root.endTagLength, 4);
    EXPECT_EQ(root.end(), static_cast<int32_t>(document.text().size()));
    const QdMarkupElement& empty = document.element(2);
    EXPECT_EQ(empty.length, 4);
    // An end tag length of 0 is how the record of an empty-element tag looks; its start tag is the
    // whole element.
    EXPECT_EQ(empty.endTagLength, 0);
    EXPECT_EQ(u8(document.getElementData(3)), "x & y");
}

TEST(MarkupParse, LongNamesKeepTheirFullTagLengths) {
    const std::string name(5000, 'n');
    const std::string text = "<r><" + name + " a='1'>value</" + name + "><z/></r>";
    QdMarkupDocument document;
    ASSERT_TRUE(document.setDocument(u16(text).c_str()));
    const QdMarkupElement& element = document.element(2);
    // 1 + 5000 + 6 + 1: the bracket, the name, the attribute with its space, and the closing
    // bracket. The end tag is 2 + 5000 + 1.
    EXPECT_EQ(element.startTagLength, 5008);
    EXPECT_EQ(element.endTagLength, 5003);
    EXPECT_EQ(u8(document.getElementData(2)), "value");
    EXPECT_EQ(describeTree(document), "r[" + name + " z]");

    // An edit splices at the right places and moves the sibling after it.
    ASSERT_TRUE(document.setElementData(2, u"longer value"));
    EXPECT_EQ(u8(document.text()), "<r><" + name + " a='1'>longer value</" + name + "><z/></r>");
    EXPECT_TRUE(indexMatchesNewParse(document));
}

TEST(MarkupParse, DeepNestingKeepsItsLevels) {
    // More levels than a 16-bit number can count. The tree is checked with indexAgreesWithText,
    // which walks in a loop, and not with describeTree, which calls itself once for each level.
    constexpr int kDepth = 70000;
    std::u16string text;
    for (int i = 0; i < kDepth; ++i) text += u"<a>";
    text += u"x";
    for (int i = 0; i < kDepth; ++i) text += u"</a>";
    QdMarkupDocument document;
    ASSERT_TRUE(document.setDocument(text.c_str()));
    ASSERT_EQ(document.elementCount(), kDepth);
    // Levels start at 0 for the root, so the deepest is 69999.
    EXPECT_EQ(document.element(kDepth).level, kDepth - 1);
    EXPECT_EQ(u8(document.getElementData(kDepth)), "x");

    // The innermost text grows by one: every ancestor's length with it.
    ASSERT_TRUE(document.setElementData(kDepth, u"xy"));
    EXPECT_EQ(document.element(1).length, static_cast<int32_t>(document.text().size()));
    // The element at 35000 has 34999 ancestors, and each one's four-character "</a>" follows its
    // end. The text is now 490002 long, so it ends at 490002 - 139996 = 350006.
    EXPECT_EQ(document.element(kDepth / 2).end(), static_cast<int32_t>(document.text().size()) - 4 * (kDepth / 2 - 1));
    EXPECT_TRUE(indexAgreesWithText(document));
}

TEST(MarkupParse, DeepUnendedNestingComesApartIntoSiblings) {
    constexpr int kDepth = 70000;
    std::u16string text;
    // Each round adds 7 characters, and no a is ever closed. Every a gives up its content, so all
    // 140000 elements end up side by side at the top level.
    for (int i = 0; i < kDepth; ++i) text += u"<a><b/>";
    QdMarkupDocument document;
    EXPECT_FALSE(document.setDocument(text.c_str()));
    EXPECT_EQ(document.elementCount(), 2 * kDepth);
    EXPECT_EQ(childrenOf(document, 0).size(), static_cast<size_t>(2 * kDepth));
    // The innermost a, at 7 * 69999 = 489993, is reported first, so its entry is present even
    // though the results are cut short.
    EXPECT_NE(u8(document.results())
                  .find("<unended_start_tag tagname=\"a\" offset=\"" + std::to_string(7 * (kDepth - 1)) + "\""),
              std::string::npos);
    // One report for each of 70000 tags would make the results huge; they must stop growing near
    // the limit, with 100 characters of leeway allowed here.
    EXPECT_LE(document.results().size(), kMaxMarkupResultsLength + 100);
    EXPECT_TRUE(indexAgreesWithText(document));
}

}  // namespace

}  // namespace markup_parse_test
