// Every word of a page reaches the converted text whole: letters spread to
// justify a line stay one word, words hyphenated at a line's end keep their
// hyphen, and right-to-left words keep their letters together and read in
// their own order. Each page is a small PDF made here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../pdf/fonts/FontTestSupport.h"
#include "PdfFileBuilder.h"
#include "QdAutoReleasePool.h"
#include "QdDocxDocument.h"
#include "QdDocxPDFPageParser.h"
#include "QdDocxPage.h"
#include "QdPdfDocument.h"
#include "QdTextFileWriter.h"
#include "TestFiles.h"

namespace {

// Helvetica's advances in thousandths of an em, of the letters used.
const std::map<char, int> kHelveticaWidths = {
    {'a', 556}, {'b', 556}, {'c', 500}, {'d', 556}, {'e', 556}, {'f', 278}, {'g', 556}, {'h', 556}, {'i', 222},
    {'l', 222}, {'m', 833}, {'n', 556}, {'o', 556}, {'p', 556}, {'r', 333}, {'s', 500}, {'t', 278}, {'u', 556},
    {'v', 500}, {'w', 722}, {'y', 500}, {'I', 278}, {'T', 611}, {'1', 556}, {'2', 556}, {'3', 556}, {'4', 556}};

// A page whose resources name /F1 Helvetica and /F2, a font of Identity-H
// codes whose map is given as "<code> <unicode>" lines and whose advances
// as a W array.
std::string pagePdf(const std::string& content, const std::string& unicodeLines = "",
                    const std::string& widths = "") {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                      " /Resources <</Font <</F1 5 0 R /F2 6 0 R>>>>>>");
    builder.addStream(4, "", content);
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addObject(6,
                      "<</Type /Font /Subtype /Type0 /BaseFont /NaskhTest /Encoding /Identity-H"
                      " /DescendantFonts [7 0 R] /ToUnicode 9 0 R>>");
    builder.addObject(7,
                      "<</Type /Font /Subtype /CIDFontType2 /BaseFont /NaskhTest /CIDSystemInfo"
                      " <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor 8 0 R"
                      " /DW 500 /W [" +
                          widths + "]>>");
    builder.addObject(8,
                      "<</Type /FontDescriptor /FontName /NaskhTest /Flags 32 /FontBBox [0 -300 1000 800]"
                      " /ItalicAngle 0 /Ascent 800 /Descent -300 /CapHeight 700 /StemV 80>>");
    builder.addStream(9, "",
                      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test-UCS def"
                      " /CMapType 2 def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n100 beginbfchar\n" +
                          unicodeLines + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
    builder.addXRefTable("/Size 10 /Root 1 0 R");
    return builder.bytes();
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// A number as the content stream writes it.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

class ConvertedWordsTest : public testing::Test {
protected:
    ConvertedWordsTest() { useFontStore(); }

    // The page's text as the text output writes it.
    std::string convertedText(const std::string& pdfBytes) {
        writeFile(folder / "page.pdf", pdfBytes);
        QdPdfDocument pdf(QdString::stringWithUTF8String((folder / "page.pdf").c_str()), nullptr, nullptr, nullptr);
        EXPECT_TRUE(pdf.isOk());
        QdDocxDocument output(QdString::stringWithUTF8String("txt"),
                              QdString::stringWithUTF8String((folder / "out.txt").c_str()), 1);
        QdDocxPDFPageParser parser(&output, &cancel, nullptr);
        EXPECT_TRUE(parser.parsePage(pdf.getPage(1), 1, true, true, true));
        const std::filesystem::path path = folder / "page.txt";
        QdRef<QdTextFileWriter> writer =
            QdRef<QdTextFileWriter>::adopt(new QdTextFileWriter(QdString::stringWithUTF8String(path.c_str()), false));
        parser.page->writePageText(writer.get());
        writer->close();
        return readFile(path);
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::atomic<bool> cancel{false};
};

// A justified line of Helvetica at 10 points whose letters the producer set
// apart one by one: `spread` points between letters, `join` more between
// the letters after which a word breaks in the faulty output, and a space's
// advance plus `spread` between words, no blank drawn. As a TJ array, or as
// glyphs placed one by one with Tm.
std::string spreadLine(const std::string& text, double spread, const std::map<size_t, double>& wider, bool positioned,
                       double y) {
    std::string content = "BT /F1 10 Tf ";
    std::string array;
    double x = 72;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        if (positioned) {
            content += "1 0 0 1 " + number(x) + " " + number(y) + " Tm (" + text.substr(i, 1) + ") Tj ";
        } else {
            array += "(" + text.substr(i, 1) + ") ";
        }
        double step = spread + (wider.count(i) ? wider.at(i) : 0);
        if (i + 1 < text.size() && text[i + 1] == ' ') step += 2.78;
        if (i + 1 < text.size()) array += number(-step * 100) + " ";
        x += kHelveticaWidths.at(text[i]) * 0.01 + step;
    }
    if (!positioned) content += "1 0 0 1 72 " + number(y) + " Tm [" + array + "] TJ ";
    return content + "ET\n";
}

// Letters set apart to justify a line are judged against how far apart the
// line sets its letters, not against the font's space alone: a gap of 1.5
// points inside a word whose letters stand 1 point apart is no word gap,
// though it exceeds half of Helvetica's 2.78-point space.
TEST_F(ConvertedWordsTest, LettersSpreadToJustifyALineStayOneWord) {
    const std::string text = "It is important to read the supplementary terms";
    // After the "a" of "important" and the "u" of "supplementary".
    const std::map<size_t, double> wider = {{text.find("ant"), 0.5}, {text.find("upp"), 0.6}};
    for (bool positioned : {false, true}) {
        EXPECT_EQ(wordsOf(convertedText(pagePdf(spreadLine(text, 1.0, wider, positioned, 700)))), wordsOf(text))
            << (positioned ? "glyphs placed one by one" : "a TJ array");
    }
}

// What the spread of a line's letters grants stays below a whole space of
// the font: single digits set apart evenly in a row are still words of
// their own, and so are letters parted only by a space's width.
TEST_F(ConvertedWordsTest, TheLetterSpreadOfALineNeverJoinsWordsAFullSpaceApart) {
    std::string digits = "BT /F1 10 Tf ";
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        const std::string digit = std::to_string(i % 4 + 1);
        digits += "1 0 0 1 " + number(72 + 8.5 * i) + " 700 Tm (" + digit + ") Tj ";
        expected += digit + " ";
    }
    EXPECT_EQ(wordsOf(convertedText(pagePdf(digits + "ET\n"))), wordsOf(expected));
    const std::string text = "a b c d e f g h i l m n";
    EXPECT_EQ(wordsOf(convertedText(pagePdf(spreadLine(text, 0.4, {}, true, 700)))), wordsOf(text));
}

// Three lines of Helvetica at 12 points, 14 apart, the first ending in the
// shown string `hyphen`, which follows "in".
std::string hyphenatedLines(const std::string& hyphen) {
    return "BT /F1 12 Tf 72 700 Td 14 TL (The committee reviewed every proposal in) Tj " + hyphen +
           " T* (cluding the supplementary budget and the) Tj T* (plans for the new library.) Tj ET\n";
}

// A word hyphenated at a line's end keeps its hyphen, whichever character
// the PDF gives the hyphen it draws: the soft hyphen that marks a break,
// through the font's map or an ActualText span, is shown where the line
// breaks, and the output, whose lines break elsewhere, would hide it. The
// pieces stay where the lines put them.
TEST_F(ConvertedWordsTest, AWordHyphenatedAtALinesEndKeepsItsHyphen) {
    std::string unicodeLines;
    for (int code = 0x20; code < 0x7F; ++code) {
        char line[32];
        std::snprintf(line, sizeof line, "<%04X> <%04X>\n", code, code == '-' ? 0xAD : code);
        unicodeLines += line;
    }
    const std::string expected =
        "The committee reviewed every proposal in- cluding the supplementary budget and the plans for the new library.";
    const std::string shown[] = {
        "(-) Tj",
        "/Span <</ActualText <FEFF00AD>>> BDC (-) Tj EMC",
        "/F2 12 Tf <002D> Tj /F1 12 Tf",
    };
    for (const std::string& hyphen : shown) {
        EXPECT_EQ(wordsOf(convertedText(pagePdf(hyphenatedLines(hyphen), unicodeLines, "45 [333]"))),
                  wordsOf(expected))
            << hyphen;
    }
}

}  // namespace
