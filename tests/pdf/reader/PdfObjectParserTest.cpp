/*
 * Checks how the object parser turns text into values: arrays, dictionaries, references, streams
 * and plain commands. Most tests build a parser over a literal string, read one value, and then
 * read the next token too, which shows that the parser stopped at the right place. Tests that need
 * indirect objects or recorded stream ends go through an in-memory document, whose fetches start
 * the parsing. A large part deals with damaged input, above all stream lengths that are wrong,
 * missing or refer to themselves, where data must be recovered and the error reported. The last
 * tests hand the parser's own stream to an inline image and take it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "PdfErrorCapture.h"
#include "ReaderTestSupport.h"
#include "pdf/reader/BaseStream.h"
#include "pdf/reader/EmbedStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfMemory.h"

namespace pdf_object_parser_test {

namespace {

std::string streamData(const PdfObjectValue& value) {
    // A failed EXPECT does not stop the test, so the next line must still cope with a value that
    // is not a stream.
    EXPECT_TRUE(value.isStream()) << value.kindName();
    return value.isStream() ? readAll(*value.streamValue()) : std::string();
}

std::string stringOf(const PdfObjectValue& value) {
    const PdfByteString* string = value.stringValue();
    // The length is passed along so that zero bytes inside the string survive, and the marker text
    // keeps a wrong kind apart from an empty string.
    return string ? std::string(string->data(), string->length()) : std::string("<not a string>");
}

TEST(PdfObjectParserTest, BuildsArraysDictionariesAndReferences) {
    auto parser = parserOver("[1 2 R 3 4 Tf (s) /N] << /A 1 /B [<<>>] /C 5 0 R >> 7");
    PdfObjectValue array;
    parser->readObject(array);
    ASSERT_TRUE(array.isArray());
    // Only a number pair followed by R folds into a reference: "1 2 R" becomes one item, while "3
    // 4 Tf" stays three. With the string and the name that makes 1 + 3 + 2 = 6.
    ASSERT_EQ(array.arrayValue()->count(), 6);
    PdfObjectValue item;
    array.arrayValue()->rawItemAt(0, item);
    EXPECT_TRUE(item.isRef());
    EXPECT_EQ(item.refNumber(), 1);
    EXPECT_EQ(item.refGeneration(), 2);
    array.arrayValue()->rawItemAt(1, item);
    EXPECT_EQ(item.integerValue(), 3);
    array.arrayValue()->rawItemAt(2, item);
    EXPECT_EQ(item.integerValue(), 4);
    array.arrayValue()->rawItemAt(3, item);
    EXPECT_TRUE(item.isCommand("Tf"));
    array.arrayValue()->rawItemAt(4, item);
    EXPECT_EQ(stringOf(item), "s");

    PdfObjectValue dictionary;
    parser->readObject(dictionary);
    ASSERT_TRUE(dictionary.isDictionary());
    EXPECT_EQ(dictionary.dictionaryValue()->count(), 3);
    // The raw reader leaves 5 0 R as a reference; there is no object 5 here to fetch.
    dictionary.dictionaryValue()->rawValueForKey("C", item);
    EXPECT_TRUE(item.isRef());
    dictionary.dictionaryValue()->valueForKey("B", item);
    EXPECT_TRUE(item.isArray());

    parser->readObject(item);
    EXPECT_EQ(item.integerValue(), 7);
    parser->readObject(item);
    EXPECT_TRUE(item.isEof());
}

TEST(PdfObjectParserTest, SimpleOnlyReadsOneTokenLevelValue) {
    auto parser = parserOver("[ 0 65535 f");
    PdfObjectValue value;
    // With the second argument true the bracket comes back as a command and starts no array, so
    // input such as "0 65535 f", the form of a free cross-reference entry, can be read token by
    // token.
    parser->readObject(value, true);
    EXPECT_TRUE(value.isCommand("["));
    parser->readObject(value, true);
    EXPECT_EQ(value.integerValue(), 0);
    parser->readObject(value, true);
    EXPECT_EQ(value.integerValue(), 65535);
    parser->readObject(value, true);
    EXPECT_TRUE(value.isCommand("f"));
}

TEST(PdfObjectParserTest, BrokenContainersAreKeptAsFarAsRead) {
    PdfErrorCapture errors;
    auto parser = parserOver("<< /A 1 2 /B (x) >>");
    PdfObjectValue value;
    parser->readObject(value);
    ASSERT_TRUE(value.isDictionary());
    // After /A 1 the parser expects a key and meets 2. It reports and skips that token, then goes
    // on with /B, so both good entries are kept.
    EXPECT_EQ(value.dictionaryValue()->count(), 2);
    EXPECT_EQ(errors.count("Dictionary key must be a name object"), 1);

    parser = parserOver("[1 [2");
    parser->readObject(value);
    ASSERT_TRUE(value.isArray());
    // The outer array holds 1 and the inner array [2. Both are still open when the input ends, and
    // each reports it, hence two errors.
    EXPECT_EQ(value.arrayValue()->count(), 2);
    EXPECT_EQ(errors.count("End of file inside array"), 2);

    parser = parserOver("<< /A");
    parser->readObject(value);
    ASSERT_TRUE(value.isDictionary());
    // The key A has no value before the input ends, so no entry is made for it.
    EXPECT_EQ(value.dictionaryValue()->count(), 0);
    EXPECT_EQ(errors.count("End of file inside dictionary"), 1);
}

// Counts arrays by following the single item of each one. An array with no item or several ends
// the walk and still counts, which is the + 1 at the end; any other kind of value adds nothing.
int nestingDepth(const PdfObjectValue& value) {
    int depth = 0;
    PdfObjectValue current(value);
    PdfObjectValue inner;
    while (current.isArray() && current.arrayValue()->count() == 1) {
        ++depth;
        current.arrayValue()->rawItemAt(0, inner);
        // Moving hands the inner array over before the outer one is let go, and leaves `inner`
        // free for the next round.
        current = std::move(inner);
    }
    return current.isArray() ? depth + 1 : depth;
}

TEST(PdfObjectParserTest, NestingBeyondTheLimitIsCutOffCleanly) {
    PdfErrorCapture errors;
    // 600 levels are 100 more than the parser builds. The 42 behind the brackets shows whether the
    // dropped levels were read through to their end.
    const std::string deep = std::string(600, '[') + "1" + std::string(600, ']') + " 42";
    auto parser = parserOver(deep);
    PdfObjectValue value;
    parser->readObject(value);
    ASSERT_TRUE(value.isArray());
    // 500 arrays; the innermost holds Null in place of the dropped part.
    EXPECT_EQ(nestingDepth(value), 500);
    EXPECT_EQ(errors.count("Objects nested too deeply"), 1);
    // Every closing bracket was consumed with its array.
    parser->readObject(value);
    EXPECT_EQ(value.integerValue(), 42);

    std::string dictionaries;
    // Each round opens a dictionary and an array, so this is 1400 levels deep and the limit falls
    // among mixed containers. /End can only be read next if both kinds of closing token were
    // consumed.
    for (int i = 0; i < 700; ++i) dictionaries += "<< /K [";
    for (int i = 0; i < 700; ++i) dictionaries += "] >>";
    parser = parserOver(dictionaries + " /End");
    parser->readObject(value);
    EXPECT_TRUE(value.isDictionary());
    parser->readObject(value);
    EXPECT_TRUE(value.isName("End"));
}

TEST(PdfObjectParserTest, StreamWithCorrectDirectLength) {
    PdfErrorCapture errors;
    // The CR LF after the keyword is not data; from there "ab\ncd" is exactly 5 bytes, so nothing
    // has to be recovered and no error may appear.
    auto parser = parserOver("<< /Length 5 >>\nstream\r\nab\ncd\nendstream\nendobj");
    PdfObjectValue value;
    parser->readObject(value);
    EXPECT_EQ(streamData(value), "ab\ncd");
    EXPECT_TRUE(errors.errors().empty());
    ASSERT_NE(value.streamValue()->streamDict(), nullptr);
    EXPECT_TRUE(value.streamValue()->streamDict()->findEntry("Length"));
    // The parser has consumed "endstream" along with the data, so the next value is what follows
    // it.
    parser->readObject(value);
    EXPECT_TRUE(value.isCommand("endobj"));
}

// One damaged stream object and the data expected from it; the name only labels a failure.
struct WrongLengthCase {
    const char* name;
    std::string object;
    std::string data;
};

TEST(PdfObjectParserTest, WrongLengthIsRecoveredUpToTheEndOfLineBeforeEndstream) {
    // Exactly one end of line before "endstream" is dropped and everything earlier is data. In
    // "a\r\n\nb\r\n\nendstream" the last LF goes and "a\r\n\nb\r\n" stays, and blanks after "abc"
    // stay as well. In the last row "endobj" comes before any "endstream", so the keyword found
    // further on belongs to another object and the data ends at "abc".
    const WrongLengthCase cases[] = {
        {"short, LF", "<< /Length 2 >>\nstream\nabcdef\nendstream\nendobj", "abcdef"},
        {"short, CR LF", "<< /Length 2 >>\nstream\r\nabcdef\r\nendstream endobj", "abcdef"},
        {"short, CR", "<< /Length 2 >>\nstream\rabcdef\rendstream endobj", "abcdef"},
        {"long", "<< /Length 60 >>\nstream\nabc\nendstream\nendobj 1 0 obj (padding padding) endobj", "abc"},
        {"blanks before keyword", "<< /Length 1 >>\nstream\nabc  \n  endstream endobj", "abc  "},
        {"no end of line", "<< /Length 1 >>\nstream\nabcendstream endobj", "abc"},
        {"negative", "<< /Length -4 >>\nstream\nabc\nendstream endobj", "abc"},
        {"not a number", "<< /Length /Five >>\nstream\nabc\nendstream endobj", "abc"},
        {"missing", "<< >>\nstream\nxy\nendstream endobj", "xy"},
        {"empty data", "<< /Length 9 >>\nstream\nendstream endobj", ""},
        {"end of lines inside", "<< /Length 1 >>\nstream\na\r\n\nb\r\n\nendstream endobj", "a\r\n\nb\r\n"},
        {"endobj after the data", "<< /Length 3 >>\nstream\nabc endobj 2 0 obj<<>>stream\nx\nendstream", "abc"},
    };
    for (const WrongLengthCase& c : cases) {
        // A new capture for each case, so that an error reported by one row cannot satisfy the
        // check of the next.
        PdfErrorCapture errors;
        auto parser = parserOver(c.object);
        PdfObjectValue value;
        parser->readObject(value);
        EXPECT_EQ(streamData(value), c.data) << c.name;
        EXPECT_FALSE(errors.errors().empty()) << c.name;
        parser->readObject(value);
        EXPECT_TRUE(value.isCommand("endobj")) << c.name;
    }
}

TEST(PdfObjectParserTest, LengthWithoutAnyEndstreamRunsToTheEnd) {
    PdfErrorCapture errors;
    auto parser = parserOver("<< /Length 400 >>\nstream\ntruncated data");
    PdfObjectValue value;
    parser->readObject(value);
    // The stated 400 bytes reach past the input, so the stream gets what there is.
    EXPECT_EQ(streamData(value), "truncated data");

    parser = parserOver("<< /Length 3 >>\nstream\nabcdef endobj");
    parser->readObject(value);
    // With no "endstream" to correct it the stated length holds: 3 of the 6 letters are data and
    // the rest is not.
    EXPECT_EQ(streamData(value), "abc");
    // The capture spans the whole test, so this counts both parsers used so far.
    EXPECT_EQ(errors.count("Missing 'endstream'"), 2);

    // "endobj" right after the stated data, no "endstream" anywhere.
    parser = parserOver("<< /Length 3 >>\nstream\nabc\nendobj 9");
    parser->readObject(value);
    EXPECT_EQ(streamData(value), "abc");
    parser->readObject(value);
    EXPECT_TRUE(value.isCommand("endobj"));

    // Neither a length nor an end keyword: all that remains is data.
    parser = parserOver("<< >>\nstream\nno end");
    parser->readObject(value);
    EXPECT_EQ(streamData(value), "no end");
}

TEST(PdfObjectParserTest, StreamEndsRecordedByTheTableAreUsedWhenLengthIsWrong) {
    PdfErrorCapture errors;
    InMemoryDocument document;
    document.addObject(1, "<< /Length 2 >>\nstream\nabcdef\r\nendstream");
    const int64_t end = document.bytes().find("endstream");
    // The recorded position is that of the keyword itself, so the CR LF before it still has to be
    // taken off to get "abcdef".
    document.recordStreamEnd(end);
    PdfObjectValue value;
    document.fetch(1, value);
    EXPECT_EQ(streamData(value), "abcdef");
}

TEST(PdfObjectParserTest, StatedLengthWinsOverAnEarlierEndstreamInsideTheData) {
    const std::string data = "embedded\nendstream\ninside";
    InMemoryDocument document;
    document.addObject(1, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    // The search finds the first "endstream", which lies inside the data. The stated length is 25
    // bytes and leads to the real keyword, so this earlier recorded end must not cut the stream to
    // "embedded".
    document.recordStreamEnd(document.bytes().find("endstream"));
    PdfObjectValue value;
    document.fetch(1, value);
    EXPECT_EQ(streamData(value), data);
}

TEST(PdfObjectParserTest, IndirectLengthIsFetched) {
    PdfErrorCapture errors;
    InMemoryDocument document;
    // The length stands in object 2, so the parser must fetch another object in the middle of
    // building this one.
    document.addObject(1, "<< /Length 2 0 R >>\nstream\nhello\nendstream");
    document.addObject(2, "5");
    PdfObjectValue value;
    document.fetch(1, value);
    EXPECT_EQ(streamData(value), "hello");
    EXPECT_TRUE(errors.errors().empty());
}

TEST(PdfObjectParserTest, LengthThatNamesItsOwnStreamIsRecoveredByScanning) {
    PdfErrorCapture errors;
    InMemoryDocument document;
    document.addObject(1, "<< /Length 1 0 R >>\nstream\nself\nendstream");
    PdfObjectValue value;
    document.fetch(1, value);
    EXPECT_EQ(streamData(value), "self");
    // Parsing object 1 asks for its length, which is object 1 again. That inner fetch is refused
    // before it loads anything, so there is one load, and the end is found by scanning instead.
    EXPECT_EQ(document.loads(), 1);
    EXPECT_EQ(errors.count("refers to itself"), 1);
    EXPECT_EQ(errors.count("Bad 'Length' attribute in stream"), 1);
}

TEST(PdfObjectParserTest, LengthsThatFetchEachOtherEndAfterOneRound) {
    PdfErrorCapture errors;
    InMemoryDocument document;
    document.addObject(1, "<< /Length 2 0 R >>\nstream\nfirst\nendstream");
    document.addObject(2, "<< /Length 1 0 R >>\nstream\nsecond\nendstream");
    PdfObjectValue value;
    document.fetch(1, value);
    EXPECT_EQ(streamData(value), "first");
    // Object 1 asks for 2, and 2 asks for 1, which is already being fetched and is refused. Each
    // is thus loaded once, and since a stream is no usable length, "first" is recovered by
    // scanning.
    EXPECT_EQ(document.loads(), 2);
    document.fetch(2, value);
    EXPECT_EQ(streamData(value), "second");
}

TEST(PdfObjectParserTest, ReferencedLengthWithoutATableIsRecovered) {
    PdfErrorCapture errors;
    // With no table to ask, the reference cannot become a number, so the end has to come from the
    // "endstream" keyword.
    auto parser = parserOver("<< /Length 9 0 R >>\nstream\nxref data\nendstream");
    PdfObjectValue value;
    parser->readObject(value);
    EXPECT_EQ(streamData(value), "xref data");
}

TEST(PdfObjectParserTest, StreamsAreCommandsWhereStreamsAreNotAllowed) {
    // The last argument turns streams off, as for page content. The dictionary then ends at its
    // own >> and the keyword is left to be read as an ordinary command.
    auto parser = parserOver("<< /Length 1 >> stream\nx\nendstream", nullptr, false);
    PdfObjectValue value;
    parser->readObject(value);
    EXPECT_TRUE(value.isDictionary());
    parser->readObject(value);
    EXPECT_TRUE(value.isCommand("stream"));
}

// A table whose recorded stream ends cannot be looked up, as when memory runs
// out in the middle of building one object.
class FailingTable : public InMemoryDocument {
public:
    // The wrong length in the test below makes the parser ask for a recorded end, which puts the
    // exception in the middle of an object.
    bool getStreamEnd(int64_t, int64_t&) const override { throw GMemException(); }
};

TEST(PdfObjectParserTest, AllocationFailureInsideOneObjectMakesItAnError) {
    PdfErrorCapture errors;
    FailingTable table;
    auto parser = parserOver("<< /Length 1 >>\nstream\nabc\nendstream endobj 5", &table);
    PdfObjectValue value;
    parser->readObject(value);
    // The exception must not leave readObject: the caller gets an error value and a report, and
    // can go on reading.
    EXPECT_TRUE(value.isError());
    EXPECT_EQ(errors.count("too large"), 1);
    // How much of the broken object was consumed is left open, so this skips values until the
    // integer after it. The check for end of file keeps the loop finite should 5 never come.
    do {
        parser->readObject(value);
    } while (!value.isEof() && !value.isInteger());
    EXPECT_EQ(value.integerValue(), 5);
}

TEST(PdfObjectParserTest, InlineImageDataIsReadByTheCaller) {
    // The four image bytes include an unmatched closing and an opening parenthesis, which would
    // upset the tokens if the parser looked ahead past ID. It must therefore stop right there.
    const std::string content = std::string("q BI /W 4 /H 1 /F /AHx ID ") + "\x01)(I" + " EI Q";
    auto parser = parserOver(content, nullptr, false);
    PdfObjectValue value;
    std::vector<std::string> before;
    for (parser->readObject(value); !value.isCommand("ID"); parser->readObject(value)) {
        // Without this a parser that never returned ID would keep the loop running at the end of
        // the input.
        ASSERT_FALSE(value.isEof());
        before.push_back(value.kindName());
    }
    EXPECT_EQ(before, (std::vector<std::string>{"Cmd", "Cmd", "Name", "Integer", "Name", "Integer", "Name", "Name"}));
    {
        // The image reads directly from the parser's stream, starting behind the blank after ID.
        // Its limit is 4 bytes, so asking for 8 gives 4 and leaves EI unread for the parser. The
        // block ends the image before parsing goes on.
        EmbedStream image(parser->currentStream(), makeNull(), true, 4);
        uint8_t bytes[8];
        ASSERT_EQ(image.readBlock(bytes, 8), 4);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "\x01)(I");
    }
    parser->readObject(value);
    EXPECT_TRUE(value.isCommand("EI"));
    parser->readObject(value);
    EXPECT_TRUE(value.isCommand("Q"));
    parser->readObject(value);
    EXPECT_TRUE(value.isEof());
}

TEST(PdfObjectParserTest, InlineImageThroughAFilterChainLeavesTheContentReadable) {
    auto parser = parserOver("BI /W 2 ID xy EI 7", nullptr, false);
    PdfObjectValue value;
    do {
        parser->readObject(value);
    } while (!value.isCommand("ID") && !value.isEof());
    PdfObjectValue dictionary;
    // An empty dictionary names no filter, so the chain hands the bytes through unchanged and 'x'
    // and 'y' come out as written.
    dictionary.initDictionary(nullptr);
    std::unique_ptr<Stream> image = Stream::applyFilterChain(
        std::make_unique<EmbedStream>(parser->currentStream(), PdfObjectValue(dictionary), false, 0), dictionary);
    image->restart();
    EXPECT_EQ(image->readChar(), 'x');
    EXPECT_EQ(image->readChar(), 'y');
    // Destroying the chain must leave the parser's own stream alive and at its position, because
    // the next reads continue from it with EI.
    image.reset();
    parser->readObject(value);
    EXPECT_TRUE(value.isCommand("EI"));
    parser->readObject(value);
    EXPECT_EQ(value.integerValue(), 7);
}

TEST(PdfObjectParserTest, ContentOperandsRunAcrossStreams) {
    PdfObjectValue content;
    content.initArray(nullptr);
    // The array opens in one stream and closes in the next. The break between them also separates
    // tokens: 2 and 3 stay two numbers and do not become 23, which gives three items.
    content.arrayValue()->addItem(streamValue("[1 2"));
    content.arrayValue()->addItem(streamValue("3] TJ"));
    PdfObjectParser parser(nullptr, std::make_unique<PdfTokenReader>(nullptr, content), false);
    PdfObjectValue value;
    parser.readObject(value);
    ASSERT_TRUE(value.isArray());
    EXPECT_EQ(value.arrayValue()->count(), 3);
    parser.readObject(value);
    EXPECT_TRUE(value.isCommand("TJ"));
}

}  // namespace

}  // namespace pdf_object_parser_test
