/*
 * Tests the recognition of font programs by their first bytes and the readers for Type 1, CFF and
 * TrueType data. Most programs are built in memory, by the helpers here and by the cff and
 * truetype builders, and then go through ByteSource to identifyFontStream or through FontFile to a
 * reader. Damaged and oversized inputs check that the code gives up early instead of reading on.
 * The last fixture takes programs out of real PDF files and is skipped when the corpus is not
 * there.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "../reader/DocumentTestSupport.h"
#include "../reader/PdfErrorCapture.h"
#include "CffTestFont.h"
#include "CorpusFolder.h"
#include "FontTestSupport.h"
#include "TrueTypeTestFont.h"
#include "pdf/fonts/FoFiTrueType.h"
#include "pdf/fonts/FoFiType1.h"
#include "pdf/fonts/FoFiType1C.h"
#include "pdf/fonts/FontFileIdentifier.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/Stream.h"

namespace font_file_readers_test {

namespace {

// Feeds a string to code that pulls one byte at a time through a function pointer and a void
// pointer. `reads` counts each request, also those past the end, so a test can tell how far the
// code tried to go.
struct ByteSource {
    std::string bytes;
    size_t next = 0;
    size_t reads = 0;

    static int read(void* data) {
        auto* source = static_cast<ByteSource*>(data);
        ++source->reads;
        // The cast to uint8_t keeps the byte FF at 255; as a signed char it would be -1 and look
        // like the end of the data.
        return source->next < source->bytes.size() ? static_cast<uint8_t>(source->bytes[source->next++]) : -1;
    }
};

FontFileKind identify(const std::string& bytes) {
    ByteSource source{bytes};
    return identifyFontStream(ByteSource::read, &source);
}

// A PFB segment is the byte 80, a type, the length in four bytes with the lowest first, and the
// body. The length is a separate argument so that it can disagree with the body: 999 is written as
// E7 03 00 00 whatever follows.
std::string pfbSegment(int type, const std::string& body, uint32_t length) {
    std::string out{'\x80', static_cast<char>(type)};
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(length >> shift);
    return out + body;
}

std::string pfbSegment(int type, const std::string& body) {
    return pfbSegment(type, body, static_cast<uint32_t>(body.size()));
}

// An OpenType file whose one table is `tag` at offset 28.
std::string openType(const char* tag, const std::string& table) {
    // The header takes 4 + 2 + 6 = 12 bytes and the one table record 16 (tag, checksum, offset,
    // length), which puts the table at 28, the 0x1c written below.
    std::string out = std::string("OTTO") + cff::u16(1) + std::string(6, '\0') + tag + std::string(4, '\0');
    // The upper half of the length is written as 0, so the table must be shorter than 64 KiB.
    out += std::string("\0\0\0\x1c", 4) + cff::u16(0) + cff::u16(static_cast<int>(table.size()));
    return out + table;
}

// A reader with the bytes it borrows.
template <class Reader>
struct FontFile {
    explicit FontFile(std::string data)
        : bytes(std::move(data)),
          reader(Reader::fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()))) {}
    // The reader points into `bytes`, and a copied or moved string may keep its characters
    // elsewhere. Deleting the copy constructor also leaves the class without a move constructor;
    // type1() and type1C() still work because they return a temporary that is built in place.
    FontFile(const FontFile&) = delete;

    Reader* operator->() const { return reader.get(); }
    // Lets the tests compare the wrapper with nullptr to ask whether the bytes were refused.
    bool operator==(std::nullptr_t) const { return !reader; }

    // Must stay declared before `reader`: members are initialised in the order of declaration, and
    // the reader is made from the address of these bytes.
    const std::string bytes;
    const std::unique_ptr<Reader> reader;
};

FontFile<FoFiType1> type1(std::string bytes) {
    return FontFile<FoFiType1>(std::move(bytes));
}

FontFile<FoFiType1C> type1C(std::string bytes) {
    return FontFile<FoFiType1C>(std::move(bytes));
}

// The lines end in LF, CR LF and CR in turn, so a reader must know all three. The encoding has an
// octal code, two entries on one line and the code 300, which lies outside the 256 entries.
const char* const kType1Header =
    "%!PS-AdobeFont-1.0: Test-Font 001\n"
    "/FontMatrix [0.002 0 0.1 0.002 0 0] readonly def\r\n"
    "/FontName /Test-Font def\r"
    "/Encoding 256 array\n"
    "0 1 255 {1 index exch /.notdef put} for\n"
    "dup 8#101 /A put\n"
    "  dup 66 /B put dup 67 /C put\n"
    "dup 300 /Ignored put\n"
    "readonly def\n"
    "currentdict end\n"
    "currentfile eexec\n";

TEST(FontFileIdentifier, TellsFileKindsFromTheirFirstBytes) {
    const std::string pfaText = "%!PS-AdobeFont-1.0: Font 1\n";
    // Cases whose NUL bytes matter give their length, as a plain literal ends at its first NUL
    // when it becomes a std::string. The PFB case with length 5 shows that text beyond the stated
    // length does not count, and the "glyf" case that CFF data is looked for only under the right
    // table tag.
    const std::vector<std::pair<std::string, FontFileKind>> cases = {
        {pfaText, FontFileKind::Type1PFA},
        {"%!FontType1-1.0: Font", FontFileKind::Type1PFA},
        {pfbSegment(1, pfaText), FontFileKind::Type1PFB},
        {pfbSegment(1, "%!FontType1-1.0"), FontFileKind::Type1PFB},
        {pfbSegment(1, "%!FontType1", 5), FontFileKind::Unknown},
        {std::string("\0\1\0\0\0\x0c", 6), FontFileKind::TrueType},
        {"true\0\0", FontFileKind::TrueType},
        {"ttcf\0\1", FontFileKind::TrueTypeCollection},
        {cff::eightBitFont(), FontFileKind::CFF8Bit},
        {cff::cidFont(), FontFileKind::CFFCID},
        {"\x05" + cff::eightBitFont(), FontFileKind::CFF8Bit},
        {openType("CFF ", cff::eightBitFont()), FontFileKind::OpenTypeCFF8Bit},
        {openType("CFF ", cff::cidFont()), FontFileKind::OpenTypeCFFCID},
        {openType("glyf", cff::cidFont()), FontFileKind::Unknown},
        {std::string("\1\0\4\1", 4), FontFileKind::Unknown},
        {"<html>", FontFileKind::Unknown},
        {"", FontFileKind::Unknown},
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(identify(cases[i].first), cases[i].second) << "case " << i;
}

TEST(FontFileIdentifier, DoesNotFollowOffsetsBeyondTheFileSizeBound) {
    // A table directory pointing at a CFF table 2 GB away: the reader stops
    // at the bound instead of decoding up to it.
    std::string file = std::string("OTTO") + cff::u16(1) + std::string(6, '\0') + "CFF " + std::string(4, '\0');
    // The offset field holds 0x7ffff000, far beyond the 28 bytes of the file.
    file += std::string("\x7f\xff\xf0\x00", 4) + std::string(4, '\0');
    ByteSource source{file};
    EXPECT_EQ(identifyFontStream(ByteSource::read, &source), FontFileKind::Unknown);
    // Requests past the end are counted too, so code that walked up to the offset would exceed
    // this by far.
    EXPECT_LT(source.reads, 100u);
}

TEST(FontFileIdentifier, AnswersNoMemoryWhenTheSourceRunsOut) {
    // A lambda without captures converts to the function pointer that is needed. The exception
    // must be turned into a result and not leave identifyFontStream.
    const auto failing = [](void*) -> int { throw std::bad_alloc(); };
    EXPECT_EQ(identifyFontStream(failing, nullptr), FontFileKind::NoMemory);
}

TEST(StreamReader, ReadsForwardThroughItsWindowButNeverBack) {
    std::string bytes;
    // 251 is prime, so the pattern does not line up with block sizes such as 256 or 1024, and a
    // byte taken from the wrong block shows as a wrong value.
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 251);
    ByteSource source{bytes};
    StreamReader reader(ByteSource::read, &source, 4096);
    int value = 0;
    // The order of these reads matters. Position 10 is readable at first, but once the reader has
    // gone on to 3000 the same position gives -1, as the source cannot be rewound.
    EXPECT_EQ(reader.getByte(10), 10);
    ASSERT_TRUE(reader.getU16BE(1000, value));
    EXPECT_EQ(value, (1000 % 251) << 8 | (1001 % 251));
    EXPECT_EQ(reader.getByte(3000), 3000 % 251);
    EXPECT_EQ(reader.getByte(10), -1) << "before the window";
    EXPECT_EQ(reader.getByte(4095), 4095 % 251);
    // The source has 5000 bytes, so it is the limit of 4096 and not the end of the data that stops
    // this read. The last position allowed is 4095.
    EXPECT_EQ(reader.getByte(4096), -1) << "beyond the limit";
    int negative = 0;
    ByteSource signedSource{std::string("\xff\xff\xff\xfe", 4)};
    StreamReader signedReader(ByteSource::read, &signedSource, 100);
    ASSERT_TRUE(signedReader.getS32BE(0, negative));
    EXPECT_EQ(negative, -2);
}

TEST(FoFiType1, ReadsNameEncodingAndMatrixFromAPFAFile) {
    // Binary bytes follow "eexec", as in a real file, and must not disturb what was read before
    // them. The literal is split because the "b" of "binary" would otherwise belong to the hex
    // escape.
    const auto font = type1(kType1Header + std::string("\x8f\x12"
                                                       "binary"));
    ASSERT_STREQ(font->fontName(), "Test-Font");
    const char* const* encoding = font->encodingNames();
    ASSERT_NE(encoding, nullptr);
    // 8#101 is 1 * 64 + 0 * 8 + 1 = 65 in decimal, the code of "A".
    EXPECT_STREQ(encoding[65], "A") << "octal code 8#101";
    EXPECT_STREQ(encoding[66], "B");
    EXPECT_STREQ(encoding[67], "C") << "second group on one line";
    // A code set only by the loop that fills the array with .notdef has a null name.
    EXPECT_EQ(encoding[68], nullptr);
    const std::array<double, 6> expected{0.002, 0, 0.1, 0.002, 0, 0};
    EXPECT_EQ(font->fontMatrix(), expected);
}

TEST(FoFiType1, UnwrapsPFBSegmentsUpToTheFirstIncompleteOne) {
    const std::string text = kType1Header;
    // The six header bytes of each segment must be taken out, or they would end up in the middle
    // of the joined text.
    const auto whole = type1(pfbSegment(1, text) + pfbSegment(2, "\x01\x02\x03") + pfbSegment(1, "cleartomark"));
    EXPECT_STREQ(whole->fontName(), "Test-Font");
    EXPECT_STREQ(whole->encodingNames()[66], "B");
    // The second segment claims more bytes than follow: only the first counts.
    const auto cut =
        type1(pfbSegment(1, "/FontName /First def\n") + pfbSegment(1, "/Encoding StandardEncoding def\n", 999));
    EXPECT_STREQ(cut->fontName(), "First");
    EXPECT_EQ(cut->encodingNames(), nullptr);
}

TEST(FoFiType1, FindsTheStandardEncodingAndNothingInOtherData) {
    const auto standard = type1("%!FontType1\n/FontName /S def\n/Encoding StandardEncoding def\n");
    ASSERT_NE(standard->encodingNames(), nullptr);
    EXPECT_STREQ(standard->encodingNames()[0x41], "A");
    // Code 27 is where StandardEncoding differs from ASCII, which has a straight quote there, so
    // this tells the two tables apart.
    EXPECT_STREQ(standard->encodingNames()[0x27], "quoteright");
    const auto empty = type1(std::string(4000, '\n') + "/FontName /TooLate def\n");
    EXPECT_EQ(empty->fontName(), nullptr) << "only the first 100 lines are examined";
    EXPECT_EQ(empty->encodingNames(), nullptr);
    // Without a /FontMatrix the reader answers with the usual matrix of 1000 units to the em.
    const std::array<double, 6> defaultMatrix{0.001, 0, 0, 0.001, 0, 0};
    EXPECT_EQ(empty->fontMatrix(), defaultMatrix);
}

TEST(FoFiType1C, ReadsNameMatrixEncodingAndPrivateDictionary) {
    const auto font = type1C(cff::eightBitFont());
    ASSERT_FALSE(font == nullptr);
    EXPECT_STREQ(font->fontName(), "TestCFF");
    EXPECT_FALSE(font->isCIDFont());
    EXPECT_EQ(font->glyphCount(), 4);
    EXPECT_DOUBLE_EQ(font->fontMatrix()[0], 0.002);
    EXPECT_DOUBLE_EQ(font->fontMatrix()[3], 0.002);
    const char* const* encoding = font->encodingNames();
    ASSERT_NE(encoding, nullptr);
    EXPECT_STREQ(encoding[0x41], "A");
    EXPECT_STREQ(encoding[0x42], "B");
    // CFF numbers its predefined strings 0 to 390, so 391 is the first string of the font itself.
    EXPECT_STREQ(encoding[0x43], "Custom1") << "a string of the String INDEX";
    EXPECT_STREQ(encoding[0x61], "Extra") << "from the supplement";
    EXPECT_EQ(encoding[0x44], nullptr);
    ASSERT_EQ(font->privateDicts().size(), 1u);
    const CffPrivateDict& privateDict = font->privateDicts()[0];
    // The dictionary holds -10, 10, 500, 10, each number after the first being the distance from
    // the one before: -10, then -10 + 10 = 0, 0 + 500 = 500 and 500 + 10 = 510.
    EXPECT_EQ(privateDict.blueValues, (std::vector<int>{-10, 0, 500, 510})) << "delta-coded";
    // The operand 50 counts from the start of the private dictionary, and the reader gives the
    // offset with that start added.
    EXPECT_EQ(privateDict.subrsOffset, font->topDict().privateOffset + 50);
    // The test font sets neither this value nor the underline position, so both checks see the
    // defaults of the CFF format.
    EXPECT_DOUBLE_EQ(privateDict.blueScale, 0.039625);
    EXPECT_EQ(font->topDict().underlinePosition, -100);
}

TEST(FoFiType1C, ReadsACIDKeyedFontAndSkipsAStrayFirstByte) {
    const auto font = type1C("\x7f" + cff::cidFont());
    ASSERT_FALSE(font == nullptr);
    EXPECT_STREQ(font->fontName(), "TestCID");
    EXPECT_TRUE(font->isCIDFont());
    EXPECT_EQ(font->encodingNames(), nullptr);
    EXPECT_EQ(font->privateDicts().size(), 2u);
    // The FDSelect ranges start at glyphs 0 and 2 and end before 4, so glyph 1 falls in the first
    // and glyph 3 in the second.
    EXPECT_EQ(font->fontDictForGlyph(1), 0);
    EXPECT_EQ(font->fontDictForGlyph(3), 1);
    // The charset has one range that starts at CID 1 and goes on for two more, so glyphs 1 to 3
    // have CIDs 1 to 3. Glyph 4 does not exist and gives -1.
    EXPECT_EQ(font->charsetEntry(2), 2) << "the glyph's CID";
    EXPECT_EQ(font->charsetEntry(4), -1);
}

// A CID-keyed font whose font dictionaries all point at one 64 KiB private
// dictionary: up to 1 MiB of private data in all is read, more refuses the
// font rather than reading the same bytes again for every dictionary.
TEST(FoFiType1C, BoundsThePrivateDataReadForAllFontDictionaries) {
    // Each pair of an operand and an operator takes two bytes, so the loop writes 32768 pairs, all
    // setting the same value, which stdHW must show as 70 below.
    std::string privateDict;
    while (privateDict.size() < 64 * 1024) privateDict += cff::smallInt(70) + cff::op(10);
    const auto cidFontSharing = [&](int fontDictCount) {
        cff::Parts parts;
        parts.strings = {"Adobe", "Identity"};
        parts.topDict = cff::longInt(391) + cff::longInt(392) + cff::smallInt(0) + cff::op(0x0C1E);
        parts.privateDict = privateDict;
        parts.fontDicts.assign(static_cast<size_t>(fontDictCount), "");
        parts.fontDictsSharePrivate = true;
        return cff::build(parts);
    };
    // 16 dictionaries of 64 KiB make exactly 1 MiB, which is still accepted; 17 in the loop below
    // are the first to exceed it.
    for (const int count : {1, 16}) {
        PdfErrorCapture errors;
        const auto font = type1C(cidFontSharing(count));
        ASSERT_FALSE(font == nullptr) << count;
        ASSERT_EQ(font->privateDicts().size(), static_cast<size_t>(count));
        EXPECT_DOUBLE_EQ(font->privateDicts().back().stdHW, 70) << count;
        EXPECT_EQ(errors.count("private dictionary"), 0) << count;
    }
    for (const int count : {17, 1000}) {
        // A new capture for each count keeps the messages of one font out of the next one's total.
        // It must exist before the font is read.
        PdfErrorCapture errors;
        EXPECT_TRUE(type1C(cidFontSharing(count)) == nullptr) << count;
        // Exactly one message, even with 1000 dictionaries, so reading stops at the first one over
        // the bound.
        EXPECT_EQ(errors.count("Too much private dictionary data in CFF font"), 1) << count;
    }
}

TEST(FoFiTrueType, GivesEachGlyphTheLowestCodeOfItsUnicodeCmap) {
    // Glyph 5 has two codes, 0x41 and 0xC5, and must come out with the lower one.
    const std::string format4 = truetype::withCmap({{u'A', 5}, {u'B', 6}, {u'\u00C5', 5}});
    const auto font =
        FoFiTrueType::fromBytes(reinterpret_cast<const uint8_t*>(format4.data()), static_cast<int>(format4.size()));
    ASSERT_NE(font, nullptr);
    // The index is the glyph number, and 0 means that no code leads to the glyph. The vector ends
    // at the highest glyph mapped, here 6.
    EXPECT_EQ(font->unicodeByGlyph(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 'A', 'B'}));

    const std::string format12 =
        truetype::withTable("cmap", truetype::cmapOf(truetype::format12({{0x1F600, 0x1F601, 2}}, 1)));
    const auto wide =
        FoFiTrueType::fromBytes(reinterpret_cast<const uint8_t*>(format12.data()), static_cast<int>(format12.size()));
    ASSERT_NE(wide, nullptr);
    // The range gives its first code to glyph 2 and the next to glyph 3. Codes above FFFF stay
    // single values and are not split into surrogates.
    EXPECT_EQ(wide->unicodeByGlyph(), (std::vector<uint32_t>{0, 0, 0x1F600, 0x1F601}));
}

TEST(FoFiTrueType, HostileCmapsStayBounded) {
    // In turn: a range over all of Unicode, a huge number in the second argument, a subtable cut
    // after 20 bytes, and a font without a cmap. A bad cmap does not refuse the font; the list of
    // glyphs just has to stay within kMaxGlyphs.
    const std::vector<std::string> programs = {
        truetype::withTable("cmap", truetype::cmapOf(truetype::format12({{0, 0x10FFFF, 1}}, 1))),
        truetype::withTable("cmap", truetype::cmapOf(truetype::format12({{0x41, 0x41, 1}}, 0xFFFFFFFF))),
        truetype::withTable("cmap", truetype::cmapOf(truetype::format4({{u'A', 1}}).substr(0, 20))),
        truetype::withTable("head", std::string(54, '\0')),
    };
    for (const std::string& program : programs) {
        const auto font =
            FoFiTrueType::fromBytes(reinterpret_cast<const uint8_t*>(program.data()), static_cast<int>(program.size()));
        ASSERT_NE(font, nullptr);
        EXPECT_LE(font->unicodeByGlyph().size(), static_cast<size_t>(FoFiTrueType::kMaxGlyphs));
    }
    const std::string notAFont = "%!PS-AdobeFont-1.0";
    // Only the first four bytes, "%!PS", are handed over, and they are not a TrueType signature.
    EXPECT_EQ(FoFiTrueType::fromBytes(reinterpret_cast<const uint8_t*>(notAFont.data()), 4), nullptr);
}

TEST(FoFiType1C, RejectsDamagedData) {
    // Also the base for the loop at the end, which cuts it at each third length. That loop has no
    // expectation on the result, since a cut font may or may not still parse; it only has to come
    // back.
    const std::string good = cff::eightBitFont();
    EXPECT_TRUE(type1C(good.substr(0, good.size() / 2)) == nullptr) << "cut short";
    EXPECT_TRUE(type1C("") == nullptr);
    cff::Parts parts;
    parts.topDict = cff::longInt(391) + cff::op(0);
    // The builder still writes the CharStrings INDEX but leaves its offset out of the Top DICT, so
    // the font is refused for the missing entry and not for missing bytes.
    parts.withCharStrings = false;
    EXPECT_TRUE(type1C(cff::build(parts)) == nullptr) << "no CharStrings";
    // Every byte cut at every position either parses or fails cleanly.
    for (size_t length = 0; length < good.size(); length += 3) type1C(good.substr(0, length));
}

// Embedded programs of corpus files, read as the fonts read them.
class CorpusFontFile : public ::testing::Test {
protected:
    // Gives the decoded bytes of the stream object `number`, or an empty string if the document
    // does not open or the object is not a stream. The tests therefore assert that the result is
    // not empty before they use it.
    std::string decodedObject(const char* file, int number) {
        // Kept in a member, so the document outlives the fetched object, which is local. The next
        // call replaces it, which does no harm to earlier results, as these are strings of their
        // own.
        document_ = std::make_unique<PdfCoreDocument>();
        document_->initWithFileName(std::make_unique<PdfByteString>((corpusPath("pdfjs") / file).c_str()), nullptr,
                                    nullptr, nullptr);
        if (!document_->isOk()) return {};
        PdfObjectValue object;
        document_->crossRefTable()->fetchObject(number, 0, object, 0);
        return object.isStream() ? readAll(*object.streamValue()) : std::string();
    }

private:
    std::unique_ptr<PdfCoreDocument> document_;
};

TEST_F(CorpusFontFile, ReadsAType1AndACFFProgram) {
    QD_SKIP_WITHOUT_CORPUS("pdfjs/issue1453.pdf", "pdfjs/font_ascent_descent.pdf", "pdfjs/cid_cff.pdf");
    const std::string pfa = decodedObject("issue1453.pdf", 18);
    ASSERT_FALSE(pfa.empty());
    EXPECT_EQ(identify(pfa), FontFileKind::Type1PFA);
    const auto type1Font = type1(pfa);
    // The subset tag before "+" stays in the name; taking it off is left to the font name lookups.
    EXPECT_STREQ(type1Font->fontName(), "EWTSNC+AvantGarde-Book");
    EXPECT_STREQ(type1Font->encodingNames()[0x41], "A");

    const std::string cffBytes = decodedObject("font_ascent_descent.pdf", 18);
    ASSERT_FALSE(cffBytes.empty());
    EXPECT_EQ(identify(cffBytes), FontFileKind::CFF8Bit);
    const auto cffFont = type1C(cffBytes);
    ASSERT_FALSE(cffFont == nullptr);
    EXPECT_STREQ(cffFont->fontName(), "JBJHKD+T1163");
    // This font has 2048 units to the em instead of 1000, so the value must come from the font's
    // own matrix and cannot be the default.
    EXPECT_DOUBLE_EQ(cffFont->fontMatrix()[0], 1.0 / 2048);

    const std::string cid = decodedObject("cid_cff.pdf", 13);
    ASSERT_FALSE(cid.empty());
    EXPECT_EQ(identify(cid), FontFileKind::CFFCID);
    const auto cidFont = type1C(cid);
    ASSERT_FALSE(cidFont == nullptr);
    EXPECT_TRUE(cidFont->isCIDFont());
    EXPECT_STREQ(cidFont->fontName(), "ERGTBC+NeoSansIntel");
}

}  // namespace

}  // namespace font_file_readers_test
