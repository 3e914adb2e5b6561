// Damaged files whose pages a reader can still reach: each is a sound
// two-page file with one kind of damage, and must give both pages and their
// text. A page that cannot be reached is a page that is not ok, so that the
// converter names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"
#include "ReaderTestSupport.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfPageObject.h"

namespace damaged_file_reach_test {

namespace {

const std::vector<std::string> kBothPages = {"Page 1 reached", "Page 2 reached"};

// Catalog 1, page tree 2, font 3, pages 4 and 6 with their contents 5 and 7.
std::string soundFile() {
    return pagesOfText(2, " reached");
}

// The bytes with the first `from` replaced; a test whose damage finds
// nothing to damage fails.
std::string damaged(std::string bytes, const std::string& from, const std::string& to) {
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" to damage";
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

std::string replacedEverywhere(std::string bytes, const std::string& from, const std::string& to) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
    }
    return bytes;
}

// startxref names no section: only a table rebuilt by scanning reads the file.
std::string needingRepair(const std::string& bytes) {
    const size_t number = bytes.rfind("startxref\n") + 10;
    std::string broken = bytes;
    broken.replace(number, bytes.find('\n', number) - number, "99999");
    return broken;
}

// The text each page shows, as its content stream holds it; "(not ok)" for
// a page that is not.
std::vector<std::string> pageTexts(PdfCoreDocument& document) {
    std::vector<std::string> texts;
    for (int n = 1; n <= document.catalog()->pageCount(); ++n) {
        const PdfPageObject* page = document.catalog()->pageAtIndex(n);
        if (!page->isOk()) {
            texts.push_back("(not ok)");
            continue;
        }
        PdfObjectValue content;
        page->contents().resolve(document.crossRefTable(), content, 0);
        const std::string data = content.isStream() ? readAll(*content.streamValue()) : "";
        const size_t open = data.find('(');
        const size_t close = data.find(')', open);
        texts.push_back(open != std::string::npos && close != std::string::npos
                            ? data.substr(open + 1, close - open - 1)
                            : "(no text)");
    }
    return texts;
}

struct Damage {
    const char* name;
    std::string bytes;
};

// Each damaged file opens and shows both pages.
void expectBothPages(const std::vector<Damage>& damages, const char* report = nullptr) {
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        TemporaryFolder folder;
        PdfErrorCapture errors;
        const auto document = openDocument(folder, damage.bytes);
        ASSERT_TRUE(document->isOk());
        EXPECT_EQ(pageTexts(*document), kBothPages);
        if (report) {
            EXPECT_EQ(errors.count(report), 1);
        }
    }
}

}  // namespace

TEST(DamagedFileReachTest, ReferencesWithAWrongGenerationReachTheirObject) {
    const std::string sound = soundFile();
    expectBothPages(
        {
            {"the catalog's Pages", damaged(sound, "/Pages 2 0 R", "/Pages 2 1 R")},
            {"a page kid", damaged(sound, "/Kids [4 0 R 6 0 R ]", "/Kids [4 0 R 6 2 R ]")},
            {"a page's Contents", damaged(sound, "/Contents 7 0 R", "/Contents 7 5 R")},
            {"the trailer's Root", damaged(sound, "/Root 1 0 R", "/Root 1 3 R")},
            {"an object written with another generation", damaged(sound, "\n6 0 obj", "\n6 4 obj")},
        },
        "is referred to with generation");
}

// Strings and streams are encrypted under the object's own generation.
TEST(DamagedFileReachTest, AnEncryptedObjectReachedWithAWrongGenerationDecrypts) {
    const std::filesystem::path fixture = std::filesystem::path(QD_TEST_DATA_DIR) / "pdf/encrypted/r4-aes-user.pdf";
    TemporaryFolder folder;
    const auto document =
        openDocument(folder, damaged(readFile(fixture), "/Contents 5 0 R", "/Contents 5 9 R"), nullptr, "user");
    ASSERT_TRUE(document->isOk());
    PdfObjectValue content;
    document->catalog()->pageAtIndex(1)->contents().resolve(document->crossRefTable(), content, 0);
    ASSERT_TRUE(content.isStream());
    EXPECT_NE(readAll(*content.streamValue()).find("(Secret text) Tj"), std::string::npos);
}

TEST(DamagedFileReachTest, ATrailerWhoseKeywordWasDamagedIsFound) {
    // With the catalog's Type damaged too, only the trailer names the catalog.
    const std::string sound = damaged(soundFile(), "/Type /Catalog", "/Type /Catalxg");
    const std::string trailer = "trailer\n<</Size 8 /Root 1 0 R>>";
    expectBothPages(
        {
            {"a misspelt keyword", damaged(sound, "trailer\n", "trailxr\n")},
            {"a misspelt keyword on the dictionary's line", damaged(sound, "trailer\n", "trai!er ")},
            {"a lost keyword", damaged(sound, "trailer\n", "")},
            {"a dictionary over several lines", damaged(sound, trailer, "%\n<<\n/Size 8\n/Root 1 0 R\n>>")},
            {"a NUL in the keyword, needing repair",
             needingRepair(damaged(sound, "trailer", std::string("tra\0ler", 7)))},
        },
        "Trailer dictionary without its keyword");

    // Where the Root itself is lost as well, nothing names the catalog.
    TemporaryFolder folder;
    PdfErrorCapture errors;
    const auto lost = openDocument(folder, damaged(damaged(sound, "trailer\n", "trailxr\n"), "/Root", "/Rxxt"));
    EXPECT_FALSE(lost->isOk());
    EXPECT_EQ(lost->errorCode(), PdfOpenDamaged);
    EXPECT_EQ(errors.count("Couldn't find trailer dictionary"), 1);
}

TEST(DamagedFileReachTest, ANulBetweenNumberAndGenerationIsWhiteSpaceToARepair) {
    const std::string sound = soundFile();
    expectBothPages({
        {"a NUL after the number", needingRepair(damaged(sound, "\n6 0 obj", std::string("\n6\0 0 obj", 9)))},
        {"a NUL for the space", needingRepair(damaged(sound, "\n6 0 obj",
                                                      std::string("\n6\0"
                                                                  "0 obj",
                                                                  8)))},
        {"a NUL before obj", needingRepair(damaged(sound, "\n6 0 obj", std::string("\n6 0\0obj", 8)))},
        {"NULs before the number", needingRepair(damaged(sound, "\n6 0 obj",
                                                         std::string("\n\0\0"
                                                                     "6 0 obj",
                                                                     10)))},
    });
}

TEST(DamagedFileReachTest, GarbageAfterTheTrailersRootIsPassedOver) {
    const std::string sound = soundFile();
    std::vector<Damage> damages;
    const std::pair<const char*, std::string> garbage[] = {
        {"words and brackets", "/Root 1 0 R garbage ]] }}{{ 7"},
        {"a closing parenthesis", "/Root 1 0 R)garbage"},
        {"binary bytes", std::string("/Root 1 0 R \0\xff\xfe\x01garbage", 20)},
        {"letters stuck to the reference", "/Root 1 0 Rgarbage"},
        {"an unclosed string", "/Root 1 0 R (unclosed garbage"},
        {"garbage that takes the Root's place", "/Root xyz 1 0 R"},
    };
    for (const auto& [name, text] : garbage) {
        damages.push_back({name, damaged(sound, "/Root 1 0 R", text)});
        damages.push_back({name, needingRepair(damaged(sound, "/Root 1 0 R", text))});
    }
    expectBothPages(damages);
}

// A file whose line ends were lost holds its objects mid-line.
TEST(DamagedFileReachTest, ObjectsAfterEndobjOnItsLineAreFoundByARepair) {
    expectBothPages(
        {{"objects on one line", needingRepair(replacedEverywhere(soundFile(), "\nendobj\n", " endobj "))}});
}

// Pages 4, 6 and 8 show "Page N reached"; the tree's kids and count are given.
std::string threePagesUnder(const std::string& kids, int count) {
    PdfFileBuilder file;
    file.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    file.addObject(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + ">>");
    file.addObject(3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    for (int n = 1; n <= 3; ++n) {
        file.addObject(2 + 2 * n, "<</Type /Page /Resources <</Font <</F1 3 0 R>>>> /Contents " +
                                      std::to_string(3 + 2 * n) + " 0 R>>");
        file.addStream(3 + 2 * n, "", "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(n) + " reached) Tj ET");
    }
    file.addXRefTable("/Size 10 /Root 1 0 R");
    return file.bytes();
}

// A page that cannot be reached is not ok, and the pages after it keep
// their numbers.
TEST(DamagedFileReachTest, APageThatCannotBeReachedIsNotOkAndKeepsItsPlace) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts;
    } cases[] = {
        {"a kid naming no object",
         threePagesUnder("4 0 R 66 0 R 8 0 R", 3),
         {"Page 1 reached", "(not ok)", "Page 3 reached"}},
        {"a kid naming a stream",
         threePagesUnder("4 0 R 7 0 R 8 0 R", 3),
         {"Page 1 reached", "(not ok)", "Page 3 reached"}},
        {"a kid that is a number",
         threePagesUnder("4 0 R 12 8 0 R", 3),
         {"Page 1 reached", "(not ok)", "Page 3 reached"}},
        {"a kid written in place",
         threePagesUnder("4 0 R <</Type /Page /Contents 7 0 R /Resources <</Font <</F1 3 0 R>>>>>> 8 0 R", 3),
         {"Page 1 reached", "Page 2 reached", "Page 3 reached"}},
        {"a Count beyond the kids",
         threePagesUnder("4 0 R 6 0 R", 3),
         {"Page 1 reached", "Page 2 reached", "(not ok)"}},
        {"a Count of 0 over a kid naming no object",
         threePagesUnder("4 0 R 66 0 R 8 0 R", 0),
         {"Page 1 reached", "(not ok)", "Page 3 reached"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const auto document = openDocument(folder, c.bytes);
        ASSERT_TRUE(document->isOk());
        EXPECT_EQ(pageTexts(*document), c.texts);
    }
}

}  // namespace damaged_file_reach_test
