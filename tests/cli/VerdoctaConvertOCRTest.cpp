// verdocta-convert with --ocr: pages recognised from pictures of them, and
// the ways recognition cannot start (missing language data, data the engine
// cannot read), which fail without passing blank pages for converted ones.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DiagnosticToolRuns.h"
#include "ProgramRuns.h"
#include "cli/QdCommandLineArguments.h"
#include "cli/QdCommandLineConverter.h"
#include "cli/QdProgressBar.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"

namespace verdocta_convert_ocr_test {

namespace {

namespace fs = std::filesystem;

// The tests link to the data files installed here instead of copying them, so the languages a test
// asks for have to be present under this folder.
const fs::path kSystemLanguageData = "/usr/share/tesseract-ocr/5/tessdata";

// Sets an environment variable for the programs a test starts, and puts
// back what was there.
class EnvironmentSetting {
public:
    // The name is kept as a bare pointer, so it has to outlive the object, as the string literals
    // passed here do.
    EnvironmentSetting(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may stop being valid once the variable changes.
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentSetting() {
        // A variable that was unset is removed again, while one that held an empty string gets
        // that empty string back. The optional keeps the two cases apart.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the old value a second time, possibly over a later setting.
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// One page of large Helvetica text, black on white.
std::string largeTextDocument() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                      "<</Font <</F1 5 0 R>>>> /Contents 4 0 R>>");
    // The text starts 72 points from the left, with its baseline 650 points above the bottom of a
    // 792-point page, so 142 points below the top. The inspector test derives its expected box
    // from these numbers and from the 30-point size.
    builder.addStream(4, "", "BT /F1 30 Tf 72 650 Td (Recognised from pixels) Tj ET");
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    builder.addXRefTable("/Size 6 /Root 1 0 R");
    return builder.bytes();
}

class VerdoctaConvertOCRTest : public ProgramTest {
protected:
    // A language-data folder holding the system's files of these codes.
    fs::path languageData(std::initializer_list<const char*> codes) {
        const fs::path data = folder / "tessdata";
        fs::create_directories(data);
        for (const char* code : codes) {
            const std::string file = std::string(code) + ".traineddata";
            // The link is made even when its target is missing, but it throws if a link of that
            // name already exists. A test therefore asks for each code once.
            fs::create_symlink(kSystemLanguageData / file, data / file);
        }
        return data;
    }

    // Writes the same page on each call, so a test may call it as often as it likes and get the
    // same path.
    std::string input() {
        writeFile(folder / "scan.pdf", largeTextDocument());
        return (folder / "scan.pdf").string();
    }
};

TEST_F(VerdoctaConvertOCRTest, ThePageIsReadFromItsPicture) {
    const ProgramRun run = runIntoPipe({input(), "--ocr", "-f", "txt", "-o", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The words are looked for one by one, so the spacing and line breaks the engine chooses do
    // not matter.
    for (const char* word : {"Recognised", "from", "pixels"}) EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST_F(VerdoctaConvertOCRTest, MissingLanguageDataFailsBeforeAnythingIsWritten) {
    // Only eng is in the folder, so each case lacks exactly the data it names. "Chi_Sim+eng" shows
    // that the code is reported in lower case and that its underscore becomes a hyphen in the
    // package name, and preprocessing needs osd although no language option mentions it.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> named;
    } cases[] = {
        {{"--ocr-lang", "eng+deu"}, {"deu (install tesseract-ocr-deu)"}},
        {{"--ocr-lang", "Chi_Sim+eng"}, {"chi_sim (install tesseract-ocr-chi-sim)"}},
        {{"--ocr-preprocess"}, {"osd (install tesseract-ocr-osd)"}},
    };
    // Lives to the end of the test, so every run in the loop inherits the folder with nothing but
    // eng in it.
    const EnvironmentSetting data("VERDOCTA_TESSDATA", languageData({"eng"}).string());
    const std::string source = input();
    const fs::path outputs = folder / "outputs";
    for (const auto& example : cases) {
        // Joining an empty name adds a trailing slash, which makes the argument a folder for
        // outputs and not a file name.
        std::vector<std::string> arguments = {source, "-o", (outputs / "").string()};
        arguments.insert(arguments.end(), example.options.begin(), example.options.end());
        // The local variable hides the method of the same name, hence the explicit this.
        const ProgramRun run = this->run(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        for (const std::string& named : example.named) EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find((folder / "tessdata").string()), std::string::npos) << "the folder looked in";
        EXPECT_FALSE(fs::exists(outputs)) << "not even the output folder is made";
        EXPECT_TRUE(hiddenEntries(folder.path()).empty());
    }
}

TEST_F(VerdoctaConvertOCRTest, AnEngineThatCannotStartFailsThePage) {
    const fs::path data = folder / "unreadable";
    // A file with the expected name is there, so the language does not count as missing. The
    // failure comes later, when the engine loads the file, and is reported against page 1.
    writeFile(data / "eng.traineddata", "not language data");
    const EnvironmentSetting setting("VERDOCTA_TESSDATA", data.string());
    const ProgramRun run = this->run({input(), "--ocr", "-o", (folder / "scan.docx").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Failed to convert page: 1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("The recognition engine did not start with the languages \"eng\""), std::string::npos)
        << run.err;
    EXPECT_TRUE(hiddenEntries(folder.path()).empty());
}

TEST_F(VerdoctaConvertOCRTest, TheInspectorListsTheBlocksOfAPage) {
    // 144 dpi is two pixels to a point, so positions in the document double in the picture.
    const Inspection inspection = runInspector("ocr", {input(), "1", "--ocr-dpi", "144"}, folder.path());
    EXPECT_EQ(inspection.exitCode, 0);
    ASSERT_EQ(inspection.lines.size(), 1u) << "the words of the line are one run";
    const std::vector<std::string>& fields = inspection.lines[0];
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], "text");
    EXPECT_GT(std::stod(fields[1]), 50);
    // In a value such as 93.4 the point stands at index 2 of 4 characters. A value without a point
    // fails too, since find then returns npos.
    EXPECT_EQ(fields[1].find('.'), fields[1].size() - 2) << "one decimal";
    // At 144 dpi the line starts 144 pixels in from the left and stands
    // some 2 × 142 pixels below the top.
    std::istringstream box(fields[2]);
    int x = 0, y = 0, width = 0, height = 0;
    box >> x >> y >> width >> height;
    EXPECT_NEAR(x, 144, 8);
    // The baseline lies at 2 × 142 = 284 pixels. The box starts above it by the height of the
    // letters, so anything from 234 to 294 is accepted.
    EXPECT_NEAR(y, 264, 30);
    EXPECT_GT(width, 600);
    // This field is in points, not pixels: about 30, where pixels would give 60.
    EXPECT_NEAR(std::stoi(fields[3]), 30, 6);
    EXPECT_EQ(fields[4], "Recognised from pixels");
    EXPECT_EQ(runInspector("ocr", {input(), "1", "--ocr-dpi", "100"}, folder.path()).exitCode, 2);
}

// No option of the program asks for another engine mode; options made
// elsewhere may, and the run then says that it used mode 1.
TEST_F(VerdoctaConvertOCRTest, AnEngineModeThatFellBackIsTold) {
    // Declared first so that it is destroyed last, after the converter and the options used inside
    // it.
    QdAutoReleasePoolScope pool;
    QdCommandLineArguments arguments =
        parseCommandLine(2, std::vector<const char*>{"verdocta-convert", "--ocr"}.data()).arguments;
    std::unique_ptr<QdPDFOptions> options = arguments.makePDFOptions();
    // Changed after the command line has been turned into options, since the parser offers no way
    // to ask for this mode.
    options->ocrOptions->engineMode = 2;
    QdProgressBar progress(stderr, false);
    const std::atomic<bool> interrupted{false};
    QdCommandLineConverter converter(&progress, &interrupted, std::move(options));
    // Falling back is no failure: the outcome is a success that carries exactly one notice.
    const QdFileOutcome outcome = converter.convert(input(), (folder / "scan.docx").string(), arguments);
    EXPECT_EQ(outcome.exitCode, QdExitSuccess) << outcome.message;
    EXPECT_EQ(outcome.notices,
              std::vector<std::string>{
                  "The recognition engine mode 2 needs models that are not installed; mode 1 was used."});
}

TEST_F(VerdoctaConvertOCRTest, BadOCRValuesAreBadUsage) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--ocr-lang", "klingon"}, std::vector<std::string>{"--ocr-dpi", "301"}}) {
        std::vector<std::string> arguments = {input()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProgramRun run = this->run(arguments);
        EXPECT_EQ(run.exitCode, 2) << options[0];
        // The message repeats the option with its value, as in "--ocr-dpi 301:". Exit code 2 sets
        // bad usage apart from a conversion that failed, which gives 1.
        EXPECT_NE(run.err.find(options[0] + " " + options[1] + ":"), std::string::npos) << run.err;
    }
}

}  // namespace

}  // namespace verdocta_convert_ocr_test
