// qd-inspect: a developer's window into the engine. Each subcommand prints
// one thing the engine reads or computes.
#include <cstdio>
#include <cstring>
#include <span>

namespace {

struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(std::span<char*> arguments);
};

int printVersion(std::span<char*>) {
    printf("qd-inspect %s\n", QD_VERSION);
    return 0;
}

const Subcommand subcommands[] = {
    {"version", "version", printVersion},
};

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
        if (!strcmp(argv[1], subcommand.name)) return subcommand.run(std::span<char*>(argv + 2, argc - 2));
    }
    fprintf(stderr, "qd-inspect: unknown subcommand '%s'\n", argv[1]);
    return printUsage(stderr);
}
