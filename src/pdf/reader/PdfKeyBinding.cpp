/*
 * Turns the text of a key or a context list into numeric codes and bit masks, and builds the
 * built-in bindings with the same key parser. A key loses its modifier prefixes first; the rest is
 * matched in turn against the space key, the named keys, the function keys, the mouse buttons and
 * single printable characters. The code ranges do not overlap, so one int identifies the key. Text
 * that does not match completely gives an empty optional, not a partial result.
 */
#include "pdf/reader/PdfKeyBinding.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

constexpr int kContextScrollLockOn = 0x100;
constexpr int kContextScrollLockOff = 0x200;

// A key's code is 0x1000 plus its index here, so "pgup" at index 8 becomes 0x1008 and reordering
// the list changes the codes.
constexpr std::array<std::string_view, 14> kNamedKeys = {
    "tab", "return", "enter", "backspace", "insert", "delete", "home",
    "end", "pgup",   "pgdn",  "left",      "right",  "up",     "down",
};
constexpr int kFirstNamedKeyCode = 0x1000;
constexpr int kFirstFunctionKeyCode = 0x1100;
constexpr int kMousePressCode = 0x2000;
constexpr int kMouseReleaseCode = 0x2100;

constexpr std::array<std::pair<std::string_view, int>, 10> kContexts = {{
    {"fullScreen", 0x1},
    {"window", 0x2},
    {"continuous", 0x4},
    {"singlePage", 0x8},
    {"overLink", 0x10},
    {"offLink", 0x20},
    {"outline", 0x40},
    {"mainWin", 0x80},
    {"scrLockOn", kContextScrollLockOn},
    {"scrLockOff", kContextScrollLockOff},
}};

constexpr std::array<std::pair<std::string_view, int>, 3> kModifiers = {{
    {"shift-", 1},
    {"ctrl-", 2},
    {"alt-", 4},
}};

// The number after a key's stem, when it lies in 1..max.
std::optional<int> numberIn(std::string_view digits, int max) {
    if (digits.empty()) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps a long run of digits from overflowing; with a maximum of
        // 35, "350" stops at its third digit. Leading zeros pass, so "01" gives 1.
        if (value > max) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return value;
}

std::optional<int> keyCode(std::string_view name) {
    if (name == "space") return ' ';
    for (size_t i = 0; i < kNamedKeys.size(); ++i) {
        if (name == kNamedKeys[i]) return kFirstNamedKeyCode + static_cast<int>(i);
    }
    // A lone "f" is the letter and falls through to the printable test below. "f1" gives 0x1100
    // and "f35" gives 0x1122.
    if (name.size() > 1 && name[0] == 'f') {
        if (const auto n = numberIn(name.substr(1), 35)) return kFirstFunctionKeyCode + *n - 1;
        return std::nullopt;
    }
    for (const auto& [stem, base] : {std::pair<std::string_view, int>{"mousePress", kMousePressCode},
                                     std::pair<std::string_view, int>{"mouseRelease", kMouseReleaseCode}}) {
        if (name.starts_with(stem)) {
            // Buttons keep their number, without the subtraction used for function keys:
            // "mousePress1" is 0x2001.
            if (const auto n = numberIn(name.substr(stem.size()), 32)) return base + *n;
            return std::nullopt;
        }
    }
    if (name.size() == 1 && name[0] >= 0x20 && name[0] <= 0x7E) return name[0];
    return std::nullopt;
}

struct DefaultBinding {
    std::string_view key;
    int context;
    std::vector<std::string> commands;
};

}  // namespace

std::optional<PdfKey> parsePdfKey(std::string_view text) {
    PdfKey key;
    // Passes repeat until none strips a prefix, so modifiers may come in any order: "ctrl-shift-a"
    // loses "ctrl-" in the first pass and "shift-" in the second, leaving 'a' with modifiers 3.
    // "ctrl--" leaves the key "-", and a prefix with nothing after it is refused by keyCode.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, bit] : kModifiers) {
            if (text.starts_with(prefix)) {
                key.modifiers |= bit;
                text.remove_prefix(prefix.size());
                found = true;
            }
        }
    }
    const auto code = keyCode(text);
    if (!code) return std::nullopt;
    key.code = *code;
    return key;
}

std::optional<int> parsePdfKeyContext(std::string_view text) {
    // This counts only as the whole text; inside a list "any" is an unknown name.
    if (text == "any") return 0;
    int context = 0;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        const auto known =
            std::find_if(kContexts.begin(), kContexts.end(), [&](const auto& entry) { return entry.first == name; });
        // One unknown name voids the whole list. Names are compared untrimmed, so a space after a
        // comma, or a trailing comma that leaves an empty name, gives no result.
        if (known == kContexts.end()) return std::nullopt;
        // "window,overLink" gives 0x2 | 0x10 = 0x12.
        context |= known->second;
        if (comma == std::string_view::npos) return context;
        text.remove_prefix(comma + 1);
    }
}

std::vector<PdfKeyBinding> defaultPdfKeyBindings() {
    const int off = kContextScrollLockOff;
    const int on = kContextScrollLockOn;
    const DefaultBinding defaults[] = {
        {"mousePress1", 0, {"startSelection"}},
        {"mouseRelease1", 0, {"endSelection", "followLinkNoSel"}},
        {"mousePress2", 0, {"startPan"}},
        {"mouseRelease2", 0, {"endPan"}},
        {"mousePress3", 0, {"postPopupMenu"}},
        {"mousePress4", 0, {"scrollUpPrevPage(16)"}},
        {"mousePress5", 0, {"scrollDownNextPage(16)"}},
        {"mousePress6", 0, {"scrollLeft(16)"}},
        {"mousePress7", 0, {"scrollRight(16)"}},
        {"ctrl-home", 0, {"gotoPage(1)"}},
        {"home", 0, {"scrollToTopLeft"}},
        {"ctrl-end", 0, {"gotoLastPage"}},
        {"end", 0, {"scrollToBottomRight"}},
        {"pgup", 0, {"pageUp"}},
        {"backspace", 0, {"pageUp"}},
        {"delete", 0, {"pageUp"}},
        {"pgdn", 0, {"pageDown"}},
        {"space", 0, {"pageDown"}},
        {"left", 0, {"scrollLeft(16)"}},
        {"right", 0, {"scrollRight(16)"}},
        {"up", 0, {"scrollUp(16)"}},
        {"down", 0, {"scrollDown(16)"}},
        {"o", 0, {"open"}},
        {"O", 0, {"open"}},
        {"r", 0, {"reload"}},
        {"R", 0, {"reload"}},
        {"f", 0, {"find"}},
        {"F", 0, {"find"}},
        {"ctrl-f", 0, {"find"}},
        {"ctrl-g", 0, {"findNext"}},
        {"ctrl-p", 0, {"print"}},
        {"n", off, {"nextPage"}},
        {"N", off, {"nextPage"}},
        {"n", on, {"nextPageNoScroll"}},
        {"N", on, {"nextPageNoScroll"}},
        {"p", off, {"prevPage"}},
        {"P", off, {"prevPage"}},
        {"p", on, {"prevPageNoScroll"}},
        {"P", on, {"prevPageNoScroll"}},
        {"v", 0, {"goForward"}},
        {"b", 0, {"goBackward"}},
        {"g", 0, {"focusToPageNum"}},
        {"0", 0, {"zoomPercent(125)"}},
        {"+", 0, {"zoomIn"}},
        {"-", 0, {"zoomOut"}},
        {"z", 0, {"zoomFitPage"}},
        {"w", 0, {"zoomFitWidth"}},
        {"alt-f", 0, {"toggleFullScreenMode"}},
        {"ctrl-l", 0, {"redraw"}},
        {"ctrl-w", 0, {"closeWindow"}},
        {"?", 0, {"about"}},
        {"q", 0, {"quit"}},
        {"Q", 0, {"quit"}},
    };
    std::vector<PdfKeyBinding> bindings;
    bindings.reserve(std::size(defaults));
    for (const DefaultBinding& binding : defaults) {
        // The result is dereferenced unchecked, so each key in the table above must be one that
        // parsePdfKey accepts.
        const PdfKey key = *parsePdfKey(binding.key);
        bindings.push_back({key.code, key.modifiers, binding.context, binding.commands});
    }
    return bindings;
}
