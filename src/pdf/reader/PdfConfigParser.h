// Reads the reader's configuration file: one command per line, its word
// first, then its arguments. Every problem is reported as a configuration
// error and the line is skipped.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/reader/PdfConfiguration.h"

class PdfConfigParser {
public:
    // Bounds a chain of "include" commands, which may name one another.
    static constexpr int kMaxIncludeDepth = 16;

    explicit PdfConfigParser(PdfConfiguration& config);

    // Every line of the open file, counted from 1; `fileName` names the file
    // in reports and gives the folder of folder-relative arguments.
    void readFile(FILE* file, const std::string& fileName);
    void parseLine(std::string_view text, const std::string& fileName, int lineNumber);

private:
    struct Line {
        std::vector<std::string> tokens;
        const std::string& fileName;
        int number;
        // Prefixed, as it stands, to folder-relative arguments.
        std::string folder;

        const std::string& command() const { return tokens[0]; }
        int argumentCount() const { return static_cast<int>(tokens.size()) - 1; }
        std::string relative(int index) const { return folder + tokens[index]; }
    };
    using Handler = void (PdfConfigParser::*)(const Line&);
    struct Command {
        std::string_view name;
        Handler handler;
    };

    static std::vector<std::string> tokenize(std::string_view text);
    static std::string folderOf(const std::string& fileName);
    static const Command* findCommand(std::string_view name);

    // Reports "Bad '<name>' config file command (file:line)".
    void reportBad(const Line& line, const std::string& name) const;
    // False, after reporting, when the line has another number of arguments.
    bool expectArguments(const Line& line, int count) const;
    void reportUnknown(const Line& line) const;

    void parseInclude(const Line& line);
    void parseNameToUnicode(const Line& line);
    void readNameToUnicodeFile(FILE* file, const std::string& fileName);
    void parseCIDToUnicode(const Line& line);
    void parseUnicodeToUnicode(const Line& line);
    void parseUnicodeMap(const Line& line);
    void parseCMapDir(const Line& line);
    void parseToUnicodeDir(const Line& line);
    void parseFontFile(const Line& line);
    void parseFontDir(const Line& line);
    void parseFontFileCC(const Line& line);
    // The key and context of a "bind" or "unbind" line, without commands;
    // nothing, after a report, when either is bad.
    std::optional<PdfKeyBinding> bindingOf(const Line& line) const;
    void removeBinding(const PdfKeyBinding& binding);
    void parseBind(const Line& line);
    void parseUnbind(const Line& line);

    // The settings commands, in PdfConfigParserSettings.cpp.
    bool parseSetting(const Line& line);
    void parsePaperSize(const Line& line);
    void parseImageableArea(const Line& line);
    void parseResidentFont(const Line& line);
    void addResidentFont16(const Line& line, std::vector<PdfResidentFont16>& fonts);
    void parseResidentFont16(const Line& line);
    void parseResidentFontCC(const Line& line);

    PdfConfiguration& config_;
    int includeDepth_ = 0;
};
