// The arguments of verdocta-convert and the option records they give. The
// records start from the desktop program's defaults (its preferences and
// Word options as a fresh installation has them); each argument changes one
// value. Features that are not built yet are refused, not ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "converter/QdOptionDefaults.h"

enum QdExitCode : int {
    QdExitSuccess = 0,
    QdExitConversionFailed = 1,
    QdExitBadUsage = 2,
    QdExitPasswordProblem = 3,
};

// 300 dpi among ocrResolutions.
inline constexpr int32_t kDefaultOCRResolutionIndex = 5;

struct QdCommandLineArguments {
    std::vector<std::string> inputs;
    // Empty: each output beside its input; "-": standard output.
    std::string output;
    std::string format = "docx";
    // "All Pages" or a range such as "1,5,3-12".
    std::string pages = "All Pages";
    bool hasPassword = false;
    std::string password;
    int32_t threadMax;
    bool mergeParagraphs;
    bool trimBlankSpace;
    bool drawAnnotations;
    // The Word options that draw vector shapes as pictures and merge
    // touching images.
    bool shapesToImages;
    bool mergeImages;
    // HTML output: the text flow instead of the exact page layout, how the
    // viewer files and pictures travel (0 files .. 3 all inline), an archive
    // instead of a folder, and the navigation bar with its thumbnails.
    bool htmlTextFlow = false;
    int32_t htmlResourceMode = 0;
    bool htmlZip = false;
    bool htmlNavigationBar = true;
    // Pages recognised from a picture of them instead of read from their
    // content: the rows of the OCR language table (1 to 3, the first
    // primary), the index of the resolution among ocrResolutions, and
    // whether the page is turned upright and deskewed first.
    bool ocr = false;
    std::vector<int32_t> ocrLanguageRows = {0};
    int32_t ocrResolutionIndex = kDefaultOCRResolutionIndex;
    bool ocrPreprocess = false;
    bool showHelp = false;
    bool showVersion = false;

    // The desktop defaults.
    QdCommandLineArguments();

    // The option records the conversions of the run share.
    std::unique_ptr<QdPDFOptions> makePDFOptions() const;
    // The file name extension of the output: the format's, "zip" for an
    // HTML archive.
    std::string extension() const { return format == "html" && htmlZip ? "zip" : format; }
};

struct QdCommandLineParse {
    QdCommandLineArguments arguments;
    // Empty when the arguments were accepted.
    std::string error;
};

// Reads argv[1] .. argv[argc - 1]. "-h" or "--help" anywhere asks for the
// usage, "--version" for the version, and the rest is accepted unread.
QdCommandLineParse parseCommandLine(int argc, const char* const argv[]);

// The text "-h" prints.
std::string usageText();
// The line "--version" prints: the program's name and version.
std::string versionText();
