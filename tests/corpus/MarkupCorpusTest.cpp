// The markup document against expat, over the XML parts of the .docx files
// that verdocta-convert writes for the corpus samples, and qd-inspect's
// markup subcommand. Each skips when what it needs is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusFolder.h"
#include "MarkupTestSupport.h"
#include "TestFiles.h"
#include "foundation/QdTextUtils.h"
#include "foundation/markup/QdMarkupDocument.h"

namespace markup_corpus_test {

namespace fs = std::filesystem;

namespace {

// Checks the markup reader against two outside programs. The first test converts the sample PDFs
// into a temporary folder, unpacks the packages, hands their XML parts to one Python run and
// compares its lines, keyed by path, with those built from QdMarkupDocument. The second runs
// qd-inspect on small files and compares what it prints and saves. Both sides of the first
// comparison share one line format, so elementLines and the script have to change together.
const fs::path kSamples = corpusPath("samples");
const fs::path kConverter = fs::path(QD_BINARY_DIR) / "bin" / "verdocta-convert";
const fs::path kInspector = fs::path(QD_BINARY_DIR) / "bin" / "qd-inspect";
const fs::path kExpatElements = fs::path(QD_TEST_DATA_DIR).parent_path() / "corpus" / "expat-elements.py";

// The elements as expat-elements.py prints them: name, tab, leaf text.
std::string elementLines(const QdMarkupDocument& document) {
    std::string lines;
    // 0 is both the position the walk starts from and the answer that ends it, so a document
    // without elements gives an empty string.
    for (int32_t p = document.nextInDocumentOrder(0); p != 0; p = document.nextInDocumentOrder(p)) {
        lines += escapedLineField(document.tagName(p)) + "\t" + escapedLineField(document.getElementData(p)) + "\n";
    }
    return lines;
}

// expat's lines of each file, by path.
std::map<std::string, std::string> expatElements(const std::vector<std::string>& paths) {
    std::string command = "python3 " + shellQuoted(kExpatElements.string());
    for (const std::string& path : paths) command += " " + shellQuoted(path);
    std::map<std::string, std::string> byPath;
    std::istringstream output(commandOutput(command));
    std::string line;
    // Stays valid while later headers add entries, because std::map does not move its elements.
    // Lines before the first header are dropped.
    std::string* current = nullptr;
    while (std::getline(output, line)) {
        if (line.starts_with("== ")) {
            // For "== /tmp/a.xml" the key is "/tmp/a.xml". The entry is made even when no element
            // line follows, so a file without elements is still found later.
            current = &byPath[line.substr(3)];
        } else if (current) {
            *current += line + "\n";
        }
    }
    return byPath;
}

TEST(MarkupCorpus, PackagePartsReadAsExpatReadsThem) {
    QD_SKIP_WITHOUT_CORPUS(kSamples);
    if (!fs::exists(kConverter)) GTEST_SKIP() << "verdocta-convert is not built at " << kConverter;
    if (std::system("python3 -c 'import xml.parsers.expat' 2>/dev/null") != 0) GTEST_SKIP() << "no python3 expat";
    if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip";

    TemporaryFolder folder;
    std::string convert = shellQuoted(kConverter.string()) + " -o " + shellQuoted(folder.path().string());
    for (const fs::directory_entry& entry : fs::directory_iterator(kSamples)) {
        if (entry.path().extension() == ".pdf") convert += " " + shellQuoted(entry.path().string());
    }
    // An input that needs a password fails; the others convert.
    std::system((convert + " >/dev/null 2>&1").c_str());

    std::vector<std::string> parts;
    int packages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        if (entry.path().extension() != ".docx") continue;
        // A folder for each package keeps parts of the same inner path, such as word/document.xml,
        // from overwriting each other.
        const fs::path unpacked = folder / "parts" / entry.path().stem();
        fs::create_directories(unpacked);
        const std::string unzip = "unzip -q -o " + shellQuoted(entry.path().string()) + " -d " +
                                  shellQuoted(unpacked.string()) + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(unzip.c_str()), 0) << entry.path();
        ++packages;
        for (const fs::directory_entry& part : fs::recursive_directory_iterator(unpacked)) {
            const fs::path extension = part.path().extension();
            if (extension == ".xml" || extension == ".rels") parts.push_back(part.path().string());
        }
    }
    // The converter's exit status is not checked, so these floors catch a run that wrote too
    // little: 20 packages need at least 160 parts.
    EXPECT_GE(packages, 20);
    EXPECT_GE(parts.size(), static_cast<size_t>(packages) * 8);
    const std::map<std::string, std::string> expected = expatElements(parts);
    for (const std::string& part : parts) {
        QdMarkupDocument document;
        EXPECT_TRUE(document.load(u16(part))) << part << ": " << u8(document.results());
        const auto found = expected.find(part);
        // Ends the test before a missing entry is dereferenced on the next line.
        ASSERT_NE(found, expected.end()) << part;
        EXPECT_EQ(elementLines(document), found->second) << part;
    }
}

TEST(MarkupInspect, PrintsElementsAndSavesTheSameBytes) {
    if (!fs::exists(kInspector)) GTEST_SKIP() << "qd-inspect is not built at " << kInspector;
    TemporaryFolder folder;
    const std::string bytes =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<r>\r\n<a>x\ty\\z</a>\r\n<b>1\r\n2</b>\r\n</r>\r\n";
    writeFile(folder / "in.xml", bytes);
    const std::string command = shellQuoted(kInspector.string()) + " markup " +
                                shellQuoted((folder / "in.xml").string()) + " --save " +
                                shellQuoted((folder / "out.xml").string());
    // The first column is the depth. The root prints no text although line breaks stand between
    // its children, and tab, backslash and line ends inside a leaf come out escaped.
    EXPECT_EQ(commandOutput(command),
              "markup\twellformed=1\telements=3\tencoding=UTF-8\tflags=0x04\n"
              "0\tr\t\n"
              "1\ta\tx\\ty\\\\z\n"
              "1\tb\t1\\r\\n2\n");
    EXPECT_EQ(readFile(folder / "out.xml"), bytes);

    // A lone E9 before "<" is not valid UTF-8, so the file has to be read as windows-1252 and the
    // letter printed as the UTF-8 pair C3 A9.
    writeFile(folder / "ansi.xml", " <a>\xE9</a>");
    EXPECT_EQ(
        commandOutput(shellQuoted(kInspector.string()) + " markup " + shellQuoted((folder / "ansi.xml").string())),
        "markup\twellformed=1\telements=1\tencoding=windows-1252\tflags=0x00\n0\ta\t\xC3\xA9\n");
    // A folder given in place of a file has to end in a nonzero status.
    EXPECT_NE(std::system(
                  (shellQuoted(kInspector.string()) + " markup " + shellQuoted(folder.path().string()) + " 2>/dev/null")
                      .c_str()),
              0);
}

}  // namespace

}  // namespace markup_corpus_test
