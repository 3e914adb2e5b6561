/*
 * Turns the program's arguments into a QdCommandLineParse and, later, the parsed arguments into
 * the options of a conversion. The reader looks for help and version first, then walks through the
 * arguments once with a shared cursor, which an option with a value moves a second time. The
 * option readers write into one common result, and the first error message stored there stops the
 * walk. Values are checked before they are stored, so building the conversion options only has to
 * translate them.
 */
#include "cli/QdCommandLineArguments.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

#include "converter/QdOptionDefaults.h"
#include "converter/QdPDFConverterMultiThread.h"
#include "converter/QdPageRange.h"
#include "converter/ocr/QdOCRLanguages.h"

namespace {

// Options of features that are not built yet, and why they are refused.
const std::map<std::string_view, std::string_view> kUnavailableOptions = {
    {"--dpi", "choosing the image resolution is not available yet"},
    {"--quality", "choosing the image quality is not available yet"},
};

// A whole decimal number within [low, high].
std::optional<int32_t> boundedNumber(std::string_view text, int32_t low, int32_t high) {
    // Nine digits are at most 999999999, which fits into int32_t, so the multiplication below
    // cannot overflow. Leading zeros count towards the nine. Signs, blanks and decimal points fail
    // the digit test, so "+4" and "4.0" give no number.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int32_t value = 0;
    for (const char character : text) {
        if (character < '0' || character > '9') return std::nullopt;
        value = value * 10 + (character - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Recognition reads at most this many languages at once.
constexpr size_t kMostOCRLanguages = 3;

// "eng, fra, deu, ..., ces": the codes --ocr-lang takes.
std::string ocrLanguageCodes() {
    std::string codes;
    for (const QdOCRLanguage& language : ocrLanguages)
        codes += (codes.empty() ? "" : ", ") + std::string(language.code);
    return codes;
}

// "48, 72, ..., 300 or 600": the resolutions --ocr-dpi takes.
std::string ocrResolutionList() {
    std::string list;
    const size_t count = std::size(ocrResolutions);
    for (size_t i = 0; i < count; ++i) {
        // The first entry is tested before the last one, so a list of a single entry gets no " or
        // " in front. With three entries 48, 72 and 96 the text becomes "48, 72 or 96".
        list += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::to_string(ocrResolutions[i]);
    }
    return list;
}

// Reads the arguments one by one; the first error ends the reading.
class ArgumentReader {
public:
    // Skips the program name in argv[0]. With an argc of 0 both ends are argv + 1, which gives an
    // empty list instead of a range that runs backwards. The views point into argv, so its strings
    // must outlive the reader.
    ArgumentReader(int argc, const char* const argv[]) : arguments_(argv + 1, argv + (argc > 0 ? argc : 1)) {}

    // Help is looked for in the whole list before version, and both before any option is read, so
    // "--bad --version -h" shows the help and reports no error. The result is moved out on return,
    // so a reader serves for one call.
    QdCommandLineParse read() {
        for (const std::string_view argument : arguments_) {
            if (argument == "-h" || argument == "--help") {
                parse_.arguments.showHelp = true;
                return std::move(parse_);
            }
        }
        for (const std::string_view argument : arguments_) {
            if (argument == "--version") {
                parse_.arguments.showVersion = true;
                return std::move(parse_);
            }
        }
        while (parse_.error.empty() && next_ < arguments_.size()) readOne(arguments_[next_++]);
        // Tested only after a reading without errors, so that an earlier message is kept. Options
        // alone, such as "-f txt", end here.
        if (parse_.error.empty() && parse_.arguments.inputs.empty()) parse_.error = "no input file given";
        return std::move(parse_);
    }

private:
    void readOne(std::string_view argument) {
        // The empty test must stand before argument[0], which an empty view does not have. A lone
        // "-" counts as an input, and after "--" a name such as "-a.pdf" does too.
        if (optionsEnded_ || argument == "-" || argument.empty() || argument[0] != '-') {
            parse_.arguments.inputs.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded_ = true;
        } else if (const auto refused = kUnavailableOptions.find(argument); refused != kUnavailableOptions.end()) {
            // Refused by name before the option tables are searched, so the user reads the reason
            // instead of "unknown option".
            fail(std::string(argument) + ": " + std::string(refused->second));
        } else if (!readSwitch(argument) && !readValueOption(argument)) {
            // Reached only when neither table knows the name. A known option with a missing or bad
            // value has already reported its own error and returned true.
            fail("unknown option " + std::string(argument));
        }
    }

    // Returns whether the argument is a switch, after applying it. The table is built anew in each
    // call because its functions capture the local reference to the arguments. Switches are
    // applied in the order given, so "--trim --no-trim" leaves trimming off.
    bool readSwitch(std::string_view argument) {
        QdCommandLineArguments& arguments = parse_.arguments;
        const std::map<std::string_view, std::function<void()>> switches = {
            {"--merge-paragraphs", [&] { arguments.mergeParagraphs = true; }},
            {"--no-merge-paragraphs", [&] { arguments.mergeParagraphs = false; }},
            {"--trim", [&] { arguments.trimBlankSpace = true; }},
            {"--no-trim", [&] { arguments.trimBlankSpace = false; }},
            {"--annotations", [&] { arguments.drawAnnotations = true; }},
            {"--no-annotations", [&] { arguments.drawAnnotations = false; }},
            {"--shapes-to-images", [&] { arguments.shapesToImages = true; }},
            {"--no-shapes-to-images", [&] { arguments.shapesToImages = false; }},
            {"--merge-images", [&] { arguments.mergeImages = true; }},
            {"--no-merge-images", [&] { arguments.mergeImages = false; }},
            {"--html-zip", [&] { arguments.htmlZip = true; }},
            {"--no-html-navbar", [&] { arguments.htmlNavigationBar = false; }},
            {"--ocr", [&] { arguments.ocr = true; }},
            {"--ocr-preprocess",
             [&] {
                 // Preprocessing has an effect only with OCR on, so the option turns both on.
                 arguments.ocr = true;
                 arguments.ocrPreprocess = true;
             }},
        };
        const auto found = switches.find(argument);
        if (found == switches.end()) return false;
        found->second();
        return true;
    }

    // Returns whether the name is a known option, even if its value is missing or refused; the
    // caller learns of those from the stored error. Short and long names share a reader, which
    // receives the name as typed for its messages.
    bool readValueOption(std::string_view argument) {
        using Reader = void (ArgumentReader::*)(std::string_view option, std::string_view value);
        const std::map<std::string_view, Reader> options = {
            {"-o", &ArgumentReader::readOutput},
            {"--output", &ArgumentReader::readOutput},
            {"-f", &ArgumentReader::readFormat},
            {"--format", &ArgumentReader::readFormat},
            {"-p", &ArgumentReader::readPages},
            {"--pages", &ArgumentReader::readPages},
            {"-j", &ArgumentReader::readThreads},
            {"--threads", &ArgumentReader::readThreads},
            {"--password", &ArgumentReader::readPassword},
            {"--html-layout", &ArgumentReader::readHTMLLayout},
            {"--html-resources", &ArgumentReader::readHTMLResources},
            {"--ocr-lang", &ArgumentReader::readOCRLanguages},
            {"--ocr-dpi", &ArgumentReader::readOCRResolution},
        };
        const auto found = options.find(argument);
        if (found == options.end()) return false;
        // The cursor has already passed the option's name, so it stands at the value. The value is
        // taken whatever it looks like: in "-o -" the dash is the output, and a password may begin
        // with a dash.
        if (next_ >= arguments_.size()) {
            fail(std::string(argument) + " needs a value");
        } else {
            (this->*found->second)(argument, arguments_[next_++]);
        }
        return true;
    }

    void readOutput(std::string_view option, std::string_view value) {
        if (value.empty()) return fail(std::string(option) + " needs a path");
        parse_.arguments.output = value;
    }

    void readFormat(std::string_view option, std::string_view value) {
        if (value != "docx" && value != "txt" && value != "html") {
            return fail(std::string(option) + " " + std::string(value) + ": the format is docx, txt or html");
        }
        parse_.arguments.format = value;
    }

    // Checks the syntax only, as no page count is known here. The checker takes a C string, hence
    // the copy: a view need not end in a null character. Its reason becomes part of the message.
    void readPages(std::string_view option, std::string_view value) {
        const std::string pages(value);
        std::string reason;
        if (checkPageRangeSyntax(pages.c_str(), &reason) != QdPageRangeAccepted) {
            return fail(std::string(option) + " " + pages + ": " + reason +
                        "; a page range is \"All Pages\" or page numbers and ranges such as 1,5,3-12");
        }
        parse_.arguments.pages = pages;
    }

    void readThreads(std::string_view option, std::string_view value) {
        // The check and the message use the same constant, so a changed limit shows up in both.
        const auto threads = boundedNumber(value, 1, QdPDFConverterMultiThread::kMaxWorkerThreads);
        if (!threads) {
            return fail(std::string(option) + " " + std::string(value) + ": the number of threads is 1 to " +
                        std::to_string(QdPDFConverterMultiThread::kMaxWorkerThreads));
        }
        parse_.arguments.threadMax = *threads;
    }

    void readHTMLLayout(std::string_view option, std::string_view value) {
        if (value != "exact" && value != "flow") {
            return fail(std::string(option) + " " + std::string(value) + ": the HTML layout is exact or flow");
        }
        // Only the two words accepted above reach this line, so anything but "flow" is "exact".
        parse_.arguments.htmlTextFlow = value == "flow";
    }

    void readHTMLResources(std::string_view option, std::string_view value) {
        // The upper limit of 3 and the message's list of modes belong together; a new mode needs
        // both changed.
        const auto mode = boundedNumber(value, 0, 3);
        if (!mode) {
            return fail(std::string(option) + " " + std::string(value) +
                        ": the HTML resource mode is 0 (files), 1 (style sheet and script inline), 2 (also pictures "
                        "up to 32 KB) or 3 (everything inline)");
        }
        parse_.arguments.htmlResourceMode = *mode;
    }

    // One to three codes of the language table joined by "+", in any case.
    void readOCRLanguages(std::string_view option, std::string_view value) {
        const std::string refused = std::string(option) + " " + std::string(value) + ": ";
        const std::string codes =
            "; the languages are 1 to 3 of the codes " + ocrLanguageCodes() + " joined by \"+\" (eng+deu)";
        std::vector<int32_t> rows;
        size_t start = 0;
        while (true) {
            const size_t plus = value.find('+', start);
            // Without a further "+" the count is npos, which takes the rest of the value. For
            // "eng+deu" the first round finds the plus at 3 and takes "eng", and the second starts
            // at 4 and takes "deu". A closing "+" leaves start at the end of the value, where
            // substr still gives an empty text instead of throwing.
            const std::string code(value.substr(start, plus == std::string_view::npos ? plus : plus - start));
            const int32_t row = ocrLanguageIndexForCode(code.c_str());
            if (row < 0) {
                return fail(refused +
                            (code.empty() ? "a language code is empty" : "\"" + code + "\" is no language code") +
                            codes);
            }
            // Compares table rows, not the typed texts, so the same language in different letter
            // case counts as named twice.
            if (std::find(rows.begin(), rows.end(), row) != rows.end()) {
                return fail(refused + "\"" + code + "\" is named twice" + codes);
            }
            rows.push_back(row);
            if (plus == std::string_view::npos) break;
            start = plus + 1;
        }
        // Counted after the loop, so in a list that is too long an unknown or repeated code is
        // reported first.
        if (rows.size() > kMostOCRLanguages) return fail(refused + "too many languages" + codes);
        // Nothing is stored until the whole list has passed. A later --ocr-lang replaces the
        // earlier rows instead of adding to them.
        parse_.arguments.ocr = true;
        parse_.arguments.ocrLanguageRows = rows;
    }

    void readOCRResolution(std::string_view option, std::string_view value) {
        // The table's last entry serves as the upper limit, so the table must stay in rising order
        // or larger entries would be refused.
        const auto dpi = boundedNumber(value, 1, ocrResolutions[std::size(ocrResolutions) - 1]);
        const int32_t* found = dpi ? std::find(std::begin(ocrResolutions), std::end(ocrResolutions), *dpi) : nullptr;
        // A null pointer means the text was no number in range; the end of the table means a
        // number it does not list, such as 100. The null test comes first.
        if (!found || found == std::end(ocrResolutions)) {
            return fail(std::string(option) + " " + std::string(value) + ": the OCR resolution is " +
                        ocrResolutionList() + " dpi");
        }
        parse_.arguments.ocr = true;
        // Stores the position in the table, not the dpi value. With the resolutions listed in the
        // usage text, "300" gives 5.
        parse_.arguments.ocrResolutionIndex = static_cast<int32_t>(found - std::begin(ocrResolutions));
    }

    // An empty password is accepted; the flag tells it apart from no password given. As no value
    // is refused, the option's name is not needed.
    void readPassword(std::string_view, std::string_view value) {
        parse_.arguments.hasPassword = true;
        parse_.arguments.password = value;
    }

    // Keeps the first message. A non-empty error is also what ends the loop in read(), so the
    // message must not be empty.
    void fail(const std::string& message) {
        if (parse_.error.empty()) parse_.error = message;
    }

    std::vector<std::string_view> arguments_;
    // Index of the next argument not yet read. The loop in read() moves it past each argument, and
    // readValueOption() once more past a value.
    size_t next_ = 0;
    // Set by "--" and not cleared again: all later arguments are inputs.
    bool optionsEnded_ = false;
    QdCommandLineParse parse_;
};

}  // namespace

// Takes the defaults from the converter's own settings types, so a changed default there holds
// here as well. The thread default is an index into threadCountTable and has to be looked up,
// while threadMax holds the count itself.
QdCommandLineArguments::QdCommandLineArguments()
    : threadMax(threadCountTable[QdGeneralSettings::kDefaultThreadMaxIndex]),
      mergeParagraphs(QdWordSettings().mergeParagraph != 0),
      trimBlankSpace(QdWordSettings().trimBlankSpace != 0),
      drawAnnotations(QdGeneralSettings().parserAnnots != 0),
      shapesToImages(QdWordSettings().convertShapes != 0),
      mergeImages(QdWordSettings().mergeImages != 0) {}

// Fills the two settings objects from the arguments and lets makeConversionOptions() turn them
// into options. The HTML and OCR choices are set on the result afterwards, so that call has to
// come first and must deliver wordOptions.
std::unique_ptr<QdPDFOptions> QdCommandLineArguments::makePDFOptions() const {
    QdGeneralSettings general;
    general.parserAnnots = drawAnnotations ? 1 : 0;
    // Recognition is off in the general settings; the OCR switch and its options are set directly
    // on the result below.
    general.enableOCRTextRecognition = "0";
    QdWordSettings word;
    word.mergeParagraph = mergeParagraphs ? 1 : 0;
    word.trimBlankSpace = trimBlankSpace ? 1 : 0;
    word.convertShapes = shapesToImages ? 1 : 0;
    word.mergeImages = mergeImages ? 1 : 0;
    std::unique_ptr<QdPDFOptions> options = makeConversionOptions(general, word, threadMax);
    QdPDF2WordOptions& wordOptions = *options->wordOptions;
    wordOptions.layoutMode = htmlTextFlow ? 1 : 0;
    wordOptions.htmlResourceMode = htmlResourceMode;
    wordOptions.zipHTMLOutput = htmlZip ? 1 : 0;
    wordOptions.showNavigationBar = htmlNavigationBar ? 1 : 0;
    options->isOCREnabled = ocr;
    if (ocr) {
        // The secondary and third languages count from 1, 0 being none.
        const auto further = [this](size_t i) { return i < ocrLanguageRows.size() ? ocrLanguageRows[i] + 1 : 0; };
        // The primary language is a plain row, the other two are rows plus one. Rows {0, 2} give
        // 0, 3 and 0: row 0 first, row 2 second and no third. Without --ocr-lang the primary
        // language is row 0. The pointer takes ownership of the new options.
        options->ocrOptions.reset(makeOCROptions(ocrLanguageRows.empty() ? 0 : ocrLanguageRows[0], further(1),
                                                 further(2), ocrResolutionIndex, ocrPreprocess));
    }
    return options;
}

QdCommandLineParse parseCommandLine(int argc, const char* const argv[]) {
    return ArgumentReader(argc, argv).read();
}

// The limits, defaults, language codes and resolutions in this text are written out by hand,
// whereas the error messages take theirs from the tables and constants. A change to a table, a
// default or an option must be repeated here.
std::string usageText() {
    return R"(Usage: verdocta-convert INPUT.pdf... [options]

Converts PDF files into Word documents (.docx), UTF-8 text or HTML.

Options:
  -o, --output OUT       the output file (one input), or the folder of the
                         outputs; by default each output is written beside
                         its input. A name already taken becomes
                         "name (2).docx" unless -o names the file itself.
                         "-o -" writes the output to standard output (a
                         .docx only when that is not a terminal); a device
                         or a named pipe is written in place.
  -f, --format FORMAT    docx (default), txt or html: a folder "name.html"
                         holding index.html, which shows the pages in a
                         small viewer
  -p, --pages PAGES      "All Pages" (default) or pages and ranges such as
                         1,5,3-12
      --password PW      the password of encrypted inputs
  -j, --threads N        page workers, 1 to 16 (default 4)
      --merge-paragraphs, --no-merge-paragraphs
                         join the lines of a paragraph (default: join)
      --trim, --no-trim  trim blank space of text lines (default: trim)
      --annotations, --no-annotations
                         draw annotations with the page (default: draw)
      --shapes-to-images, --no-shapes-to-images
                         turn groups of vector shapes into pictures
                         (default: on; a page of very many shapes is
                         turned into pictures either way)
      --merge-images, --no-merge-images
                         merge touching images into one picture
                         (default: merge)
      --html-layout exact|flow
                         HTML pages laid out as the PDF pages (exact,
                         default) or as flowing text
      --html-resources 0..3
                         0 viewer files beside index.html (default), 1 style
                         sheet and script inline, 2 also pictures up to 32 KB
                         and the thumbnails, 3 everything inline
      --html-zip         the HTML folder zipped into "name.zip"
      --no-html-navbar   no navigation bar and thumbnails
      --ocr              recognise the text of each page from a picture of
                         it (scanned documents) instead of reading the
                         text the page holds
      --ocr-lang L[+L...]
                         1 to 3 recognition languages joined by "+" (default
                         eng): eng, fra, deu, ita, swe, spa, por, nld, pol,
                         rus, chi_sim, chi_tra, jpn, kor, tur, ara, tha, hin,
                         vie, ind, ukr, ces; their data is read from
                         $VERDOCTA_TESSDATA, else the system's folder
      --ocr-dpi N        the resolution pages are recognised at: 48, 72, 96,
                         144, 192, 300 (default) or 600
      --ocr-preprocess   turn pages upright and straighten skewed ones
                         before recognition
                         (each --ocr-... option implies --ocr)
  -h, --help             this text
      --version          the program's name and version

Not available yet, refused: --dpi, --quality.

Exit status: 0 every input converted, 1 a conversion failed, an output
could not be written or recognition language data is missing, 2 bad usage (including a page range an input cannot
satisfy and an output that cannot be a file), 3 an input needs a password or
the password is wrong.
)";
}

// Ends with a line break, so the text can be printed as it is.
std::string versionText() {
    return std::string("verdocta-convert ") + QD_VERSION + "\n";
}
