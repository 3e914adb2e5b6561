/*
 * Sends element, attribute and text events to a QdXMLFileWriter and compares the bytes that reach
 * the disk with the exact text expected; several tests also give the result to a parser. A test
 * takes a writer from the fixture, calls close(), then reads the part back with written(). The
 * order matters, because close() ends the elements still open and its result reports errors kept
 * from earlier calls. Namespace tests depend on order too: a setPrefix() binding waits for the
 * next start tag, so the call stands before the element that carries the declaration.
 */
#include "foundation/QdXMLFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CommaDecimalLocale.h"
#include "TestFiles.h"
#include "XmlCheck.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_xml_file_writer_test {

namespace fs = std::filesystem;

namespace {

const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// U+FFFD in UTF-8, the mark the writer puts in place of bytes that do not form a character XML can
// hold.
const std::string kFFFD = "\xEF\xBF\xBD";

// Gives a test its own folder and an autorelease pool. Members are built in order, so the pool
// exists before a path string is made, and both outlive the writers held in the test body.
class XMLWriterTest : public ::testing::Test {
protected:
    QdRef<QdXMLFileWriter> makeWriter(const std::string& path, bool writeBOM = false) {
        return QdRef<QdXMLFileWriter>::adopt(
            new QdXMLFileWriter(QdString::stringWithUTF8String(path.c_str()), writeBOM));
    }
    // Uses the same path that written() reads. A second writer in one test starts the file afresh,
    // which escapedText() and the blocks of CallerErrorsKeepTheFileWellFormedAndAreKept rely on.
    QdRef<QdXMLFileWriter> makeWriter() { return makeWriter((folder_ / "part.xml").string()); }
    std::string written() const { return readFile(folder_ / "part.xml"); }

    // The bytes one text comes out as in character data.
    std::string escapedText(const std::string& text) {
        auto writer = makeWriter();
        writer->writeStartElement("t");
        // Empty text settles the start tag as "<t>". Without it the tag would still be open for
        // attributes when the escaped bytes arrive.
        writer->writeCharacters("");
        // The length goes in explicitly, so a NUL inside the text reaches the escaping instead of
        // ending the string.
        writer->writeEscaped(text.data(), text.size());
        EXPECT_TRUE(writer->close());
        std::string bytes = written();
        // Cuts off "<t>" (3 bytes) and "</t>" (4 bytes). For "<t>ab</t>" that is 9 - 7 = 2 bytes
        // from offset 3, "ab".
        return bytes.substr(3, bytes.size() - 7);
    }

    QdAutoReleasePoolScope pool_;
    TemporaryFolder folder_;
};

// Covers a whole part in one go: byte order mark, declaration, both prefixes declared on the root
// in the order they were set, and no line breaks or indentation between elements.
TEST_F(XMLWriterTest, PackagePartHasMarkDeclarationAndNoLayout) {
    auto writer = makeWriter((folder_ / "part.xml").string(), true);
    // The arguments run encoding, version, standalone, while the declaration is written version
    // first.
    writer->writeStartDocument("UTF-8", "1.0", "yes");
    writer->setPrefix("w", kW);
    writer->setPrefix("r", kR);
    writer->writeStartElementNS(kW, "document");
    writer->writeStartElementNS(kW, "body");
    writer->writeStartElementNS(kW, "p");
    writer->writeAttributeNS(kR, "id", "rId1");
    // The apostrophe stays as it is, since the writer delimits attribute values with double
    // quotes.
    writer->writeAttribute("plain", "it's");
    writer->writeCharacters("a<b");
    writer->writeEndElement();
    writer->writeStartElementNS(kW, "br");
    writer->writeEndElement();
    // body and document are still open here; close() writes their end tags.
    EXPECT_TRUE(writer->close());

    std::string expected = std::string("\xEF\xBB\xBF") +
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>"
                           "<w:document xmlns:w=\"" +
                           kW + "\" xmlns:r=\"" + kR +
                           "\"><w:body>"
                           "<w:p r:id=\"rId1\" plain=\"it's\">a&lt;b</w:p><w:br/></w:body></w:document>";
    EXPECT_EQ(written(), expected);
    ParsedXML parsed = parseXML(written(), true);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // The parser names an element "URI|local name". br starts last in the document, so it is the
    // last entry even though its parents end after it.
    EXPECT_EQ(parsed.elements.back(), std::string(kW) + "|br");
}

TEST_F(XMLWriterTest, ElementEventsGiveExactBytes) {
    auto writer = makeWriter();
    writer->writeStartElement("root");
    writer->writeStartElement("empty");
    writer->writeAttribute("a", "1");
    writer->writeEndElement();
    // No start tag is open after an end tag, so the attribute is dropped. This does not count as
    // an error, as the hasError() check after close() shows.
    writer->writeAttribute("late", "after an end tag");
    writer->writeStartElement("text");
    // Null text writes nothing but still finishes the start tag. The element therefore ends as
    // "<text></text>", not "<text/>", and the attribute that follows comes too late.
    writer->writeCharacters(nullptr);
    writer->writeAttribute("late", "after character data");
    writer->writeEndElement();
    writer->writeStartElement("formatted");
    const char* emptyFormat = "";
    // An empty value and no value differ: "%s" with "" writes emptyValue="", while an empty format
    // and a null value leave the attribute out altogether.
    writer->writeAttributeFormat("emptyValue", "%s", "");
    writer->writeAttributeFormat("none", emptyFormat);
    writer->writeCharactersFormat(emptyFormat);
    writer->writeAttribute("nullValue", nullptr);
    writer->writeAttributeFormat("n", "%d/%s", 7, "\"x\"");
    // Escaping works on the formatted result, so the "<" of the format and the "&" of the argument
    // are both escaped: 12.6 rounds to 13 and the text becomes "13&lt;&amp;".
    writer->writeCharactersFormat("%0.0f<%s", 12.6, "&");
    writer->writeEndElement();
    writer->writeStartElement("a");
    writer->writeStartElement("b");
    writer->writeStartElement("c");
    // The open elements are root, a, b and c; empty, text and formatted have already ended.
    // close() then ends them from the inside out, and c, having no content, takes the short form.
    EXPECT_EQ(writer->openElementCount(), 4);
    EXPECT_TRUE(writer->close());
    EXPECT_FALSE(writer->isOpen());
    // A call after close() is ignored: it adds nothing to the file and sets no error.
    writer->writeStartElement("ignored");
    EXPECT_FALSE(writer->hasError());

    EXPECT_EQ(written(),
              "<root><empty a=\"1\"/><text></text>"
              "<formatted emptyValue=\"\" n=\"7/&quot;x&quot;\">13&lt;&amp;</formatted>"
              "<a><b><c/></b></a></root>");
}

TEST_F(XMLWriterTest, FormattedValuesAreNeverCut) {
    // Each round adds one two-byte character, so the value ends at exactly 20000 bytes. A
    // formatter with a smaller fixed buffer would shorten it, or split a character and leave a
    // replacement mark.
    std::string longValue;
    while (longValue.size() < 20000) longValue += "\xC3\xA9";
    auto writer = makeWriter();
    writer->writeStartElement("e");
    writer->writeAttributeFormat("v", "%s", longValue.c_str());
    // 2001 bytes are 1000 whole characters and the first byte of the next. That lone byte comes
    // out as one U+FFFD, so the expected text is the first 2000 bytes and the mark.
    writer->writeCharactersFormat("%s", longValue.substr(0, 2001).c_str());
    EXPECT_TRUE(writer->close());
    EXPECT_EQ(written(), "<e v=\"" + longValue + "\">" + longValue.substr(0, 2000) + kFFFD + "</e>");
}

TEST_F(XMLWriterTest, NumbersUseTheCLocaleWhateverTheProcessLocale) {
    // Stays in force until the test ends, so the formatting below runs under it. A plain printf
    // would then give "1,25" for 1.25, which readers of the XML would not take as the same number.
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale can be had";
    auto writer = makeWriter();
    writer->writeStartElement("e");
    writer->writeAttributeFormat("x", "%.2f", 1.25);
    writer->writeCharactersFormat("%.1f", 0.5);
    EXPECT_TRUE(writer->close());
    EXPECT_EQ(written(), "<e x=\"1.25\">0.5</e>");
}

TEST_F(XMLWriterTest, EscapingKeepsWellFormedTextAndMendsTheRest) {
    struct Case {
        // A std::string, not a C string, because one input holds a NUL that has to be kept.
        std::string input;
        std::string expected;
    };
    // Control characters that XML forbids, and the bytes FE and FF, vanish; other broken UTF-8 is
    // marked. A sequence cut short gives one mark, so E2 82 before "x" becomes one U+FFFD and "x",
    // whereas the three bytes of an encoded surrogate give three. Well-formed UTF-8 for U+FFFE or
    // U+FFFF gives one mark per character. The ">" is escaped so that "]]>" cannot appear in text.
    // Literals are split where a letter would otherwise be read as part of the hex escape before
    // it.
    const Case cases[] = {
        {"<&>\"'", "&lt;&amp;&gt;&quot;'"},
        {"a\x01"
         "b\x1F"
         "c",
         "abc"},
        {std::string("a\0b", 3), "ab"},
        {"\t\r\n\x7F", "\t\r\n\x7F"},
        {"\xC3\xA9\xC2\x85\xF0\x9F\x98\x80", "\xC3\xA9\xC2\x85\xF0\x9F\x98\x80"},
        {"x\xFEy\xFF", "xy"},
        {"\x80"
         "a\xBF",
         kFFFD + "a" + kFFFD},
        {"\xC0\xAF", kFFFD + kFFFD},
        {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", kFFFD + kFFFD},
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
        {"\xE2\x82x", kFFFD + "x"},
        {"end\xE2\x82", "end" + kFFFD},
        {"end\xF0\x9F\x98", "end" + kFFFD},
        {"]]>", "]]&gt;"},
    };
    for (const Case& c : cases) EXPECT_EQ(escapedText(c.input), c.expected) << "input: " << c.input;
}

// Hostile strings from a document, as attribute values and as text: whatever
// they hold, a strict parser accepts the file.
TEST_F(XMLWriterTest, HostileTextAlwaysGivesWellFormedXML) {
    std::vector<std::string> inputs = {
        "\xFF\xFE",
        "\x80\x81\x82",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xED\xB0\x80",
        "\xED\xA0\xBD\xED\xB8\x80",
        "\xEF\xBF\xBE",
        "\xEF\xBF\xBF",
        "\xF8\x88\x80\x80\x80",
        "\xC1\xBF",
        "\x01\x02\x0B\x0C\x1B",
        "]]>",
        "<!-- -->",
        "&#0;",
        "&amp",
        "\"'<>&",
        std::string("\0\0", 2),
        "\xF4\x90\x80\x80",
        "\xC2",
    };
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    const unsigned char interesting[] = {0x00, 0x01, 0x09, 0x0A, 0x0D, 0x1F, 0x22, 0x26, 0x27, 0x3C,
                                         0x3E, 0x41, 0x5D, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                         0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF};
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 23, so empty texts are among the inputs.
        std::string text(random() % 24, '\0');
        for (char& byte : text) byte = static_cast<char>(interesting[random() % sizeof interesting]);
        inputs.push_back(text);
    }
    auto writer = makeWriter();
    writer->writeStartElement("root");
    for (const std::string& text : inputs) {
        writer->writeStartElement("item");
        // The calls that take c_str() see the text only up to its first NUL; the writeEscaped()
        // call below gets the whole of it.
        writer->writeAttribute("value", text.c_str());
        writer->writeAttributeFormat("formatted", "%s", text.c_str());
        writer->writeCharacters(text.c_str());
        // Relies on writeCharacters() just before it, which has finished the start tag even when
        // the text is empty.
        writer->writeEscaped(text.data(), text.size());
        writer->writeEndElement();
    }
    EXPECT_TRUE(writer->close());
    ParsedXML parsed = parseXML(written(), false);
    EXPECT_TRUE(parsed.ok) << parsed.error;
    // One item for each input and the root. Text that slipped through as markup could leave the
    // file well formed but would change this count.
    EXPECT_EQ(parsed.elements.size(), inputs.size() + 1);
}

TEST_F(XMLWriterTest, PrefixIsDeclaredOnceWhereItComesIntoForce) {
    auto writer = makeWriter();
    // Nothing is written yet. The binding waits for the next start tag, which is why xmlns:w
    // appears on body and not again on p.
    writer->setPrefix("w", "urn:w");
    writer->writeStartElementNS("urn:w", "body");
    writer->writeStartElementNS("urn:w", "p");
    writer->writeEndElement();
    // The empty prefix is the default namespace: the element is written as plain "shape" and the
    // declaration as xmlns=. Both waiting bindings go on shape, before its own attributes.
    writer->setPrefix("", "urn:default");
    writer->setPrefix("v", "urn:v");
    writer->writeStartElementNS("urn:default", "shape");
    writer->writeAttributeNS("urn:default", "id", "1");
    writer->writeAttributeNS("urn:v", "ext", "edit");
    // A null URI means no namespace, so the name is written without a prefix.
    writer->writeAttributeNS(nullptr, "plain", "x");
    writer->writeEndElement();
    // The bindings made for shape ended with it, but w belongs to body, which is still open, so no
    // new declaration is needed.
    writer->writeStartElementNS("urn:w", "after");
    EXPECT_TRUE(writer->close());

    EXPECT_EQ(written(),
              "<w:body xmlns:w=\"urn:w\"><w:p/>"
              "<shape xmlns=\"urn:default\" xmlns:v=\"urn:v\" id=\"1\" v:ext=\"edit\" plain=\"x\"/>"
              "<w:after/></w:body>");
    ParsedXML parsed = parseXML(written(), true);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.elements, (std::vector<std::string>{"urn:w|body", "urn:w|p", "urn:default|shape", "urn:w|after"}));
}

TEST_F(XMLWriterTest, ShadowedBindingComesBackWhenTheInnerScopeEnds) {
    auto writer = makeWriter();
    writer->setPrefix("a", "urn:one");
    writer->writeStartElementNS("urn:one", "root");
    // Rebinds a prefix that the open root already uses. The new meaning holds from inner's start
    // tag to its end.
    writer->setPrefix("a", "urn:two");
    writer->writeStartElementNS("urn:two", "inner");
    writer->writeEndElement();
    // With inner ended, "a" means urn:one again. Root's declaration still covers this place in the
    // file, so the name is written with no second xmlns:a.
    writer->writeStartElementNS("urn:one", "after");
    writer->writeEndElement();
    EXPECT_TRUE(writer->close());

    EXPECT_EQ(written(), "<a:root xmlns:a=\"urn:one\"><a:inner xmlns:a=\"urn:two\"/><a:after/></a:root>");
    ParsedXML parsed = parseXML(written(), true);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.elements, (std::vector<std::string>{"urn:one|root", "urn:two|inner", "urn:one|after"}));
}

TEST_F(XMLWriterTest, EmptyURIUndeclaresTheDefaultNamespaceOnly) {
    auto writer = makeWriter();
    writer->setPrefix("", "urn:d");
    writer->writeStartElementNS("urn:d", "root");
    // A named prefix cannot be undeclared in XML Namespaces 1.0. The call leaves no trace in the
    // output and sets no error, as close() still returns true.
    writer->setPrefix("p", "");
    // The default namespace can be undeclared, which gives xmlns="" on the next start tag. Without
    // it, plain would fall into urn:d.
    writer->setPrefix("", "");
    // A start tag written without a namespace carries the waiting declarations too.
    writer->writeStartElement("plain");
    // An empty URI asks for no namespace. The default is already undeclared here, so xmlns="" is
    // not repeated.
    writer->writeStartElementNS("", "alsoPlain");
    writer->writeEndElement();
    writer->writeEndElement();
    // The undeclaration ended with plain, so urn:d is the default again and needs no declaration.
    writer->writeStartElementNS("urn:d", "child");
    EXPECT_TRUE(writer->close());

    EXPECT_EQ(written(), "<root xmlns=\"urn:d\"><plain xmlns=\"\"><alsoPlain/></plain><child/></root>");
    ParsedXML parsed = parseXML(written(), true);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.elements, (std::vector<std::string>{"urn:d|root", "plain", "alsoPlain", "urn:d|child"}));
}

TEST_F(XMLWriterTest, RebindingBeforeTheDeclarationDeclaresOnce) {
    auto writer = makeWriter();
    writer->setPrefix("w", "urn:old");
    // Replaces the binding that is still waiting. Declaring both would put xmlns:w twice on one
    // tag, which is not well formed.
    writer->setPrefix("w", "urn:new");
    writer->setPrefix("w", "urn:new");
    writer->writeStartElementNS("urn:new", "r");
    // The binding is already in force with the same URI, so c gets no declaration.
    writer->setPrefix("w", "urn:new");
    writer->writeStartElementNS("urn:new", "c");
    EXPECT_TRUE(writer->close());
    EXPECT_EQ(written(), "<w:r xmlns:w=\"urn:new\"><w:c/></w:r>");
}

TEST_F(XMLWriterTest, PagePartIsAnUndeclaredFragment) {
    auto writer = makeWriter();
    writer->setPrefix("w", kW);
    writer->setPrefix("r", kR);
    // Bindings made before this call count as declared by whoever encloses the fragment. The
    // elements use w and r, but no xmlns attribute is written.
    writer->pushNamespaceScope();
    writer->writeStartElementNS(kW, "p");
    writer->writeAttributeNS(kR, "id", "rId7");
    writer->writeStartElementNS(kW, "t");
    writer->writeCharacters("x & y");
    writer->writeEndElement();
    writer->writeEndElement();
    // A second element at the top level: a fragment may hold several, unlike a document.
    writer->writeStartElementNS(kW, "p");
    EXPECT_TRUE(writer->close());

    std::string fragment = written();
    EXPECT_EQ(fragment, "<w:p r:id=\"rId7\"><w:t>x &amp; y</w:t></w:p><w:p/>");
    // The fragment cannot be parsed alone, as its prefixes are undeclared and it has two top
    // elements. The body around it supplies the declarations and a single root.
    std::string document =
        std::string("<w:body xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR + "\">" + fragment + "</w:body>";
    ParsedXML parsed = parseXML(document, true);
    EXPECT_TRUE(parsed.ok) << parsed.error;
}

TEST_F(XMLWriterTest, CallerErrorsKeepTheFileWellFormedAndAreKept) {
    {
        auto writer = makeWriter();
        // No prefix stands for this URI. The element is written under its bare name, the attribute
        // below is left out, and the error is kept until close() returns false.
        writer->writeStartElementNS("urn:unbound", "x");
        writer->writeAttributeNS("urn:unbound", "a", "1");
        EXPECT_TRUE(writer->hasError());
        EXPECT_FALSE(writer->close());
        EXPECT_EQ(written(), "<x/>");
    }
    {
        auto writer = makeWriter();
        writer->setPrefix("a", "urn:one");
        writer->writeStartElementNS("urn:one", "root");
        writer->setPrefix("a", "urn:two");
        writer->writeStartElementNS("urn:two", "inner");
        // urn:one has no usable prefix while "a" means urn:two.
        writer->writeStartElementNS("urn:one", "shadowed");
        EXPECT_TRUE(writer->hasError());
        EXPECT_FALSE(writer->close());
        EXPECT_TRUE(parseXML(written(), true).ok);
    }
    {
        auto writer = makeWriter();
        writer->setPrefix("w", "urn:w");
        writer->writeStartElementNS("urn:w", "root");
        writer->writeStartElementNS("urn:w", "p");
        writer->writeCharacters("t");
        // Checks the name against the innermost open element. It matches here, so the element ends
        // as with writeEndElement() and no error is set.
        writer->writeEndElementNS("urn:w", "p");
        EXPECT_FALSE(writer->hasError());
        writer->writeStartElementNS("urn:w", "r");
        // The open element is r, so the name does not match and the error is kept. The file does
        // not show whether this call or close() ends r, since either gives "<w:r/>".
        writer->writeEndElementNS("urn:w", "q");
        EXPECT_TRUE(writer->hasError());
        EXPECT_FALSE(writer->close());
        EXPECT_EQ(written(), "<w:root xmlns:w=\"urn:w\"><w:p>t</w:p><w:r/></w:root>");
    }
}

TEST_F(XMLWriterTest, FailedOpenIsKeptAndWritesNothing) {
    // The parent folder does not exist, so the open fails. The writer must not create it, and
    // later calls must do no harm.
    auto writer = makeWriter((folder_ / "missing" / "part.xml").string(), true);
    EXPECT_FALSE(writer->isOpen());
    EXPECT_TRUE(writer->hasError());
    writer->writeStartElement("x");
    EXPECT_FALSE(writer->close());
    EXPECT_FALSE(fs::exists(folder_ / "missing"));

    // A folder cannot be opened as a file for writing, which is a second way for the open to fail.
    auto onFolder = makeWriter(folder_.path().string());
    EXPECT_TRUE(onFolder->hasError());
    EXPECT_FALSE(onFolder->close());
}

TEST_F(XMLWriterTest, WriteToAFullDeviceIsKept) {
    // On Linux, writes to this device fail as if the disk were full; elsewhere it may not exist.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto small = makeWriter("/dev/full", true);
    small->writeStartElement("x");
    small->writeEndElement();
    // A few bytes can sit in a buffer without an error, so the failure may first show when close()
    // flushes them. Its result has to include that flush.
    EXPECT_FALSE(small->close());
    EXPECT_TRUE(small->hasError());

    auto large = makeWriter("/dev/full");
    large->writeStartElement("x");
    // One MiB is meant to outgrow the buffer, so a write fails while the writer is still open and
    // hasError() reports it before close().
    std::string text(1 << 20, 'a');
    large->writeCharacters(text.c_str());
    EXPECT_TRUE(large->hasError());
    EXPECT_FALSE(large->close());
}

TEST_F(XMLWriterTest, AppendFileContentsCopiesFromTheCurrentPosition) {
    fs::path source = folder_ / "page.xml";
    std::string page(10000, 'p');
    page += "<w:p/>";
    writeFile(source, "skip" + page);
    FILE* input = fopen(source.c_str(), "rb");
    ASSERT_NE(input, nullptr);
    // Steps over the 4 bytes of "skip". They must not appear in the output, which shows that
    // copying starts at the stream's position and not at the start of the file.
    ASSERT_EQ(fseek(input, 4, SEEK_SET), 0);

    auto writer = makeWriter();
    writer->writeStartElement("w:body");
    // Finishes the "<w:body>" tag before raw bytes follow it.
    writer->writeCharacters("");
    // The bytes are copied without escaping, so "<w:p/>" arrives as markup.
    EXPECT_TRUE(writer->appendFileContents(input));
    writer->writeEndElement();
    EXPECT_TRUE(writer->close());
    // The stream still belongs to the caller after the copy.
    fclose(input);
    EXPECT_EQ(written(), "<w:body>" + page + "</w:body>");
}

}  // namespace

}  // namespace qd_xml_file_writer_test
