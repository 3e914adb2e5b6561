// How a text run's paint is written: outlined text as outline, unpainted
// text as hidden text or, under a picture, as ordinary text at half its
// size; transparent in HTML either way. A paragraph mark never hides.
#include <gtest/gtest.h>

#include <string>

#include "DocxFragments.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRunCSS.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxRunText.h"

namespace qd_docx_run_paint_test {

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

QdRef<QdDocxRunText> paintedRun(QdTextPaint paint) {
    QdDocxRunProperties properties = makeDefaultRunProperties();
    properties.color = {255, 0, 0, 255};
    properties.paint = paint;
    QdRef<QdDocxRunText> run = QdRef<QdDocxRunText>::adopt(new QdDocxRunText(properties));
    run->setText(QdString::stringWithUTF8String("Words"));
    return run;
}

class RunPaintTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

TEST_F(RunPaintTest, EachPaintIsWrittenAsItShows) {
    struct Case {
        QdTextPaint paint;
        const char* name;
        bool outline, vanish;
        const char* size;  // half points
        const char* css;
    };
    const Case cases[] = {
        {QdTextPaint::Filled, "filled", false, false, "24", "color: #FF0000;"},
        {QdTextPaint::Outlined, "outlined", true, false, "24", "-webkit-text-stroke: 0.04em #FF0000;"},
        {QdTextPaint::Unpainted, "unpainted", false, true, "24", "color: transparent;"},
        {QdTextPaint::UnpaintedUnderPicture, "under a picture", false, false, "12", "color: transparent;"},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxRunText> run = paintedRun(c.paint);
        const std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { run->writeDocx(writer); });
        EXPECT_TRUE(isWellFormedFragment(xml)) << c.name;
        EXPECT_EQ(contains(xml, "<w:outline/>"), c.outline) << c.name << ": " << xml;
        EXPECT_EQ(contains(xml, "<w:vanish/>"), c.vanish) << c.name << ": " << xml;
        EXPECT_TRUE(contains(xml, std::string("<w:sz w:val=\"") + c.size + "\"/>")) << c.name << ": " << xml;
        EXPECT_TRUE(contains(xml, ">Words</w:t>")) << c.name;
        const std::string html = htmlFragment([&](QdHTMLFileWriter* writer) { run->writeHTML(writer, false); });
        EXPECT_TRUE(contains(html, c.css)) << c.name << ": " << html;
        EXPECT_TRUE(contains(html, ">Words<")) << c.name;
    }
}

// A paragraph mark takes its run properties from a run of its text: hidden,
// it would join its paragraph to the next.
TEST_F(RunPaintTest, AParagraphMarkOfUnpaintedTextIsNotHidden) {
    QdDocxRunProperties properties = makeDefaultRunProperties();
    properties.paint = QdTextPaint::Unpainted;
    const std::string mark = xmlFragment([&](QdXMLFileWriter* writer) {
        writer->writeStartElementNS(kWordNamespace, "pPr");
        writeRunProperties(writer, properties);
        writer->writeEndElement();
    });
    EXPECT_FALSE(contains(mark, "vanish")) << mark;
    const std::string run = xmlFragment([&](QdXMLFileWriter* writer) {
        writer->writeStartElementNS(kWordNamespace, "r");
        writeTextRunProperties(writer, properties);
        writer->writeEndElement();
    });
    EXPECT_TRUE(contains(run, "<w:vanish/>")) << run;
}

// The runs of a paragraph in HTML are written against what its p element
// carries: what they share with it is left out, what differs is set again,
// and the p element carries no decoration, which would reach every run.
TEST_F(RunPaintTest, ParagraphElementsCarryNoDecorationAndRunsDifferFromThem) {
    QdDocxRunProperties struck = makeDefaultRunProperties();
    struck.bold = 1;
    struck.strike = 1;
    struck.underline = 1;
    struck.isHighlighted = 1;
    QdDocxParagraphProperties paragraph;
    paragraph.markRunProperties = blockRunProperties(struck);
    QdRef<QdString> block = QdRef<QdString>::adopt(new QdString());
    cssForRunProperties(nullptr, block.get(), paragraph.markRunProperties, nullptr);
    EXPECT_FALSE(contains(block->UTF8String(), "text-decoration")) << block->UTF8String();
    EXPECT_FALSE(contains(block->UTF8String(), "background")) << block->UTF8String();
    EXPECT_TRUE(contains(block->UTF8String(), "font-weight: bold;")) << block->UTF8String();

    QdRef<QdString> same = QdRef<QdString>::adopt(new QdString());
    cssForRunProperties(nullptr, same.get(), struck, &paragraph);
    EXPECT_TRUE(contains(same->UTF8String(), "text-decoration: line-through underline;")) << same->UTF8String();
    EXPECT_FALSE(contains(same->UTF8String(), "font-weight")) << same->UTF8String();

    QdDocxRunProperties plain = makeDefaultRunProperties();
    QdRef<QdString> other = QdRef<QdString>::adopt(new QdString());
    cssForRunProperties(nullptr, other.get(), plain, &paragraph);
    EXPECT_TRUE(contains(other->UTF8String(), "font-weight: normal;")) << other->UTF8String();
    EXPECT_FALSE(contains(other->UTF8String(), "text-decoration")) << other->UTF8String();
}

}  // namespace

}  // namespace qd_docx_run_paint_test
