// Losses that must never pass for success: a full disk, a page whose picture
// cannot be drawn, an output folder that cannot be made. Each fails the run
// with a message that starts with the program's name and says why, and
// leaves nothing half-written behind. Standard error carries nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PdfFileBuilder.h"
#include "ProgramRuns.h"
#include "TestFiles.h"
#include "foundation/QdFileUtils.h"

namespace verdocta_convert_failures_test {

namespace fs = std::filesystem;

namespace {

// Pictures of noise: no encoder makes them smaller than their samples.
std::string noise(size_t length, uint32_t seed) {
    std::string bytes(length, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// One page with a line of text and `count` RGB pictures of `side` pixels
// square, side by side.
std::string picturesDocument(int count, int side) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(4, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    std::string content = "BT /F1 18 Tf 72 720 Td (Pictures of noise) Tj ET\n";
    std::string names;
    for (int i = 0; i < count; ++i) {
        const int object = 10 + i;
        names += "/Im" + std::to_string(i) + " " + std::to_string(object) + " 0 R ";
        builder.addStream(object,
                          "/Type /XObject /Subtype /Image /Width " + std::to_string(side) + " /Height " +
                              std::to_string(side) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                          noise(static_cast<size_t>(side) * side * 3, 7u + static_cast<uint32_t>(i)));
        content += "q 150 0 0 150 " + std::to_string(72 + 160 * i) + " 400 cm /Im" + std::to_string(i) + " Do Q\n";
    }
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</Font <</F1 4 0 R>> "
                      "/XObject <<" +
                          names + ">>>> /Contents 5 0 R>>");
    builder.addStream(5, "", content);
    builder.addXRefTable("/Size " + std::to_string(10 + count) + " /Root 1 0 R");
    return builder.bytes();
}

// Three pages; the second and third sit under a node whose /Count says 0, a
// tree the converter walks as it is but the page renderer, trusting the
// counts, cannot find them in: their thumbnails cannot be drawn.
std::string miscountedTreeDocument() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 3>>");
    builder.addObject(4, "<</Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 0>>");
    builder.addObject(9, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    int contents = 10;
    for (const int page : {3, 5, 6}) {
        builder.addObject(page, "<</Type /Page /Parent " + std::string(page == 3 ? "2" : "4") +
                                    " 0 R /MediaBox [0 0 612 792] /Resources <</Font <</F1 9 0 R>>>> /Contents " +
                                    std::to_string(contents) + " 0 R>>");
        builder.addStream(contents, "", "BT /F1 24 Tf 72 700 Td (Text of object " + std::to_string(page) + ") Tj ET");
        ++contents;
    }
    builder.addXRefTable("/Size 13 /Root 1 0 R");
    return builder.bytes();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The files an HTML page refers to: the values of its src and href
// attributes but data URIs and links within the page.
std::vector<std::string> referencedFiles(const std::string& html) {
    std::vector<std::string> files;
    for (const std::string attribute : {" src=\"", " href=\""}) {
        for (size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
            const size_t start = at + attribute.size();
            const std::string value = html.substr(start, html.find('"', start) - start);
            if (!value.starts_with("data:") && !value.starts_with("#")) files.push_back(value);
        }
    }
    return files;
}

std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

class VerdoctaConvertFailuresTest : public ProgramTest {
protected:
    // The program with files larger than `limit` bytes refused, as a full
    // disk refuses them: writes past the limit fail with EFBIG instead of
    // ending the process. Standard output and error go to files of the
    // test folder, which hold far less than the limit.
    ProgramRun runWithFileSizeLimit(const std::vector<std::string>& arguments, rlim_t limit) {
        const std::string program = kProgram.string();
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int out = open((folder / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open((folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t child = fork();
        if (child == 0) {
            // Only calls that are safe between fork and exec.
            const struct rlimit files = {limit, limit};
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            if (setrlimit(RLIMIT_FSIZE, &files) != 0 || sigaction(SIGXFSZ, &ignore, nullptr) != 0 ||
                dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
                _exit(127);
            }
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out);
        close(err);
        ProgramRun result;
        result.exitCode = child > 0 ? exitStatusOf(child) : -1;
        result.out = readFile(folder / "stdout");
        result.err = readFile(folder / "stderr");
        return result;
    }

    // Every line on standard error is one of the program's own messages.
    static void expectOnlyOwnMessages(const std::string& err, const std::string& label) {
        for (const std::string& line : linesOf(err)) {
            EXPECT_EQ(line.rfind("verdocta-convert: ", 0), 0u) << label << ": " << line;
        }
    }
};

// A disk that fills up while pictures or the package are written: the run
// fails naming the system's reason, and neither an output nor a work folder
// is left. Without the limit the same documents convert with their pictures.
TEST_F(VerdoctaConvertFailuresTest, AWriteThatFailsFailsTheFileAndSaysWhy) {
    // 64 KiB: the template and viewer files fit, a picture of 300 x 300
    // pixels (270 KB) does not, nor does a package of three pictures of 110
    // x 110 pixels (36 KB each).
    constexpr rlim_t kLimit = 64 * 1024;
    const fs::path input = folder / "in";
    fs::create_directory(input);
    writeFile(input / "large.pdf", picturesDocument(1, 300));
    writeFile(input / "three.pdf", picturesDocument(3, 110));
    const struct {
        const char* document;
        std::vector<std::string> options;
        const char* output;
    } cases[] = {
        {"large.pdf", {}, "large.docx"},
        {"large.pdf", {"-f", "html"}, "large.html"},
        {"large.pdf", {"-f", "html", "--html-zip"}, "large.zip"},
        {"three.pdf", {}, "three.docx"},
        {"three.pdf", {"-f", "html", "--html-zip"}, "three.zip"},
    };
    for (const auto& example : cases) {
        std::vector<std::string> arguments = {(input / example.document).string()};
        arguments.insert(arguments.end(), example.options.begin(), example.options.end());
        const std::string label = std::string(example.document) + " to " + example.output;
        const ProgramRun limited = runWithFileSizeLimit(arguments, kLimit);
        EXPECT_EQ(limited.exitCode, 1) << label << "\n" << limited.err;
        EXPECT_NE(limited.err.find(": File too large"), std::string::npos) << label << "\n" << limited.err;
        expectOnlyOwnMessages(limited.err, label);
        EXPECT_EQ(limited.out, "") << label;
        EXPECT_EQ(namesIn(input), (std::set<std::string>{"large.pdf", "three.pdf"})) << label;

        const ProgramRun unlimited = run(arguments);
        ASSERT_EQ(unlimited.exitCode, 0) << label << "\n" << unlimited.err;
        EXPECT_EQ(unlimited.err, "") << label;
        const fs::path output = input / example.output;
        const std::string pictures = fs::is_directory(output)
                                         ? commandOutput("ls " + shellQuoted((output / "images").string()))
                                         : commandOutput("unzip -Z1 " + shellQuoted(output.string()));
        EXPECT_NE(pictures.find("IMG_Im"), std::string::npos) << label << ": " << pictures;
        // The work folder's mark is the run's, not the output's.
        EXPECT_EQ(pictures.find(kRunFolderMarkName), std::string::npos) << label;
        EXPECT_FALSE(fs::exists(output / kRunFolderMarkName)) << label;
        fs::remove_all(output);
    }
}

// The tree counts three pages and holds one: the other two fail, named, and
// the package shows the first page with the one thumbnail that exists,
// referring to no file it lacks.
TEST_F(VerdoctaConvertFailuresTest, APageWhoseThumbnailCannotBeDrawnFailsWithoutADanglingReference) {
    writeFile(folder / "tree.pdf", miscountedTreeDocument());
    for (const std::string resources : {"0", "2"}) {
        const fs::path output = folder / ("tree-" + resources + ".html");
        const ProgramRun result =
            run({(folder / "tree.pdf").string(), "-f", "html", "--html-resources", resources, "-o", output.string()});
        EXPECT_EQ(result.exitCode, 1) << result.err;
        const std::string prefix = "verdocta-convert: " + (folder / "tree.pdf").string() + ": ";
        EXPECT_NE(result.err.find(prefix + "Failed to convert pages: 2, 3."), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(prefix + "1 of 3 pages are in " + output.string() + "\n"), std::string::npos)
            << result.err;
        expectOnlyOwnMessages(result.err, resources);

        const std::string index = readFile(output / "index.html");
        EXPECT_NE(index.find("Text of object 3"), std::string::npos);
        EXPECT_EQ(index.find("Text of object 5"), std::string::npos);
        const std::vector<std::string> files = referencedFiles(index);
        EXPECT_FALSE(files.empty() && resources == "0") << "the thumbnail of page 1, the viewer files";
        for (const std::string& file : files) EXPECT_TRUE(fs::exists(output / file)) << resources << ": " << file;
        EXPECT_EQ(index.find("IMG_P00002"), std::string::npos);
        EXPECT_EQ(index.find("data-page-number=\"2\""), std::string::npos);
        EXPECT_NE(index.find("data-page-number=\"1\""), std::string::npos);
    }
}

// Inline pictures and thumbnails are the output's business, not standard
// error's.
TEST_F(VerdoctaConvertFailuresTest, InlineResourcesPrintNothing) {
    // One picture under the inline limit of mode 2, one over it.
    writeFile(folder / "pictures.pdf", picturesDocument(2, 60));
    writeFile(folder / "large.pdf", picturesDocument(1, 150));
    for (const char* document : {"pictures.pdf", "large.pdf"}) {
        for (const std::string resources : {"2", "3"}) {
            const fs::path output = folder / (resources + document + ".html");
            const ProgramRun result =
                run({(folder / document).string(), "-f", "html", "--html-resources", resources, "-o", output.string()});
            EXPECT_EQ(result.exitCode, 0) << document << " " << resources << "\n" << result.err;
            EXPECT_EQ(result.err, "") << document << " " << resources;
            EXPECT_NE(readFile(output / "index.html").find("src=\"data:image/"), std::string::npos);
        }
    }
}

TEST_F(VerdoctaConvertFailuresTest, AnOutputFolderThatCannotBeMadeIsAFailedWrite) {
    writeFile(folder / "file", "in the way");
    const ProgramRun result = run({document(1), "-o", (folder / "file/outputs/").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "verdocta-convert: -o " + (folder / "file/outputs/").string() +
                              ": cannot make the folder: Not a directory\n");
    EXPECT_EQ(readFile(folder / "file"), "in the way");
}

// A folder that only looks like a killed run's (its name has the shape, its
// process is gone, its host is this one) but lacks a run's mark is a user's:
// a run beside it leaves it whole.
TEST_F(VerdoctaConvertFailuresTest, AFolderShapedLikeARunFolderIsTheUsers) {
    pid_t ended = -1;
    char* const argv[] = {const_cast<char*>("true"), nullptr};
    ASSERT_EQ(posix_spawnp(&ended, "true", nullptr, nullptr, argv, environ), 0);
    ASSERT_EQ(exitStatusOf(ended), 0);
    const std::string shaped = ".doc.docx." + std::to_string(ended) + "." + runHostTag() + ".Ab12Cd34";
    writeFile(folder / shaped / "sub/ch1.tex", "\\chapter{One}");
    writeFile(folder / shaped / "notes.txt", "mine");

    const ProgramRun result = run({document(1)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(folder / shaped / "sub/ch1.tex"), "\\chapter{One}");
    EXPECT_EQ(readFile(folder / shaped / "notes.txt"), "mine");
    EXPECT_EQ(hiddenEntries(folder.path()), std::vector<std::string>{shaped});
}

}  // namespace

}  // namespace verdocta_convert_failures_test
