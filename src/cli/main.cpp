// verdocta-convert: converts PDF files into .docx, text or HTML from the
// command line, with the converter, exporter and option defaults of the
// desktop program; with --ocr pages are recognised from pictures of them.
// Exit status: 0 every input converted, 1 a conversion failed, an output
// could not be written or recognition language data is missing, 2 bad
// usage, 3 an input needs a password or the password is wrong.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "cli/QdCommandLineArguments.h"
#include "cli/QdCommandLineConverter.h"
#include "cli/QdOutputNaming.h"
#include "cli/QdProgressBar.h"
#include "converter/QdDocxPDFPageParserOCR.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdFileUtils.h"

namespace {

constexpr const char* kProgramName = "verdocta-convert";

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The errno of the first write to standard output that failed; 0 while none
// did.
int standardOutputError = 0;

// The first interruption cancels the running conversion, which then removes
// its work files; a second one ends the program at once. A reader of
// standard output that goes away fails the write (EPIPE), which is reported,
// rather than ending the program before it removes its work files.
void installSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = [](int) { interrupted.store(true); };
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// The exit status of several inputs: the most telling problem.
QdExitCode worse(QdExitCode a, QdExitCode b) {
    const auto rank = [](QdExitCode code) {
        switch (code) {
            case QdExitBadUsage:
                return 3;
            case QdExitPasswordProblem:
                return 2;
            case QdExitConversionFailed:
                return 1;
            case QdExitSuccess:
                break;
        }
        return 0;
    };
    return rank(b) > rank(a) ? b : a;
}

int badUsage(const std::string& message) {
    fprintf(stderr, "%s: %s\nTry '%s -h' for the usage.\n", kProgramName, message.c_str(), kProgramName);
    return QdExitBadUsage;
}

void printToStandardOutput(const std::string& text) {
    errno = 0;
    if ((fputs(text.c_str(), stdout) == EOF || fflush(stdout) != 0) && standardOutputError == 0) {
        standardOutputError = errno != 0 ? errno : EIO;
    }
}

// What was written to standard output must have arrived: a run whose names
// or output were lost there has failed.
int finishStandardOutput(QdExitCode exitCode) {
    printToStandardOutput("");
    if (standardOutputError == 0) return exitCode;
    fprintf(stderr, "%s: %s\n", kProgramName,
            withSystemReason("cannot write to standard output", standardOutputError).c_str());
    return worse(exitCode, QdExitConversionFailed);
}

void reportFailure(const std::string& input, const std::string& message) {
    fprintf(stderr, "%s: %s: %s\n", kProgramName, input.c_str(), message.c_str());
}

void report(const std::string& input, const std::string& shownPath, const QdFileOutcome& outcome) {
    for (const std::string& notice : outcome.notices) reportFailure(input, notice);
    if (outcome.exitCode == QdExitSuccess) {
        if (!shownPath.empty()) printToStandardOutput(shownPath + "\n");
        return;
    }
    reportFailure(input, outcome.message);
    if (outcome.outputWritten) {
        fprintf(stderr, "%s: %s: %d of %d pages are in %s\n", kProgramName, input.c_str(), outcome.pagesConverted,
                outcome.pagesTotal, shownPath.empty() ? "standard output" : shownPath.c_str());
    }
}

// One input: given the place of its output, converted, and its output
// delivered. A run that fails frees the place again.
QdExitCode convertInput(QdCommandLineConverter& converter, const std::string& input,
                        const QdCommandLineArguments& arguments, QdOutputTarget target) {
    QdOutputDestination destination;
    std::string error;
    if (!destination.prepare(input, arguments.output, target, arguments.extension(), error)) {
        reportFailure(input, error);
        return QdExitConversionFailed;
    }
    QdFileOutcome outcome = converter.convert(input, destination.conversionPath(), arguments);
    if (outcome.outputWritten && !destination.deliver(error)) {
        reportFailure(input, error);
        outcome.outputWritten = false;
        if (outcome.exitCode == QdExitSuccess) return QdExitConversionFailed;
    }
    report(input, destination.shownPath(), outcome);
    return outcome.exitCode;
}

// The recognition engine runs several OpenMP threads per page unless
// OMP_THREAD_LIMIT says otherwise, and its library reads the variable only
// when it loads, before main: with the page workers already running in
// parallel, a run with OCR sets it to 1 and starts the program anew. Should
// that fail, the run goes on as it is.
void limitRecognitionThreads(char* argv[]) {
    if (getenv("OMP_THREAD_LIMIT")) return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    fprintf(stderr, "%s: %s\n", kProgramName,
            withSystemReason("cannot restart with OMP_THREAD_LIMIT=1; recognition runs several threads a page", errno)
                .c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
    QdAutoReleasePoolScope pool;
    const QdCommandLineParse parse = parseCommandLine(argc, argv);
    if (parse.arguments.showHelp || parse.arguments.showVersion) {
        printToStandardOutput(parse.arguments.showHelp ? usageText() : versionText());
        return finishStandardOutput(QdExitSuccess);
    }
    if (!parse.error.empty()) return badUsage(parse.error);
    const QdCommandLineArguments& arguments = parse.arguments;
    if (arguments.ocr) limitRecognitionThreads(argv);
    const QdOutputChoice choice = chooseOutputTarget(arguments.output, arguments.inputs.size());
    if (!choice.error.empty()) return badUsage(choice.error);
    const QdOutputTarget target = choice.target;
    if (target == QdOutputTarget::StandardOutput && arguments.format == "docx" && isatty(STDOUT_FILENO)) {
        return badUsage("-o -: a .docx is not shown on a terminal; send standard output to a file or a pipe");
    }
    if ((target == QdOutputTarget::StandardOutput || target == QdOutputTarget::Device) &&
        arguments.extension() == "html") {
        return badUsage("-o " + arguments.output + ": HTML output is a folder; --html-zip makes it one file");
    }
    std::unique_ptr<QdPDFOptions> options = arguments.makePDFOptions();
    // Without its language data recognition gives blank pages: nothing is
    // converted, and nothing is written.
    if (options->isOCREnabled) {
        const std::string missing = missingOCRDataMessage(*options->ocrOptions);
        if (!missing.empty()) {
            fprintf(stderr, "%s: %s\n", kProgramName, missing.c_str());
            return QdExitConversionFailed;
        }
    }
    // A folder that cannot be made is an output that cannot be written.
    if (target == QdOutputTarget::Folder) {
        if (const int failure = ensureOutputFolder(arguments.output); failure != 0) {
            fprintf(stderr, "%s: %s\n", kProgramName,
                    withSystemReason("-o " + arguments.output + ": cannot make the folder", failure).c_str());
            return QdExitConversionFailed;
        }
    }
    if ((target == QdOutputTarget::File || target == QdOutputTarget::Device) &&
        isSameFile(arguments.output, arguments.inputs.front())) {
        return badUsage("-o " + arguments.output + ": is the input itself, which the output would replace");
    }

    installSignalHandlers();
    QdProgressBar progress(stderr, isatty(STDERR_FILENO) != 0);
    QdCommandLineConverter converter(&progress, &interrupted, std::move(options));
    QdExitCode exitCode = QdExitSuccess;
    for (const std::string& input : arguments.inputs) {
        if (interrupted.load()) break;
        exitCode = worse(exitCode, convertInput(converter, input, arguments, target));
    }
    if (interrupted.load() && exitCode == QdExitSuccess) exitCode = QdExitConversionFailed;
    return finishStandardOutput(exitCode);
}
