// Every file of the shared corpus that needs no password goes through
// verdocta-convert, each in a process of its own, a few at a time: none may
// crash or outlast the time limit, those in which the reference reader finds
// pages must convert, every package part written is well-formed XML, every
// relationship id of word/document.xml names one of its relationships and
// every image relationship's file is in word/media, the packages made from
// the samples open in python-docx and in LibreOffice and name only installed
// fonts, the text output of each sample keeps the characters and words the
// reference tool extracts, and a file of pictures converts into the same
// document with one page worker as with eight.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CorpusFolder.h"
#include "TestFiles.h"
#include "XmlCheck.h"
#include "foundation/QdWritingScripts.h"
#include "platform/FontconfigFontSource.h"

extern char** environ;

namespace conversion_corpus_test {

namespace fs = std::filesystem;

// A hang guard, far above what any corpus file takes.
constexpr std::chrono::seconds kTimeLimit{90};
constexpr int kParallelChildren = 3;
constexpr const char* kThreadsPerChild = "2";
constexpr const char* kPython = "/usr/bin/python3";
// The share of the reference tool's characters a sample's text must keep.
constexpr double kLeastKeptShare = 0.95;
// Word F1 against the reference tool: the least of one file not listed in
// kLowWordScores, the least mean over those files, and the least over the
// words of every file together.
constexpr double kLeastWordScore = 0.95;
constexpr double kLeastMeanWordScore = 0.99;
constexpr double kLeastPooledWordScore = 0.985;
// A hang guard for LibreOffice opening every sample package in one run.
constexpr const char* kOfficeTimeLimit = "600";

// A paper of 14 pages, three of them with charts of many images and
// paths: each worker count splits its pages differently.
constexpr const char* kPictureDocument = "pdfjs/tracemonkey.pdf";
constexpr size_t kPictureDocumentLeastMedia = 3;

const fs::path kCorpus = corpusPath();
const fs::path kProgram = fs::path(QD_BINARY_DIR) / "bin" / "verdocta-convert";

// Files that the reference reader opens but that do not convert, and why.
const std::map<std::string, std::string> kKnownFailures = {
    {"pdfjs/Pages-tree-refs.pdf",
     "the page tree refers to itself where page 2 should be: the page is named failed, page 1 is converted (the "
     "reference reader finds the cycle too)"},
};

const char* const kSubmitDrawnTwice =
    "the button label \"Submit\" is drawn twice over itself (the page text and the button's appearance); the "
    "clean-up keeps one copy of text printed over itself, the reference tool reports both";

// Samples whose text keeps fewer of the reference tool's characters than the
// others must, and why.
const std::map<std::string, std::string> kFewCharacters = {
    {"samples/010-pdflatex-forms_pdflatex-forms.pdf", kSubmitDrawnTwice},
};

const char* const kReferenceGarbled =
    "the reference tool garbles these words (replacement characters, bytes of another code page or noncharacters "
    "in place of letters), while the converter reads them through the font's encoding, ToUnicode map or code page";
const char* const kInstalledGlyphOrder =
    "its font is a Windows face that the file does not carry, shown by glyph ids without a ToUnicode map; the "
    "converter names the glyphs by the face's standard glyph order, the reference tool gives replacement "
    "characters";
const char* const kLigaturesSplit =
    "the reference tool splits ligature glyphs into their first letter; the converter gives their letters";
const char* const kDingbats =
    "the reference tool gives dingbat glyphs as the ASCII letters of their codes; the converter gives the dingbats";
const char* const kTinyText =
    "the 1-point \"Powered by TCPDF\" line at the page's bottom edge is below the smallest text size the converter "
    "keeps (3 points)";
const char* const kAnnotationText =
    "the words are in annotations or form fields that carry no appearance, and none is made for them; the reference "
    "tool makes one from the value";
const char* const kAppearancesFromValues =
    "the form asks for its fields' appearances to be made from their values (NeedAppearances), and they are; the "
    "reference tool keeps or leaves out what the file stores";
const char* const kCJKGaps =
    "the reference tool puts a space wherever CJK characters are set apart; the converter joins characters of one "
    "line, as CJK text is written without spaces";
const char* const kCJKLinesJoined =
    "the reference tool ends a word at the end of every line; the converter joins the wrapped lines of a paragraph "
    "of CJK text without a blank, as it is written";
const char* const kRightToLeftAsDrawn =
    "the reference tool gives right-to-left words with their letters in the order the page draws them, left to "
    "right; the converter reads them from the right, as they are written";
const char* const kWordsBrokenByPositioning =
    "the reference tool breaks a word wherever its letters are positioned apart; the converter keeps the word whole";

// Files whose words differ from the reference tool's (word F1 below
// kLeastWordScore), and why.
const std::map<std::string, std::string> kLowWordScores = {
    {"pdfjs/90ms_rksj_h_sample.pdf", kReferenceGarbled},
    {"pdfjs/ContentStreamNoCycleType3insideType3.pdf",
     "the text that a Type 3 glyph procedure shows in a second Type 3 font is not run: a Type 3 glyph is reported as "
     "its character"},
    {"pdfjs/ZapfDingbats.pdf", kDingbats},
    {"pdfjs/annotation-text-widget.pdf", kAnnotationText},
    {"pdfjs/arial_unicode_ab_cidfont.pdf", kReferenceGarbled},
    {"pdfjs/basicapi.pdf", kTinyText},
    {"pdfjs/blendmode.pdf", kTinyText},
    {"pdfjs/bug1011159.pdf",
     "the Type 3 glyph names are IBM character IDs and read \"www.\"; the reference tool gives the EBCDIC code of "
     "the full stop"},
    {"pdfjs/bug1473809.pdf", kTinyText},
    {"pdfjs/bug1539074.1.pdf",
     "the glyph boxes of its font are far wider than their advances; the reference tool takes each letter for a line "
     "of its own"},
    {"pdfjs/bug1771477.pdf",
     "words of its French and Korean labels set apart only by positioning are still joined (\"descommentaires\")"},
    {"pdfjs/bug1844583.pdf", kAppearancesFromValues},
    {"pdfjs/bug1865341.pdf", kAnnotationText},
    {"pdfjs/bug2055455.pdf", kAnnotationText},
    {"pdfjs/bug946506.pdf",
     "letters at the edge of the clip of its turned text are kept or dropped differently: the converter keeps a "
     "glyph that crosses the edge"},
    {"pdfjs/issue11016_reduced.pdf", kLigaturesSplit},
    {"pdfjs/issue11740_reduced.pdf",
     "the glyphs of its CIDFontType0 font measure zero wide in the embedded Type 1 program, so the room after each "
     "letter is taken for a word gap"},
    {"pdfjs/issue13193.pdf",
     "symbols of a drawing set apart on the page stand apart here; the reference tool joins them"},
    {"pdfjs/issue13211.pdf",
     "Thai phrases and formulas: the reference tool spaces the symbols of formulas and ends lines where the "
     "converter joins them"},
    {"pdfjs/issue13226.pdf", kWordsBrokenByPositioning},
    {"pdfjs/issue13343.pdf", kCJKGaps},
    {"pdfjs/issue13916.pdf", kInstalledGlyphOrder},
    {"pdfjs/issue14046.pdf", kRightToLeftAsDrawn},
    {"pdfjs/issue14953.pdf", kReferenceGarbled},
    {"pdfjs/issue15516_reduced.pdf", kLigaturesSplit},
    {"pdfjs/issue16538.pdf", kCJKGaps},
    {"pdfjs/issue16553.pdf", kReferenceGarbled},
    {"pdfjs/issue18059.pdf", kReferenceGarbled},
    {"pdfjs/issue20232.pdf", kReferenceGarbled},
    {"pdfjs/issue20319_2.pdf",
     "the word spacing of a code-32 glyph that is no blank (an \"A\") counts into the glyph's width, so the gap "
     "after it is lost"},
    {"pdfjs/issue2074.pdf", kTinyText},
    {"pdfjs/issue2956.pdf", kTinyText},
    {"pdfjs/issue3205r.pdf",
     "the parts of a formula: the reference tool reads them in drawing order, the converter by lines"},
    {"pdfjs/issue5244.pdf", kReferenceGarbled},
    {"pdfjs/issue5256.pdf", kReferenceGarbled},
    {"pdfjs/issue5677.pdf", kRightToLeftAsDrawn},
    {"pdfjs/issue6127.pdf", kInstalledGlyphOrder},
    {"pdfjs/issue6901.pdf", kReferenceGarbled},
    {"pdfjs/issue7454.pdf", "footnote asterisks raised after a word join the word; the reference tool sets them apart"},
    {"pdfjs/issue7835.pdf", kInstalledGlyphOrder},
    {"pdfjs/issue8570.pdf", kCJKLinesJoined},
    {"pdfjs/issue9655_reduced.pdf", kWordsBrokenByPositioning},
    {"pdfjs/issue9915_reduced.pdf",
     "the text comes from the embedded program's cmap (\"ISSUE 9915\"); the reference tool takes the CIDs for "
     "characters"},
    {"pdfjs/noembed-identity.pdf", kCJKGaps},
    {"pdfjs/rotated_freetexts.pdf", "one of four turned labels, the one upside down, is lost in the text output"},
    {"pdfjs/standard_fonts.pdf", kDingbats},
    {"pdfjs/visibility_expressions.pdf",
     "content hidden by its visibility expression (\"not B\" with B on) is left out; the reference tool shows it"},
    {"samples/010-pdflatex-forms_pdflatex-forms.pdf", kSubmitDrawnTwice},
    {"samples/012-libreoffice-form_libreoffice-form.pdf", kAppearancesFromValues},
};

struct CorpusFile {
    std::string name;
    // The reference reader opens the file and finds pages in it.
    bool mustConvert = false;
};

struct ConversionOutcome {
    bool timedOut = false;
    int signal = 0;
    int exitCode = -1;
    std::string messages;
    fs::path output;
    double seconds = 0;
};

// The files of MANIFEST.tsv that need no password and whose name starts
// with the prefix.
std::vector<CorpusFile> corpusFiles(const std::string& prefix) {
    std::vector<CorpusFile> files;
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, bytes, pages, needsPassword, opensInReference;
        std::getline(fields, name, '\t');
        std::getline(fields, bytes, '\t');
        std::getline(fields, pages, '\t');
        std::getline(fields, needsPassword, '\t');
        std::getline(fields, opensInReference, '\t');
        if (name.empty() || needsPassword == "1" || !name.starts_with(prefix)) continue;
        files.push_back({name, opensInReference == "1" && pages != "0" && pages != "-1"});
    }
    return files;
}

struct Child {
    pid_t pid;
    std::string name;
    fs::path messages;
    std::chrono::steady_clock::time_point started;
};

class CorpusRun {
public:
    // `format` is the -f argument and the outputs' extension; the children
    // get the environment of the tests with `environment` ("NAME=value")
    // added.
    CorpusRun(const fs::path& folder, const std::string& format, std::vector<std::string> environment = {})
        : folder_(folder), format_(format), environment_(std::move(environment)) {}

    // Converts every file, keeping at most kParallelChildren running.
    std::map<std::string, ConversionOutcome> convertAll(const std::vector<CorpusFile>& files) {
        for (size_t i = 0; i < files.size(); ++i) {
            while (running_.size() >= static_cast<size_t>(kParallelChildren)) reap();
            start(files[i].name, i);
        }
        while (!running_.empty()) reap();
        return std::move(outcomes_);
    }

private:
    void start(const std::string& name, size_t index) {
        const fs::path output = folder_ / (std::to_string(index) + "." + format_);
        const fs::path messages = folder_ / (std::to_string(index) + ".log");
        outcomes_[name].output = output;
        const std::string input = (kCorpus / name).string();
        const std::string program = kProgram.string();
        const std::string outputText = output.string();
        const std::string messagesText = messages.string();
        std::vector<const char*> arguments = {
            program.c_str(),  input.c_str(), "-o", outputText.c_str(), "-f", format_.c_str(), "-j",
            kThreadsPerChild, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messagesText.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<const char*> variables;
        for (const std::string& variable : environment_) variables.push_back(variable.c_str());
        for (char** variable = environ; *variable; ++variable) variables.push_back(*variable);
        variables.push_back(nullptr);
        pid_t pid = -1;
        const int spawned =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(arguments.data()),
                        const_cast<char* const*>(variables.data()));
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            outcomes_[name].messages = "cannot start " + program;
            return;
        }
        running_.push_back({pid, name, messages, std::chrono::steady_clock::now()});
    }

    // Waits until a child ends, ending one that outlasts the time limit.
    void reap() {
        for (;;) {
            for (auto child = running_.begin(); child != running_.end(); ++child) {
                int status = 0;
                const auto elapsed = std::chrono::steady_clock::now() - child->started;
                const bool late = elapsed > kTimeLimit;
                if (late) kill(child->pid, SIGKILL);
                if (waitpid(child->pid, &status, late ? 0 : WNOHANG) != child->pid) continue;
                ConversionOutcome& outcome = outcomes_[child->name];
                outcome.timedOut = late;
                outcome.signal = WIFSIGNALED(status) && !late ? WTERMSIG(status) : 0;
                outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                outcome.messages = readFile(child->messages);
                outcome.seconds = std::chrono::duration<double>(elapsed).count();
                running_.erase(child);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    fs::path folder_;
    std::string format_;
    std::vector<std::string> environment_;
    std::vector<Child> running_;
    std::map<std::string, ConversionOutcome> outcomes_;
};

// Unpacks the package into the folder; false when unzip refuses it.
bool unpack(const fs::path& package, const fs::path& folder) {
    const std::string command =
        "unzip -q -o " + shellQuoted(package.string()) + " -d " + shellQuoted(folder.string()) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Converts the files once per test program: each test case is a program run
// of its own.
class ConversionCorpusTest : public testing::Test {
protected:
    void SetUp() override {
        QD_SKIP_WITHOUT_CORPUS();
        if (!fs::exists(kProgram)) GTEST_SKIP() << "verdocta-convert is not built at " << kProgram;
    }

    // Converts the files under the prefix into `into` (the test's folder
    // when empty), with the variables added to the children's environment.
    void convert(const std::string& prefix, const std::string& format = "docx", const fs::path& into = {},
                 const std::vector<std::string>& environment = {}) {
        files = corpusFiles(prefix);
        ASSERT_FALSE(files.empty()) << "MANIFEST.tsv lists no file under " << prefix;
        const fs::path outputs = into.empty() ? folder.path() : into;
        fs::create_directories(outputs);
        const auto started = std::chrono::steady_clock::now();
        outcomes = CorpusRun(outputs, format, environment).convertAll(files);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        printf("%zu files converted in %.1f s\n", files.size(), seconds);
    }

    TemporaryFolder folder;
    std::vector<CorpusFile> files;
    std::map<std::string, ConversionOutcome> outcomes;
};

void expectWellFormedParts(const std::string& name, const fs::path& unpacked) {
    EXPECT_TRUE(fs::exists(unpacked / "word/document.xml")) << name;
    for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".xml" && extension != ".rels") continue;
        const ParsedXML parsed = parseXML(readFile(entry.path()), true);
        EXPECT_TRUE(parsed.ok) << name << " " << fs::relative(entry.path(), unpacked).string() << ": " << parsed.error;
    }
}

const char* const kRelationshipsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kImageRelationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

struct Relationship {
    std::string type;
    std::string target;
    bool external = false;
};

// The values of the attributes, "URI|local", of every element, and the
// elements of the name with their attributes.
struct XmlAttributes {
    std::set<std::string> names;
    std::vector<std::string> values;
    std::string element;
    std::vector<std::map<std::string, std::string>> elements;
};

XmlAttributes xmlAttributes(const std::string& xml, std::set<std::string> names, const std::string& element = "") {
    XmlAttributes found{std::move(names), {}, element, {}};
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &found);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** pairs) {
        auto* attributes = static_cast<XmlAttributes*>(data);
        const bool wanted = attributes->element == name;
        if (wanted) attributes->elements.emplace_back();
        for (int i = 0; pairs[i]; i += 2) {
            if (attributes->names.count(pairs[i])) attributes->values.push_back(pairs[i + 1]);
            if (wanted) attributes->elements.back()[pairs[i]] = pairs[i + 1];
        }
    });
    XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    XML_ParserFree(parser);
    return found;
}

// The relationships of word/document.xml by their ids.
std::map<std::string, Relationship> documentRelationships(const fs::path& unpacked) {
    const XmlAttributes rels =
        xmlAttributes(readFile(unpacked / "word/_rels/document.xml.rels"), {},
                      "http://schemas.openxmlformats.org/package/2006/relationships|Relationship");
    std::map<std::string, Relationship> relationships;
    for (const auto& attributes : rels.elements) {
        auto value = [&](const char* name) {
            const auto found = attributes.find(name);
            return found == attributes.end() ? std::string() : found->second;
        };
        relationships[value("Id")] = {value("Type"), value("Target"), value("TargetMode") == "External"};
    }
    return relationships;
}

// The relationship ids document.xml uses (r:id, r:embed and the other
// attributes of the relationships namespace, and VML's o:relid).
std::vector<std::string> documentRelationshipReferences(const fs::path& unpacked) {
    const std::string xml = readFile(unpacked / "word/document.xml");
    std::set<std::string> names = {"urn:schemas-microsoft-com:office:office|relid"};
    for (const char* local : {"id", "embed", "link", "pict", "href", "dm", "lo", "qs", "cs"}) {
        names.insert(std::string(kRelationshipsNamespace) + "|" + local);
    }
    return xmlAttributes(xml, names).values;
}

struct ResolvedRelationships {
    size_t references = 0;
    size_t images = 0;
};

// Every relationship id of document.xml names a relationship of its part,
// and every image relationship's file is in word/media.
ResolvedRelationships expectResolvedRelationships(const std::string& name, const fs::path& unpacked) {
    const std::map<std::string, Relationship> relationships = documentRelationships(unpacked);
    ResolvedRelationships resolved;
    for (const std::string& id : documentRelationshipReferences(unpacked)) {
        ++resolved.references;
        EXPECT_TRUE(relationships.count(id)) << name << ": document.xml uses " << id << ", which no relationship has";
    }
    for (const auto& [id, relationship] : relationships) {
        if (relationship.type != kImageRelationship) continue;
        ++resolved.images;
        const fs::path target = fs::path("word") / relationship.target;
        EXPECT_FALSE(relationship.external) << name << ": image relationship " << id << " points outside";
        EXPECT_EQ(target.parent_path(), fs::path("word/media")) << name << ": " << id << " -> " << relationship.target;
        EXPECT_TRUE(fs::is_regular_file(unpacked / target))
            << name << ": image relationship " << id << " names " << relationship.target << ", not in the package";
    }
    return resolved;
}

// The code points of UTF-8 text; a byte that starts no valid sequence
// counts as a replacement character.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> points;
    while (!text.empty()) {
        size_t length = 0;
        points.push_back(firstCodePoint(text, &length));
        text.remove_prefix(length);
    }
    return points;
}

bool isBlank(char32_t c) {
    return c <= 0x20 || c == 0x7F || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Blanks of any kind, the byte-order mark and the replacement character are
// not text to compare: outputs lay out blanks differently, and the reference
// tool writes the replacement character for glyphs it cannot name.
bool isComparedCharacter(char32_t c) {
    return !isBlank(c) && c != 0xFEFF && c != 0xFFFD;
}

std::map<char32_t, size_t> characterCounts(const std::string& text) {
    std::map<char32_t, size_t> counts;
    for (const char32_t c : codePoints(text)) {
        if (isComparedCharacter(c)) ++counts[c];
    }
    return counts;
}

std::string utf8Of(char32_t c) {
    std::string bytes;
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
    } else {
        if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        }
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    return bytes + static_cast<char>(0x80 | (c & 0x3F));
}

struct KeptText {
    size_t reference = 0;
    size_t kept = 0;
    // The missing characters with how many of each are missing.
    std::string missing;
};

// How many of the reference's characters (as a multiset) the output holds.
KeptText keptText(const std::string& reference, const std::string& output) {
    const std::map<char32_t, size_t> wanted = characterCounts(reference);
    const std::map<char32_t, size_t> found = characterCounts(output);
    KeptText result;
    for (const auto& [c, count] : wanted) {
        const auto there = found.find(c);
        const size_t kept = there == found.end() ? 0 : std::min(count, there->second);
        result.reference += count;
        result.kept += kept;
        if (kept < count) result.missing += " " + utf8Of(c) + "x" + std::to_string(count - kept);
    }
    return result;
}

// The letters a Latin ligature stands for, or null for any other character:
// the reference tool writes ligatures as their letters.
const char* ligatureLetters(char32_t c) {
    static constexpr const char* kLetters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    return c >= 0xFB00 && c <= 0xFB06 ? kLetters[c - 0xFB00] : nullptr;
}

// The text format marks a text box with braces and a text path with
// brackets; a word of the page ends at them.
bool isTextMark(char32_t c) {
    return c == '{' || c == '}' || c == '[' || c == ']';
}

// Brackets and the signs of mathematics that TeX's extension font draws in
// several sizes. The reference tool cannot read those glyphs: it writes the
// replacement character for each, on a line of its own, where the output
// writes the sign against its operand ("((v" for a large bracket before
// "(v").
bool isMathSign(char32_t c) {
    static constexpr std::u32string_view kSigns =
        U"()\u2211\u220F\u2210\u222B\u222E\u222A\u2229\u2294\u228E\u2295\u2297\u2299\u2227\u2228\u221A"
        U"\u27E8\u27E9\u230A\u230B\u2308\u2309";
    return kSigns.find(c) != std::u32string_view::npos;
}

// The reference tool could not read some of the text's glyphs.
bool hasUnreadGlyphs(const std::string& referenceText) {
    return referenceText.find("\xEF\xBF\xBD") != std::string::npos;
}

// The words of the text (the stretches between blanks and marks) with their
// counts. As for characters, the byte-order mark and the replacement
// character are left out, and ligatures count as their letters. With
// `signsApart`, brackets and mathematical signs end words too: the text is
// compared with a reference that could not read all of its glyphs.
std::map<std::string, size_t> wordCounts(const std::string& text, bool signsApart) {
    std::map<std::string, size_t> counts;
    std::string word;
    for (const char32_t c : codePoints(text)) {
        if (!isBlank(c) && !isTextMark(c) && !(signsApart && isMathSign(c))) {
            const char* letters = ligatureLetters(c);
            if (letters) word += letters;
            if (!letters && isComparedCharacter(c)) word += utf8Of(c);
            continue;
        }
        if (!word.empty()) ++counts[word];
        word.clear();
    }
    if (!word.empty()) ++counts[word];
    return counts;
}

// How the output's words match the reference's, both taken as multisets:
// the words they share and the words of both. The F1 score is twice the
// shared words over the words of both.
struct WordMatch {
    size_t shared = 0;
    size_t total = 0;
    double score() const { return total == 0 ? 1.0 : 2.0 * static_cast<double>(shared) / static_cast<double>(total); }
};

WordMatch wordMatch(const std::map<std::string, size_t>& reference, const std::string& output, bool signsApart) {
    const std::map<std::string, size_t> found = wordCounts(output, signsApart);
    WordMatch match;
    for (const auto& [word, count] : reference) {
        const auto there = found.find(word);
        if (there != found.end()) match.shared += std::min(count, there->second);
        match.total += count;
    }
    for (const auto& [word, count] : found) match.total += count;
    return match;
}

// The words of the text in their order: the stretches between blanks.
std::vector<std::string> wordSequence(const std::string& text) {
    std::vector<std::string> words(1);
    for (const char32_t c : codePoints(text)) {
        if (!isBlank(c)) {
            words.back() += utf8Of(c);
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// The Debian packages of the fonts that every machine building the
// converter has (scripts/install-deps.sh installs them): the least set a
// conversion must read the same words with.
const char* const kLeastFontPackages =
    "fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core fonts-noto-cjk";

// Writes into the folder a fontconfig configuration whose only fonts are
// those of kLeastFontPackages (the system's rules kept), and answers its
// path; empty when the packages' files cannot be listed.
fs::path writeLeastFontsConfiguration(const fs::path& folder) {
    const fs::path fonts = folder / "fonts";
    fs::create_directories(fonts);
    std::istringstream listed(commandOutput(std::string("dpkg -L ") + kLeastFontPackages + " 2>/dev/null"));
    size_t linked = 0;
    for (std::string line; std::getline(listed, line);) {
        const fs::path file(line);
        const std::string extension = file.extension().string();
        if ((extension != ".ttf" && extension != ".otf" && extension != ".ttc") || !fs::is_regular_file(file)) continue;
        std::error_code error;
        fs::create_symlink(file, fonts / file.filename(), error);
        linked += error ? 0 : 1;
    }
    if (linked == 0) return {};
    const fs::path configuration = folder / "fonts.conf";
    writeFile(configuration,
              "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
              "<fontconfig>\n  <dir>" +
                  fonts.string() + "</dir>\n  <cachedir>" + (folder / "cache").string() +
                  "</cachedir>\n  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                  "</fontconfig>\n");
    return configuration;
}

bool hasReferenceTool() {
    return std::system("mutool -v >/dev/null 2>&1") == 0;
}

// The text the reference tool extracts from the corpus file.
std::string referenceText(const std::string& name) {
    // One corpus file sends the reference tool into an endless loop.
    return commandOutput("timeout 20 mutool draw -q -F txt -o - " + shellQuoted((kCorpus / name).string()) +
                         " 2>/dev/null");
}

// The values of the named attributes on the named elements, all of the
// WordprocessingML namespace.
std::vector<std::string> wordAttributeValues(const std::string& xml, const std::string& element,
                                             const std::vector<std::string>& attributes) {
    static const std::string kWord = "http://schemas.openxmlformats.org/wordprocessingml/2006/main|";
    struct Search {
        std::string element;
        std::set<std::string> attributes;
        std::vector<std::string> values;
    } search{kWord + element, {}, {}};
    for (const std::string& attribute : attributes) search.attributes.insert(kWord + attribute);
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &search);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** pairs) {
        auto* found = static_cast<Search*>(data);
        if (found->element != name) return;
        for (int i = 0; pairs[i]; i += 2) {
            if (found->attributes.count(pairs[i])) found->values.push_back(pairs[i + 1]);
        }
    });
    XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    XML_ParserFree(parser);
    return search.values;
}

// Whether fontconfig serves the name, as the converter asks it.
bool isInstalledFont(const std::string& name) {
    return !FontconfigFontSource::servingFamily(name).empty();
}

TEST_F(ConversionCorpusTest, EveryFileConvertsInTimeIntoWellFormedParts) {
    convert("");
    size_t packages = 0, references = 0, images = 0;
    for (const CorpusFile& file : files) {
        const ConversionOutcome& outcome = outcomes.at(file.name);
        EXPECT_FALSE(outcome.timedOut) << file.name << ": still running after " << kTimeLimit.count() << " s";
        EXPECT_EQ(outcome.signal, 0) << file.name << ": ended by signal " << outcome.signal << "\n" << outcome.messages;
        if (outcome.timedOut || outcome.signal != 0) continue;
        const auto known = kKnownFailures.find(file.name);
        if (known != kKnownFailures.end()) {
            EXPECT_NE(outcome.exitCode, 0) << file.name << " converts now; remove it from the known failures";
        } else {
            // 1 is a conversion that failed with its message; anything else
            // is a fault of the program.
            EXPECT_TRUE(outcome.exitCode == 0 || outcome.exitCode == 1)
                << file.name << ": exit status " << outcome.exitCode << "\n"
                << outcome.messages;
            if (file.mustConvert) {
                EXPECT_EQ(outcome.exitCode, 0) << file.name << ": " << outcome.messages;
            }
        }
        if (outcome.exitCode == 0) {
            EXPECT_TRUE(fs::exists(outcome.output)) << file.name << ": no output";
        }
        if (!fs::exists(outcome.output)) continue;
        ++packages;
        const fs::path unpacked = folder / "unpacked";
        if (!unpack(outcome.output, unpacked)) {
            ADD_FAILURE() << file.name << ": the package does not unzip";
            continue;
        }
        expectWellFormedParts(file.name, unpacked);
        const ResolvedRelationships resolved = expectResolvedRelationships(file.name, unpacked);
        references += resolved.references;
        images += resolved.images;
        fs::remove_all(unpacked);
    }
    EXPECT_GT(packages, 0u);
    printf("%zu packages: %zu relationship references in document.xml, %zu image relationships\n", packages, references,
           images);
}

TEST_F(ConversionCorpusTest, SamplePackagesOpenInPythonDocx) {
    if (std::system((std::string(kPython) + " -c 'import docx' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "python-docx is not installed for " << kPython;
    }
    convert("samples/");
    std::string command = std::string(kPython) +
                          " -c 'import docx, sys\n"
                          "for path in sys.argv[1:]:\n"
                          "    try: docx.Document(path)\n"
                          "    except Exception as error: print(path, type(error).__name__, error)\n'";
    std::map<std::string, std::string> names;
    for (const auto& [name, outcome] : outcomes) {
        if (!fs::exists(outcome.output)) continue;
        command += " " + shellQuoted(outcome.output.string());
        names[outcome.output.string()] = name;
    }
    ASSERT_FALSE(names.empty()) << "no sample converted";
    std::istringstream failures(commandOutput(command + " 2>&1"));
    for (std::string line; std::getline(failures, line);) {
        const std::string path = line.substr(0, line.find(' '));
        ADD_FAILURE() << (names.count(path) ? names[path] : path) << " does not open: " << line;
    }
}

TEST_F(ConversionCorpusTest, SampleTextKeepsTheReferenceCharacters) {
    if (!hasReferenceTool()) GTEST_SKIP() << "the reference tool (mutool) is missing";
    convert("samples/", "txt");
    for (const CorpusFile& file : files) {
        const ConversionOutcome& outcome = outcomes.at(file.name);
        const KeptText text = keptText(referenceText(file.name), readFile(outcome.output));
        if (text.reference == 0) continue;
        const bool enough = static_cast<double>(text.kept) >= kLeastKeptShare * static_cast<double>(text.reference);
        if (kFewCharacters.count(file.name) > 0) {
            EXPECT_FALSE(enough) << file.name << " keeps enough characters now; remove it from kFewCharacters";
            continue;
        }
        EXPECT_TRUE(enough) << file.name << ": " << text.kept << " of " << text.reference
                            << " characters; missing:" << text.missing << "\n"
                            << outcome.messages;
    }
}

TEST_F(ConversionCorpusTest, TextKeepsTheReferenceWords) {
    if (!hasReferenceTool()) GTEST_SKIP() << "the reference tool (mutool) is missing";
    convert("", "txt");
    WordMatch pooled;
    double scoreSum = 0;
    size_t scored = 0;
    for (const CorpusFile& file : files) {
        const std::string referenceWords = referenceText(file.name);
        const bool signsApart = hasUnreadGlyphs(referenceWords);
        const std::map<std::string, size_t> reference = wordCounts(referenceWords, signsApart);
        if (reference.empty()) continue;
        const ConversionOutcome& outcome = outcomes.at(file.name);
        const WordMatch match = wordMatch(reference, readFile(outcome.output), signsApart);
        pooled.shared += match.shared;
        pooled.total += match.total;
        const bool known = kLowWordScores.count(file.name) > 0;
        scoreSum += known ? 0.0 : match.score();
        scored += known ? 0 : 1;
        if (match.score() < kLeastWordScore) {
            EXPECT_TRUE(known) << file.name << ": word F1 " << match.score() << "\n" << outcome.messages;
        } else {
            EXPECT_FALSE(known) << file.name << " scores " << match.score() << " now; remove it from kLowWordScores";
        }
    }
    ASSERT_GT(scored, 0u) << "the reference tool extracts no words from the corpus";
    const double mean = scoreSum / static_cast<double>(scored);
    printf("word F1: %.4f on average over %zu files not listed, %.4f over the words of every file\n", mean, scored,
           pooled.score());
    EXPECT_GE(mean, kLeastMeanWordScore);
    EXPECT_GE(pooled.score(), kLeastPooledWordScore);
}

// The fonts a machine has choose the fonts a .docx names and the widths it
// is measured with, never the words: every word and line decision goes by
// the PDF's own metrics.
TEST_F(ConversionCorpusTest, TextWordsAreTheSameWithTheLeastFontsAsWithThoseInstalled) {
    const fs::path configuration = writeLeastFontsConfiguration(folder / "least-fonts");
    if (configuration.empty()) GTEST_SKIP() << "dpkg lists no font file of " << kLeastFontPackages;
    convert("", "txt", folder / "installed");
    const std::map<std::string, ConversionOutcome> installed = outcomes;
    convert("", "txt", folder / "least", {"FONTCONFIG_FILE=" + configuration.string()});
    size_t compared = 0;
    for (const CorpusFile& file : files) {
        const ConversionOutcome& least = outcomes.at(file.name);
        const ConversionOutcome& usual = installed.at(file.name);
        if (least.exitCode != 0 || usual.exitCode != 0) {
            EXPECT_EQ(least.exitCode, usual.exitCode) << file.name << "\n" << least.messages << usual.messages;
            continue;
        }
        const std::vector<std::string> leastWords = wordSequence(readFile(least.output));
        const std::vector<std::string> usualWords = wordSequence(readFile(usual.output));
        ++compared;
        if (leastWords == usualWords) continue;
        const auto [one, other] =
            std::mismatch(leastWords.begin(), leastWords.end(), usualWords.begin(), usualWords.end());
        ADD_FAILURE() << file.name << ": word " << (one - leastWords.begin()) << " is \""
                      << (one == leastWords.end() ? std::string("(none)") : *one) << "\" with the least fonts, \""
                      << (other == usualWords.end() ? std::string("(none)") : *other) << "\" with those installed";
    }
    EXPECT_GT(compared, 0u);
    printf("%zu text outputs compared\n", compared);
}

TEST_F(ConversionCorpusTest, SamplePackagesNameOnlyInstalledFonts) {
    convert("samples/");
    const std::vector<std::string> runFontAttributes = {"ascii", "hAnsi", "eastAsia", "cs"};
    size_t names = 0;
    for (const auto& [name, outcome] : outcomes) {
        if (!fs::exists(outcome.output)) continue;
        const fs::path unpacked = folder / "unpacked";
        ASSERT_TRUE(unpack(outcome.output, unpacked)) << name << ": the package does not unzip";
        std::vector<std::pair<std::string, std::string>> fonts;
        for (const auto& entry : fs::directory_iterator(unpacked / "word")) {
            if (entry.path().extension() != ".xml") continue;
            const std::string part = entry.path().filename().string();
            const std::string xml = readFile(entry.path());
            for (const std::string& font : wordAttributeValues(xml, "rFonts", runFontAttributes))
                fonts.emplace_back(part + " run font", font);
            for (const std::string& font : wordAttributeValues(xml, "font", {"name"}))
                fonts.emplace_back(part + " font", font);
            for (const std::string& font : wordAttributeValues(xml, "altName", {"val"}))
                fonts.emplace_back(part + " alternative name", font);
        }
        std::set<std::pair<std::string, std::string>> reported;
        for (const auto& [where, font] : fonts) {
            ++names;
            if (!isInstalledFont(font) && reported.insert({where, font}).second) {
                ADD_FAILURE() << name << ": " << where << " \"" << font << "\" is not an installed font";
            }
        }
        fs::remove_all(unpacked);
    }
    EXPECT_GT(names, 0u) << "no package names a font";
}

TEST_F(ConversionCorpusTest, SamplePackagesOpenInLibreOffice) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is missing";
    convert("samples/");
    // A profile and home of its own, so that no earlier or parallel office
    // run changes what this one does.
    const fs::path profile = folder / "office-profile";
    const fs::path pdfs = folder / "office-pdf";
    std::string command = "HOME=" + shellQuoted(profile.string()) + " timeout " + kOfficeTimeLimit +
                          " soffice -env:UserInstallation=file://" + profile.string() +
                          " --headless --convert-to pdf --outdir " + shellQuoted(pdfs.string());
    std::map<std::string, fs::path> expected;
    for (const auto& [name, outcome] : outcomes) {
        if (!fs::exists(outcome.output)) continue;
        command += " " + shellQuoted(outcome.output.string());
        expected[name] = pdfs / outcome.output.stem().concat(".pdf");
    }
    ASSERT_FALSE(expected.empty()) << "no sample converted";
    const std::string messages = commandOutput(command + " 2>&1");
    size_t unopened = 0;
    for (const auto& [name, pdf] : expected) {
        const bool made = fs::exists(pdf) && fs::file_size(pdf) > 0;
        EXPECT_TRUE(made) << name << ": LibreOffice made no PDF of it";
        unopened += made ? 0 : 1;
    }
    if (unopened > 0) printf("LibreOffice said:\n%s\n", messages.c_str());
}

// Image file names and relationship ids come from each page's own random
// sequence, so the number of page workers changes nothing in the document.
TEST_F(ConversionCorpusTest, PicturesConvertTheSameWithOneOrEightWorkers) {
    QD_SKIP_WITHOUT_CORPUS(kPictureDocument);
    const fs::path input = kCorpus / kPictureDocument;
    struct Conversion {
        std::string documentXML;
        std::set<std::string> media;
    };
    auto convertWith = [&](const char* threads) {
        const fs::path output = folder / (std::string("j") + threads + ".docx");
        const fs::path unpacked = folder / (std::string("j") + threads);
        const std::string command = "timeout " + std::to_string(kTimeLimit.count()) + " " +
                                    shellQuoted(kProgram.string()) + " " + shellQuoted(input.string()) + " -o " +
                                    shellQuoted(output.string()) + " -j " + threads + " >/dev/null 2>&1";
        Conversion conversion;
        EXPECT_EQ(std::system(command.c_str()), 0) << "-j " << threads;
        if (!unpack(output, unpacked)) return conversion;
        conversion.documentXML = readFile(unpacked / "word/document.xml");
        if (fs::is_directory(unpacked / "word/media")) {
            for (const auto& entry : fs::directory_iterator(unpacked / "word/media")) {
                conversion.media.insert(entry.path().filename().string());
            }
        }
        return conversion;
    };
    const Conversion single = convertWith("1");
    const Conversion eight = convertWith("8");
    ASSERT_FALSE(single.documentXML.empty());
    EXPECT_GE(single.media.size(), kPictureDocumentLeastMedia) << "the document's pictures are missing";
    EXPECT_EQ(single.media, eight.media);
    if (single.documentXML == eight.documentXML) return;
    size_t differs = 0;
    while (differs < single.documentXML.size() && single.documentXML[differs] == eight.documentXML[differs]) ++differs;
    const size_t from = differs < 80 ? 0 : differs - 80;
    ADD_FAILURE() << "document.xml differs from byte " << differs << ":\n-j 1: " << single.documentXML.substr(from, 240)
                  << "\n-j 8: " << eight.documentXML.substr(from, 240);
}

}  // namespace conversion_corpus_test
