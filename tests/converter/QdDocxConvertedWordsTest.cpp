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
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../pdf/fonts/FontTestSupport.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdTextFileWriter.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace qd_docx_converted_words_test {

namespace {

// Helvetica's advances in thousandths of an em, of the letters used.
const std::map<char, int> kHelveticaWidths = {
    {'a', 556}, {'b', 556}, {'c', 500}, {'d', 556}, {'e', 556}, {'f', 278}, {'g', 556}, {'h', 556}, {'i', 222},
    {'l', 222}, {'m', 833}, {'n', 556}, {'o', 556}, {'p', 556}, {'r', 333}, {'s', 500}, {'t', 278}, {'u', 556},
    {'v', 500}, {'w', 722}, {'y', 500}, {'I', 278}, {'T', 611}, {'1', 556}, {'2', 556}, {'3', 556}, {'4', 556}};

// A page whose resources name /F1 Helvetica and /F2, a font of Identity-H
// codes whose map is given as "<code> <unicode>" lines and whose advances
// as a W array.
std::string pagePdf(const std::string& content, const std::string& unicodeLines = "", const std::string& widths = "") {
    PdfFileBuilder builder;
    addOnePage(builder, "/Font <</F1 5 0 R /F2 6 0 R>>", content);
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
        QdDocxPDFPageParser parser(&output, cancelHandle, nullptr);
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
    const QdCancelHandle cancelHandle{&cancel};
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
// breaks, and the output, whose lines break elsewhere, would hide it; an
// empty ActualText would take it off the page. The pieces stay where the
// lines put them.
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
        "/Span <</ActualText ()>> BDC (-) Tj EMC",
        "/F2 12 Tf <002D> Tj /F1 12 Tf",
    };
    for (const std::string& hyphen : shown) {
        EXPECT_EQ(wordsOf(convertedText(pagePdf(hyphenatedLines(hyphen), unicodeLines, "45 [333]"))), wordsOf(expected))
            << hyphen;
    }
    // Amid a line the hyphen the font gives as a soft one shows as well.
    EXPECT_EQ(wordsOf(convertedText(
                  pagePdf("BT /F2 12 Tf 72 700 Td <0041 0020 006C 006F 006E 0067 002D 0074 0065 0072 006D> Tj ET\n",
                          unicodeLines, "45 [333]"))),
              wordsOf("A long-term"));
}

// The right-to-left font /F2: the glyphs of two Arabic words in their
// joining forms, a ligature of two letters, a vowel sign that takes no
// room, a blank, digits and a few Latin letters, with their advances in
// thousandths of an em.
struct Glyph {
    int code;
    std::vector<unsigned> unicode;
    int width;
};
const std::vector<Glyph> kArabicGlyphs = {
    {1, {0xFE8E}, 300},          // alef, final
    {2, {0xFE92}, 350},          // beh, medial
    {3, {0xFEA3}, 500},          // hah, initial
    {4, {0xFEAE}, 350},          // reh, final
    {5, {0xFEE3}, 450},          // meem, initial
    {6, {0xFEE1}, 500},          // meem, isolated
    {7, {0x0644, 0x0627}, 450},  // the ligature of lam and alef
    {8, {0xFEB3}, 550},          // seen, initial
    {9, {0x064E}, 0},            // fatha
    {10, {0x20}, 250},           // blank
    {0x2E, {0x2E}, 250},         // full stop
    {0x31, {0x31}, 500},         // 1
    {0x32, {0x32}, 500},         // 2
    {0x48, {0x48}, 600},         // H
    {0x65, {0x65}, 500},         // e
    {0x6C, {0x6C}, 250},         // l
    {0x6F, {0x6F}, 500},         // o
};
// Marhaba and salam as the page shows them, left to right: their letters
// last to first.
const std::vector<int> kMarhabaShown = {1, 2, 3, 4, 5};
const std::vector<int> kSalamShown = {6, 7, 8};

const Glyph& arabicGlyph(int code) {
    for (const Glyph& glyph : kArabicGlyphs) {
        if (glyph.code == code) return glyph;
    }
    throw std::out_of_range("no such glyph");
}

std::string utf8(unsigned value) {
    std::string bytes;
    if (value < 0x80) return std::string(1, static_cast<char>(value));
    if (value < 0x800) {
        bytes += static_cast<char>(0xC0 | (value >> 6));
    } else {
        bytes += static_cast<char>(0xE0 | (value >> 12));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    }
    return bytes + static_cast<char>(0x80 | (value & 0x3F));
}

// The text of the glyphs in the order given.
std::string textOf(const std::vector<int>& codes) {
    std::string text;
    for (int code : codes) {
        for (unsigned value : arabicGlyph(code).unicode) text += utf8(value);
    }
    return text;
}

std::vector<int> reversed(std::vector<int> codes) {
    return {codes.rbegin(), codes.rend()};
}

std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> codes;
    for (const std::vector<int>& part : parts) codes.insert(codes.end(), part.begin(), part.end());
    return codes;
}

// A hex string of the glyphs' codes.
std::string shown(const std::vector<int>& codes) {
    std::string hex = "<";
    for (int code : codes) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", code);
        hex += text;
    }
    return hex + ">";
}

std::string arabicPdf(const std::string& content) {
    std::string unicodeLines;
    std::string widths;
    for (const Glyph& glyph : kArabicGlyphs) {
        char line[16];
        std::snprintf(line, sizeof line, "<%04X> <", glyph.code);
        unicodeLines += line;
        for (unsigned value : glyph.unicode) {
            std::snprintf(line, sizeof line, "%04X", value);
            unicodeLines += line;
        }
        unicodeLines += ">\n";
        widths += std::to_string(glyph.code) + " [" + std::to_string(glyph.width) + "] ";
    }
    return pagePdf(content, unicodeLines, widths);
}

// Right-to-left text reads from the right end of what the page shows,
// whichever order the PDF draws its glyphs in: left to right as the page
// shows them (in one string, or glyph by glyph with joins that overlap and
// a vowel sign drawn over its letter), or in the order they are read (each
// glyph placed left of the one before). A word keeps its letters, a
// ligature its two letters in order, and the vowel sign follows its letter.
TEST_F(ConvertedWordsTest, RightToLeftWordsKeepTheirLettersAndReadFromTheRight) {
    const std::vector<int> marhaba = reversed(kMarhabaShown);
    const std::vector<int> salam = reversed(kSalamShown);
    const std::string expected = textOf(marhaba) + " " + textOf(salam);
    const std::vector<int> page = joined({kSalamShown, {10}, kMarhabaShown});

    std::string oneByOne = "BT /F2 20 Tf 100 700 Td [";
    for (int code : page) {
        oneByOne += shown({code}) + (code == 2 ? " 200 " + shown({9}) + " -200 " : std::string(" ")) + "40 ";
    }
    oneByOne += "] TJ ET\n";

    std::string readingOrder = "BT /F2 20 Tf 1 0 0 1 300 700 Tm ";
    for (int code : reversed(page))
        readingOrder += number(-0.02 * arabicGlyph(code).width) + " 0 Td " + shown({code}) + " Tj ";
    readingOrder += "ET\n";

    const std::pair<const char*, std::string> cases[] = {
        {"one string", "BT /F2 20 Tf 100 700 Td " + shown(page) + " Tj ET\n"},
        {"words placed apart",
         "BT /F2 20 Tf 100 700 Td " + shown(kSalamShown) + " Tj 40 0 Td " + shown(kMarhabaShown) + " Tj ET\n"},
        {"glyph by glyph", oneByOne},
        {"in reading order", readingOrder},
    };
    const std::string withFatha = textOf({5, 4, 3, 2, 9, 1}) + " " + textOf(salam);
    for (const auto& [name, content] : cases) {
        EXPECT_EQ(wordsOf(convertedText(arabicPdf(content))), wordsOf(name == cases[2].first ? withFatha : expected))
            << name;
    }
}

// In a line of mostly left-to-right text the right-to-left words read from
// the right within their stretch; in a line of mostly right-to-left text
// the whole line does, its Latin words and its numbers each still left to
// right, and so do a blank and a full stop shown by one string between its
// words.
TEST_F(ConvertedWordsTest, LinesOfMixedDirectionsReadEachStretchInItsOwnDirection) {
    const std::vector<int> hello = {0x48, 0x65, 0x6C, 0x6C, 0x6F};
    const std::vector<int> marhaba = reversed(kMarhabaShown);
    const std::vector<int> salam = reversed(kSalamShown);
    const std::string latinLine = shown(joined({hello, {10}, hello, {10}, kSalamShown, {10}, kMarhabaShown}));
    EXPECT_EQ(wordsOf(convertedText(arabicPdf("BT /F2 20 Tf 100 700 Td " + latinLine + " Tj ET\n"))),
              wordsOf("Hello Hello " + textOf(marhaba) + " " + textOf(salam)));
    const std::string arabicLine = shown(joined({kSalamShown, {10, 0x31, 0x32, 10}, kMarhabaShown, {10}, hello}));
    EXPECT_EQ(wordsOf(convertedText(arabicPdf("BT /F2 20 Tf 100 700 Td " + arabicLine + " Tj ET\n"))),
              wordsOf("Hello " + textOf(marhaba) + " 12 " + textOf(salam)));
    const std::string sentence =
        "[" + shown(kSalamShown) + " " + shown({10, 0x2E}) + " " + shown(kMarhabaShown) + "] TJ";
    EXPECT_EQ(wordsOf(convertedText(arabicPdf("BT /F2 20 Tf 100 700 Td " + sentence + " ET\n"))),
              wordsOf(textOf(marhaba) + ". " + textOf(salam)));
    // A line an office suite kerns: the right-to-left word's glyphs drawn
    // one by one, the Latin word after it in two pieces.
    std::string kerned = "[" + shown(joined({hello, {10}})) + " 3 ";
    for (int code : joined({kMarhabaShown, {10}})) kerned += shown({code}) + (code % 2 ? " 3 " : " -3 ");
    kerned += shown({0x48, 0x65, 0x6C}) + " -3 " + shown({0x6C, 0x6F}) + "] TJ";
    EXPECT_EQ(wordsOf(convertedText(arabicPdf("BT /F2 20 Tf 100 700 Td " + kerned + " ET\n"))),
              wordsOf("Hello " + textOf(marhaba) + " Hello"));
}

}  // namespace

}  // namespace qd_docx_converted_words_test
