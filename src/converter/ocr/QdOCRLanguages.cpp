/*
 * Holds the tables of languages and resolutions a user picks from and turns the picked indexes
 * into recognition options. The other functions start from language codes: they look up a row,
 * name a system package, choose the data folder and list the codes whose data file is absent
 * there. Callers pass plain indexes, so the order of the rows is part of the interface. Path
 * queries take an error code instead of throwing, so a path that cannot be examined counts as
 * absent. No state is kept; the environment and the disk are read anew on each call.
 */
#include "converter/ocr/QdOCRLanguages.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "docx/model/QdPDFOptions.h"

// Inserting or moving a row changes the index of the rows after it, and the size 22 is also
// declared in the header.
const QdOCRLanguage ocrLanguages[22] = {
    {"English", "English", "eng", "eng.traineddata", nullptr},
    {"French", "Français", "fra", "fra.traineddata", nullptr},
    {"German", "Deutsch", "deu", "deu.traineddata", nullptr},
    {"Italian", "Italiano", "ita", "ita.traineddata", nullptr},
    {"Swedish", "Svenska", "swe", "swe.traineddata", nullptr},
    {"Spanish", "Español", "spa", "spa.traineddata", nullptr},
    {"Portuguese", "Português", "por", "por.traineddata", nullptr},
    {"Dutch", "Nederlands", "nld", "nld.traineddata", nullptr},
    {"Polish", "Polski", "pol", "pol.traineddata", nullptr},
    {"Russian", "Русский", "rus", "rus.traineddata", nullptr},
    {"Simplified Chinese", "简体中文", "chi_sim", "chi_sim.traineddata", "chi_sim_vert.traineddata"},
    // Traditional Chinese is read vertically with the simplified data.
    {"Traditional Chinese", "繁體中文", "chi_tra", "chi_tra.traineddata", "chi_sim_vert.traineddata"},
    {"Japanese", "日本語", "jpn", "jpn.traineddata", "jpn_vert.traineddata"},
    {"Korean", "한국어", "kor", "kor.traineddata", "kor_vert.traineddata"},
    {"Turkish", "Türkçe", "tur", "tur.traineddata", nullptr},
    {"Arabic", "العربية", "ara", "ara.traineddata", nullptr},
    {"Thai", "ภาษาไทย", "tha", "tha.traineddata", nullptr},
    {"Hindi", "हिन्दी", "hin", "hin.traineddata", nullptr},
    {"Vietnamese", "Tiếng Việt", "vie", "vie.traineddata", nullptr},
    {"Indonesian", "Bahasa Indonesia", "ind", "ind.traineddata", nullptr},
    {"Ukrainian", "Українська", "ukr", "ukr.traineddata", nullptr},
    {"Czech", "Čeština", "ces", "ces.traineddata", nullptr},
};

const int32_t ocrResolutions[7] = {48, 72, 96, 144, 192, 300, 600};

namespace {

constexpr int32_t kLanguageCount = static_cast<int32_t>(sizeof ocrLanguages / sizeof ocrLanguages[0]);
constexpr int32_t kDefaultResolutionIndex = 5;
constexpr float kMinimumWordConfidence = 10.0f;
constexpr const char* kSystemDataFolder = "/usr/share/tesseract-ocr/5/tessdata";
constexpr const char* kBundledDataFolder = "Resources.bundle/QdPDFOCR.bundle/tessdata";

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// One data file of any language is enough. A directory that bears the extension does not count,
// and a folder that cannot be opened holds nothing.
bool holdsLanguageData(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return false;
    for (const auto& entry : entries) {
        if (entry.path().extension() == ".traineddata" && isFile(entry.path())) return true;
    }
    return false;
}

// Linux offers the running executable as the link /proc/self/exe. When it cannot be read, the
// empty path makes ocrDataFolder pass over the bundled folder.
std::filesystem::path programFolder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

int32_t ocrLanguageIndexForCode(const char* code) {
    if (!code || !*code) return -1;
    // The whole code has to match: "ENG" finds row 0, but a combination such as "eng+deu" gives
    // -1.
    for (int32_t index = 0; index < kLanguageCount; ++index) {
        if (strcasecmp(ocrLanguages[index].code, code) == 0) return index;
    }
    return -1;
}

std::string ocrLanguagePackage(const char* code) {
    std::string package = "tesseract-ocr-";
    // A null code leaves just the prefix.
    for (const char* c = code ? code : ""; *c; ++c) package += *c == '_' ? '-' : *c;
    return package;
}

std::string ocrDataFolder() {
    // A variable set to an empty text counts as unset. The folder it names is returned without
    // looking for data in it, unlike the bundled folder below.
    if (const char* chosen = std::getenv("VERDOCTA_TESSDATA"); chosen && *chosen) return chosen;
    const std::filesystem::path program = programFolder();
    if (!program.empty()) {
        const std::filesystem::path bundled = program / kBundledDataFolder;
        if (holdsLanguageData(bundled)) return bundled.string();
    }
    return kSystemDataFolder;
}

std::vector<std::string> missingOCRLanguageData(const std::string& folder, const std::string& languages,
                                                bool withOrientation) {
    std::vector<std::string> missing;
    auto check = [&](std::string_view code) {
        if (code.empty()) return;
        const std::string name(code);
        if (!isFile(std::filesystem::path(folder) / (name + ".traineddata"))) missing.push_back(name);
    };
    // For "eng+deu" the first pass finds the plus at 3, checks "eng" and drops 4 characters; the
    // second finds no plus, checks "deu" as the remainder and stops. The view points into
    // `languages`, so no text is copied for the walk.
    std::string_view rest = languages;
    while (true) {
        const size_t plus = rest.find('+');
        check(rest.substr(0, plus));
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    if (withOrientation) check("osd");
    return missing;
}

QdPDFOCROptions* makeOCROptions(int32_t primaryLanguageIndex, int32_t secondaryLanguageIndex,
                                int32_t thirdLanguageIndex, int32_t resolutionIndex, bool scanPreProcess) {
    std::string languages = "eng";
    if (primaryLanguageIndex >= 0 && primaryLanguageIndex < kLanguageCount) {
        languages = ocrLanguages[primaryLanguageIndex].code;
    }
    // The further languages count from 1; 0 is none.
    for (int32_t index : {secondaryLanguageIndex, thirdLanguageIndex}) {
        // The offset by one leaves 0 free for none: primary 0 with secondary 3 reads row 2 and
        // gives "eng+deu". The primary index has no such offset.
        if (index >= 1 && index <= kLanguageCount) languages += std::string("+") + ocrLanguages[index - 1].code;
    }
    // 6 is the last index of ocrResolutions, so this bound has to follow the size of that table.
    if (resolutionIndex < 0 || resolutionIndex > 6) resolutionIndex = kDefaultResolutionIndex;

    auto* options = new QdPDFOCROptions();
    options->setLanguages(languages.c_str());
    options->dpi = ocrResolutions[resolutionIndex];
    options->isScanPreProcess = scanPreProcess;
    options->minimumConfidence = kMinimumWordConfidence;
    return options;
}
