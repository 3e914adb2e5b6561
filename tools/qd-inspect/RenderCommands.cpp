#include "RenderCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "QdBitmap.h"
#include "QdPdfPageImage.h"

namespace {

struct RenderArguments {
    const char* file = nullptr;
    int page = 0;
    int dpi = 0;
    const char* output = nullptr;
    const char* password = nullptr;
};

// A whole decimal number from 1 to `largest`; 0 for anything else.
int positiveNumber(const char* text, long largest) {
    char* end;
    const long value = strtol(text, &end, 10);
    return *text && !*end && value >= 1 && value <= largest ? static_cast<int>(value) : 0;
}

// False for anything but FILE, PAGE, --dpi N and -o OUT in any order, and an
// optional password.
bool parseRenderArguments(std::span<char*> arguments, RenderArguments& out) {
    std::vector<const char*> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const bool hasValue = i + 1 < arguments.size();
        if (!strcmp(arguments[i], "--dpi") && hasValue) {
            out.dpi = positiveNumber(arguments[++i], 100000);
            if (!out.dpi) return false;
        } else if (!strcmp(arguments[i], "-o") && hasValue) {
            out.output = arguments[++i];
        } else if (!strcmp(arguments[i], "--password") && hasValue) {
            out.password = arguments[++i];
        } else if (arguments[i][0] == '-') {
            return false;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2 || !out.dpi || !out.output) return false;
    out.file = positional[0];
    out.page = positiveNumber(positional[1], 0x7FFFFFFF);
    return out.page != 0;
}

}  // namespace

int inspectRender(std::span<char*> arguments) {
    RenderArguments parsed;
    if (!parseRenderArguments(arguments, parsed)) return 2;
    const std::unique_ptr<QdBitmap> bitmap =
        RenderPageBitmap(parsed.file, parsed.page, parsed.dpi / 72.0 * 100, parsed.password);
    if (!bitmap) {
        fprintf(stderr, "qd-inspect: page %d of %s cannot be rendered\n", parsed.page, parsed.file);
        return 1;
    }
    if (!bitmap->savePNG(parsed.output)) {
        fprintf(stderr, "qd-inspect: cannot write %s\n", parsed.output);
        return 1;
    }
    return 0;
}
