// Keyboard and mouse bindings of the configuration file ("bind", "unbind").
// The converter keeps them and never reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PdfKey {
    int code = 0;
    // 1 shift, 2 ctrl, 4 alt.
    int modifiers = 0;
};

struct PdfKeyBinding {
    int code = 0;
    int modifiers = 0;
    // 0 for any, else the bits of the contexts named.
    int context = 0;
    std::vector<std::string> commands;
};

// "shift-", "ctrl-", "alt-" prefixes, then "space", a named key, "f1".."f35",
// "mousePress1".."mousePress32", "mouseRelease1".."mouseRelease32" or one
// printable character.
std::optional<PdfKey> parsePdfKey(std::string_view text);
// "any" or a comma-separated list of context names.
std::optional<int> parsePdfKeyContext(std::string_view text);
// The 53 bindings that hold before the configuration file is read.
std::vector<PdfKeyBinding> defaultPdfKeyBindings();
