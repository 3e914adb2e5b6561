// verdocta-convert: converts PDF files into .docx or text from the command
// line, with the converter, exporter and option defaults of the desktop
// program. Exit status: 0 every input converted, 1 a conversion failed,
// 2 bad usage, 3 an input needs a password or the password is wrong.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "QdAutoReleasePool.h"
#include "QdCommandLineArguments.h"
#include "QdCommandLineConverter.h"
#include "QdOutputNaming.h"
#include "QdProgressBar.h"

namespace {

constexpr const char* kProgramName = "verdocta-convert";

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The first interruption cancels the running conversion, which then removes
// its work files; a second one ends the program at once.
void installInterruptHandlers() {
    struct sigaction action = {};
    action.sa_handler = [](int) { interrupted.store(true); };
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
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

void report(const std::string& input, const std::string& outputPath, const QdFileOutcome& outcome) {
    if (outcome.exitCode == QdExitSuccess) {
        printf("%s\n", outputPath.c_str());
        fflush(stdout);
        return;
    }
    fprintf(stderr, "%s: %s: %s\n", kProgramName, input.c_str(), outcome.message.c_str());
    if (outcome.outputWritten) {
        fprintf(stderr, "%s: %s: %d of %d pages are in %s\n", kProgramName, input.c_str(), outcome.pagesConverted,
                outcome.pagesTotal, outputPath.c_str());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QdAutoReleasePoolScope pool;
    const QdCommandLineParse parse = parseCommandLine(argc, argv);
    if (parse.arguments.showHelp) {
        fputs(usageText().c_str(), stdout);
        return QdExitSuccess;
    }
    if (!parse.error.empty()) return badUsage(parse.error);
    const QdCommandLineArguments& arguments = parse.arguments;
    const QdOutputTarget target = outputTargetFor(arguments.output, arguments.inputs.size());
    if (target == QdOutputTarget::Folder && !ensureOutputFolder(arguments.output)) {
        return badUsage("-o " + arguments.output + ": no folder there, and none can be made");
    }
    if (target == QdOutputTarget::File && isSameFile(arguments.output, arguments.inputs.front())) {
        return badUsage("-o " + arguments.output + ": is the input itself, which the output would replace");
    }

    installInterruptHandlers();
    QdProgressBar progress(stderr, isatty(STDERR_FILENO) != 0);
    QdCommandLineConverter converter(&progress, &interrupted);
    QdExitCode exitCode = QdExitSuccess;
    for (const std::string& input : arguments.inputs) {
        if (interrupted.load()) break;
        const std::string outputPath = outputPathFor(input, arguments.output, target, arguments.extension());
        const QdFileOutcome outcome = converter.convertFile(input, outputPath, arguments);
        report(input, outputPath, outcome);
        exitCode = worse(exitCode, outcome.exitCode);
    }
    if (interrupted.load() && exitCode == QdExitSuccess) exitCode = QdExitConversionFailed;
    return exitCode;
}
