/*
 * Turns configuration text into entries of the PdfConfiguration given to the constructor. readFile
 * hands each line to parseLine, which splits it into words, looks the first one up in a table of
 * handlers and otherwise tries parseSetting, before it reports the word as unknown. An include
 * command calls readFile again from inside a handler, with a depth counter kept in the parser to
 * end cycles. Lines take effect in the order read, so a later line can replace, extend or remove
 * what an earlier one set.
 */
#include "pdf/reader/PdfConfigParser.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfFileUtils.h"

namespace {

// Lines longer than this are taken in pieces.
constexpr int kConfigLineSize = 512;
constexpr int kNameToUnicodeLineSize = 256;

// unique_ptr does not call its deleter for a null pointer, so a failed open needs no special care,
// and early returns close the file.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Line ends count as blanks, so the newline at the end of a line read from a file does not stick
// to its last word.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Blank-separated words: a word that starts with a quote runs to the same
// quote, and neither quote is kept.
std::vector<std::string_view> splitWords(std::string_view text, bool quotes) {
    // The views point into the caller's text and must not outlive it.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        // A quote counts only at the start of a word: "a b" in quotes is one word, while a quote
        // in the middle of a word is an ordinary character.
        if (quotes && (text[i] == '"' || text[i] == '\'')) {
            const size_t close = text.find(text[i], i + 1);
            // Without a closing quote the word runs to the end of the text. The next start, end +
            // 1, may then lie past the end, which the loop condition allows for.
            const size_t end = close == std::string_view::npos ? text.size() : close;
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !isBlank(text[end])) ++end;
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// Up to 8 hexadecimal digits and nothing else.
bool parseHex(std::string_view text, uint32_t& value) {
    // Eight digits are the most that fit 32 bits, so the conversion cannot overflow.
    if (text.empty() || text.size() > 8) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops quietly at the first byte that is no digit, so the end is checked too:
    // "0041" gives 65, while "41z" is refused.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

// Only a reference is kept, so the configuration must outlive the parser.
PdfConfigParser::PdfConfigParser(PdfConfiguration& config) : config_(config) {}

std::vector<std::string> PdfConfigParser::tokenize(std::string_view text) {
    std::vector<std::string> tokens;
    // The words are copied into strings, so a Line does not depend on the buffer it was read into.
    for (const std::string_view word : splitWords(text, true)) tokens.emplace_back(word);
    return tokens;
}

std::string PdfConfigParser::folderOf(const std::string& fileName) {
    // Either kind of slash ends the folder and is not part of it: "a/b.cfg" gives "a".
    const size_t separator = fileName.find_last_of("/\\");
    // A bare file name lies in the current folder.
    if (separator == std::string::npos) return ".";
    return fileName.substr(0, separator);
}

void PdfConfigParser::readFile(FILE* file, const std::string& fileName) {
    char buffer[kConfigLineSize];
    // The buffer belongs to this call, so an include that enters readFile again leaves the outer
    // file's buffer and line count alone.
    for (int number = 1; readFileLine(buffer, sizeof buffer, file); ++number) parseLine(buffer, fileName, number);
}

const PdfConfigParser::Command* PdfConfigParser::findCommand(std::string_view name) {
    // Commands that need more than storing one value have a handler here. Names match exactly,
    // case included, and a new command needs only a row and its method.
    static const Command kCommands[] = {
        {"include", &PdfConfigParser::parseInclude},
        {"nameToUnicode", &PdfConfigParser::parseNameToUnicode},
        {"cidToUnicode", &PdfConfigParser::parseCIDToUnicode},
        {"unicodeToUnicode", &PdfConfigParser::parseUnicodeToUnicode},
        {"unicodeMap", &PdfConfigParser::parseUnicodeMap},
        {"cMapDir", &PdfConfigParser::parseCMapDir},
        {"toUnicodeDir", &PdfConfigParser::parseToUnicodeDir},
        {"fontFile", &PdfConfigParser::parseFontFile},
        {"fontDir", &PdfConfigParser::parseFontDir},
        {"fontFileCC", &PdfConfigParser::parseFontFileCC},
        {"psPaperSize", &PdfConfigParser::parsePaperSize},
        {"psImageableArea", &PdfConfigParser::parseImageableArea},
        {"psResidentFont", &PdfConfigParser::parseResidentFont},
        {"psResidentFont16", &PdfConfigParser::parseResidentFont16},
        {"psResidentFontCC", &PdfConfigParser::parseResidentFontCC},
        {"bind", &PdfConfigParser::parseBind},
        {"unbind", &PdfConfigParser::parseUnbind},
    };
    const auto found =
        std::find_if(std::begin(kCommands), std::end(kCommands), [&](const Command& c) { return c.name == name; });
    return found == std::end(kCommands) ? nullptr : found;
}

void PdfConfigParser::parseLine(std::string_view text, const std::string& fileName, int lineNumber) {
    Line line{tokenize(text), fileName, lineNumber, folderOf(fileName)};
    // The empty test must come first, since command() reads the first token. A '#' makes a comment
    // only at the start of the first word; later in the line it is part of an argument.
    if (line.tokens.empty() || line.command().starts_with('#')) return;
    if (const Command* command = findCommand(line.command())) {
        (this->*command->handler)(line);
    } else if (!parseSetting(line)) {
        reportUnknown(line);
    }
}

// The name is passed apart from the line because some settings are reported under a name other
// than their command word.
void PdfConfigParser::reportBad(const Line& line, const std::string& name) const {
    // An s placeholder reads C text, so strings go in through c_str().
    reportPdfError(PdfErrorCategory::Config, -1, "Bad '{0:s}' config file command ({1:s}:{2:d})", name.c_str(),
                   line.fileName.c_str(), line.number);
}

bool PdfConfigParser::expectArguments(const Line& line, int count) const {
    // The count leaves out the command word and must match exactly; extra arguments are an error
    // too.
    if (line.argumentCount() == count) return true;
    reportBad(line, line.command());
    return false;
}

void PdfConfigParser::reportUnknown(const Line& line) const {
    const std::string& command = line.command();
    reportPdfError(PdfErrorCategory::Config, -1, "Unknown config file command '{0:s}' ({1:s}:{2:d})", command.c_str(),
                   line.fileName.c_str(), line.number);
    // Stays null for most unknown words; a few known ones get a second report that explains them.
    const char* hint = nullptr;
    if (command == "displayFontX" || command == "displayNamedCIDFontX" || command == "displayCIDFontX") {
        hint = "The reader no longer supports X fonts";
    } else if (command == "t1libControl" || command == "freetypeControl") {
        hint =
            "The t1libControl and freetypeControl options have been replaced by the enableT1lib, "
            "enableFreeType, and antialias options";
    } else if (command == "fontpath" || command == "fontmap") {
        hint = "The config file format has changed since version 0.9x";
    }
    if (hint) reportPdfError(PdfErrorCategory::Config, -1, hint);
}

void PdfConfigParser::parseInclude(const Line& line) {
    if (!expectArguments(line, 1)) return;
    // Tested before the file is opened, so a file that includes itself ends here. The first file
    // runs at depth 0, so sixteen nested includes are read and the next one is refused.
    if (includeDepth_ >= kMaxIncludeDepth) {
        reportPdfError(PdfErrorCategory::Config, -1, "Too deeply nested 'include' config file command ({0:s}:{1:d})",
                       line.fileName.c_str(), line.number);
        return;
    }
    const std::string& path = line.tokens[1];
    // The path goes in as written, without the folder of the including file.
    const FileHandle file(openFileWithFallback(path.c_str(), "r"));
    if (!file) {
        reportPdfError(PdfErrorCategory::Config, -1, "Couldn't find included config file: '{0:s}' ({1:s}:{2:d})",
                       path.c_str(), line.fileName.c_str(), line.number);
        return;
    }
    // The early returns above come before this step, so the counter is raised and lowered in
    // pairs. The outer file stays open while the included one is read.
    ++includeDepth_;
    readFile(file.get(), path);
    --includeDepth_;
}

void PdfConfigParser::parseNameToUnicode(const Line& line) {
    if (!expectArguments(line, 1)) return;
    const std::string path = line.relative(1);
    const FileHandle file(fopen(path.c_str(), "r"));
    if (!file) {
        reportPdfError(PdfErrorCategory::Config, -1, "Couldn't open 'nameToUnicode' file '{0:s}'", path.c_str());
        return;
    }
    readNameToUnicodeFile(file.get(), path);
}

void PdfConfigParser::readNameToUnicodeFile(FILE* file, const std::string& fileName) {
    char buffer[kNameToUnicodeLineSize];
    for (int number = 1; readFileLine(buffer, sizeof buffer, file); ++number) {
        // The words are views into the buffer and are used before the next line overwrites it.
        // Quotes are ordinary characters here.
        const std::vector<std::string_view> words = splitWords(buffer, false);
        uint32_t unicode = 0;
        // The code comes first and the name second, as in "0041 A"; further words are ignored. The
        // size test guards the access to words[0]. Blank lines and lines that start with '#' fail
        // here and are reported, and reading goes on.
        if (words.size() >= 2 && parseHex(words[0], unicode)) {
            config_.nameToUnicode.add(words[1], unicode);
        } else {
            reportPdfError(PdfErrorCategory::Config, -1, "Bad line in 'nameToUnicode' file ({0:s}:{1:d})",
                           fileName.c_str(), number);
        }
    }
}

void PdfConfigParser::parseCIDToUnicode(const Line& line) {
    // A later line for the same name replaces the earlier path.
    if (expectArguments(line, 2)) config_.cidToUnicodeFiles[line.tokens[1]] = line.relative(2);
}

void PdfConfigParser::parseUnicodeToUnicode(const Line& line) {
    if (!expectArguments(line, 2)) return;
    auto& files = config_.unicodeToUnicodeFiles;
    const auto known =
        std::find_if(files.begin(), files.end(), [&](const auto& entry) { return entry.first == line.tokens[1]; });
    // The entries form a list in the order of their first lines. Replacing one in place keeps its
    // position.
    if (known != files.end()) {
        known->second = line.relative(2);
    } else {
        files.emplace_back(line.tokens[1], line.relative(2));
    }
}

void PdfConfigParser::parseUnicodeMap(const Line& line) {
    if (expectArguments(line, 2)) config_.unicodeMapFiles[line.tokens[1]] = line.relative(2);
}

void PdfConfigParser::parseCMapDir(const Line& line) {
    // Folders add up here: several lines for one name keep all their folders, in the order read.
    if (expectArguments(line, 2)) config_.cmapFolders[line.tokens[1]].push_back(line.relative(2));
}

void PdfConfigParser::parseToUnicodeDir(const Line& line) {
    if (expectArguments(line, 1)) config_.toUnicodeFolders.push_back(line.relative(1));
}

void PdfConfigParser::parseFontFile(const Line& line) {
    // The path is stored as written, unlike the folder-relative paths of the Unicode commands
    // above.
    if (expectArguments(line, 2)) config_.fontFiles[line.tokens[1]] = line.tokens[2];
}

void PdfConfigParser::parseFontDir(const Line& line) {
    if (expectArguments(line, 1)) config_.fontFolders.push_back(line.tokens[1]);
}

void PdfConfigParser::parseFontFileCC(const Line& line) {
    if (expectArguments(line, 2)) config_.fontFilesByCollection[line.tokens[1]] = line.tokens[2];
}

std::optional<PdfKeyBinding> PdfConfigParser::bindingOf(const Line& line) const {
    const auto key = parsePdfKey(line.tokens[1]);
    // The context is parsed only when the key was good, so a line with both wrong gives one
    // report, about the key. Callers must have checked that tokens 1 and 2 exist.
    const auto context = key ? parsePdfKeyContext(line.tokens[2]) : std::nullopt;
    if (!key || !context) {
        reportPdfError(PdfErrorCategory::Config, -1,
                       key ? "Bad context in '{0:s}' config file command ({1:s}:{2:d})"
                           : "Bad key/modifier in '{0:s}' config file command ({1:s}:{2:d})",
                       line.command().c_str(), line.fileName.c_str(), line.number);
        return std::nullopt;
    }
    return PdfKeyBinding{key->code, key->modifiers, *context, {}};
}

void PdfConfigParser::removeBinding(const PdfKeyBinding& binding) {
    // The commands are not compared: a binding is identified by its code, modifiers and context.
    std::erase_if(config_.keyBindings, [&](const PdfKeyBinding& b) {
        return b.code == binding.code && b.modifiers == binding.modifiers && b.context == binding.context;
    });
}

void PdfConfigParser::parseBind(const Line& line) {
    // A key, a context and at least one command are needed.
    if (line.argumentCount() < 3) {
        reportBad(line, line.command());
        return;
    }
    auto binding = bindingOf(line);
    if (!binding) return;
    // The old binding goes only after the new line has proved good, so a bad line leaves it in
    // force. Removing before adding keeps one binding for each combination, and the last line
    // wins.
    removeBinding(*binding);
    // Tokens 0 to 2 are the command word, the key and the context; what follows is the list of
    // commands.
    binding->commands.assign(line.tokens.begin() + 3, line.tokens.end());
    config_.keyBindings.push_back(std::move(*binding));
}

void PdfConfigParser::parseUnbind(const Line& line) {
    if (!expectArguments(line, 2)) return;
    // Nothing happens when no such binding exists.
    if (const auto binding = bindingOf(line)) removeBinding(*binding);
}
