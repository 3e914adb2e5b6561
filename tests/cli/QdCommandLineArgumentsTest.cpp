/*
 * Feeds argument lists to parseCommandLine() and checks the values, the messages and the option
 * records that come out. The tests go through parse(), whose result holds the parsed arguments and
 * an error text that is empty on success. Several then call makePDFOptions() on those arguments
 * and look into the word and OCR records it fills, since that is where a switch has to arrive. No
 * program is started and the tests create no documents: a.pdf and the like are just words on a
 * command line. The tests keep no state between them, so their order does not matter.
 */
#include "cli/QdCommandLineArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/QdOptionDefaults.h"
#include "converter/ocr/QdOCRLanguages.h"
#include "docx/model/QdPDFOptions.h"

namespace qd_command_line_arguments_test {

namespace {

// Puts a program name in front, as argv[0] would be, so the cases list the real arguments alone.
// The array has no null pointer behind its last element, unlike the argv of main(), so the parser
// has to go by the count.
QdCommandLineParse parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "verdocta-convert");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

TEST(QdCommandLineArgumentsTest, OptionsFillTheirValues) {
    // Inputs may stand between the options and keep their order. After "--" nothing is an option
    // any more, which is how "-c.pdf" becomes the third input.
    const QdCommandLineParse parsed =
        parse({"a.pdf", "-o", "out", "-f", "txt", "-p", "2-3", "--password", "secret", "-j", "8", "b.pdf",
               "--no-merge-paragraphs", "--no-trim", "--no-annotations", "--", "-c.pdf"});
    ASSERT_EQ(parsed.error, "");
    const QdCommandLineArguments& arguments = parsed.arguments;
    EXPECT_EQ(arguments.inputs, (std::vector<std::string>{"a.pdf", "b.pdf", "-c.pdf"}));
    EXPECT_EQ(arguments.output, "out");
    EXPECT_EQ(arguments.format, "txt");
    EXPECT_EQ(arguments.extension(), "txt");
    EXPECT_EQ(arguments.pages, "2-3");
    EXPECT_TRUE(arguments.hasPassword);
    EXPECT_EQ(arguments.password, "secret");
    EXPECT_EQ(arguments.threadMax, 8);
    EXPECT_FALSE(arguments.mergeParagraphs);
    EXPECT_FALSE(arguments.trimBlankSpace);
    EXPECT_FALSE(arguments.drawAnnotations);
    EXPECT_FALSE(arguments.showHelp);

    // Binding the reference to a member of the temporary result keeps the whole result alive until
    // the end of the test. Where a switch and its opposite are both given, the later one wins:
    // --trim after --no-trim leaves trimming on.
    const QdCommandLineArguments& switchedOn =
        parse({"--no-trim", "--trim", "--merge-paragraphs", "--annotations", "a.pdf"}).arguments;
    EXPECT_TRUE(switchedOn.trimBlankSpace);
    EXPECT_TRUE(switchedOn.mergeParagraphs);
    EXPECT_TRUE(switchedOn.drawAnnotations);
    // hasPassword is kept apart from the password's text so that an empty password differs from
    // none given.
    EXPECT_EQ(parse({"--password", "", "a.pdf"}).arguments.hasPassword, true) << "an empty password is a password";
}

TEST(QdCommandLineArgumentsTest, BadUsageIsRefusedWithAMessage) {
    // Each row pairs a command line with a piece of the message it must cause. Beyond the rows
    // about missing input, a.pdf is always present, so that "no input" cannot take the place of
    // the error meant. "99999999999" does not fit 32 bits and must still get the range message,
    // and "-2" after -p is taken as the option's value and not as an option. "eng+ENG" is a
    // duplicate because case does not count. The chi-sim row spells out all 22 codes in order, so
    // a new language has to be added there by hand.
    const struct {
        std::vector<const char*> arguments;
        const char* messagePart;
    } cases[] = {
        {{}, "no input"},
        {{"-o", "out"}, "no input"},
        {{"a.pdf", "-x"}, "unknown option -x"},
        {{"a.pdf", "--threads=4"}, "unknown option"},
        {{"a.pdf", "-o"}, "-o needs a value"},
        {{"a.pdf", "-f", "rtf"}, "docx, txt or html"},
        {{"a.pdf", "--html-layout", "wide"}, "the HTML layout is exact or flow"},
        {{"a.pdf", "--html-resources", "4"}, "the HTML resource mode is 0 (files)"},
        {{"a.pdf", "--html-resources", "-1"}, "the HTML resource mode"},
        {{"a.pdf", "-p", "1-x"}, "page range"},
        {{"a.pdf", "-p", "  "}, "page range"},
        {{"a.pdf", "-p", "0-2"}, "-p 0-2: page 0 does not exist (pages count from 1); a page range is"},
        {{"a.pdf", "-p", "-2"}, "the range \"-2\" has no first page"},
        {{"a.pdf", "-j", "0"}, "1 to 16"},
        {{"a.pdf", "-j", "17"}, "1 to 16"},
        {{"a.pdf", "-j", "4x"}, "1 to 16"},
        {{"a.pdf", "-j", "99999999999"}, "1 to 16"},
        {{"a.pdf", "--ocr-lang", "xx"}, "--ocr-lang xx: \"xx\" is no language code; the languages are 1 to 3 of"},
        {{"a.pdf", "--ocr-lang", "eng+deu+fra+ita"}, "too many languages"},
        {{"a.pdf", "--ocr-lang", "eng+"}, "a language code is empty"},
        {{"a.pdf", "--ocr-lang", ""}, "a language code is empty"},
        {{"a.pdf", "--ocr-lang", "eng+ENG"}, "\"ENG\" is named twice"},
        {{"a.pdf", "--ocr-lang", "chi-sim"},
         "eng, fra, deu, ita, swe, spa, por, nld, pol, rus, chi_sim, chi_tra, "
         "jpn, kor, tur, ara, tha, hin, vie, ind, ukr, ces joined by \"+\""},
        {{"a.pdf", "--ocr-lang"}, "--ocr-lang needs a value"},
        {{"a.pdf", "--ocr-dpi", "100"}, "--ocr-dpi 100: the OCR resolution is 48, 72, 96, 144, 192, 300 or 600 dpi"},
        {{"a.pdf", "--ocr-dpi", "0300x"}, "the OCR resolution is"},
        {{"a.pdf", "--ocr-dpi", "1200"}, "the OCR resolution is"},
        {{"a.pdf", "--dpi", "300"}, "image resolution is not available yet"},
        {{"a.pdf", "--quality", "80"}, "image quality is not available yet"},
    };
    for (const auto& example : cases) {
        const QdCommandLineParse parsed = parse(example.arguments);
        // No expected piece is empty, so a command line that is wrongly accepted, with its empty
        // error, fails here as well.
        EXPECT_NE(parsed.error.find(example.messagePart), std::string::npos)
            << "'" << parsed.error << "' lacks '" << example.messagePart << "'";
    }
    // The forms a page range may take: the words for all pages, blanks around the list, ranges
    // that overlap single pages (5 lies within 3-12) and a range of one page.
    EXPECT_EQ(parse({"a.pdf", "-p", "All Pages"}).error, "");
    EXPECT_EQ(parse({"a.pdf", "-p", " 1,5,3-12 "}).error, "");
    EXPECT_EQ(parse({"a.pdf", "-p", "2-2"}).error, "");
    // A lone dash after -o is a value and must not be refused as an unknown option.
    EXPECT_EQ(parse({"a.pdf", "-o", "-"}).arguments.output, "-") << "standard output, not a file named \"-\"";
}

TEST(QdCommandLineArgumentsTest, HTMLOptionsFillTheWordOptions) {
    // The first row shows the defaults: exact layout (0), resources as files (0), no archive,
    // navigation bar on. The numbers are the values the word options carry, so "flow" arrives as
    // 1. --html-zip changes the extension to zip together with -f html alone; in the last row the
    // flag is still set, but the output stays docx.
    const struct {
        std::vector<const char*> arguments;
        const char* extension;
        int32_t layoutMode, resourceMode, zip, navigationBar;
    } cases[] = {
        {{"a.pdf", "-f", "html"}, "html", 0, 0, 0, 1},
        {{"a.pdf", "-f", "html", "--html-layout", "flow", "--html-resources", "3"}, "html", 1, 3, 0, 1},
        {{"a.pdf", "-f", "html", "--html-layout", "exact", "--html-zip", "--no-html-navbar"}, "zip", 0, 0, 1, 0},
        // The archive is an HTML package's: a .docx stays a .docx.
        {{"a.pdf", "--html-zip"}, "docx", 0, 0, 1, 1},
    };
    for (const auto& example : cases) {
        const QdCommandLineParse parsed = parse(example.arguments);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.arguments.extension(), example.extension);
        const auto options = parsed.arguments.makePDFOptions();
        EXPECT_EQ(options->wordOptions->layoutMode, example.layoutMode);
        EXPECT_EQ(options->wordOptions->htmlResourceMode, example.resourceMode);
        EXPECT_EQ(options->wordOptions->zipHTMLOutput, example.zip);
        EXPECT_EQ(options->wordOptions->showNavigationBar, example.navigationBar);
    }
}

TEST(QdCommandLineArgumentsTest, HelpWinsOverEverythingElse) {
    // Help is honoured even when something wrong comes before it: "--bogus" and "-j 0" are both
    // errors on their own, yet the error must be empty here. The parser thus cannot simply stop at
    // the first bad argument.
    for (const auto& arguments : {std::vector<const char*>{"-h"}, std::vector<const char*>{"--bogus", "--help"},
                                  std::vector<const char*>{"a.pdf", "-j", "0", "-h"}}) {
        const QdCommandLineParse parsed = parse(arguments);
        EXPECT_TRUE(parsed.arguments.showHelp);
        EXPECT_EQ(parsed.error, "");
    }
    const std::string usage = usageText();
    // This list is kept by hand and not drawn from the parser, so a new option needs an entry here
    // to have its help checked. Two entries are no options: the environment variable and the
    // section on exit codes.
    for (const char* option : {"-o",
                               "-f",
                               "-p",
                               "--password",
                               "-j",
                               "--no-trim",
                               "--merge-paragraphs",
                               "--annotations",
                               "--no-shapes-to-images",
                               "--no-merge-images",
                               "--html-layout",
                               "--html-resources",
                               "--html-zip",
                               "--no-html-navbar",
                               "--ocr",
                               "--ocr-lang",
                               "--ocr-dpi",
                               "--ocr-preprocess",
                               "VERDOCTA_TESSDATA",
                               "--dpi",
                               "Exit status"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(QdCommandLineArgumentsTest, VersionNamesTheProgram) {
    // The version is answered without an input file and also hides an earlier error, in the same
    // way as help does.
    for (const auto& arguments : {std::vector<const char*>{"--version"}, std::vector<const char*>{"a.pdf", "--version"},
                                  std::vector<const char*>{"--bogus", "--version"}}) {
        const QdCommandLineParse parsed = parse(arguments);
        EXPECT_TRUE(parsed.arguments.showVersion);
        EXPECT_EQ(parsed.error, "");
    }
    // Help ranks above the version even when --version comes first, so at most one of the two
    // texts is asked for.
    EXPECT_FALSE(parse({"--version", "-h"}).arguments.showVersion) << "the usage wins";
    // QD_EXPECTED_VERSION is a macro handed in from outside this code, so a new version number
    // needs no change here.
    EXPECT_EQ(versionText(), std::string("verdocta-convert ") + QD_EXPECTED_VERSION + "\n");
    EXPECT_NE(usageText().find("--version"), std::string::npos);
}

TEST(QdCommandLineArgumentsTest, OptionRecordsStartFromTheDesktopDefaults) {
    // The expected values are read from the settings objects and not written out, so a changed
    // default passes as long as the command line follows it.
    const auto desktop = QdGeneralSettings().makePDFOptions();
    const auto desktopWord = QdWordSettings().makeWordOptions();
    const auto options = parse({"a.pdf"}).arguments.makePDFOptions();
    EXPECT_EQ(options->threadMax, desktop->threadMax);
    EXPECT_EQ(options->imageDPI, desktop->imageDPI);
    EXPECT_FLOAT_EQ(options->imageQuality, desktop->imageQuality);
    EXPECT_EQ(options->isParserAnnots, desktop->isParserAnnots);
    // OCR is checked against a plain false and not against the desktop's value, so it stays off
    // here whatever the desktop settings say.
    EXPECT_FALSE(options->isOCREnabled) << "OCR is asked for, never assumed";
    EXPECT_EQ(options->wordOptions->isMergeParagraph, desktopWord->isMergeParagraph);
    EXPECT_EQ(options->wordOptions->isTrimBlankSpace, desktopWord->isTrimBlankSpace);
    EXPECT_EQ(options->wordOptions->isConvertShapes, desktopWord->isConvertShapes);
    EXPECT_EQ(options->wordOptions->isMergeImages, desktopWord->isMergeImages);
    // The OCR record exists even while OCR is off, so code that reads it need not test for null
    // first.
    ASSERT_NE(options->ocrOptions, nullptr);

    // The counterpart to the defaults: the three switches and -j change their own fields, while
    // the two picture options, which were not named, stay on.
    const auto changed = parse({"a.pdf", "-j", "1", "--no-trim", "--no-merge-paragraphs", "--no-annotations"})
                             .arguments.makePDFOptions();
    EXPECT_EQ(changed->threadMax, 1);
    EXPECT_EQ(changed->isParserAnnots, 0);
    EXPECT_FALSE(changed->wordOptions->isTrimBlankSpace);
    EXPECT_FALSE(changed->wordOptions->isMergeParagraph);
    EXPECT_TRUE(changed->wordOptions->isConvertShapes);
    EXPECT_TRUE(changed->wordOptions->isMergeImages);
}

TEST(QdCommandLineArgumentsTest, PictureSwitchesSetTheWordOptions) {
    // The two switches are independent: the rows cover all four combinations. The last row gives
    // both switches off and then on again, and the later word wins for each.
    const struct {
        std::vector<const char*> arguments;
        bool convertShapes;
        bool mergeImages;
    } cases[] = {
        {{"a.pdf"}, true, true},
        {{"a.pdf", "--no-shapes-to-images"}, false, true},
        {{"a.pdf", "--no-merge-images"}, true, false},
        {{"a.pdf", "--no-merge-images", "--no-shapes-to-images"}, false, false},
        {{"a.pdf", "--no-shapes-to-images", "--shapes-to-images", "--no-merge-images", "--merge-images"}, true, true},
    };
    for (const auto& example : cases) {
        const QdCommandLineParse parsed = parse(example.arguments);
        ASSERT_EQ(parsed.error, "");
        const auto options = parsed.arguments.makePDFOptions();
        // The argument count in the message helps to tell which row failed: 1, 2, 2, 3 and 5 from
        // top to bottom.
        EXPECT_EQ(options->wordOptions->isConvertShapes, example.convertShapes) << example.arguments.size();
        EXPECT_EQ(options->wordOptions->isMergeImages, example.mergeImages) << example.arguments.size();
        EXPECT_TRUE(options->wordOptions->isMergeParagraph) << "the other switches keep their defaults";
    }
}

TEST(QdCommandLineArgumentsTest, OCROptionsFillTheRecognitionRecord) {
    // Four of the five rows leave out --ocr, because naming a language, a resolution or the
    // preprocessing already switches OCR on. Codes are folded to lower case and keep their order,
    // so "ENG+chi_SIM+Kor" becomes "eng+chi_sim+kor". What is not given falls back to eng and 300
    // dpi; 48 and 600 are the ends of the accepted list.
    const struct {
        std::vector<const char*> arguments;
        const char* languages;
        int32_t dpi;
        bool preprocess;
    } cases[] = {
        {{"a.pdf", "--ocr"}, "eng", 300, false},
        {{"a.pdf", "--ocr-lang", "DEU"}, "deu", 300, false},
        {{"a.pdf", "--ocr-lang", "ENG+chi_SIM+Kor", "--ocr-dpi", "600"}, "eng+chi_sim+kor", 600, false},
        {{"a.pdf", "--ocr-dpi", "48"}, "eng", 48, false},
        {{"a.pdf", "--ocr-preprocess", "--ocr-lang", "fra+deu"}, "fra+deu", 300, true},
    };
    for (const auto& example : cases) {
        const QdCommandLineParse parsed = parse(example.arguments);
        ASSERT_EQ(parsed.error, "");
        const auto options = parsed.arguments.makePDFOptions();
        EXPECT_TRUE(options->isOCREnabled) << "every OCR option asks for OCR";
        // The languages are a C string, so the text has to be compared; EXPECT_EQ could compare
        // addresses.
        EXPECT_STREQ(options->ocrOptions->languages, example.languages);
        EXPECT_EQ(options->ocrOptions->dpi, example.dpi);
        EXPECT_EQ(options->ocrOptions->isScanPreProcess, example.preprocess);
        EXPECT_FLOAT_EQ(options->ocrOptions->minimumConfidence, 10.0f);
        EXPECT_EQ(options->ocrOptions->engineMode, QdPDFOCROptions().engineMode);
    }
    // Every language the table has is offered, and named in the usage.
    for (const QdOCRLanguage& language : ocrLanguages) {
        EXPECT_EQ(parse({"a.pdf", "--ocr-lang", language.code}).error, "") << language.code;
        // The code has to stand as an entry of its own, after a blank and before a comma or
        // semicolon, so that a chance match inside a longer word does not count.
        const std::string listed = std::string(" ") + language.code;
        EXPECT_TRUE(usageText().find(listed + ",") != std::string::npos ||
                    usageText().find(listed + ";") != std::string::npos)
            << language.code;
    }
}

}  // namespace qd_command_line_arguments_test
