#include "foundation/QdDeflateEncoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "InflateSegment.h"
#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdXMLFileWriter.h"

namespace qd_deflate_encoder_test {

namespace fs = std::filesystem;

namespace {

// Ends a stream of segments, as the zip writer does.
const std::string kFinalBlock("\x03\x00", 2);

uint32_t crcOf(const std::string& text) {
    return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

// Paragraph markup that repeats with small changes, as page parts do.
std::string paragraphs(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += "<w:p><w:pPr><w:spacing w:before=\"" + std::to_string(i % 7 * 20) + "\"/></w:pPr><w:r><w:t>paragraph " +
                std::to_string(i) + "</w:t></w:r></w:p>";
    }
    return text;
}

struct Segment {
    std::string bytes;
    QdDeflatedContent content;
    bool finished = false;
};

// The text through one encoder, handed over a few bytes at a time as the
// writers do.
Segment encode(const fs::path& path, const std::string& text, const std::string& dictionary = {}) {
    Segment segment;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return segment;
    {
        QdDeflateEncoder encoder(file);
        if (!dictionary.empty()) {
            EXPECT_TRUE(encoder.setDictionary(dictionary.data(), dictionary.size()));
        }
        for (size_t at = 0; at < text.size(); at += 13) {
            EXPECT_TRUE(encoder.write(text.data() + at, std::min<size_t>(13, text.size() - at)));
        }
        segment.finished = encoder.finish();
        segment.content = encoder.content();
    }
    fclose(file);
    segment.bytes = readFile(path);
    return segment;
}

QdRef<QdString> pathString(const fs::path& path) {
    return makeOwnedString(path.string());
}

}  // namespace

TEST(QdDeflateEncoderTest, SegmentsJoinIntoOneStreamWithTheirCombinedChecksum) {
    TemporaryFolder folder;
    // Each text follows the one before it in the stream; a dictionary is the
    // text right before, as the document's parts use it.
    const struct {
        std::string text;
        bool primed;
    } parts[] = {
        {paragraphs(0, 40), false},
        {paragraphs(40, 3000), true},  // well beyond one input block
        {"", true},
        {"<w:p/>", false},
        {paragraphs(3040, 40), true},
    };
    std::string stream;
    std::string whole;
    QdDeflatedContent joined;
    for (size_t i = 0; i < std::size(parts); ++i) {
        const Segment segment =
            encode(folder / ("part-" + std::to_string(i)), parts[i].text, parts[i].primed ? whole : std::string());
        ASSERT_TRUE(segment.finished) << i;
        EXPECT_EQ(segment.content.size, parts[i].text.size()) << i;
        EXPECT_EQ(segment.content.crc, crcOf(parts[i].text)) << i;
        EXPECT_EQ(inflateRaw(segment.bytes, parts[i].primed ? whole : std::string()), parts[i].text) << i;
        stream += segment.bytes;
        whole += parts[i].text;
        joined.append(segment.content);
    }
    EXPECT_EQ(inflateRaw(stream + kFinalBlock), whole);
    EXPECT_EQ(joined.size, whole.size());
    EXPECT_EQ(joined.crc, crcOf(whole));
}

TEST(QdDeflateEncoderTest, ADictionaryMakesARepeatingPartSmaller) {
    TemporaryFolder folder;
    // What every page repeats, and what only a dictionary lets a part's
    // compressor find: hexadecimal digits that do not repeat within a page.
    std::string shared;
    for (uint32_t value = 1; shared.size() < 4000; value = value * 1103515245u + 12345u) {
        shared += "0123456789abcdef"[(value >> 16) % 16];
    }
    const std::string previous = shared + paragraphs(0, 50);
    const std::string text = shared + paragraphs(50, 50);
    const Segment alone = encode(folder / "alone", text);
    const Segment primed = encode(folder / "primed", text, previous);
    EXPECT_LT(primed.bytes.size() * 2, alone.bytes.size());
    EXPECT_EQ(inflateRaw(primed.bytes, previous), text);
}

// The main part's pattern: its writer compresses some markup itself, then
// takes segments other threads compressed, then writes again. The same markup
// on both sides of a segment catches a compressor whose matches reach across
// it.
TEST(QdDeflateEncoderTest, AWriterJoinsSegmentsBetweenWhatItCompressesItself) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const std::string repeated = paragraphs(0, 50);
    const Segment first = encode(folder / "first", paragraphs(50, 50));
    const Segment second = encode(folder / "second", paragraphs(100, 50), paragraphs(50, 50));

    const auto writer = QdRef<QdXMLFileWriter>::adopt(
        new QdXMLFileWriter(pathString(folder / "main.xml").get(), true, QdFileContent::Deflated));
    EXPECT_EQ(writer->file(), nullptr) << "bytes written past the compressor would corrupt the stream";
    writer->writeBytes(repeated.data(), repeated.size());
    for (const fs::path& segment : {folder / "first", folder / "second"}) {
        FILE* source = fopen(segment.c_str(), "rb");
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(
            writer->appendDeflatedContents(source, segment == folder / "first" ? first.content : second.content));
        fclose(source);
    }
    writer->writeBytes(repeated.data(), repeated.size());
    ASSERT_TRUE(writer->close());

    const std::string expected = "\xEF\xBB\xBF" + repeated + paragraphs(50, 100) + repeated;
    EXPECT_EQ(inflateRaw(readFile(folder / "main.xml") + kFinalBlock), expected);
    EXPECT_EQ(writer->deflatedContent().size, expected.size());
    EXPECT_EQ(writer->deflatedContent().crc, crcOf(expected));

    const auto plain =
        QdRef<QdXMLFileWriter>::adopt(new QdXMLFileWriter(pathString(folder / "plain.xml").get(), false));
    FILE* source = fopen((folder / "first").c_str(), "rb");
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(plain->appendDeflatedContents(source, first.content)) << "a plain file cannot take a segment";
    fclose(source);
    EXPECT_EQ(plain->deflatedContent().size, 0u);
}

}  // namespace qd_deflate_encoder_test
