/*
 * Exercises the basic byte streams of the PDF reader and the code that stacks filters on them.
 * Memory and file streams are read to their end by character and by block, then repositioned,
 * narrowed and split into sub-streams, with the bytes and the absolute positions compared. Later
 * tests wrap a source in an embedded, buffering or empty stream and check what passes through and
 * what is reported as an error instead. The filter chain tests hand a stream and a dictionary to
 * the chain builder and look at the stream that comes back. Small helpers build the temporary
 * files, file streams and dictionaries these tests share.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PdfErrorCapture.h"
#include "ReaderTestSupport.h"
#include "pdf/reader/BufStream.h"
#include "pdf/reader/EOFStream.h"
#include "pdf/reader/EmbedStream.h"
#include "pdf/reader/FileStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"

namespace stream_test {

namespace {

// A temporary file removed with the fixture.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& bytes) {
        char pattern[] = "/tmp/reader-stream-XXXXXX";
        // mkstemp replaces the X characters inside the array itself, so the pattern must be a
        // writable array and the path can be copied only after this call.
        const int descriptor = mkstemp(pattern);
        path_ = pattern;
        if (descriptor >= 0) {
            // A short write fails the running test here, rather than showing up later as a
            // puzzling difference in the bytes read.
            EXPECT_EQ(write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            close(descriptor);
        }
    }
    ~TemporaryFile() { unlink(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// The defaults give a stream over the whole file. The length counts only when limited is true, so
// fileStream(file, 7000, false) runs from 7000 to the end of the file.
std::unique_ptr<FileStream> fileStream(const std::shared_ptr<PdfFile>& file, int64_t start = 0, bool limited = false,
                                       int64_t length = 0) {
    return std::make_unique<FileStream>(file, start, limited, length, makeNull());
}

// Collects the stream from its current position until readBlock returns zero or less; it does not
// restart the stream. The local block holds 64 bytes, so blockSize must not exceed 64.
std::string readBlocks(Stream& stream, int blockSize) {
    std::string bytes;
    char block[64];
    for (int n; (n = stream.readBlock(reinterpret_cast<uint8_t*>(block), blockSize)) > 0;) bytes.append(block, n);
    return bytes;
}

// Builds a dictionary with a single entry. The value is moved in, so a caller that passes a named
// object has to give it up with std::move.
PdfObjectValue dictionaryWith(const char* key, PdfObjectValue value) {
    PdfObjectValue dictionary;
    dictionary.initDictionary(nullptr);
    dictionary.dictionaryValue()->addEntry(key, std::move(value));
    return dictionary;
}

PdfObjectValue name(const char* text) {
    PdfObjectValue value;
    value.initName(text);
    return value;
}

TEST(MemStreamTest, ReadsPeeksAndRepositionsInsideItsRange) {
    const std::string bytes = "0123456789";
    // The range starts at offset 2 and is 5 long, so it covers offsets 2 to 6 and ends at 7.
    // Positions are offsets into the whole buffer, not into the range.
    MemStream stream(reinterpret_cast<const uint8_t*>(bytes.data()), 2, 5, makeNull());
    EXPECT_EQ(readAll(stream), "23456");
    EXPECT_EQ(stream.readChar(), -1);
    EXPECT_EQ(stream.peekChar(), -1);
    stream.setPos(4, 0);
    EXPECT_EQ(stream.peekChar(), '4');
    EXPECT_EQ(stream.position(), 4);
    // A negative direction counts back from the end of the range: 7 - 1 = 6, where the byte is
    // '6'.
    stream.setPos(1, -1);
    EXPECT_EQ(stream.readChar(), '6');
    // Targets outside the range are clamped to it: 100 from the front stops at the end, 7, and 100
    // back from the end stops at the start, 2.
    stream.setPos(100, 0);
    EXPECT_EQ(stream.position(), 7);
    stream.setPos(100, -1);
    EXPECT_EQ(stream.position(), 2);
    stream.restart();
    EXPECT_EQ(readBlocks(stream, 2), "23456");

    // The start moves from 2 to 4 while the end stays at 7, so three bytes remain.
    stream.moveStart(2);
    EXPECT_EQ(stream.getStart(), 4);
    EXPECT_EQ(readAll(stream), "456");
}

// Offsets count from the parent's first byte. A length that runs past the parent is cut, as 6 + 10
// is to the two bytes left, and a start beyond its end gives an empty stream, not a failure.
TEST(MemStreamTest, SubStreamsStayInsideTheParent) {
    auto parent = memoryStream("abcdefgh");
    EXPECT_EQ(readAll(*parent->makeSubStream(2, true, 3, makeNull())), "cde");
    EXPECT_EQ(readAll(*parent->makeSubStream(6, true, 10, makeNull())), "gh");
    EXPECT_EQ(readAll(*parent->makeSubStream(5, false, 0, makeNull())), "fgh");
    EXPECT_EQ(readAll(*parent->makeSubStream(20, true, 4, makeNull())), "");
    // The owned bytes outlive the stream that made the sub-stream.
    std::unique_ptr<BaseStream> sub = parent->makeSubStream(1, true, 2, makeNull());
    parent.reset();
    EXPECT_EQ(readAll(*sub), "bc");
}

TEST(StreamTest, ReadLineEndsAtAnyLineEnd) {
    auto stream = memoryStream("ab\r\ncd\rx\n\nlast");
    stream->restart();
    char buffer[16];
    std::vector<std::string> lines;
    while (stream->readLine(buffer, sizeof buffer)) lines.push_back(buffer);
    // A carriage return followed by a line feed counts as one line end, while two line feeds
    // enclose an empty line. The last line is returned although no line end follows it.
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", "x", "", "last"}));

    stream->restart();
    // A buffer of one byte has room only for the terminator: the call succeeds with an empty
    // string and takes nothing from the stream, so 'a' is still next. With size 0 not even the
    // terminator fits, and the result is null.
    char tiny[1];
    ASSERT_NE(stream->readLine(tiny, 1), nullptr);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(stream->readChar(), 'a');
    EXPECT_EQ(stream->readLine(buffer, 0), nullptr);
}

TEST(FileStreamTest, ReadsRangesOfTheFile) {
    std::string bytes;
    for (int i = 0; i < 10000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    TemporaryFile temporary(bytes);
    std::shared_ptr<PdfFile> file = PdfFile::open(temporary.path());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 10000);

    auto whole = fileStream(file);
    EXPECT_EQ(readAll(*whole), bytes);
    whole->restart();
    std::string blocks;
    // The 10000 bytes are no multiple of 3000, so the last block has to come back short with its
    // true count.
    uint8_t block[3000];
    for (int n; (n = whole->readBlock(block, sizeof block)) > 0;) blocks.append(reinterpret_cast<char*>(block), n);
    EXPECT_EQ(blocks, bytes);

    // A limited range that runs past the end of the file ends with the file.
    std::unique_ptr<BaseStream> tail = whole->makeSubStream(9990, true, 100, makeNull());
    EXPECT_EQ(readAll(*tail), bytes.substr(9990));
    // The position is an offset in the file, not the ten bytes read from the tail.
    EXPECT_EQ(tail->position(), 10000);

    whole->setPos(20000, -1);
    EXPECT_EQ(whole->position(), 0);
    EXPECT_EQ(whole->readChar(), 'a');
    whole->setPos(3, -1);
    EXPECT_EQ(whole->readChar(), bytes[9997]);
    whole->setPos(4100, 0);
    EXPECT_EQ(whole->readChar(), bytes[4100]);

    // The letters repeat every 26 bytes, so offset 26 holds 'a' again. The read also shows that
    // moveStart places the stream at its new start.
    whole->moveStart(26);
    EXPECT_EQ(whole->getStart(), 26);
    EXPECT_EQ(whole->readChar(), 'a');
}

// Reads two streams over one shared file in turn, so each must restore its own place whenever the
// other has used the file. At equal steps the expected bytes lie 6900 apart, which is 123 modulo
// 251, so a mix-up of the two cannot pass unnoticed.
TEST(FileStreamTest, StreamsOverOneFileKeepTheirOwnPositions) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>(i % 251));
    TemporaryFile temporary(bytes);
    std::shared_ptr<PdfFile> file = PdfFile::open(temporary.path());
    ASSERT_NE(file, nullptr);
    auto first = fileStream(file, 100, true, 15000);
    auto second = fileStream(file, 7000, false);
    first->restart();
    second->restart();
    for (int i = 0; i < 12000; ++i) {
        // The bytes run up to 250 and char may be signed, so the cast to uint8_t is needed to
        // match readChar, which returns values from 0 to 255 and keeps -1 for the end.
        ASSERT_EQ(first->readChar(), static_cast<uint8_t>(bytes[100 + i])) << i;
        ASSERT_EQ(second->readChar(), static_cast<uint8_t>(bytes[7000 + i])) << i;
        if (i % 997 == 0) {
            // Restarting and closing another stream disturbs nobody.
            auto third = fileStream(file, 50, true, 10);
            third->restart();
            third->readChar();
            third->closeStream();
        }
    }
}

TEST(FileStreamTest, OffsetsBeyondFourGigabytes) {
    char pattern[] = "/tmp/reader-large-XXXXXX";
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    // An offset cut to 32 bits would become 12345, which lies in the hole of the sparse file and
    // reads as zeros instead of the text.
    const int64_t offset = (int64_t{1} << 32) + 12345;
    const bool sparse = ftruncate(descriptor, offset + 16) == 0 && pwrite(descriptor, "far bytes", 9, offset) == 9;
    close(descriptor);
    std::shared_ptr<PdfFile> file = sparse ? PdfFile::open(pattern) : nullptr;
    // Removing the name at once leaves no large file behind, even if a later check fails. The data
    // stays readable as long as the file is held open.
    unlink(pattern);
    if (!file) GTEST_SKIP() << "no sparse file of 4 GiB here";
    auto stream = fileStream(file, offset, true, 9);
    EXPECT_EQ(readAll(*stream), "far bytes");
    EXPECT_EQ(stream->position(), offset + 9);
    auto whole = fileStream(file);
    // The file is offset + 16 bytes long, so 16 back from its end is the offset itself.
    whole->setPos(16, -1);
    EXPECT_EQ(whole->position(), offset);
}

TEST(FileStreamTest, OpeningFailsForMissingFilesAndFolders) {
    EXPECT_EQ(PdfFile::open("/nonexistent/file.pdf"), nullptr);
    // On POSIX systems a folder can be opened for reading, so a successful open call alone does
    // not prove that the path is a file.
    EXPECT_EQ(PdfFile::open("/tmp"), nullptr);
    EXPECT_EQ(PdfFile::open(nullptr), nullptr);
}

TEST(EmbedStreamTest, ReadsOnFromItsSourceAndLeavesItThere) {
    auto source = memoryStream("HEADERimageTAIL");
    source->restart();
    // Moves the source past the six bytes of "HEADER"; the embedded stream begins wherever its
    // source stands.
    for (int i = 0; i < 6; ++i) source->readChar();
    {
        // The limit of 5 ends the image before "TAIL" although the source has more. The stream
        // gets a plain pointer, and the source is used again after this scope, so neither closing
        // nor destroying the image may end it.
        EmbedStream image(source.get(), makeNull(), true, 5);
        EXPECT_EQ(image.streamKind(), source->streamKind());
        image.restart();
        EXPECT_EQ(image.peekChar(), 'i');
        EXPECT_EQ(readBlocks(image, 3), "image");
        EXPECT_EQ(image.readChar(), -1);
        EXPECT_EQ(image.peekChar(), -1);
        image.closeStream();
    }
    EXPECT_EQ(source->readChar(), 'T');

    // Without a limit the length 0 is ignored. The 'T' was taken just above, so "AIL" is left.
    EmbedStream rest(source.get(), makeNull(), false, 0);
    EXPECT_EQ(readBlocks(rest, 64), "AIL");
}

TEST(EmbedStreamTest, RepositioningIsReportedOnly) {
    PdfErrorCapture errors;
    auto source = memoryStream("abc");
    source->restart();
    EmbedStream stream(source.get(), makeNull(), false, 0);
    stream.setPos(0, 0);
    EXPECT_EQ(stream.makeSubStream(0, false, 0, makeNull()), nullptr);
    EXPECT_EQ(stream.getStart(), 0);
    stream.moveStart(1);
    // The four calls above give one report each, and the read below shows that none of them moved
    // the source.
    EXPECT_EQ(errors.count("on EmbedStream"), 4);
    for (const CapturedPdfError& error : errors.errors()) EXPECT_EQ(error.category, PdfErrorCategory::Internal);
    EXPECT_EQ(stream.readChar(), 'a');
}

TEST(FilterStreamTest, SmallFiltersDelegateToTheirSource) {
    PdfErrorCapture errors;
    auto base = memoryStream("xyz", dictionaryWith("Length", makeNull()));
    // Kept before the move below, since base is null afterwards while the stream lives on inside
    // the buffer.
    BaseStream* root = base.get();
    BufStream buffered(std::move(base), 2);
    buffered.restart();
    // Looking ahead counts from the next unread byte and consumes nothing. With a window of 2 only
    // indexes 0 and 1 can be seen, so index 2 gives -1 even though 'z' exists.
    EXPECT_EQ(buffered.lookChar(1), 'y');
    EXPECT_EQ(buffered.lookChar(2), -1);
    EXPECT_EQ(buffered.readChar(), 'x');
    EXPECT_EQ(buffered.peekChar(), 'y');
    EXPECT_EQ(buffered.readChar(), 'y');
    EXPECT_EQ(buffered.readChar(), 'z');
    EXPECT_EQ(buffered.readChar(), -1);
    EXPECT_EQ(buffered.rootStream(), root);
    EXPECT_EQ(buffered.rawStream(), root);
    EXPECT_EQ(buffered.innerStream(), root);
    EXPECT_EQ(buffered.streamDict(), root->streamDict());
    EXPECT_EQ(buffered.position(), 3);
    EXPECT_EQ(buffered.postScriptFilter(3, ""), nullptr);

    buffered.setPos(0, 0);
    EXPECT_EQ(errors.count("Called setPos() on FilterStream"), 1);
    EXPECT_EQ(buffered.getRawChar(), -1);
    EXPECT_EQ(errors.count("Called getRawChar() on non-predictor stream"), 1);
    ASSERT_NE(root->postScriptFilter(2, ""), nullptr);

    EOFStream nothing(memoryStream("abc"));
    EXPECT_EQ(readAll(nothing), "");
    EXPECT_FALSE(nothing.isBinaryContent(true));
    EXPECT_EQ(nothing.postScriptFilter(3, ""), nullptr);
}

TEST(FilterChainTest, NoFilterLeavesTheStreamAlone) {
    PdfErrorCapture errors;
    auto stream = memoryStream("plain");
    Stream* bottom = stream.get();
    std::unique_ptr<Stream> result = Stream::applyFilterChain(std::move(stream), dictionaryWith("Length", makeNull()));
    // Comparing pointers shows that the very same stream comes back, with no wrapper around it.
    EXPECT_EQ(result.get(), bottom);
    result = Stream::applyFilterChain(std::move(result), makeNull());
    EXPECT_EQ(result.get(), bottom);
    EXPECT_TRUE(errors.errors().empty());

    PdfObjectValue number;
    number.initInteger(3);
    // A filter entry that is neither a name nor an array is reported, but the stream is still
    // handed back unchanged.
    result = Stream::applyFilterChain(std::move(result), dictionaryWith("Filter", std::move(number)));
    EXPECT_EQ(result.get(), bottom);
    EXPECT_EQ(errors.count("Bad 'Filter' attribute in stream"), 1);
}

// An unknown name gives a readable stream without data, not a null pointer, so the undecoded bytes
// never reach the reader. The dictionary uses the short key F, which is accepted like Filter.
TEST(FilterChainTest, UnknownFiltersEndTheData) {
    PdfErrorCapture errors;
    std::unique_ptr<Stream> result =
        Stream::applyFilterChain(memoryStream("data"), dictionaryWith("F", name("NoSuchDecode")));
    EXPECT_EQ(readAll(*result), "");
    ASSERT_EQ(errors.errors().size(), 1u);
    EXPECT_EQ(errors.errors()[0].message, "Unknown filter 'NoSuchDecode'");
    EXPECT_EQ(result->innerStream()->streamKind(), StreamKind::Other);
}

TEST(FilterChainTest, BadNameInAFilterArrayIsReportedOnce) {
    PdfErrorCapture errors;
    PdfObjectValue names;
    names.initArray(nullptr);
    PdfObjectValue number;
    number.initInteger(7);
    names.arrayValue()->addItem(std::move(number));
    std::unique_ptr<Stream> result =
        Stream::applyFilterChain(memoryStream("data"), dictionaryWith("Filter", std::move(names)));
    EXPECT_EQ(readAll(*result), "");
    EXPECT_EQ(errors.count("Bad filter name"), 1);
    // The total matters as well: the bad entry must not lead to a second report, such as one for
    // an unknown filter.
    EXPECT_EQ(errors.errors().size(), 1u);
}

}  // namespace

}  // namespace stream_test
