/*
 * Checks how the reader's settings store is built from a configuration file and how it hands out
 * files, names and shared maps. A test writes a configuration into a temporary folder, builds a
 * store on it, and then compares the parsed settings, the captured messages or the results of
 * lookups. A fake loader takes the place of font parsing and counts its calls, which shows what
 * came from a cache. Map lookups hand out a reference that the caller must release; the fixture
 * checks after each of its tests that no map is left alive. The last tests run lookups and the
 * creation of the process-wide store from several threads.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "CommaDecimalLocale.h"
#include "PdfErrorCapture.h"
#include "TestFiles.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfConfigParser.h"
#include "pdf/reader/PdfGlyphNameTable.h"
#include "pdf/reader/PdfKeyBinding.h"

namespace global_params_test {

namespace {

// A shared map that counts the maps alive, so that every reference taken can
// be checked to be given back.
class TrackedMap : public PdfSharedMap {
public:
    // Counts up here and down in the destructor, so live is the number of maps that some reference
    // still keeps.
    explicit TrackedMap(std::string tag) : tag(std::move(tag)) { ++live; }
    ~TrackedMap() override { --live; }

    const std::string tag;
    // Shared by all tests of the process, so a map leaked by one test would also show in the next.
    // Atomic because maps are made and dropped on several threads.
    static inline std::atomic<int> live{0};
};

// Goes by the length and not by a terminating NUL, so bytes after a NUL are kept.
std::string text(const PdfByteString& bytes) {
    return std::string(bytes.data(), bytes.length());
}

PdfByteString bytes(const std::string& text) {
    return PdfByteString(text.data(), static_cast<int>(text.size()));
}

// The cast holds only because each map in these tests is a TrackedMap, made by the fake loader or
// by the test itself. The reference stays with the caller.
std::string tagOf(PdfSharedMap* map) {
    return map ? static_cast<TrackedMap*>(map)->tag : "(none)";
}

// Gives back the reference a lookup handed out and answers the map's tag.
std::string releasedTag(PdfSharedMap* map) {
    // The tag is copied first, as the release may destroy the map that holds it.
    const std::string tag = tagOf(map);
    if (map) map->release();
    return tag;
}

// Font code standing in: maps tagged by what was parsed, parse counts, and
// CMaps that inherit a parent through the cache.
class FakeLoader : public PdfMapLoader {
public:
    // The span points into the vector, so glyphNames must not change while a span taken from it is
    // in use.
    std::span<const PdfGlyphNameEntry> builtinGlyphNames() const override { return glyphNames; }

    PdfSharedMap* parseCIDToUnicodeFile(const PdfByteString& file, const PdfByteString& collection) const override {
        // Counted before the outcome is known, so failed parses count too.
        ++cidToUnicodeParses;
        // A path ending in "missing" plays a file that cannot be parsed.
        if (text(file).ends_with("missing")) return nullptr;
        // The tag joins both arguments, as in "Adobe-GB1@<folder>/gb", so a test can see which
        // file was chosen for which collection. The new map's first reference goes to the caller.
        return new TrackedMap(text(collection) + "@" + text(file));
    }

    PdfSharedMap* parseUnicodeToUnicodeFile(const PdfByteString& file) const override {
        ++unicodeToUnicodeParses;
        return new TrackedMap(text(file));
    }

    // Calls back into the cache while the cache is waiting for this very parse, as a real usecmap
    // does. The cache must therefore bear being entered again on the same thread, and has to
    // notice loops itself.
    PdfSharedMap* parseCMap(PdfCMapCache& cache, const PdfByteString& collection,
                            const PdfByteString& name) const override {
        ++cmapParses;
        if (text(name) == "Unknown") return nullptr;
        std::string tag = text(collection) + "/" + text(name);
        if (const auto parent = parents.find(text(name)); parent != parents.end()) {
            // Only the parent's tag is kept and its reference is given back at once. Child with
            // parent Parent becomes "Adobe-Korea1/Child<Adobe-Korea1/Parent"; a parent the cache
            // refuses shows as "<(none)".
            tag += "<" + releasedTag(cache.getCMap(collection, bytes(parent->second)));
        }
        return new TrackedMap(tag);
    }

    std::vector<PdfGlyphNameEntry> glyphNames;
    std::map<std::string, std::string> parents;  // CMap name -> the name its usecmap gives
    // The counters are mutable because the parse methods are const, and atomic because the
    // threaded test parses from several threads.
    mutable std::atomic<int> cidToUnicodeParses{0};
    mutable std::atomic<int> unicodeToUnicodeParses{0};
    mutable std::atomic<int> cmapParses{0};
};

class GlobalParamsTest : public ::testing::Test {
protected:
    // Points HOME at an empty folder, so that a configuration file in the real home folder cannot
    // influence a test. Only tests that write into home_ have such a file.
    void SetUp() override {
        if (const char* current = getenv("HOME")) previousHome_ = current;
        setenv("HOME", home_.path().c_str(), 1);
    }
    void TearDown() override {
        if (previousHome_) setenv("HOME", previousHome_->c_str(), 1);
        // Runs after the test body has returned and its local store is destroyed, so maps held by
        // the store's caches are gone too. What is left is a reference the test or the store
        // forgot.
        EXPECT_EQ(TrackedMap::live.load(), 0) << "a map reference was not given back";
    }

    std::string configPath() const { return (folder_ / "cmapfile").string(); }
    std::string inFolder(const std::string& name) const { return (folder_ / name).string(); }

    // Each call overwrites the same file. The loader is passed as a plain pointer; the tests
    // declare it before the store, so that the store is destroyed first.
    std::unique_ptr<GlobalParams> storeWith(const std::string& config, const PdfMapLoader* loader = nullptr) {
        writeFile(configPath(), config);
        return std::make_unique<GlobalParams>(configPath().c_str(), loader);
    }

    // The message that reports a bad line of the configuration file.
    std::string badCommand(const std::string& name, int line) const {
        // Builds the whole text, for example "Bad 'psLevel' config file command (<path>:4)", so
        // that the path and line are compared as well.
        return "Bad '" + name + "' config file command (" + configPath() + ":" + std::to_string(line) + ")";
    }

    TemporaryFolder folder_;
    TemporaryFolder home_;

private:
    // Empty when HOME was not set at all, which differs from being set to an empty text.
    std::optional<std::string> previousHome_;
};

// Takes over the file and closes it, so a lookup can be passed in directly. A null file gives
// "(none)", which keeps it apart from an empty file.
std::string readAndClose(FILE* file) {
    if (!file) return "(none)";
    std::string content;
    // The character is held as an int so that a byte of 0xFF is not taken for EOF.
    for (int c; (c = fgetc(file)) != EOF;) content.push_back(static_cast<char>(c));
    fclose(file);
    return content;
}

TEST_F(GlobalParamsTest, CMapFoldersAreTriedInConfiguredOrder) {
    writeFile(folder_ / "first/Both", "from first");
    writeFile(folder_ / "second/Both", "from second");
    writeFile(folder_ / "second/OnlySecond", "only second");
    writeFile(folder_ / "Outside", "outside");
    auto store = storeWith("cMapDir Adobe-GB1 /first\ncMapDir Adobe-GB1 /second\n");
    PdfErrorCapture errors;
    EXPECT_EQ(readAndClose(store->findCMapFile(PdfByteString("Adobe-GB1"), PdfByteString("OnlySecond"))),
              "only second");
    EXPECT_EQ(readAndClose(store->findCMapFile(PdfByteString("Adobe-GB1"), PdfByteString("Both"))), "from first");
    EXPECT_EQ(readAndClose(store->findCMapFile(PdfByteString("Adobe-GB1"), PdfByteString("Nowhere"))), "(none)");
    EXPECT_EQ(readAndClose(store->findCMapFile(PdfByteString("Adobe-CNS1"), PdfByteString("Both"))), "(none)");
    // Names come from PDF files: none may reach outside the folders.
    for (const char* escape : {"../Outside", "..", ".", "", "first/Both"}) {
        EXPECT_EQ(readAndClose(store->findCMapFile(PdfByteString("Adobe-GB1"), PdfByteString(escape))), "(none)")
            << escape;
    }
    // Six bytes with a NUL inside. Cut at the NUL, the name would be "Both" and would find a file,
    // so the full length has to count.
    EXPECT_EQ(readAndClose(store->findCMapFile(PdfByteString("Adobe-GB1"), PdfByteString("Both\0x", 6))), "(none)");
}

TEST_F(GlobalParamsTest, ToUnicodeFilesAreFoundInTheirFolders) {
    writeFile(folder_ / "tu/Custom", "to unicode");
    // The first folder does not exist; the search must go on to the next one instead of ending
    // there.
    auto store = storeWith("toUnicodeDir /nothing\ntoUnicodeDir /tu\n");
    PdfErrorCapture errors;
    EXPECT_EQ(readAndClose(store->findToUnicodeFile(PdfByteString("Custom"))), "to unicode");
    EXPECT_EQ(readAndClose(store->findToUnicodeFile(PdfByteString("Other"))), "(none)");
}

TEST_F(GlobalParamsTest, FileArgumentsFollowTheConfigurationFilesFolder) {
    // Both cidToUnicode lines name the same collection, so the later one replaces the earlier. The
    // whole map is compared below to show that a single entry remains.
    auto store = storeWith(
        "cidToUnicode Adobe-Japan1 /first\n"
        "cidToUnicode Adobe-Japan1 /last\n"
        "unicodeMap Latin2 /latin2\n"
        "fontFile Helvetica /fonts/h.pfb\n"
        "fontDir /fonts\n"
        "fontFileCC Adobe-GB1 /fonts/gb.ttf\n");
    const PdfConfiguration& config = store->configuration();
    EXPECT_EQ(config.cidToUnicodeFiles, (std::map<std::string, std::string>{{"Adobe-Japan1", inFolder("last")}}));
    EXPECT_EQ(config.unicodeMapFiles.at("Latin2"), inFolder("latin2"));
    // Font files are taken as given.
    EXPECT_EQ(config.fontFiles.at("Helvetica"), "/fonts/h.pfb");
    EXPECT_EQ(config.fontFolders, std::vector<std::string>{"/fonts"});
    EXPECT_EQ(config.fontFilesByCollection.at("Adobe-GB1"), "/fonts/gb.ttf");
}

TEST_F(GlobalParamsTest, BareConfigurationFileNameIsInTheCurrentFolder) {
    writeFile(configPath(), "cMapDir Adobe-Korea1 /korea\n");
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    // The current folder belongs to the whole process, so it is put back right after the store is
    // built and before the result is checked.
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    GlobalParams store("cmapfile");
    EXPECT_EQ(chdir(previous), 0);
    // A file name without a folder part counts as being in ".", which then goes in front of its
    // folder arguments.
    EXPECT_EQ(store.configuration().cmapFolders.at("Adobe-Korea1"), std::vector<std::string>{"./korea"});
}

TEST_F(GlobalParamsTest, QuotedArgumentsAndCommentsAreRead) {
    // A comment, an empty line and a line of blanks add nothing. Quotes of either kind keep blanks
    // inside one argument, and a quoted path is still joined to the configuration file's folder.
    auto store = storeWith(
        "# cMapDir Ignored /ignored\n"
        "\n"
        "   \t\n"
        "cMapDir \"Adobe Korea1\" '/with space'\n"
        "initialZoom \"fit width\"\n");
    const PdfConfiguration& config = store->configuration();
    ASSERT_EQ(config.cmapFolders.size(), 1u);
    EXPECT_EQ(config.cmapFolders.at("Adobe Korea1"), std::vector<std::string>{inFolder("with space")});
    EXPECT_EQ(config.viewer.initialZoom, "fit width");
}

TEST_F(GlobalParamsTest, BadLinesAreReportedAndChangeNothing) {
    struct Case {
        const char* line;
        std::vector<std::string> messages;
    };
    // The messages are compared whole. Some name a command more briefly than the line does:
    // psEmbedType1Fonts is reported as psEmbedType1. The number cases cover trailing letters, a
    // sign without digits, a value too large for 32 bits, an exponent and a lone decimal point.
    const Case cases[] = {
        {"cMapDir Adobe-GB1", {badCommand("cMapDir", 1)}},
        {"include", {badCommand("include", 1)}},
        {"cidToUnicode a b c", {badCommand("cidToUnicode", 1)}},
        {"psEmbedType1Fonts maybe", {badCommand("psEmbedType1", 1)}},
        {"psEmbedCIDTrueTypeFonts", {badCommand("psEmbedCIDTrueType", 1)}},
        {"drawAnnotations yes no", {badCommand("drawAnnotations", 1)}},
        {"screenSize 12a", {badCommand("screenSize", 1)}},
        {"screenSize -", {badCommand("screenSize", 1)}},
        {"screenSize 99999999999", {badCommand("screenSize", 1)}},
        {"psRasterResolution 1e5", {badCommand("psRasterResolution", 1)}},
        {"psRasterResolution .", {badCommand("psRasterResolution", 1)}},
        {"psLevel level4", {badCommand("psLevel", 1)}},
        {"textEOL windows", {badCommand("textEOL", 1)}},
        {"psPaperSize B5", {badCommand("psPaperSize", 1)}},
        {"psPaperSize 10 x", {badCommand("psPaperSize", 1)}},
        {"psImageableArea 1 2 3", {badCommand("psImageableArea", 1)}},
        {"psResidentFont16 Font X PSFont Enc",
         {"Bad wMode in psResidentFont16 config file command (" + configPath() + ":1)"}},
        {"psResidentFontCC Adobe-GB1 v PSFont Enc",
         {"Bad wMode in psResidentFontCC config file command (" + configPath() + ":1)"}},
        {"bind a any", {badCommand("bind", 1)}},
        {"bind ctrl-fx any find", {"Bad key/modifier in 'bind' config file command (" + configPath() + ":1)"}},
        {"bind mousePress33 any find", {"Bad key/modifier in 'bind' config file command (" + configPath() + ":1)"}},
        {"bind a window,nowhere find", {"Bad context in 'bind' config file command (" + configPath() + ":1)"}},
        {"unbind f0 any", {"Bad key/modifier in 'unbind' config file command (" + configPath() + ":1)"}},
        {"unbind a any x", {badCommand("unbind", 1)}},
        {"frobnicate 1", {"Unknown config file command 'frobnicate' (" + configPath() + ":1)"}},
        {"fontpath /x",
         {"Unknown config file command 'fontpath' (" + configPath() + ":1)",
          "The config file format has changed since version 0.9x"}},
        {"displayCIDFontX a b",
         {"Unknown config file command 'displayCIDFontX' (" + configPath() + ":1)",
          "The reader no longer supports X fonts"}},
    };
    // The key bindings a configuration starts with, to compare the count against.
    const PdfConfiguration defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PdfErrorCapture errors;
        // A new store for each line, with the line alone in its file, so the line number is 1 in
        // each message and no setting carries over from the case before.
        auto store = storeWith(std::string(c.line) + "\n");
        // Has to stop the test on a mismatch, as the loop below uses the same index for both
        // lists.
        ASSERT_EQ(errors.errors().size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(errors.errors()[i].message, c.messages[i]);
            EXPECT_EQ(errors.errors()[i].category, PdfErrorCategory::Config);
            // These messages concern no place in a PDF, so they carry -1 as position.
            EXPECT_EQ(errors.errors()[i].position, -1);
        }
        // A bad line must not leave half its work behind: after "psImageableArea 1 2 3", for
        // example, the right edge is still the default 612.
        const PdfConfiguration& config = store->configuration();
        EXPECT_TRUE(config.cmapFolders.empty());
        EXPECT_TRUE(config.cidToUnicodeFiles.empty());
        EXPECT_EQ(config.viewer.screenSize, -1);
        EXPECT_EQ(config.postScript.rasterResolution, 300);
        EXPECT_EQ(config.postScript.paperWidth, 612);
        EXPECT_EQ(config.postScript.imageableUpperRightX, 612);
        EXPECT_EQ(config.postScript.level, 2);
        EXPECT_TRUE(config.postScript.residentFonts16.empty());
        EXPECT_EQ(config.keyBindings.size(), defaults.keyBindings.size());
    }
}

TEST_F(GlobalParamsTest, ReportsNameTheLineOfTheirFile) {
    PdfErrorCapture errors;
    storeWith("psLevel level2\n\n# note\npsLevel level9\n");
    ASSERT_EQ(errors.errors().size(), 1u);
    EXPECT_EQ(errors.errors()[0].message, badCommand("psLevel", 4));
}

TEST_F(GlobalParamsTest, SettingsTakeTheirValues) {
    auto store = storeWith(
        "psPaperSize A4\n"
        "psLevel level3Sep\n"
        "textEOL unix\n"
        "screenType stochasticClustered\n"
        "screenDotRadius -3\n"
        "screenGamma 1.5\n"
        "minLineWidth -0.25\n"
        "psCrop no\n"
        "psDuplex yes\n"
        "errQuiet yes\n"
        "drawAnnotations no\n"
        "mapNumericCharNames no\n"
        "mapUnknownCharNames yes\n"
        "printCommands yes\n"
        "textEncoding UTF-8\n"
        "psFile out.ps\n"
        "urlCommand 'open %s'\n"
        "psResidentFont Helvetica Arial\n"
        "psResidentFont16 MSMincho V Ryumin-Light UniJIS-UCS2-V\n");
    EXPECT_TRUE(store->isErrQuiet());
    EXPECT_FALSE(store->drawsAnnotations());
    EXPECT_FALSE(store->mapsNumericCharNames());
    EXPECT_TRUE(store->mapsUnknownCharNames());
    EXPECT_TRUE(store->printsCommands());
    const PdfConfiguration& config = store->configuration();
    const PdfPostScriptSettings& ps = config.postScript;
    EXPECT_EQ(ps.paperWidth, 595);
    EXPECT_EQ(ps.paperHeight, 842);
    // Choosing a paper size also sets the imageable area to the whole sheet; no psImageableArea
    // line was given here.
    EXPECT_EQ(ps.imageableLowerLeftX, 0);
    EXPECT_EQ(ps.imageableLowerLeftY, 0);
    EXPECT_EQ(ps.imageableUpperRightX, 595);
    EXPECT_EQ(ps.imageableUpperRightY, 842);
    // Choices given as words are stored as numbers: level3Sep is 5, the unix line end 0 and
    // stochasticClustered 3.
    EXPECT_EQ(ps.level, 5);
    EXPECT_FALSE(ps.crop);
    EXPECT_TRUE(ps.duplex);
    // Unlike the folder arguments of other commands, this name is taken as written.
    EXPECT_EQ(ps.file, "out.ps");
    EXPECT_EQ(ps.residentFonts.at("Helvetica"), "Arial");
    ASSERT_EQ(ps.residentFonts16.size(), 1u);
    EXPECT_EQ(ps.residentFonts16[0].writingMode, 1);
    EXPECT_EQ(ps.residentFonts16[0].encoding, "UniJIS-UCS2-V");
    EXPECT_EQ(config.textOutput.endOfLine, 0);
    EXPECT_EQ(config.textOutput.encoding, "UTF-8");
    EXPECT_EQ(config.viewer.screenType, 3);
    EXPECT_EQ(config.viewer.screenDotRadius, -3);
    EXPECT_EQ(config.viewer.screenGamma, 1.5);
    EXPECT_EQ(config.viewer.minLineWidth, -0.25);
    EXPECT_EQ(config.viewer.urlCommand, "open %s");
    // A command that was never configured has no value, which is different from an empty command.
    EXPECT_FALSE(config.viewer.launchCommand.has_value());
}

TEST_F(GlobalParamsTest, PaperSizeByNumbersAndImageableArea) {
    // A paper size can set the imageable area as well, as A4 does above, so the area's own line
    // comes second. The -480 shows that a sign is accepted and the value is not held to the sheet.
    auto store = storeWith("psPaperSize 400 500\npsImageableArea 10 20 390 -480\n");
    const PdfPostScriptSettings& ps = store->configuration().postScript;
    EXPECT_EQ(ps.paperWidth, 400);
    EXPECT_EQ(ps.paperHeight, 500);
    EXPECT_EQ(ps.imageableLowerLeftX, 10);
    EXPECT_EQ(ps.imageableLowerLeftY, 20);
    EXPECT_EQ(ps.imageableUpperRightX, 390);
    EXPECT_EQ(ps.imageableUpperRightY, -480);
}

TEST_F(GlobalParamsTest, DecimalNumbersIgnoreTheProcessLocale) {
    // Under this locale the C library reads a comma as the decimal point and would stop at the
    // dot, giving 150 instead of 150.5.
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale here";
    auto store = storeWith("psRasterResolution 150.5\n");
    EXPECT_EQ(store->configuration().postScript.rasterResolution, 150.5);
}

TEST_F(GlobalParamsTest, MissingConfigurationKeepsTheDefaults) {
    PdfErrorCapture errors;
    // The file does not exist and the home folder is empty, so nothing is read. That is no error
    // and gives no message.
    GlobalParams store(inFolder("absent").c_str());
    EXPECT_TRUE(errors.errors().empty());
    EXPECT_TRUE(store.drawsAnnotations());
    EXPECT_TRUE(store.mapsNumericCharNames());
    EXPECT_FALSE(store.mapsUnknownCharNames());
    EXPECT_FALSE(store.printsCommands());
    EXPECT_FALSE(store.isErrQuiet());
    EXPECT_EQ(store.configuration().textOutput.encoding, "Latin1");
    EXPECT_EQ(store.configuration().keyBindings.size(), 53u);
    // Without a loader there are no built-in glyph names; 0 stands for a name that is not known.
    EXPECT_EQ(store.unicodeForGlyphName("A"), 0u);
}

TEST_F(GlobalParamsTest, HomeFolderFileStandsInForAMissingOne) {
    writeFile(home_ / "qdpdfrc", "printCommands yes\n");
    // A path to no file, an empty path and a null path all lead to the file in the home folder.
    EXPECT_TRUE(GlobalParams(inFolder("absent").c_str()).printsCommands());
    EXPECT_TRUE(GlobalParams("").printsCommands());
    EXPECT_TRUE(GlobalParams(nullptr).printsCommands());
    writeFile(configPath(), "printCommands no\n");
    // The home file still says yes, so a no here shows that an existing configuration file takes
    // precedence over it.
    EXPECT_FALSE(GlobalParams(configPath().c_str()).printsCommands());
}

TEST_F(GlobalParamsTest, IncludedFilesUseTheirOwnFolder) {
    writeFile(folder_ / "sub/more", "cMapDir Adobe-GB1 /gb\n");
    auto store = storeWith("include " + inFolder("sub/more") + "\ncMapDir Adobe-GB1 /top\n");
    // An included file is read at the place of its include line, so its folder comes before the
    // one configured after it. Its "/gb" belongs to sub, where the included file lies, and not to
    // the including file's folder.
    EXPECT_EQ(store->configuration().cmapFolders.at("Adobe-GB1"),
              (std::vector<std::string>{inFolder("sub/gb"), inFolder("top")}));
}

TEST_F(GlobalParamsTest, UnopenableIncludeIsReported) {
    PdfErrorCapture errors;
    storeWith("include /no/such/file\n");
    EXPECT_EQ(errors.count("Couldn't find included config file: '/no/such/file' (" + configPath() + ":1)"), 1);
}

TEST_F(GlobalParamsTest, IncludeLoopEndsAtTheNestingBound) {
    PdfErrorCapture errors;
    // The file includes itself before its cMapDir line, so the folders are added while the nested
    // reads return. With a bound of N the file is read N times and adds N folders. Only the
    // innermost include is refused, which gives one message, and the lines after it are still
    // read.
    writeFile(folder_ / "loop", "include " + inFolder("loop") + "\ncMapDir Adobe-GB1 /gb\n");
    auto store = storeWith("include " + inFolder("loop") + "\n");
    EXPECT_EQ(errors.count("Too deeply nested 'include' config file command"), 1);
    EXPECT_EQ(store->configuration().cmapFolders.at("Adobe-GB1").size(),
              static_cast<size_t>(PdfConfigParser::kMaxIncludeDepth));
}

TEST_F(GlobalParamsTest, NameToUnicodeFilesAddToTheBuiltinNames) {
    FakeLoader loader;
    loader.glyphNames = {{0x41, "A"}, {0x20, "space"}};
    writeFile(folder_ / "names", "0042 A\n00a0\tnbspace extra\nzz\n\nxyz q\n");
    PdfErrorCapture errors;
    auto store = storeWith("nameToUnicode /names\nnameToUnicode /absent\n", &loader);
    EXPECT_EQ(store->unicodeForGlyphName("A"), 0x42u);
    EXPECT_EQ(store->unicodeForGlyphName("space"), 0x20u);
    EXPECT_EQ(store->unicodeForGlyphName("nbspace"), 0xA0u);
    EXPECT_EQ(store->unicodeForGlyphName("q"), 0u);
    EXPECT_EQ(store->unicodeForGlyphName("zz"), 0u);
    const std::string names = inFolder("names");
    EXPECT_EQ(errors.count("Bad line in 'nameToUnicode' file (" + names + ":3)"), 1);
    EXPECT_EQ(errors.count("Bad line in 'nameToUnicode' file (" + names + ":4)"), 1);
    EXPECT_EQ(errors.count("Bad line in 'nameToUnicode' file (" + names + ":5)"), 1);
    // A file that cannot be opened is reported, while the names from the other file stay in use.
    EXPECT_EQ(errors.count("Couldn't open 'nameToUnicode' file '" + inFolder("absent") + "'"), 1);
}

TEST_F(GlobalParamsTest, ResidentUnicodeMapsAreRegisteredByName) {
    // The maps are there without any configuration file.
    GlobalParams store(inFolder("absent").c_str());
    for (const char* name : {"Latin1", "ASCII7", "Symbol", "ZapfDingbats", "UTF-8", "UCS-2"}) {
        PdfUnicodeOutputMap* map = store.residentUnicodeOutputMap(PdfByteString(name));
        ASSERT_NE(map, nullptr) << name;
        EXPECT_STREQ(map->name().data(), name);
        // Each lookup hands out a reference of its own, even for the maps that are built in.
        map->release();
    }
    EXPECT_EQ(store.residentUnicodeOutputMap(PdfByteString("EBCDIC")), nullptr);
}

TEST(PdfGlyphNameTableTest, AddReplacesAndGrows) {
    PdfGlyphNameTable table;
    table.add("A", 1);
    table.add("A", 2);
    EXPECT_EQ(table.lookup("A"), 2u);
    EXPECT_EQ(table.lookup("B"), 0u);
    // Far more names than a small table holds, so it has to grow several times; the lookups
    // afterwards show that no entry was lost or mixed up on the way, including "A" from before the
    // growth.
    for (int i = 0; i < 5000; ++i) table.add("g" + std::to_string(i), 1000 + i);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(table.lookup("g" + std::to_string(i)), 1000u + i) << i;
    EXPECT_EQ(table.lookup("A"), 2u);
    EXPECT_EQ(table.lookup("g5000"), 0u);
}

TEST(PdfKeyBindingTest, KeysAndContexts) {
    struct Case {
        const char* text;
        int code;
        int modifiers;
    };
    // Function keys count up from f1 = 0x1100, so f35 is 0x1100 + 34 = 0x1122. Mouse button
    // releases likewise end at 0x2120 for button 32. The modifiers are bits: ctrl is 2, and all
    // three together give 7. A lone "-" is a key and not a separator, and a lone "f" is a letter
    // and not an unfinished function key.
    const Case keys[] = {
        {"space", 32, 0},
        {"tab", 0x1000, 0},
        {"down", 0x100D, 0},
        {"f1", 0x1100, 0},
        {"f35", 0x1122, 0},
        {"mousePress1", 0x2001, 0},
        {"mouseRelease32", 0x2120, 0},
        {"shift-ctrl-alt-x", 'x', 7},
        {"ctrl-home", 0x1006, 2},
        {"-", '-', 0},
        {"f", 'f', 0},
    };
    for (const Case& c : keys) {
        const auto key = parsePdfKey(c.text);
        ASSERT_TRUE(key.has_value()) << c.text;
        EXPECT_EQ(key->code, c.code) << c.text;
        EXPECT_EQ(key->modifiers, c.modifiers) << c.text;
    }
    // Numbers just outside the ranges, a missing button number, a modifier without a key, two
    // letters, and characters outside printable ASCII.
    for (const char* bad : {"f0", "f36", "mousePress0", "mouseRelease", "shift-", "ab", "\x7F", "é"}) {
        EXPECT_FALSE(parsePdfKey(bad).has_value()) << bad;
    }
    EXPECT_EQ(parsePdfKeyContext("any"), 0);
    // Contexts are combined as bits: window is 2 and scrLockOff 0x200. A comma must be followed by
    // another name.
    EXPECT_EQ(parsePdfKeyContext("window,scrLockOff"), 0x202);
    EXPECT_FALSE(parsePdfKeyContext("window,").has_value());
    EXPECT_FALSE(parsePdfKeyContext("").has_value());
}

TEST_F(GlobalParamsTest, BindReplacesAndUnbindRemoves) {
    auto store = storeWith(
        "bind ctrl-f any findAgain extra\n"
        "bind n scrLockOn,window next\n"
        "unbind q any\n");
    const std::vector<PdfKeyBinding>& bindings = store->configuration().keyBindings;
    // Looks for an exact match of key, modifiers and context; a binding whose context merely
    // overlaps is not found.
    auto commandsOf = [&](int code, int modifiers, int context) {
        for (const PdfKeyBinding& b : bindings) {
            if (b.code == code && b.modifiers == modifiers && b.context == context) return b.commands;
        }
        return std::vector<std::string>{"(unbound)"};
    };
    // The count stays at 53: ctrl-f replaces a binding, n in its new context adds one, and q
    // removes one.
    EXPECT_EQ(bindings.size(), 53u);
    EXPECT_EQ(commandsOf('f', 2, 0), (std::vector<std::string>{"findAgain", "extra"}));
    EXPECT_EQ(commandsOf('n', 0, 0x102), std::vector<std::string>{"next"});
    // The default binding of n at 0x100 stays, as 0x102 is another context and not a replacement
    // for it.
    EXPECT_EQ(commandsOf('n', 0, 0x100), std::vector<std::string>{"nextPageNoScroll"});
    EXPECT_EQ(commandsOf('q', 0, 0), std::vector<std::string>{"(unbound)"});
    EXPECT_EQ(commandsOf(0x2101, 0, 0), (std::vector<std::string>{"endSelection", "followLinkNoSel"}));
}

TEST(PdfSharedMapCacheTest, FifthMapPushesOutTheLeastRecentlyUsed) {
    // Lives outside the block, so that this reference outlasts the cache.
    PdfSharedMap* held = nullptr;
    {
        PdfCodeToUnicodeCache cache(4);
        for (const char* tag : {"a", "b", "c", "d"}) {
            auto* map = new TrackedMap(tag);
            // The cache takes a reference of its own, so the test gives back the one it had from
            // creating the map. From then on the cache alone keeps it alive.
            cache.add(tag, map);
            map->release();
        }
        EXPECT_EQ(releasedTag(cache.find("a")), "a");  // "b" is now the oldest
        EXPECT_EQ(cache.find("z"), nullptr);
        // A lookup counts as use. After finding "a" and then "c", the order from oldest to newest
        // is b, d, a, c, so adding "e" pushes out "b".
        held = cache.find("c");
        auto* fifth = new TrackedMap("e");
        cache.add("e", fifth);
        fifth->release();
        // Five maps were made and "b" is gone at once, as no one else held it.
        EXPECT_EQ(TrackedMap::live.load(), 4);
        EXPECT_EQ(cache.find("b"), nullptr);
        for (const char* kept : {"a", "c", "d", "e"}) EXPECT_EQ(releasedTag(cache.find(kept)), kept);
    }
    // The cache gave its references back; the one handed out keeps its map.
    EXPECT_EQ(TrackedMap::live.load(), 1);
    // Reads the tag after the cache is destroyed, which works only if the reference from find
    // keeps the map alive by itself.
    EXPECT_EQ(releasedTag(held), "c");
    EXPECT_EQ(TrackedMap::live.load(), 0);
}

TEST_F(GlobalParamsTest, CidToUnicodeMapsAreReadOnceAndShared) {
    FakeLoader loader;
    auto store = storeWith("cidToUnicode Adobe-GB1 /gb\ncidToUnicode Adobe-Bad /missing\n", &loader);
    PdfSharedMap* first = store->cidToUnicodeMapForCollection(PdfByteString("Adobe-GB1"));
    PdfSharedMap* second = store->cidToUnicodeMapForCollection(PdfByteString("Adobe-GB1"));
    // The same map comes back, but each lookup added a reference, so both are released below.
    EXPECT_EQ(first, second);
    EXPECT_EQ(tagOf(first), "Adobe-GB1@" + inFolder("gb"));
    EXPECT_EQ(loader.cidToUnicodeParses.load(), 1);
    EXPECT_EQ(store->cidToUnicodeMapForCollection(PdfByteString("Adobe-Japan1")), nullptr);
    // The loader is not even asked about a collection that has no configured file, so the count
    // stays at 1.
    EXPECT_EQ(loader.cidToUnicodeParses.load(), 1);
    // Here a file is configured but fails to parse; the caller gets null and has nothing to
    // release.
    EXPECT_EQ(store->cidToUnicodeMapForCollection(PdfByteString("Adobe-Bad")), nullptr);
    first->release();
    second->release();
}

TEST_F(GlobalParamsTest, UnicodeToUnicodeMapOfTheFirstMatchingPattern) {
    FakeLoader loader;
    auto store = storeWith(
        "unicodeToUnicode Mincho /mincho\n"
        "unicodeToUnicode MS /ms\n"
        "unicodeToUnicode MS /ms2\n",
        &loader);
    // A pattern may match anywhere in the font name. This name contains both "Mincho" and "MS",
    // and the pattern configured first wins.
    PdfSharedMap* map = store->unicodeToUnicodeMapForFont(PdfByteString("ABCDEF+MSMincho-Bold"));
    EXPECT_EQ(tagOf(map), inFolder("mincho"));
    PdfSharedMap* again = store->unicodeToUnicodeMapForFont(PdfByteString("MSMincho"));
    EXPECT_EQ(again, map);
    // The second line for "MS" replaces the first, so "/ms" is never parsed.
    EXPECT_EQ(releasedTag(store->unicodeToUnicodeMapForFont(PdfByteString("MSGothic"))), inFolder("ms2"));
    EXPECT_EQ(store->unicodeToUnicodeMapForFont(PdfByteString("Arial")), nullptr);
    // One parse each for "/mincho" and "/ms2"; the repeated lookup and the font without a match
    // add none.
    EXPECT_EQ(loader.unicodeToUnicodeParses.load(), 2);
    map->release();
    again->release();
}

TEST_F(GlobalParamsTest, CMapCacheKeepsFourAndParsesOnAMiss) {
    FakeLoader loader;
    auto store = storeWith("", &loader);
    const PdfByteString japan("Adobe-Japan1");
    PdfSharedMap* held = store->cmapForCollection(japan, PdfByteString("90ms-RKSJ-H"));
    EXPECT_EQ(tagOf(held), "Adobe-Japan1/90ms-RKSJ-H");
    // The pointer is the same, but the lookup hands out a second reference. One is given back on
    // the next line and the other at the end of the test.
    EXPECT_EQ(store->cmapForCollection(japan, PdfByteString("90ms-RKSJ-H")), held);
    held->release();
    EXPECT_EQ(loader.cmapParses.load(), 1);
    // The same name in another collection is another CMap.
    EXPECT_EQ(releasedTag(store->cmapForCollection(PdfByteString("Adobe-GB1"), PdfByteString("90ms-RKSJ-H"))),
              "Adobe-GB1/90ms-RKSJ-H");
    // With the two CMaps above these make five for a cache of four, so the Japanese 90ms-RKSJ-H,
    // unused the longest, drops out. Parses so far: 1 + 1 + 3 = 5.
    for (const char* name : {"B", "C", "D"}) releasedTag(store->cmapForCollection(japan, PdfByteString(name)));
    EXPECT_EQ(loader.cmapParses.load(), 5);
    // Parsed anew although the test still holds the first map: a CMap that has left the cache is
    // not found again through references held elsewhere.
    releasedTag(store->cmapForCollection(japan, PdfByteString("90ms-RKSJ-H")));
    EXPECT_EQ(loader.cmapParses.load(), 6) << "the least recently used CMap was dropped";
    EXPECT_EQ(store->cmapForCollection(japan, PdfByteString("Unknown")), nullptr);
    held->release();
}

TEST_F(GlobalParamsTest, UsecmapChainsAndLoopsThroughTheCache) {
    FakeLoader loader;
    // Self asks for itself while it is being parsed, and Loop1 and Loop2 ask for each other. Child
    // and Parent form a plain chain without a loop.
    loader.parents = {{"Child", "Parent"}, {"Loop1", "Loop2"}, {"Loop2", "Loop1"}, {"Self", "Self"}};
    auto store = storeWith("", &loader);
    const PdfByteString korea("Adobe-Korea1");
    PdfErrorCapture errors;
    EXPECT_EQ(releasedTag(store->cmapForCollection(korea, PdfByteString("Child"))),
              "Adobe-Korea1/Child<Adobe-Korea1/Parent");
    EXPECT_EQ(releasedTag(store->cmapForCollection(korea, PdfByteString("Parent"))), "Adobe-Korea1/Parent");
    EXPECT_TRUE(errors.errors().empty());
    // A loop costs only the parent: the lookup inside the parse gets null, and the CMap itself is
    // still handed out.
    EXPECT_EQ(releasedTag(store->cmapForCollection(korea, PdfByteString("Self"))), "Adobe-Korea1/Self<(none)");
    // Loop1 asks for Loop2, which asks for Loop1 again; that third step is refused, so the tag
    // ends in "(none)" and one message names Loop1.
    EXPECT_EQ(releasedTag(store->cmapForCollection(korea, PdfByteString("Loop1"))),
              "Adobe-Korea1/Loop1<Adobe-Korea1/Loop2<(none)");
    EXPECT_EQ(errors.count("Bad usecmap chain at CMap_pdf 'Self' of 'Adobe-Korea1' collection"), 1);
    EXPECT_EQ(errors.count("Bad usecmap chain at CMap_pdf 'Loop1'"), 1);
}

TEST_F(GlobalParamsTest, LongUsecmapChainIsCutAtTheNestingBound) {
    FakeLoader loader;
    // A chain from C0 to C40 without a loop, so the depth alone has to end it.
    for (int i = 0; i < 40; ++i) loader.parents["C" + std::to_string(i)] = "C" + std::to_string(i + 1);
    auto store = storeWith("", &loader);
    PdfErrorCapture errors;
    const std::string tag = releasedTag(store->cmapForCollection(PdfByteString("X"), PdfByteString("C0")));
    // Each CMap that was parsed adds one "<" for its parent. With a bound of N, C0 to C(N-1) are
    // parsed and the request for the next one is refused.
    EXPECT_EQ(std::count(tag.begin(), tag.end(), '<'), PdfCMapCache::kMaxNesting);
    EXPECT_EQ(errors.count("Bad usecmap chain"), 1);
}

TEST_F(GlobalParamsTest, ConcurrentLookupsShareTheirMaps) {
    FakeLoader loader;
    loader.glyphNames = {{0x2022, "bullet"}};
    loader.parents = {{"H", "Base"}, {"V", "Base"}};
    writeFile(folder_ / "cmap/Identity-H", "cmap");
    auto store = storeWith(
        "cidToUnicode Adobe-GB1 /gb\n"
        "cidToUnicode Adobe-CNS1 /cns\n"
        "unicodeToUnicode Font /font\n"
        "cMapDir Adobe-GB1 /cmap\n",
        &loader);
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    // The threads only count what went wrong; the single check follows after they have all ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const char* cmaps[] = {"H", "V", "A", "B", "C", "D"};
            for (int round = 0; round < kRounds; ++round) {
                // Neighbouring threads ask for different collections in the same round and swap in
                // the next, so both maps are requested side by side from the start.
                const char* collection = (round + t) % 2 ? "Adobe-GB1" : "Adobe-CNS1";
                // The tag has to begin with the collection asked for; anything else means that a
                // lookup got another one's map.
                if (releasedTag(store->cidToUnicodeMapForCollection(PdfByteString(collection))).find(collection) != 0) {
                    ++wrong;
                }
                releasedTag(store->unicodeToUnicodeMapForFont(PdfByteString("MyFont")));
                PdfSharedMap* cmap =
                    store->cmapForCollection(PdfByteString("Adobe-GB1"), PdfByteString(cmaps[(round * 7 + t) % 6]));
                if (!cmap) ++wrong;
                releasedTag(cmap);
                FILE* file = store->findCMapFile(PdfByteString("Adobe-GB1"), PdfByteString("Identity-H"));
                if (readAndClose(file) != "cmap") ++wrong;
                if (store->unicodeForGlyphName("bullet") != 0x2022) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Two collections fit the cache of four: each was read once.
    EXPECT_EQ(loader.cidToUnicodeParses.load(), 2);
    // All lookups of "MyFont" match one pattern, so even threads arriving together must share a
    // single parse.
    EXPECT_EQ(loader.unicodeToUnicodeParses.load(), 1);
    store.reset();
}

TEST_F(GlobalParamsTest, ProcessWideStoreIsCreatedOnce) {
    // The store stays for the life of the process, so its creation can be tested only if nothing
    // has created it before.
    if (globalParams()) GTEST_SKIP() << "this process made its store already";
    writeFile(configPath(), "errQuiet yes\n");
    constexpr int kThreads = 8;
    std::vector<GlobalParams*> seen(kThreads, nullptr);
    // Holds the threads back until all of them have been started, so that they try to create the
    // store at nearly the same time.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            QdPdfInitializeGlobalParams(configPath().c_str());
            // Each thread writes only its own slot, and the slots are read after the join, so they
            // need no lock.
            seen[t] = globalParams();
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (GlobalParams* store : seen) EXPECT_EQ(store, seen[0]);
    EXPECT_TRUE(seen[0]->isErrQuiet());
    // Initializing again with a changed file must neither replace the store nor read its settings
    // anew.
    writeFile(configPath(), "errQuiet no\n");
    QdPdfInitializeGlobalParams(configPath().c_str());
    EXPECT_EQ(globalParams(), seen[0]);
    EXPECT_TRUE(globalParams()->isErrQuiet());
    // The configured errQuiet can silence messages for the whole process; later tests that count
    // messages need them on again.
    setPdfErrorQuiet(false);
}

}  // namespace

}  // namespace global_params_test
