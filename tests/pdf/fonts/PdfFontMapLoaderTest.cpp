/*
 * Drives the font map loader through the process-wide GlobalParams store instead of calling it
 * directly. The store is built on first use from two small files, a configuration and a
 * unicodeToUnicode table, and the tests then share it, so a map cached by one test may be handed
 * to the next. Lookups return a base-class map, which cast() narrows to the class a test needs.
 * The tests check known codes, pointer identity for repeated lookups, null for unknown names, and
 * use from several threads.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/PdfCodeToUnicodeMap.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"

namespace pdf_font_map_loader_test {

namespace {

// Sets up the process-wide store once over the exported CMaps, with the
// loader of the font code and a unicodeToUnicode file.
GlobalParams& store() {
    static const TemporaryFolder folder;
    // A function-local static is initialised once even when threads race to it. Both files must be
    // written before the initialising call that is given the configuration's path, and folder is
    // declared first so that it exists by then.
    static GlobalParams* const params = [] {
        writeFile(folder / "u2u", "0041 0061\n0042 0066 0069\n");
        writeFile(folder / "qdpdfrc", "include " QD_CMAP_FOLDER "/cmapfile\nunicodeToUnicode Mincho /u2u\n");
        QdPdfInitializeGlobalParams((folder / "qdpdfrc").c_str(), &PdfFontMapLoader::instance());
        return globalParams();
    }();
    return *params;
}

// A null map passes through quietly as an empty reference, so tests can expect null. A map of the
// wrong class also gives an empty reference but records a failure first, which tells the two
// apart.
template <class Map>
PdfSharedRef<Map> cast(PdfSharedMap* map) {
    auto* typed = dynamic_cast<Map*>(map);
    if (map && !typed) ADD_FAILURE() << "a map of another class";
    return PdfSharedRef<Map>(typed);
}

PdfSharedRef<PdfCMap> cmapOf(const char* collection, const char* name) {
    return cast<PdfCMap>(store().cmapForCollection(PdfByteString(collection), PdfByteString(name)));
}

// Returns 0 unless the map reports exactly one unit, so a code without a mapping and a code with
// several units look alike here.
uint32_t firstUnit(const PdfCodeToUnicodeMap& map, uint32_t code) {
    uint32_t unit = 0;
    return map.unicodeForCode(code, &unit, 1) == 1 ? unit : 0;
}

uint32_t cidOf(const PdfCMap& cmap, std::string_view bytes) {
    return cmap.readCode(bytes.data(), static_cast<int>(bytes.size())).cid;
}

TEST(PdfFontMapLoader, GivesTheStoreTheBuiltinGlyphNames) {
    const GlobalParams& params = store();
    EXPECT_EQ(params.unicodeForGlyphName("H18533"), 0x25CFu);
    EXPECT_EQ(params.unicodeForGlyphName("Euro"), 0x20ACu);
    EXPECT_EQ(params.unicodeForGlyphName("afii10017"), 0x0410u);
    EXPECT_EQ(params.unicodeForGlyphName("Asmall"), 0xF761u);
    EXPECT_EQ(params.unicodeForGlyphName("~"), 0x7Eu);
    EXPECT_EQ(params.unicodeForGlyphName("noSuchGlyph"), 0u);
}

TEST(PdfFontMapLoader, ReadsTheCidToUnicodeMapOfAdobeJapan1) {
    const auto map = cast<PdfCodeToUnicodeMap>(store().cidToUnicodeMapForCollection(PdfByteString("Adobe-Japan1")));
    ASSERT_TRUE(map);
    ASSERT_NE(map->tag(), nullptr);
    EXPECT_STREQ(map->tag()->data(), "Adobe-Japan1");
    const std::array<std::pair<uint32_t, uint32_t>, 7> known = {
        {{1, 0x20}, {34, 0x41}, {633, 0x3000}, {842, 0x3041}, {843, 0x3042}, {1125, 0x4E9C}, {7887, 0x3001}}};
    for (const auto& [cid, unicode] : known) EXPECT_EQ(firstUnit(*map, cid), unicode) << cid;
    // Codes run from 0 to length() - 1, so this asks for the first one past the end.
    EXPECT_EQ(firstUnit(*map, map->length()), 0u);

    const auto again = cast<PdfCodeToUnicodeMap>(store().cidToUnicodeMapForCollection(PdfByteString("Adobe-Japan1")));
    EXPECT_EQ(again.get(), map.get());
    EXPECT_EQ(store().cidToUnicodeMapForCollection(PdfByteString("Adobe-Nothing")), nullptr);
}

TEST(PdfFontMapLoader, ReadsTheUnicodeToUnicodeMapOfAFont) {
    // The configuration names only "Mincho", yet the longer font name has to find it, while
    // "Arial" below must not.
    const auto map = cast<PdfCodeToUnicodeMap>(store().unicodeToUnicodeMapForFont(PdfByteString("MS-Mincho,Bold")));
    ASSERT_TRUE(map);
    std::array<uint32_t, 8> units{};
    // Code 0x42 comes from the line "0042 0066 0069" and so yields two units, 0x66 and 0x69.
    ASSERT_EQ(map->unicodeForCode(0x42, units.data(), 8), 2);
    EXPECT_EQ(units[1], 0x69u);
    EXPECT_EQ(firstUnit(*map, 0x41), 0x61u);
    // The length is the highest mapped code plus one: 0x42 + 1 = 0x43.
    EXPECT_EQ(map->length(), 0x43u);
    EXPECT_EQ(store().unicodeToUnicodeMapForFont(PdfByteString("Arial")), nullptr);
}

TEST(PdfFontMapLoader, SharesEachNamedCMap) {
    const auto cmap = cmapOf("Adobe-Japan1", "90ms-RKSJ-H");
    ASSERT_TRUE(cmap);
    // The two bytes must be read as one code; its CID 1125 is the one the Adobe-Japan1 map above
    // turns into 0x4E9C.
    EXPECT_EQ(cidOf(*cmap, "\x88\x9f"), 1125u);
    EXPECT_EQ(cmapOf("Adobe-Japan1", "90ms-RKSJ-H").get(), cmap.get());
    EXPECT_EQ(cmapOf("Adobe-Japan1", "No-Such-CMap"), nullptr);
}

// Several threads read the same shared maps while others push CMaps out of
// the cache; every map a thread holds stays whole until it lets it go.
TEST(PdfFontMapLoader, ThreadsShareTheMapsSafely) {
    // Builds the store before a thread starts, so the workers contend for the maps and not for the
    // setup.
    store();
    struct Probe {
        const char* name;
        std::string_view bytes;
        uint32_t cid;
    };
    const std::vector<Probe> probes = {
        {"90ms-RKSJ-H", "\x81\x40", 633}, {"90ms-RKSJ-V", "\x81\x41", 7887}, {"90msp-RKSJ-H", "\x81\x40", 633},
        {"83pv-RKSJ-H", "\x81\x40", 633}, {"EUC-H", "\xa1\xa1", 633},        {"H", "\x21\x21", 633},
    };
    std::atomic<int> failures{0};
    const auto work = [&](int seed) {
        for (int i = 0; i < 60; ++i) {
            // The seed shifts the starting probe, so threads ask for different CMaps at the same
            // moment; 60 rounds over six probes visit each one ten times.
            const Probe& probe = probes[(seed + i) % probes.size()];
            const auto cmap = cmapOf("Adobe-Japan1", probe.name);
            const auto unicode =
                cast<PdfCodeToUnicodeMap>(store().cidToUnicodeMapForCollection(PdfByteString("Adobe-Japan1")));
            // The null checks come first because the later terms dereference both maps. Workers
            // just count, and the main thread asserts after joining them.
            if (!cmap || !unicode || cidOf(*cmap, probe.bytes) != probe.cid || firstUnit(*unicode, 1125) != 0x4E9C) {
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int seed = 0; seed < 6; ++seed) threads.emplace_back(work, seed);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace

}  // namespace pdf_font_map_loader_test
