// The configuration commands that set one value each.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include "pdf/reader/PdfConfigParser.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

// One row ties a yes/no command to the bool it sets, so parseSetting needs no branch of its own
// for it.
struct SwitchSetting {
    std::string_view name;
    // The name its error message gives.
    std::string_view messageName;
    // Returns a reference into the configuration it is given, so the table holds no state. A plain
    // member pointer could not reach into a nested struct, as postScript.crop requires.
    bool& (*field)(PdfConfiguration&);
};

// The four psEmbed commands are reported without their final "Fonts"; in the other rows both names
// are the same. A name must appear in only one of the setting tables, because parseSetting stops
// at the first table that knows it.
const SwitchSetting kSwitches[] = {
    {"psCrop", "psCrop", [](PdfConfiguration& c) -> bool& { return c.postScript.crop; }},
    {"psExpandSmaller", "psExpandSmaller", [](PdfConfiguration& c) -> bool& { return c.postScript.expandSmaller; }},
    {"psShrinkLarger", "psShrinkLarger", [](PdfConfiguration& c) -> bool& { return c.postScript.shrinkLarger; }},
    {"psCenter", "psCenter", [](PdfConfiguration& c) -> bool& { return c.postScript.center; }},
    {"psDuplex", "psDuplex", [](PdfConfiguration& c) -> bool& { return c.postScript.duplex; }},
    {"psEmbedType1Fonts", "psEmbedType1", [](PdfConfiguration& c) -> bool& { return c.postScript.embedType1; }},
    {"psEmbedTrueTypeFonts", "psEmbedTrueType",
     [](PdfConfiguration& c) -> bool& { return c.postScript.embedTrueType; }},
    {"psEmbedCIDPostScriptFonts", "psEmbedCIDPostScript",
     [](PdfConfiguration& c) -> bool& { return c.postScript.embedCIDPostScript; }},
    {"psEmbedCIDTrueTypeFonts", "psEmbedCIDTrueType",
     [](PdfConfiguration& c) -> bool& { return c.postScript.embedCIDTrueType; }},
    {"psFontPassthrough", "psFontPassthrough",
     [](PdfConfiguration& c) -> bool& { return c.postScript.fontPassthrough; }},
    {"psPreload", "psPreload", [](PdfConfiguration& c) -> bool& { return c.postScript.preload; }},
    {"psOPI", "psOPI", [](PdfConfiguration& c) -> bool& { return c.postScript.opi; }},
    {"psASCIIHex", "psASCIIHex", [](PdfConfiguration& c) -> bool& { return c.postScript.asciiHex; }},
    {"psUncompressPreloadedImages", "psUncompressPreloadedImages",
     [](PdfConfiguration& c) -> bool& { return c.postScript.uncompressPreloadedImages; }},
    {"psRasterMono", "psRasterMono", [](PdfConfiguration& c) -> bool& { return c.postScript.rasterMono; }},
    {"psAlwaysRasterize", "psAlwaysRasterize",
     [](PdfConfiguration& c) -> bool& { return c.postScript.alwaysRasterize; }},
    {"textPageBreaks", "textPageBreaks", [](PdfConfiguration& c) -> bool& { return c.textOutput.pageBreaks; }},
    {"textKeepTinyChars", "textKeepTinyChars", [](PdfConfiguration& c) -> bool& { return c.textOutput.keepTinyChars; }},
    {"continuousView", "continuousView", [](PdfConfiguration& c) -> bool& { return c.viewer.continuousView; }},
    {"enableT1lib", "enableT1lib", [](PdfConfiguration& c) -> bool& { return c.viewer.enableT1lib; }},
    {"enableFreeType", "enableFreeType", [](PdfConfiguration& c) -> bool& { return c.viewer.enableFreeType; }},
    {"disableFreeTypeHinting", "disableFreeTypeHinting",
     [](PdfConfiguration& c) -> bool& { return c.viewer.disableFreeTypeHinting; }},
    {"antialias", "antialias", [](PdfConfiguration& c) -> bool& { return c.viewer.antialias; }},
    {"vectorAntialias", "vectorAntialias", [](PdfConfiguration& c) -> bool& { return c.viewer.vectorAntialias; }},
    {"antialiasPrinting", "antialiasPrinting", [](PdfConfiguration& c) -> bool& { return c.viewer.antialiasPrinting; }},
    {"strokeAdjust", "strokeAdjust", [](PdfConfiguration& c) -> bool& { return c.viewer.strokeAdjust; }},
    {"drawAnnotations", "drawAnnotations", [](PdfConfiguration& c) -> bool& { return c.drawAnnotations; }},
    {"overprintPreview", "overprintPreview", [](PdfConfiguration& c) -> bool& { return c.viewer.overprintPreview; }},
    {"mapNumericCharNames", "mapNumericCharNames", [](PdfConfiguration& c) -> bool& { return c.mapNumericCharNames; }},
    {"mapUnknownCharNames", "mapUnknownCharNames", [](PdfConfiguration& c) -> bool& { return c.mapUnknownCharNames; }},
    {"printCommands", "printCommands", [](PdfConfiguration& c) -> bool& { return c.printCommands; }},
    {"errQuiet", "errQuiet", [](PdfConfiguration& c) -> bool& { return c.errQuiet; }},
};

// The same scheme for whole numbers. A row carries no limits, so whatever parseInteger accepts is
// stored, negative values included.
struct IntegerSetting {
    std::string_view name;
    int& (*field)(PdfConfiguration&);
};

const IntegerSetting kIntegers[] = {
    {"screenSize", [](PdfConfiguration& c) -> int& { return c.viewer.screenSize; }},
    {"screenDotRadius", [](PdfConfiguration& c) -> int& { return c.viewer.screenDotRadius; }},
};

// Kept apart from the integers because the values go through parseDouble, which allows a fraction.
struct DoubleSetting {
    std::string_view name;
    double& (*field)(PdfConfiguration&);
};

const DoubleSetting kDoubles[] = {
    {"psRasterResolution", [](PdfConfiguration& c) -> double& { return c.postScript.rasterResolution; }},
    {"screenGamma", [](PdfConfiguration& c) -> double& { return c.viewer.screenGamma; }},
    {"screenBlackThreshold", [](PdfConfiguration& c) -> double& { return c.viewer.screenBlackThreshold; }},
    {"screenWhiteThreshold", [](PdfConfiguration& c) -> double& { return c.viewer.screenWhiteThreshold; }},
    {"minLineWidth", [](PdfConfiguration& c) -> double& { return c.viewer.minLineWidth; }},
};

// Uses a setter where the other tables return a reference; the argument is stored unchecked.
struct TextSetting {
    std::string_view name;
    void (*set)(PdfConfiguration&, const std::string&);
};

// The text is kept as written, with no folder put before it. A value that contains blanks has to
// be quoted in the file, or it counts as several arguments and is refused.
const TextSetting kTexts[] = {
    {"psFile", [](PdfConfiguration& c, const std::string& v) { c.postScript.file = v; }},
    {"textEncoding", [](PdfConfiguration& c, const std::string& v) { c.textOutput.encoding = v; }},
    {"initialZoom", [](PdfConfiguration& c, const std::string& v) { c.viewer.initialZoom = v; }},
    {"launchCommand", [](PdfConfiguration& c, const std::string& v) { c.viewer.launchCommand = v; }},
    {"urlCommand", [](PdfConfiguration& c, const std::string& v) { c.viewer.urlCommand = v; }},
    {"movieCommand", [](PdfConfiguration& c, const std::string& v) { c.viewer.movieCommand = v; }},
};

// A command whose one argument is one of a few words, stored as a number.
struct ChoiceSetting {
    std::string_view name;
    // Each word with the number stored for it. The numbers need not start at 0 or follow one
    // another.
    std::vector<std::pair<std::string_view, int>> choices;
    int& (*field)(PdfConfiguration&);
};

// Words match exactly, case included, so the last PostScript level is spelled "level3Sep". The
// screenType numbers start at 1, those of the other two at 0. Code that reads these fields depends
// on the numbers, so a new word should take an unused one.
const ChoiceSetting kChoices[] = {
    {"psLevel",
     {{"level1", 0}, {"level1sep", 1}, {"level2", 2}, {"level2sep", 3}, {"level3", 4}, {"level3Sep", 5}},
     [](PdfConfiguration& c) -> int& { return c.postScript.level; }},
    {"textEOL",
     {{"unix", 0}, {"dos", 1}, {"mac", 2}},
     [](PdfConfiguration& c) -> int& { return c.textOutput.endOfLine; }},
    {"screenType",
     {{"dispersed", 1}, {"clustered", 2}, {"stochasticClustered", 3}},
     [](PdfConfiguration& c) -> int& { return c.viewer.screenType; }},
};

// Works on any of the arrays here whose rows have a name. The result points into the table, which
// lives as long as the program, and is null when the name is absent.
template <class Table>
auto findIn(const Table& table, std::string_view name) -> decltype(&table[0]) {
    const auto found = std::find_if(std::begin(table), std::end(table), [&](const auto& s) { return s.name == name; });
    return found == std::end(table) ? nullptr : &*found;
}

// An optional "-", then decimal digits that fit an int.
std::optional<int> parseInteger(std::string_view text) {
    // The sign is set aside only for the check below; the conversion reads the whole text and
    // handles the minus itself.
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    // all_of is true for an empty range, so the empty test is what refuses "" and "-". Checking
    // each character first means the conversion cannot stop halfway: "12a" is refused and not read
    // as 12. A leading "+" is refused as well.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Reached with digits only, so the error left is a number too large for an int, such as
    // 2147483648.
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

// An optional "-", then digits and points, with at least one digit; read in
// the C locale's form whatever the process's locale.
std::optional<double> parseDouble(std::string_view text) {
    const std::string_view body = text.starts_with('-') ? text.substr(1) : text;
    // from_chars would also take exponents, "inf" and "nan"; this check keeps them out. The second
    // test asks for a digit, so "." and "-" alone are refused, while "-.5" passes and gives -0.5.
    if (!std::all_of(body.begin(), body.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) ||
        std::none_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number outside the range of a double is refused, not replaced by a limit.
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

// Tries the tables in turn and stores the value in the first that knows the command. The result
// tells whether the command is known, not whether its value was good: a bad value is reported here
// and still gives true, since false would make parseLine report the command as unknown as well.
bool PdfConfigParser::parseSetting(const Line& line) {
    const std::string& name = line.command();
    const bool oneArgument = line.argumentCount() == 1;
    // Stays empty when the number of arguments is wrong; the branches test oneArgument before they
    // store anything.
    const std::string argument = oneArgument ? line.tokens[1] : std::string();
    if (const SwitchSetting* setting = findIn(kSwitches, name)) {
        // Only the exact words "yes" and "no" count. Anything else is reported and the field keeps
        // its former value.
        if (oneArgument && (argument == "yes" || argument == "no")) {
            setting->field(config_) = argument == "yes";
        } else {
            reportBad(line, std::string(setting->messageName));
        }
    } else if (const IntegerSetting* integer = findIn(kIntegers, name)) {
        // A wrong number of arguments and an unreadable number both end as an empty optional, so
        // one test covers the two.
        const auto value = oneArgument ? parseInteger(argument) : std::nullopt;
        if (value)
            integer->field(config_) = *value;
        else
            reportBad(line, name);
    } else if (const DoubleSetting* real = findIn(kDoubles, name)) {
        const auto value = oneArgument ? parseDouble(argument) : std::nullopt;
        if (value)
            real->field(config_) = *value;
        else
            reportBad(line, name);
    } else if (const TextSetting* text = findIn(kTexts, name)) {
        if (oneArgument)
            text->set(config_, argument);
        else
            reportBad(line, name);
    } else if (const ChoiceSetting* choice = findIn(kChoices, name)) {
        // The search may run with the empty argument of a malformed line; the oneArgument test
        // that follows decides whether the result is used.
        const auto chosen = std::find_if(choice->choices.begin(), choice->choices.end(),
                                         [&](const auto& c) { return c.first == argument; });
        if (oneArgument && chosen != choice->choices.end())
            choice->field(config_) = chosen->second;
        else
            reportBad(line, name);
    } else {
        return false;
    }
    return true;
}

// Takes either one of the names below or a width and a height as two integers, then sets the paper
// size and the imageable area together.
void PdfConfigParser::parsePaperSize(const Line& line) {
    // The sizes are in points, 72 to the inch: letter, 8.5 by 11 inches, gives 612 by 792. "match"
    // stores -1 for both sides. Names match exactly, case included, so "a4" is refused.
    static constexpr std::pair<std::string_view, std::pair<int, int>> kSizes[] = {
        {"match", {-1, -1}}, {"letter", {612, 792}}, {"legal", {612, 1008}}, {"A4", {595, 842}}, {"A3", {842, 1190}},
    };
    // Stays empty for an unknown name, an unreadable number or a wrong number of arguments, so the
    // three cases share one report and leave the old size in place.
    std::optional<std::pair<int, int>> size;
    if (line.argumentCount() == 1) {
        const auto named = std::find_if(std::begin(kSizes), std::end(kSizes),
                                        [&](const auto& s) { return s.first == line.tokens[1]; });
        if (named != std::end(kSizes)) size = named->second;
    } else if (line.argumentCount() == 2) {
        const auto width = parseInteger(line.tokens[1]);
        const auto height = parseInteger(line.tokens[2]);
        if (width && height) size = std::pair(*width, *height);
    }
    if (!size) {
        reportBad(line, line.command());
        return;
    }
    PdfPostScriptSettings& ps = config_.postScript;
    ps.paperWidth = size->first;
    ps.paperHeight = size->second;
    // The imageable area is reset to the whole sheet: A4 gives 0, 0, 595, 842. A psImageableArea
    // line therefore has to come after the psPaperSize line, or it is overwritten here.
    ps.imageableLowerLeftX = 0;
    ps.imageableLowerLeftY = 0;
    ps.imageableUpperRightX = size->first;
    ps.imageableUpperRightY = size->second;
}

void PdfConfigParser::parseImageableArea(const Line& line) {
    if (!expectArguments(line, 4)) return;
    // The four values are parsed before any is stored, so a line with one bad number changes
    // nothing.
    std::optional<int> corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = parseInteger(line.tokens[i + 1]);
    if (!std::all_of(std::begin(corners), std::end(corners), [](const auto& c) { return c.has_value(); })) {
        reportBad(line, line.command());
        return;
    }
    PdfPostScriptSettings& ps = config_.postScript;
    // The arguments give the lower left x and y, then the upper right x and y. They are not
    // compared with the paper size or with one another.
    ps.imageableLowerLeftX = *corners[0];
    ps.imageableLowerLeftY = *corners[1];
    ps.imageableUpperRightX = *corners[2];
    ps.imageableUpperRightY = *corners[3];
}

void PdfConfigParser::parseResidentFont(const Line& line) {
    // A second line for the same font name replaces the first.
    if (expectArguments(line, 2)) config_.postScript.residentFonts[line.tokens[1]] = line.tokens[2];
}

// Does the work for both psResidentFont16 and psResidentFontCC, which differ only in the list they
// fill. Reports take the name from the line, so they show the command that was used.
void PdfConfigParser::addResidentFont16(const Line& line, std::vector<PdfResidentFont16>& fonts) {
    if (!expectArguments(line, 4)) return;
    const std::string& mode = line.tokens[2];
    // Only a capital H or V is accepted; the line is dropped otherwise.
    if (mode != "H" && mode != "V") {
        reportPdfError(PdfErrorCategory::Config, -1, "Bad wMode in {0:s} config file command ({1:s}:{2:d})",
                       line.command().c_str(), line.fileName.c_str(), line.number);
        return;
    }
    // Stores V as 1 and H as 0, between the first argument and the last two. Entries are appended
    // without a search, so a repeated name gives a second entry and not a replacement.
    fonts.push_back({line.tokens[1], mode == "V" ? 1 : 0, line.tokens[3], line.tokens[4]});
}

void PdfConfigParser::parseResidentFont16(const Line& line) {
    addResidentFont16(line, config_.postScript.residentFonts16);
}

void PdfConfigParser::parseResidentFontCC(const Line& line) {
    addResidentFont16(line, config_.postScript.residentFontsCC);
}
