/*
 * Drives QdHTMLFileWriter through start tags, attributes, text, comments and end tags, then reads
 * the file back and compares it exactly or parses it as XML. The fixture gives each test a
 * temporary folder and an autorelease pool, and makes writers that QdRef owns. A test closes its
 * writer before it reads the file. The table tests write one page.html again and again, so they
 * also rely on a new writer replacing what the last one left. The last test covers the byte order
 * mark and files that cannot be opened or written.
 */
#include "foundation/QdHTMLFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "XmlCheck.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_html_file_writer_test {

namespace fs = std::filesystem;

namespace {

// The writer's tags are all closed and its attributes quoted, so what it
// writes is XML as well as HTML: the tests below check it with a strict XML
// parser.
class HTMLWriterTest : public ::testing::Test {
protected:
    // adopt() takes over the one reference that new gives, so the writer goes when the last handle
    // does.
    QdRef<QdHTMLFileWriter> makeWriter(const std::string& path, bool writeBOM = false) {
        return QdRef<QdHTMLFileWriter>::adopt(
            new QdHTMLFileWriter(QdString::stringWithUTF8String(path.c_str()), writeBOM));
    }
    QdRef<QdHTMLFileWriter> makeWriter() { return makeWriter((folder_ / "page.html").string()); }
    std::string written() const { return readFile(folder_ / "page.html"); }

    // Members are destroyed in reverse order, so the folder goes first, while the pool is still
    // open.
    QdAutoReleasePoolScope pool_;
    TemporaryFolder folder_;
};

TEST_F(HTMLWriterTest, LayoutFollowsTheNesting) {
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, so a case can act only
        // on the writer it is passed.
        void (*write)(QdHTMLFileWriter*);
        const char* expected;
    };
    const Case cases[] = {
        {"preset depth",
         [](QdHTMLFileWriter* w) {
             // Depth 2 puts a line break and two tabs before the tag. The end tag stays on the
             // same line, as the element has no child.
             w->setDepth(2);
             w->writeStartElement("a");
             w->writeAttribute("href", "x");
             w->writeEndElement(false);
         },
         "\n\t\t<a href=\"x\"></a>"},
        {"child element",
         [](QdHTMLFileWriter* w) {
             w->writeStartElement("div");
             w->writeStartElement("p");
             // This closes p, which had no child, on its own line. The next call closes div, which
             // had one, so that end tag gets a new line at div's depth.
             w->writeEndElement(false);
             w->writeEndElement(false);
         },
         "\n<div>\n\t<p></p>\n</div>"},
        {"text on the start tag's line",
         [](QdHTMLFileWriter* w) {
             w->writeStartElement("p");
             w->writeText(false, "a<b", false);
             w->writeEndElement(false);
         },
         "\n<p>a&lt;b</p>"},
        {"text on a line of its own",
         [](QdHTMLFileWriter* w) {
             w->writeStartElement("p");
             w->writeText(true, "text", false);
             w->writeEndElement(false);
         },
         "\n<p>\n\ttext\n</p>"},
        {"inline element inside text",
         [](QdHTMLFileWriter* w) {
             w->writeStartElement("p");
             w->writeText(false, "x", false);
             // The inline start tag adds no line break or tabs. The outer end tag still moves to a
             // new line, unlike in the case of plain text above: the p now has a child element.
             w->writeStartElementInline("b", true);
             w->writeText(false, "y", false);
             w->writeEndElement(true);
             w->writeText(false, "z", false);
             w->writeEndElement(false);
         },
         "\n<p>x<b>y</b>z\n</p>"},
        {"raw text, indent and formatted text",
         [](QdHTMLFileWriter* w) {
             w->writeStartElement("div");
             // A last argument of true writes the text as markup: <br> stays as it is, where a<b
             // above became a&lt;b.
             w->writeText(false, "<br>", true);
             w->writeTextFormat(true, "%d & %d", 1, 2);
             // The empty text and the writeIndent() after it together give one line break and two
             // tabs before <i>.
             w->writeTextFormat(true, "%s", "");
             w->writeIndent();
             w->writeRaw("<i>");
             w->writeRaw(nullptr);
             w->writeEndElement(false);
         },
         "\n<div><br>\n\t1 &amp; 2\n\t\t<i>\n</div>"},
        {"attributes",
         [](QdHTMLFileWriter* w) {
             // No start tag is open yet, so the attribute is dropped. The same goes for the one
             // after the end tag.
             w->writeAttribute("early", "before any start tag");
             w->writeStartElement("img");
             // An attribute with an empty name, or with an empty or null value, is left out, even
             // when the value only comes out empty after formatting. That makes width the first
             // one in the output.
             w->writeAttribute("alt", "");
             w->writeAttribute("", "x");
             w->writeAttribute("title", nullptr);
             w->writeAttributeFormat("style", "%s", "");
             w->writeAttributeFormat("width", "%d", 3);
             // The value stands between double quotes, so double quotes and ampersands are escaped
             // while single quotes can stay.
             w->writeAttribute("alt", "\"Tom\" & 'Jerry'");
             // The start tag is still open here: its closing bracket is held back until later
             // output needs it. Raw text can therefore add an attribute.
             w->writeRaw(" src=\"data:image/png;base64,AAAA\"");
             w->writeEndElement(false);
             w->writeAttribute("late", "after the end tag");
         },
         "\n<img width=\"3\" alt=\"&quot;Tom&quot; &amp; 'Jerry'\" src=\"data:image/png;base64,AAAA\"></img>"},
        {"more end tags than start tags",
         [](QdHTMLFileWriter* w) {
             w->writeStartElement("p");
             w->writeEndElement(false);
             // With no element left open, the extra end tag writes nothing.
             w->writeEndElement(false);
         },
         "\n<p></p>"},
    };
    for (const Case& c : cases) {
        auto writer = makeWriter();
        c.write(writer.get());
        EXPECT_TRUE(writer->close());
        EXPECT_EQ(written(), c.expected) << c.name;
    }
}

// XML allows neither two hyphens in a row within a comment nor a hyphen at its end. Spaces break
// them up, and one also goes before a leading hyphen or bracket: "-->x" becomes " - ->x".
TEST_F(HTMLWriterTest, CommentsCannotBeEndedByTheirText) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // In the last case the control byte and the invalid byte are dropped. The two hyphens then
    // meet and still get their space, so the rule has to work on what is written, not on the
    // input.
    const Case cases[] = {
        {"page 3 <b>", "page 3 <b>"}, {"a--b", "a- -b"},         {"-->x", " - ->x"}, {"x-", "x- "}, {">y", " >y"},
        {"--!>", " - -!>"},           {"a-\x01-b\xFF", "a- -b"},
    };
    for (const Case& c : cases) {
        auto writer = makeWriter();
        writer->writeStartElement("div");
        writer->writeCommentFormat("%s", c.text.c_str());
        writer->writeEndElement(false);
        EXPECT_TRUE(writer->close());
        EXPECT_EQ(written(), "\n<div>\n\t<!--" + c.expected + "-->\n</div>") << c.text;
        EXPECT_TRUE(isWellFormedXML(written())) << c.text;
    }
}

TEST_F(HTMLWriterTest, HostileTextAlwaysGivesWellFormedMarkup) {
    // These are stray and cut-off UTF-8 sequences, an encoded surrogate, a noncharacter, control
    // characters, and text that means something in markup.
    std::vector<std::string> inputs = {"\xFF\xFE",     "\x80\xBF", "\xC3", "\xE2\x82", "\xED\xA0\x80",
                                       "\xEF\xBF\xBE", "\x01\x1B", "]]>",  "<script>", "&lt",
                                       "--",           "-",        "\"'"};
    // The seed is fixed and the standard defines the engine's output, so a failing input comes up
    // again on the next run.
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) {
        std::string text(random() % 16, '\0');
        for (char& byte : text) byte = static_cast<char>(random() % 256);
        inputs.push_back(text);
    }
    auto writer = makeWriter((folder_ / "page.html").string(), true);
    // XML needs a single root element, so all the spans go inside one body.
    writer->writeStartElement("body");
    for (const std::string& text : inputs) {
        writer->writeStartElement("span");
        writer->writeAttribute("title", text.c_str());
        writer->writeAttributeFormat("class", "c%s", text.c_str());
        writer->writeText(false, text.c_str(), false);
        writer->writeTextFormat(true, "%s", text.c_str());
        writer->writeCommentFormat("%s", text.c_str());
        writer->writeEndElement(false);
    }
    writer->writeEndElement(false);
    EXPECT_TRUE(writer->close());
    EXPECT_TRUE(isWellFormedXML(written()));
}

TEST_F(HTMLWriterTest, OpenAndWriteFailuresAreKept) {
    auto withMark = makeWriter((folder_ / "page.html").string(), true);
    withMark->writeStartElement("html");
    withMark->writeEndElement(false);
    EXPECT_TRUE(withMark->close());
    EXPECT_EQ(written(), "\xEF\xBB\xBF\n<html></html>");

    auto unopenable = makeWriter((folder_ / "missing" / "page.html").string(), true);
    unopenable->writeStartElement("html");
    EXPECT_TRUE(unopenable->hasError());
    EXPECT_FALSE(unopenable->close());

    // Opening /dev/full works, but writing to it fails for lack of space. The skip leaves the test
    // at once, so the checks that need no such device come first.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto full = makeWriter("/dev/full");
    full->writeStartElement("html");
    full->writeEndElement(false);
    // The result is read after close(), because buffered output may reach the device only then.
    EXPECT_FALSE(full->close());
    EXPECT_TRUE(full->hasError());
}

}  // namespace

}  // namespace qd_html_file_writer_test
