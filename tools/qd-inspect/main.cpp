// qd-inspect: a developer's window into the engine. Each subcommand prints
// one thing the engine reads or computes.
#include <cstdio>
#include <cstring>
#include <span>

#include "AnnotationCommands.h"
#include "FontCommands.h"
#include "ImageCommands.h"
#include "MarkupCommands.h"
#include "OCRCommands.h"
#include "OutlineCommands.h"
#include "PictureCommands.h"
#include "ReaderCommands.h"
#include "RenderCommands.h"
#include "ScannerCommands.h"
#include "TableCommands.h"

namespace {

// One row of the command table. `run` gets only the arguments after the subcommand's name and
// returns the process's exit status, where 2 stands for wrong usage and makes main print `usage`.
struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(std::span<char*> arguments);
};

int printVersion(std::span<char*>) {
    printf("qd-inspect %s\n", QD_VERSION);
    return 0;
}

// The order here is the order of the help list. Each usage text repeats the name, because both
// places that print it put only "qd-inspect " in front.
const Subcommand subcommands[] = {
    {"version", "version", printVersion},
    {"markup", "markup FILE [--save OUT]", inspectMarkup},
    {"pages", "pages FILE [--password PW]", inspectPages},
    {"object", "object FILE NUM [--password PW]", inspectObject},
    {"stream", "stream FILE NUM [--password PW]", inspectStream},
    {"fonts", "fonts FILE PAGE [--password PW]", inspectFonts},
    {"chars", "chars FILE PAGE [--no-annotations] [--password PW]", inspectChars},
    {"paths", "paths FILE PAGE [--no-annotations] [--password PW]", inspectPaths},
    {"images", "images FILE PAGE [-o DIR] [--fills] [--password PW]", inspectImages},
    {"render", "render FILE PAGE DPI OUT.png | render FILE PAGE --dpi N -o OUT.png [--password PW]", inspectRender},
    {"ocr", "ocr FILE PAGE [--ocr-lang L] [--ocr-dpi N] [--ocr-preprocess] [--password PW]", inspectOCR},
    {"pictures", "pictures FILE PAGE [--no-shapes-to-images] [--no-merge-images] [--password PW]", inspectPictures},
    {"tables", "tables FILE [N-M] [--password PW]", inspectTables},
    {"annots", "annots FILE PAGE [--password PW]", inspectAnnotations},
    {"outline", "outline FILE [--password PW]", inspectOutline},
};

// Returns 2 so that main can hand the misuse status straight on; the help option ignores it and
// exits with 0.
int printUsage(FILE* out) {
    fprintf(out, "usage: qd-inspect SUBCOMMAND [ARGUMENTS]\n");
    for (const Subcommand& subcommand : subcommands) fprintf(out, "  qd-inspect %s\n", subcommand.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return printUsage(stderr);
    if (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help")) {
        printUsage(stdout);
        return 0;
    }
    for (const Subcommand& subcommand : subcommands) {
        if (strcmp(argv[1], subcommand.name)) continue;
        // With argc at least 2 here the count can't go negative: "qd-inspect pages a.pdf" has argc
        // 3 and passes one argument, "qd-inspect version" passes an empty span.
        const int status = subcommand.run(std::span<char*>(argv + 2, argc - 2));
        // Only status 2 adds the usage line; other values go back to the shell without further
        // output from here.
        if (status == 2) fprintf(stderr, "usage: qd-inspect %s\n", subcommand.usage);
        return status;
    }
    fprintf(stderr, "qd-inspect: unknown subcommand '%s'\n", argv[1]);
    return printUsage(stderr);
}
