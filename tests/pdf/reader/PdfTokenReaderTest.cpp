/*
 * Feeds short byte sequences to the token reader and compares the tokens, written back as text,
 * with an expected list. The tests cover numbers, strings, names, commands and delimiters, then
 * reading across several content streams and skipping lines. Malformed input matters most: the
 * reader is expected to report it to the error capture and go on, so many tests check both the
 * tokens and the messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfErrorCapture.h"
#include "ReaderTestSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"

namespace pdf_token_reader_test {

namespace {

// Tokens written back as text: 12, 1.5r (Real), (bytes), /name, cmd, true,
// null, <error>, so that a whole token sequence compares in one line.
std::string describe(const PdfObjectValue& token) {
    switch (token.kind()) {
        case PdfObjectKind::Integer:
            return std::to_string(token.integerValue());
        case PdfObjectKind::Real: {
            char buffer[64];
            // %g keeps six significant digits, so large Reals compare only roughly here; exact
            // values have their own test below.
            snprintf(buffer, sizeof buffer, "%gr", token.realValue());
            return buffer;
        }
        case PdfObjectKind::String:
            // Built from data and length, so a zero byte inside a string does not cut it short.
            return "(" + std::string(token.stringValue()->data(), token.stringValue()->length()) + ")";
        case PdfObjectKind::Name:
            return std::string("/") + token.nameValue();
        case PdfObjectKind::Cmd:
            return token.commandValue();
        case PdfObjectKind::Boolean:
            return token.booleanValue() ? "true" : "false";
        case PdfObjectKind::Null:
            return "null";
        case PdfObjectKind::Error:
            return "<error>";
        default:
            return "?";
    }
}

std::vector<std::string> tokensOf(PdfTokenReader& reader) {
    std::vector<std::string> tokens;
    PdfObjectValue token;
    // The end-of-file token stops the loop and is not listed. The reader is left at its end, where
    // the caller can go on examining it.
    for (reader.readToken(token); !token.isEof(); reader.readToken(token)) tokens.push_back(describe(token));
    return tokens;
}

std::vector<std::string> tokensOf(std::string_view bytes) {
    PdfTokenReader reader(memoryStream(bytes));
    return tokensOf(reader);
}

using Tokens = std::vector<std::string>;

struct LexCase {
    std::string input;
    Tokens tokens;
};

TEST(PdfTokenReaderTest, NumbersAndTheirQuirks) {
    // A plus is not taken as a sign: an Integer would be written back as 5, so "+5" is a command.
    // In "--5" the first minus has no digits and reads as 0, and in "1.2.3" the second point
    // starts a new number. The 400 zeros stop growing at 1e+300 instead of reaching infinity.
    const LexCase cases[] = {
        {"123 -5 +5", {"123", "-5", "+5"}},
        {"--5", {"0", "-5"}},
        {"5-3", {"5", "-3"}},
        {"4. .5 -.5 .", {"4r", "0.5r", "-0.5r", "0r"}},
        {"1.2.3", {"1.2r", "0.3r"}},
        {"2147483647 -2147483648", {"2147483647", "-2147483648"}},
        // Past 32 bits a number stays a large Real instead of wrapping.
        {"4294967301 2147483648 -2147483649", {"4.29497e+09r", "2.14748e+09r", "-2.14748e+09r"}},
        {"1" + std::string(400, '0'), {"1e+300r"}},
        {"12%comment\n34", {"12", "34"}},
    };
    for (const LexCase& c : cases) EXPECT_EQ(tokensOf(c.input), c.tokens) << c.input;
}

TEST(PdfTokenReaderTest, DecimalFractionsReadAsTheNearestDouble) {
    // Compared for exact equality, so rounding that builds up digit by digit would fail, above all
    // with the long run of threes.
    const std::pair<const char*, double> cases[] = {
        {"0.75", 0.75}, {"1.75", 1.75}, {"-0.1", -0.1}, {"612.0", 612.0}, {"0.333333333333333333333", 1.0 / 3.0},
    };
    for (const auto& [text, expected] : cases) {
        PdfTokenReader reader(memoryStream(text));
        PdfObjectValue token;
        reader.readToken(token);
        ASSERT_TRUE(token.isReal()) << text;
        EXPECT_EQ(token.realValue(), expected) << text;
    }
}

TEST(PdfTokenReaderTest, MinusAmongFractionDigitsIsSkippedWithAWarning) {
    PdfErrorCapture errors;
    // Unlike "5-3", which splits into two numbers, a minus after the decimal point is dropped and
    // the digits go on, giving 1.23.
    EXPECT_EQ(tokensOf("1.2-3"), (Tokens{"1.23r"}));
    ASSERT_EQ(errors.errors().size(), 1u);
    EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::SyntaxWarning);
    EXPECT_EQ(errors.errors()[0].message, "Badly formatted number");
}

TEST(PdfTokenReaderTest, LiteralStringsWithEscapes) {
    // An octal escape takes at most three digits, so \0615 is \061, the character 1, followed by a
    // plain 5. \777 is 511 and keeps its low eight bits, 0xff. An unknown escape loses only its
    // backslash, and an escaped line end vanishes whether it is LF, CR or CR LF.
    const LexCase cases[] = {
        {"(a(b)c)", {"(a(b)c)"}},
        {"(\\101\\60\\0615)", {"(A015)"}},
        {"(\\n\\r\\t\\b\\f\\\\\\(\\)\\q)", {"(\n\r\t\b\f\\()q)"}},
        {"(ab\\\ncd\\\r\nef\\\rgh)", {"(abcdefgh)"}},
        {"(raw\r\nend)", {"(raw\r\nend)"}},
        {"(\\777)", {"(\xff)"}},
        {"()x", {"()", "x"}},
    };
    for (const LexCase& c : cases) EXPECT_EQ(tokensOf(c.input), c.tokens) << c.input;
}

TEST(PdfTokenReaderTest, UnterminatedStringsKeepWhatWasRead) {
    PdfErrorCapture errors;
    // The backslash at the end has nothing to escape and adds no character.
    EXPECT_EQ(tokensOf("(abc\\"), (Tokens{"(abc)"}));
    // The one closing parenthesis matches the inner opening one and stays in the text, so the
    // outer string is still open at the end.
    EXPECT_EQ(tokensOf("(a(b)"), (Tokens{"(a(b))"}));
    // 41 gives A, and the single 4 left over is completed with a zero to 0x40, which is @.
    EXPECT_EQ(tokensOf("<414"), (Tokens{"(A@)"}));
    EXPECT_EQ(errors.count("Unterminated string"), 2);
    EXPECT_EQ(errors.count("Unterminated hex string"), 1);
}

TEST(PdfTokenReaderTest, HexStrings) {
    PdfErrorCapture errors;
    // White space between digits is ignored, and an odd last digit is completed with 0 without a
    // report when the string is properly closed.
    EXPECT_EQ(tokensOf("<41 4>"), (Tokens{"(A@)"}));
    EXPECT_EQ(tokensOf("<4a6B\n>"), (Tokens{"(Jk)"}));
    EXPECT_EQ(tokensOf("<>"), (Tokens{"()"}));
    EXPECT_TRUE(errors.errors().empty());
    // The G counts as a zero digit instead of being skipped: 4G becomes 0x40 and 41 stays A. The
    // message shows the character's code, 0x47, in hex.
    EXPECT_EQ(tokensOf("<4G41>"), (Tokens{std::string("(@A)")}));
    ASSERT_EQ(errors.errors().size(), 1u);
    EXPECT_EQ(errors.errors()[0].message, "Illegal character <47> in hex string");
}

TEST(PdfTokenReaderTest, NamesWithHexEscapes) {
    PdfErrorCapture errors;
    // A # without a hex digit after it stays in the name as it is and is not reported. The zero
    // byte from #00 ends the name when it is read back, so the b does not appear.
    const LexCase cases[] = {
        {"/A#20B", {"/A B"}}, {"/A#G", {"/A#G"}}, {"/a#00b", {"/a"}}, {"/A/B[/C]", {"/A", "/B", "[", "/C", "]"}},
        {"/ x", {"/", "x"}},  {"/A#", {"/A#"}},
    };
    for (const LexCase& c : cases) EXPECT_EQ(tokensOf(c.input), c.tokens) << c.input;
    EXPECT_TRUE(errors.errors().empty());
    // Here the first digit is valid and the second is not: G is consumed as 0, giving 0x40, and
    // the error is reported.
    EXPECT_EQ(tokensOf("/A#4G x"), (Tokens{"/A@", "x"}));
    EXPECT_EQ(errors.count("Illegal digit in hex char in name"), 1);
}

TEST(PdfTokenReaderTest, DelimitersCommandsAndKeywords) {
    PdfErrorCapture errors;
    EXPECT_EQ(tokensOf("<</A[true false null]>>BT"),
              (Tokens{"<<", "/A", "[", "true", "false", "null", "]", ">>", "BT"}));
    // A stray delimiter yields one error token, and reading goes on with the next character.
    EXPECT_EQ(tokensOf("a > b ) { }"), (Tokens{"a", "<error>", "b", "<error>", "<error>", "<error>"}));
    EXPECT_EQ(errors.count("Illegal character '>'"), 1);
    EXPECT_EQ(errors.count("Illegal character ')'"), 1);
    EXPECT_EQ(errors.count("Illegal character '{'"), 1);
}

// The one set every tokenizer of the reader and the fonts splits by: each
// byte is white space, a delimiter or regular, and only these bytes are not
// regular.
TEST(PdfTokenReaderTest, WhiteSpaceAndDelimitersAreTheFileFormatsSets) {
    // The length is given because the set begins with a zero byte, which would otherwise end the
    // literal at once.
    const std::string whiteSpace("\0\t\n\f\r ", 6);
    const std::string delimiters = "()<>[]{}/%";
    // Starts at -1, the value readChar() gives at the end of the data, which must belong to
    // neither set.
    for (int c = -1; c < 256; ++c) {
        const bool inWhiteSpace = c >= 0 && whiteSpace.find(static_cast<char>(c)) != std::string::npos;
        const bool inDelimiters = c >= 0 && delimiters.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(PdfTokenReader::isWhiteSpace(c), inWhiteSpace) << c;
        EXPECT_EQ(PdfTokenReader::isDelimiter(c), inDelimiters) << c;
    }
}

TEST(PdfTokenReaderTest, LongCommandsAreCutAt127Bytes) {
    PdfErrorCapture errors;
    const Tokens tokens = tokensOf(std::string(200, 'q'));
    // 127 and 72 make 199 of the 200 bytes: one byte is consumed where the command is cut, and the
    // rest starts a new command.
    EXPECT_EQ(tokens, (Tokens{std::string(127, 'q'), std::string(72, 'q')}));
    EXPECT_EQ(errors.count("Command token too long"), 1);
}

TEST(PdfTokenReaderTest, OverlongNamesAreCutWithOneReport) {
    PdfErrorCapture errors;
    const Tokens tokens = tokensOf("/" + std::string(PdfTokenReader::kMaxNameLength + 10, 'n') + " x");
    // The ten surplus bytes are consumed with the name; otherwise they would show up as a command
    // before x.
    ASSERT_EQ(tokens.size(), 2u);
    // One more than the limit, for the slash that describe() puts in front.
    EXPECT_EQ(tokens[0].size(), static_cast<size_t>(PdfTokenReader::kMaxNameLength) + 1);
    EXPECT_EQ(errors.count("Name too long"), 1);
}

PdfObjectValue contentArray(std::initializer_list<std::string_view> parts) {
    PdfObjectValue array;
    // The array holds its streams directly, so it needs no document to resolve references.
    array.initArray(nullptr);
    for (std::string_view part : parts) array.arrayValue()->addItem(streamValue(part));
    return array;
}

TEST(PdfTokenReaderTest, ContentStreamsReadAsOneSequence) {
    // Tokens end with their stream; strings and comments read on.
    const PdfObjectValue content = contentArray({"1 0 0 1 2", "3 cm (ab", "c) Tj %note", "\n/F1 12 Tf", "BT"});
    // The 2 and the 3 in neighbouring parts do not join to 23, whereas "(ab" and "c)" make one
    // string. The comment runs on to the newline that opens the fourth part, so /F1 behind it is
    // still read.
    PdfTokenReader reader(nullptr, content);
    EXPECT_EQ(tokensOf(reader), (Tokens{"1", "0", "0", "1", "2", "3", "cm", "(abc)", "Tj", "/F1", "12", "Tf", "BT"}));
    EXPECT_EQ(reader.readChar(), -1);
    // The last stream stays current even after everything has been read.
    EXPECT_NE(reader.currentStream(), nullptr);
}

TEST(PdfTokenReaderTest, ContentItemsThatAreNotStreamsAreSkipped) {
    PdfErrorCapture errors;
    InMemoryDocument document;
    document.addObject(4, "<< /Length 3 >>\nstream\nq Q\nendstream");
    PdfObjectValue content;
    content.initArray(&document);
    PdfObjectValue number;
    // The integer is passed over with a single report, and the reference behind it is resolved
    // through the document to a stream.
    number.initInteger(9);
    content.arrayValue()->addItem(std::move(number));
    PdfObjectValue ref;
    ref.initRef(4, 0);
    content.arrayValue()->addItem(std::move(ref));
    PdfTokenReader reader(&document, content);
    EXPECT_EQ(tokensOf(reader), (Tokens{"q", "Q"}));
    EXPECT_EQ(errors.count("is not a stream"), 1);

    PdfObjectValue notContent;
    notContent.initInteger(1);
    // Neither a stream nor an array: the reader has nothing to read and behaves as if already at
    // its end.
    PdfTokenReader empty(nullptr, notContent);
    EXPECT_EQ(empty.position(), -1);
    EXPECT_EQ(empty.currentStream(), nullptr);
    EXPECT_TRUE(tokensOf(empty).empty());
}

TEST(PdfTokenReaderTest, SkipsToTheNextLine) {
    PdfTokenReader reader(memoryStream("stream\r\nDATA\rX\nY"));
    PdfObjectValue token;
    reader.readToken(token);
    reader.skipToNextLine();
    // "stream" takes offsets 0 to 5 and CR LF 6 and 7. The pair is skipped as one line end, so D
    // is at 8; the later steps do the same with a lone CR and a lone LF.
    EXPECT_EQ(reader.position(), 8);
    EXPECT_EQ(reader.readChar(), 'D');
    reader.skipToNextLine();
    EXPECT_EQ(reader.readChar(), 'X');
    reader.skipToNextLine();
    EXPECT_EQ(reader.readChar(), 'Y');
}

}  // namespace

}  // namespace pdf_token_reader_test
