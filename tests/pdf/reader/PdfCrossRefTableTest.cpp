/*
 * Tests how a PDF's cross-reference data leads from object numbers to objects, on small files
 * built in memory. A test writes objects and sections through a PdfFileBuilder, whose positions go
 * into links such as Prev and XRefStm, and hands the bytes to TableOver, which loads a table from
 * them, with or without a rebuild. Objects are then fetched through that table and judged by
 * value, kind or null. Where messages are counted, the PdfErrorCapture is made before the step
 * expected to report them.
 */
#include "pdf/reader/PdfCrossRefTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"
#include "ReaderTestSupport.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"

namespace pdf_cross_ref_table_test {

namespace {

// A table read from bytes in memory, as a document reads it from its file.
class TableOver {
public:
    // A failed load is kept as a result rather than asserted, because some tests expect it. The
    // table gets a plain pointer to the stream, so this object keeps the stream alive for later
    // fetches.
    explicit TableOver(const std::string& bytes, bool repair = false) : file_(memoryStream(bytes)) {
        ok_ = table_.initWithStream(file_.get(), repair);
    }

    bool ok() const { return ok_; }
    PdfCrossRefTable& table() { return table_; }
    PdfObjectValue fetch(int number, int generation = 0) {
        PdfObjectValue value;
        table_.fetchObject(number, generation, value, 0);
        return value;
    }
    // A value that is no string gives its kind's name in parentheses, so a missing object compares
    // as "(Null)" and stringValue() is not called on it.
    std::string text(int number) {
        const PdfObjectValue value = fetch(number);
        return value.isString() ? value.stringValue()->data() : "(" + std::string(value.kindName()) + ")";
    }

private:
    // Declared ahead of the table so that it is destroyed after it: members go in reverse order.
    std::unique_ptr<MemStream> file_;
    PdfCrossRefTable table_;
    bool ok_;
};

// Nothing is escaped, so the text must hold no backslash and no unbalanced parenthesis.
std::string quoted(const std::string& text) {
    return "(" + text + ")";
}

// Catalog 1 and page tree 2, direct in the file.
void addCatalog(PdfFileBuilder& file) {
    file.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    file.addObject(2, "<</Type /Pages /Kids [] /Count 0>>");
}

}  // namespace

TEST(PdfCrossRefTableTest, ClassicTableGivesObjectsByNumberAndGeneration) {
    PdfFileBuilder file;
    addCatalog(file);
    file.addObject(3, "42");
    file.addObject(4, quoted("four"), 2);
    file.addXRefTable("/Size 5 /Root 1 0 R");
    TableOver over(file.bytes());

    ASSERT_TRUE(over.ok());
    EXPECT_EQ(over.table().errorCode(), 0);
    EXPECT_EQ(over.table().rootNumber(), 1);
    EXPECT_EQ(over.table().rootGeneration(), 0);
    EXPECT_EQ(over.table().largestObjectNumber(), 4);
    EXPECT_EQ(over.fetch(3).integerValue(), 42);
    EXPECT_EQ(over.fetch(4, 2).stringValue()->compareToCString("four"), 0);
    EXPECT_EQ(over.fetch(4, 0).stringValue()->compareToCString("four"), 0)
        << "a reference whose generation differs from the entry's still means the object";
    EXPECT_TRUE(over.fetch(0).isNull()) << "a free entry";
    EXPECT_TRUE(over.fetch(9).isNull()) << "a number beyond the entries";
    EXPECT_TRUE(over.fetch(-1).isNull());
    // References in the trailer resolve through the table.
    PdfObjectValue root;
    over.table().trailerDictionary().dictionaryValue()->valueForKey("Root", root);
    EXPECT_TRUE(root.isDictionary());
}

TEST(PdfCrossRefTableTest, TheLastStartXRefOfTheFileIsUsed) {
    PdfFileBuilder file;
    addCatalog(file);
    // Position 5 is no section, so the load succeeds only if the search settles on the startxref
    // written after this one.
    file.addRaw("startxref\n5\n%%EOF\n");
    file.addXRefTable("/Size 3 /Root 1 0 R");
    TableOver over(file.bytes());
    EXPECT_TRUE(over.ok());
    EXPECT_TRUE(over.fetch(2).isDictionary());
}

TEST(PdfCrossRefTableTest, TheNewestSectionOfAnIncrementalUpdateWins) {
    PdfFileBuilder file;
    addCatalog(file);
    file.addObject(5, quoted("original"));
    file.addObject(6, quoted("untouched"));
    // Goes into the second trailer as Prev. Object 6 is not written again after this section, so
    // its text shows that older objects stay reachable.
    const int64_t first = file.addXRefTable("/Size 7 /Root 1 0 R");
    file.addObject(5, quoted("updated"));
    file.addXRefTable("/Size 7 /Root 1 0 R /Prev " + std::to_string(first));
    TableOver over(file.bytes());

    ASSERT_TRUE(over.ok());
    EXPECT_EQ(over.text(5), "updated");
    EXPECT_EQ(over.text(6), "untouched");
    // The newest trailer is the table's.
    PdfObjectValue prev;
    over.table().trailerDictionary().dictionaryValue()->rawValueForKey("Prev", prev);
    EXPECT_EQ(prev.integerValue(), first);
}

TEST(PdfCrossRefTableTest, APrevGivenAsAReferenceNamesAPosition) {
    PdfFileBuilder file;
    addCatalog(file);
    // Makes the section start at position 123, as the assertion confirms. The file has no object
    // 123, so "/Prev 123 0 R" works only if the reference's number is taken as the position.
    file.padTo(123);
    ASSERT_EQ(file.addXRefTable("/Size 3 /Root 1 0 R"), 123);
    file.addObject(3, quoted("newer"));
    file.addXRefTable("/Size 4 /Root 1 0 R /Prev 123 0 R");
    TableOver over(file.bytes());
    ASSERT_TRUE(over.ok());
    EXPECT_TRUE(over.fetch(1).isDictionary());
    EXPECT_EQ(over.text(3), "newer");
}

TEST(PdfCrossRefTableTest, ChainsThatLeadBackEndWithOneWarning) {
    struct Case {
        const char* name;
        bool streams;
        bool throughTwoSections;
    };
    for (const Case& c :
         {Case{"classic, Prev names itself", false, false}, Case{"classic, two sections name each other", false, true},
          Case{"stream, Prev names itself", true, false}, Case{"stream, two sections name each other", true, true}}) {
        SCOPED_TRACE(c.name);
        PdfFileBuilder file;
        addCatalog(file);
        // The older section has to name the newest before that one exists, so the position is
        // fixed in advance, the file is padded up to it, and an assertion checks that the section
        // began there.
        constexpr int64_t kNewest = 1000;
        const std::string prevOfOlder = "/Prev " + std::to_string(c.throughTwoSections ? kNewest : 0);
        int64_t older = 0;
        if (c.throughTwoSections) {
            older = c.streams ? file.addXRefStream(9, "/Root 1 0 R " + prevOfOlder, false)
                              : file.addXRefTable("/Size 3 /Root 1 0 R " + prevOfOlder);
        }
        file.addObject(3, quoted("three"));
        if (c.throughTwoSections) file.padTo(kNewest);
        // The next section begins where the file ends now, so this is also the value for a Prev
        // that names its own section.
        const int64_t newest = file.size();
        const std::string prev = "/Prev " + std::to_string(c.throughTwoSections ? older : newest);
        if (c.streams) {
            file.addXRefStream(10, "/Root 1 0 R " + prev);
        } else {
            file.addXRefTable("/Size 4 /Root 1 0 R " + prev);
        }
        if (c.throughTwoSections) {
            ASSERT_EQ(newest, kNewest);
        }

        PdfErrorCapture errors;
        TableOver over(file.bytes());
        EXPECT_TRUE(over.ok());
        // The repeated section ends the chain with a single message, and what was read up to there
        // stays usable.
        EXPECT_EQ(errors.count("Infinite loop in xref table"), 1);
        EXPECT_EQ(over.text(3), "three");
        EXPECT_TRUE(over.fetch(2).isDictionary());
    }
}

TEST(PdfCrossRefTableTest, AnXRefStmNamingASectionAlreadyReadIsNotFollowed) {
    PdfFileBuilder file;
    addCatalog(file);
    const int64_t xref = file.size();
    file.addXRefTable("/Size 3 /Root 1 0 R /XRefStm " + std::to_string(xref));
    TableOver over(file.bytes());
    ASSERT_TRUE(over.ok());
    EXPECT_TRUE(over.fetch(2).isDictionary());
}

TEST(PdfCrossRefTableTest, AFreeListHeadNumberedOneIsTakenAsObjectZero) {
    PdfFileBuilder file;
    addCatalog(file);
    const int64_t xref = file.size();
    char table[128];
    // The header says "1 3", but the first entry is the head of the free list, with generation
    // 65535. Taken literally, object 1 would be free and its offset would belong to object 2, so
    // the numbers have to shift down by one, to 0, 1 and 2. An entry is 20 bytes: ten digits, a
    // space, five digits, a space, the letter and a two-byte line end.
    snprintf(table, sizeof table, "xref\n1 3\n0000000000 65535 f \n%010lld 00000 n \n%010lld 00000 n \n",
             static_cast<long long>(file.offsetOf(1)), static_cast<long long>(file.offsetOf(2)));
    file.addRaw(std::string(table) + "trailer\n<</Size 3 /Root 1 0 R>>\n");
    file.addStartXRef(xref);
    TableOver over(file.bytes());
    ASSERT_TRUE(over.ok());
    EXPECT_TRUE(over.fetch(1).isDictionary());
    EXPECT_TRUE(over.fetch(2).isDictionary());
    EXPECT_EQ(over.table().entryAt(0)->type, PdfCrossRefEntry::Free);
    EXPECT_EQ(over.table().entryAt(0)->generation, 65535);
}

TEST(PdfCrossRefTableTest, ACrossReferenceStreamWithoutIndexCoversZeroToSize) {
    // With width 2 an entry is 1 + 2 + 1 = 4 bytes, as the data below is laid out. Nine bytes are
    // more than a 64-bit integer holds, and that table is expected to fail as damaged.
    for (const int middleWidth : {2, 9}) {
        SCOPED_TRACE(middleWidth);
        PdfFileBuilder file;
        addCatalog(file);
        const int64_t xref = file.size();
        // Entry 0, of type 0 for a free object. Without the explicit length the string would end
        // at the first zero byte.
        std::string data("\0\0\0\0", 4);
        for (int number = 1; number <= 3; ++number) {
            const int64_t offset = number == 3 ? xref : file.offsetOf(number);
            // Type 1, the offset with its high byte first, and generation 0. Entry 3 describes the
            // cross-reference stream itself, which is why it takes xref as its offset.
            data += std::string{'\1', static_cast<char>(offset >> 8), static_cast<char>(offset), '\0'};
        }
        file.addStreamRaw(3,
                          "/Type /XRef /Size 4 /Root 1 0 R /W [1 " + std::to_string(middleWidth) + " 1] /Length " +
                              std::to_string(data.size()),
                          data);
        file.addStartXRef(xref);
        TableOver over(file.bytes());
        if (middleWidth == 9) {
            EXPECT_FALSE(over.ok());
            EXPECT_EQ(over.table().errorCode(), PdfCrossRefTable::kDamaged);
            continue;
        }
        ASSERT_TRUE(over.ok());
        EXPECT_EQ(over.table().entryCount(), 4);
        EXPECT_TRUE(over.fetch(2).isDictionary());
        EXPECT_TRUE(over.fetch(3).isStream());
    }
}

TEST(PdfCrossRefTableTest, AHybridFileReadsTheStreamNamedByXRefStm) {
    PdfFileBuilder file;
    // Object 3 is written nowhere but inside object stream 4, so fetching it shows that XRefStm
    // was followed.
    file.addObjectStream(4, {{3, quoted("compressed")}});
    const int64_t stream = file.addXRefStream(5, "", false);
    addCatalog(file);
    file.addXRefTable("/Size 6 /Root 1 0 R /XRefStm " + std::to_string(stream));
    TableOver over(file.bytes());
    ASSERT_TRUE(over.ok());
    EXPECT_EQ(over.text(3), "compressed");
    EXPECT_TRUE(over.fetch(1).isDictionary());
    // The classic trailer, read first, stays the table's.
    EXPECT_FALSE(over.table().trailerDictionary().dictionaryValue()->isOfType("XRef"));
}

TEST(PdfCrossRefTableTest, TheStreamNamedByXRefStmIsReadBeforeOlderSections) {
    PdfFileBuilder file;
    addCatalog(file);
    file.addObject(3, quoted("older"));
    const int64_t older = file.addXRefTable("/Size 4 /Root 1 0 R");
    file.addObject(3, quoted("newer"));
    const int64_t stream = file.addXRefStream(4, "", false);
    // Prev stands ahead of XRefStm, so the expected order cannot come from the order of the keys.
    // Were Prev followed first, the older copy of object 3 would take the entry, since the section
    // read first wins.
    file.addXRefTable("/Size 5 /Root 1 0 R /Prev " + std::to_string(older) + " /XRefStm " + std::to_string(stream));
    TableOver over(file.bytes());
    ASSERT_TRUE(over.ok());
    EXPECT_EQ(over.text(3), "newer");
    EXPECT_TRUE(over.fetch(2).isDictionary());
}

// Each classic section names the one written before it with XRefStm, so the
// chain is as deep as the file has sections.
TEST(PdfCrossRefTableTest, AnXRefStmChainThousandsOfSectionsDeepIsReadInFull) {
    // A reader that nested one call per section would go 50000 calls deep here, which can exhaust
    // the stack.
    constexpr int kSections = 50000;
    constexpr int kFirstNumber = 3;
    PdfFileBuilder file;
    addCatalog(file);
    int64_t previousSection = -1;
    for (int i = 0; i < kSections; ++i) {
        // The last section, where the load starts, gets a second copy of object 3, whose first
        // copy belongs to section 0, so both ends of the chain compete for one number.
        if (i == kSections - 1) file.addObject(kFirstNumber, quoted("newest"));
        file.addObject(kFirstNumber + i, quoted("section " + std::to_string(i)));
        std::string trailer = "/Size " + std::to_string(kFirstNumber + kSections) + " /Root 1 0 R";
        if (previousSection >= 0) trailer += " /XRefStm " + std::to_string(previousSection);
        previousSection = file.addXRefTable(trailer);
    }
    PdfErrorCapture errors;
    TableOver over(file.bytes());
    ASSERT_TRUE(over.ok());
    EXPECT_TRUE(over.fetch(2).isDictionary()) << "from the deepest section";
    EXPECT_EQ(over.text(kFirstNumber), "newest") << "the section read first wins";
    EXPECT_EQ(over.text(kFirstNumber + 1), "section 1");
    EXPECT_EQ(over.text(kFirstNumber + kSections / 2), "section " + std::to_string(kSections / 2));
    EXPECT_EQ(over.text(kFirstNumber + kSections - 1), "section " + std::to_string(kSections - 1));
    EXPECT_EQ(errors.count("Infinite loop in xref table"), 0);
}

TEST(PdfCrossRefTableTest, XRefStmChainsThatLeadBackEnd) {
    struct Case {
        const char* name;
        const char* newestLinks;  // %lld is the older section's position
        const char* olderLinks;   // %lld is the newest section's position
        // A link back from an older section reached through XRefStm ends without a message, while
        // a Prev in the newest section that names one already read through XRefStm is reported.
        int loopWarnings;
    };
    for (const Case& c : {Case{"two sections name each other", "/XRefStm %lld", "/XRefStm %lld", 0},
                          Case{"the older names the newest", "/XRefStm %lld", "/Prev %lld", 0},
                          Case{"Prev and XRefStm name the same section", "/XRefStm %lld /Prev %lld", "", 1}}) {
        SCOPED_TRACE(c.name);
        // Both positions are fixed in advance because the older section may have to name the
        // newest before it is written; the assertions confirm where the sections began.
        constexpr int64_t kOlder = 1000;
        constexpr int64_t kNewest = 2000;
        char links[64];
        PdfFileBuilder file;
        addCatalog(file);
        file.addObject(3, quoted("older"));
        file.padTo(kOlder);
        snprintf(links, sizeof links, c.olderLinks, static_cast<long long>(kNewest));
        ASSERT_EQ(file.addXRefTable("/Size 5 /Root 1 0 R " + std::string(links)), kOlder);
        file.addObject(4, quoted("newest"));
        file.padTo(kNewest);
        // The position is passed twice for the case with two conversions; a format with fewer
        // ignores the extra argument.
        snprintf(links, sizeof links, c.newestLinks, static_cast<long long>(kOlder), static_cast<long long>(kOlder));
        ASSERT_EQ(file.addXRefTable("/Size 5 /Root 1 0 R " + std::string(links)), kNewest);

        PdfErrorCapture errors;
        TableOver over(file.bytes());
        ASSERT_TRUE(over.ok());
        EXPECT_EQ(over.text(3), "older");
        EXPECT_EQ(over.text(4), "newest");
        EXPECT_EQ(errors.count("Infinite loop in xref table"), c.loopWarnings);
    }
}

TEST(PdfCrossRefTableTest, ObjectsComeOutOfObjectStreamsOnlyUnderTheirOwnNumber) {
    PdfFileBuilder file;
    file.addObjectStream(3, {{1, "<</Type /Catalog /Pages 2 0 R>>"}, {2, "<</Type /Pages /Kids [] /Count 0>>"}});
    file.addObjectStream(4, {{5, quoted("five")}});
    // The arguments are the object's number, the stream's number and the index in it. Stream 3
    // holds two objects, at indexes 0 and 1, so entry 6 points at another object's place and entry
    // 7 past the end.
    file.addCompressedEntry(6, 3, 0);
    file.addCompressedEntry(7, 3, 5);
    file.addXRefStream(8, "/Root 1 0 R");
    TableOver over(file.bytes());
    ASSERT_TRUE(over.ok());
    EXPECT_TRUE(over.fetch(1).isDictionary());
    EXPECT_TRUE(over.fetch(2).isDictionary());
    EXPECT_EQ(over.text(5), "five");
    EXPECT_TRUE(over.fetch(1).isDictionary()) << "the stream parsed again after another was cached";
    EXPECT_TRUE(over.fetch(6).isNull()) << "index 0 of stream 3 holds object 1";
    EXPECT_TRUE(over.fetch(7).isNull()) << "an index beyond the stream's objects";
}

TEST(PdfCrossRefTableTest, ObjectStreamsThatNeedTheirOwnObjectsGiveNullAndEnd) {
    struct Case {
        const char* name;
        const char* dictionary;  // %d is the data's length
        bool readable;
    };
    // Object 1 is "(one)", object 9 the number 2.
    const std::string data = "1 0 9 6 (one) 2\n";
    // With N or First given as object 9, opening stream 3 needs a value that lies inside stream 3,
    // so its objects come out as null. A Length that leads back the same way must not prevent
    // reading.
    for (const Case& c : {Case{"N inside the stream", "/Type /ObjStm /N 9 0 R /First 8 /Length %d", false},
                          Case{"First inside the stream", "/Type /ObjStm /N 2 /First 9 0 R /Length %d", false},
                          Case{"Length inside the stream", "/Type /ObjStm /N 2 /First 8 /Length 9 0 R", true}}) {
        SCOPED_TRACE(c.name);
        PdfFileBuilder file;
        char dictionary[128];
        snprintf(dictionary, sizeof dictionary, c.dictionary, static_cast<int>(data.size()));
        // The data's header "1 0 9 6 " takes 8 bytes, hence First 8. Offsets count from there:
        // object 1 is at 0 and, since "(one) " is 6 bytes, object 9 is at 6.
        file.addStreamRaw(3, dictionary, data);
        file.addCompressedEntry(1, 3, 0);
        file.addCompressedEntry(9, 3, 1);
        file.addCompressedEntry(7, 7, 0);
        file.addXRefStream(8, "/Root 1 0 R");
        TableOver over(file.bytes());
        ASSERT_TRUE(over.ok());
        // Made after the load, so it counts the messages of the fetches alone. The one expected
        // belongs to object 7; failing to read stream 3 must not add another of that kind.
        PdfErrorCapture errors;
        EXPECT_EQ(over.text(1), c.readable ? "one" : "(Null)");
        if (c.readable) {
            EXPECT_EQ(over.fetch(9).integerValue(), 2);
        }
        EXPECT_TRUE(over.fetch(7).isNull());
        EXPECT_EQ(errors.count("Invalid object stream"), 1) << "object 7 names itself as its object stream";
    }
}

TEST(PdfCrossRefTableTest, AWrongStartXRefFailsAndARebuildRecoversTheObjects) {
    PdfFileBuilder file;
    file.addObject(1, "<</Type /Catalog /Pages 2 0 R /Version /old>>");
    file.addObject(2, "<</Type /Pages /Kids [] /Count 0>>");
    file.addRaw("trailer\n<</Size 3 /Root 1 0 R>>\n");
    file.addObject(4, "<</Type /Catalog /Pages 2 0 R>>");
    // The data is 16 bytes long while Length says 5, so a rebuild that relied on Length would cut
    // the text short.
    file.addObject(3, "<</Length 5>>\nstream\nlonger than five\nendstream");
    file.addObject(2, "<</Type /Pages /Kids [] /Count 7>>");
    file.addRaw("trailer\n<</Size 5 /Root 4 0 R>>\n");
    // The file has no cross-reference section, at position 17 or elsewhere, so a plain load has
    // nothing to read and a rebuild must find the objects and trailers in the bytes.
    file.addStartXRef(17);
    const std::string bytes = file.bytes();

    TableOver broken(bytes);
    EXPECT_FALSE(broken.ok());
    EXPECT_EQ(broken.table().errorCode(), PdfCrossRefTable::kDamaged);

    TableOver rebuilt(bytes, true);
    ASSERT_TRUE(rebuilt.ok());
    EXPECT_EQ(rebuilt.table().rootNumber(), 4) << "the last trailer naming a Root wins";
    PdfObjectValue count;
    rebuilt.fetch(2).dictionaryValue()->valueForKey("Count", count);
    EXPECT_EQ(count.integerValue(), 7) << "the later copy of object 2 wins";
    const PdfObjectValue stream = rebuilt.fetch(3);
    ASSERT_TRUE(stream.isStream());
    EXPECT_EQ(readAll(*stream.streamValue()), "longer than five");

    int64_t end = 0;
    const int64_t endstream = static_cast<int64_t>(bytes.find("endstream"));
    // The file has one endstream. Searches from 0 and from its own position find it, and one byte
    // further none is left, so the start position is inclusive.
    EXPECT_TRUE(rebuilt.table().getStreamEnd(0, end));
    EXPECT_EQ(end, endstream);
    EXPECT_TRUE(rebuilt.table().getStreamEnd(endstream, end));
    EXPECT_FALSE(rebuilt.table().getStreamEnd(endstream + 1, end));
}

// A truncated file has lost its trailer; its last catalog stands in.
TEST(PdfCrossRefTableTest, ARebuildWithoutTrailerTakesTheLastCatalog) {
    PdfFileBuilder direct;
    direct.addObject(1, "<</Type /Catalog /Pages 2 0 R /Version /old>>");
    direct.addObject(2, "<</Type /Pages /Kids [] /Count 0>>");
    direct.addObject(3, "<</Type /Catalog /Pages 2 0 R>>");
    // The last catalog is number 3, inside an object stream that follows a direct catalog numbered
    // 4. Its place in the file decides, not its number, and the rebuild has to look into object
    // streams to see it.
    PdfFileBuilder compressed;
    compressed.addObject(4, "<</Type /Catalog /Pages 2 0 R /Version /old>>");
    compressed.addObjectStream(5, {{3, "<</Type /Catalog /Pages 2 0 R>>"}, {2, "<</Type /Pages /Count 0>>"}});
    compressed.addXRefStream(6, "/Root 3 0 R");
    // Cutting at the start of object 6 removes the cross-reference stream and, with it, the Root
    // entry.
    const std::string truncated = compressed.bytes().substr(0, static_cast<size_t>(compressed.offsetOf(6)));
    PdfFileBuilder none;
    none.addObject(2, "<</Type /Pages /Kids [] /Count 0>>");

    for (const std::string& bytes : {direct.bytes(), truncated}) {
        PdfErrorCapture errors;
        TableOver over(bytes, true);
        ASSERT_TRUE(over.ok());
        EXPECT_EQ(over.table().rootNumber(), 3);
        EXPECT_EQ(errors.count("No trailer dictionary: object 3 is taken as the catalog"), 1);
        EXPECT_TRUE(over.fetch(2).isDictionary());
    }
    PdfErrorCapture errors;
    TableOver over(none.bytes(), true);
    EXPECT_FALSE(over.ok());
    EXPECT_EQ(over.table().errorCode(), PdfCrossRefTable::kDamaged);
    EXPECT_EQ(errors.count("Couldn't find trailer dictionary"), 1);
}

// A file of object and cross-reference streams has no "trailer" keyword and
// shows most objects at no line start.
TEST(PdfCrossRefTableTest, ARebuildReadsCrossReferenceAndObjectStreams) {
    PdfFileBuilder file;
    // Numbers 5 and 7 exist twice, in opposite orders: 5 is compressed first, 7 direct first. The
    // later copy is expected for both, so neither form may be preferred as such.
    file.addObjectStream(3, {{1, "<</Type /Catalog /Pages 2 0 R>>"},
                             {2, "<</Type /Pages /Kids [] /Count 0>>"},
                             {5, quoted("compressed, replaced later")},
                             {6, quoted("compressed")}});
    file.addObject(7, quoted("direct, replaced later"));
    file.addObjectStream(8, {{7, quoted("compressed later")}});
    file.addObject(5, quoted("direct later"));
    file.addXRefStream(4, "/Root 1 0 R");
    std::string bytes = file.bytes();
    // "startxref\n" is 10 characters, so this is where the digits begin. Replacing them spoils the
    // pointer without moving an object, because they come after the last one.
    const size_t startxref = bytes.rfind("startxref\n") + 10;
    bytes.replace(startxref, bytes.find('\n', startxref) - startxref, "1");

    TableOver over(bytes);
    EXPECT_FALSE(over.ok());
    TableOver rebuilt(bytes, true);
    ASSERT_TRUE(rebuilt.ok());
    EXPECT_EQ(rebuilt.table().rootNumber(), 1);
    EXPECT_TRUE(rebuilt.fetch(1).isDictionary());
    EXPECT_TRUE(rebuilt.fetch(2).isDictionary());
    EXPECT_EQ(rebuilt.text(6), "compressed");
    EXPECT_EQ(rebuilt.text(5), "direct later");
    EXPECT_EQ(rebuilt.text(7), "compressed later");
}

TEST(PdfCrossRefTableTest, ObjectNumbersBeyondWhatTheFileCanHoldAreNotAllocated) {
    PdfFileBuilder file;
    addCatalog(file);
    const int64_t xref = file.size();
    char table[160];
    // The first subsection describes the real objects; the second claims an entry for number
    // 2000000000. An array reaching that far would need two billion entries, so that entry is
    // dropped with a message while numbers 0 to 2 stay usable.
    snprintf(table, sizeof table,
             "xref\n0 3\n0000000000 65535 f \n%010lld 00000 n \n%010lld 00000 n \n2000000000 1\n0000000009 00000 n \n",
             static_cast<long long>(file.offsetOf(1)), static_cast<long long>(file.offsetOf(2)));
    file.addRaw(std::string(table) + "trailer\n<</Size 2147483647 /Root 1 0 R>>\n");
    file.addStartXRef(xref);
    PdfErrorCapture errors;
    TableOver classic(file.bytes());
    ASSERT_TRUE(classic.ok());
    EXPECT_LE(classic.table().entryCount(), 1024);
    EXPECT_TRUE(classic.fetch(2).isDictionary());
    EXPECT_EQ(errors.count("beyond what the file can hold"), 1);

    PdfFileBuilder streamFile;
    addCatalog(streamFile);
    streamFile.addXRefStream(3, "/Root 1 0 R");
    std::string bytes = streamFile.bytes();
    const size_t size = bytes.find("/Size 4");
    ASSERT_NE(size, std::string::npos);
    // The text grows from 7 to 16 bytes, but the offsets in the file still hold, because the
    // objects, this stream's included, begin before this place.
    bytes.replace(size, 7, "/Size 2000000000");
    TableOver stream(bytes);
    ASSERT_TRUE(stream.ok());
    EXPECT_LT(stream.table().entryCount(), 100000);
    EXPECT_TRUE(stream.fetch(1).isDictionary());
}

TEST(PdfCrossRefTableTest, PermissionsFollowTheInstalledDecryption) {
    PdfFileBuilder file;
    addCatalog(file);
    file.addXRefTable("/Size 3 /Root 1 0 R");
    TableOver over(file.bytes());
    EXPECT_TRUE(over.table().isPrintAllowed(true)) << "an unencrypted file permits everything";
    EXPECT_TRUE(over.table().isCopyAllowed(true));

    const uint8_t key[40] = {1, 2, 3};
    // In the PDF permission bits 0x4 is printing, so copying is refused. Of the 40 key bytes
    // passed in, the table keeps 32.
    over.table().installDecryption(0x4, false, key, 40, 2, PdfFileKey::Rc4);
    EXPECT_TRUE(over.table().isEncrypted());
    EXPECT_EQ(over.table().fileKey().length, 32);
    EXPECT_TRUE(over.table().isPrintAllowed(true));
    EXPECT_FALSE(over.table().isCopyAllowed(true));

    // Installing again replaces the earlier state. With no permission bit set, copying is allowed
    // through the owner password alone, and passing true asks for the answer without regard to the
    // owner.
    over.table().installDecryption(0, true, key, 16, 2, PdfFileKey::Aes128);
    EXPECT_TRUE(over.table().isCopyAllowed(false)) << "the owner password permits everything";
    EXPECT_FALSE(over.table().isCopyAllowed(true));
}

}  // namespace pdf_cross_ref_table_test
