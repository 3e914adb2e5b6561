/*
 * Checks the OCR language table and what is derived from it: lookup by code, package names,
 * missing data files, the data folder and the finished options. The codes tie these together,
 * since a table index becomes a code, and a code becomes a file name or a part of a list joined by
 * plus signs. Tests that depend on the environment or on files set up their own and put things
 * back when their scope ends.
 */
#include "converter/ocr/QdOCRLanguages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "docx/model/QdPDFOptions.h"

namespace qd_ocr_languages_test {

namespace {

using Codes = std::vector<std::string>;

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied into a string, because the pointer from getenv may no longer hold once setenv or
        // unsetenv runs.
        if (const char* old = getenv(name)) previous_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous_) {
            setenv(name_, previous_->c_str(), 1);
        } else {
            // A variable that was not set before is removed again, not left as an empty string.
            unsetenv(name_);
        }
    }

private:
    // Not copied, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(OCRLanguagesTest, CodesAreFoundInAnyCaseAndUnknownOnesAreRefused) {
    EXPECT_EQ(ocrLanguageIndexForCode("eng"), 0);
    EXPECT_EQ(ocrLanguageIndexForCode("DEU"), 2);
    EXPECT_EQ(ocrLanguageIndexForCode("Chi_Sim"), 10);
    EXPECT_EQ(ocrLanguageIndexForCode("ces"), 21);
    // A code matches as a whole: a prefix, a longer word, a joined list or a hyphen for the
    // underscore gives -1.
    for (const char* unknown : {"", "en", "english", "eng+deu", "chi-sim"}) {
        EXPECT_EQ(ocrLanguageIndexForCode(unknown), -1) << unknown;
    }
    EXPECT_EQ(ocrLanguageIndexForCode(nullptr), -1);
    // Every row answers its own index.
    for (int32_t row = 0; row < 22; ++row) EXPECT_EQ(ocrLanguageIndexForCode(ocrLanguages[row].code), row);
    EXPECT_STREQ(ocrLanguages[11].verticalDataFile, "chi_sim_vert.traineddata");
    EXPECT_EQ(ocrLanguages[0].verticalDataFile, nullptr);
}

TEST(OCRLanguagesTest, PackagesAreNamedByCodeWithHyphens) {
    EXPECT_EQ(ocrLanguagePackage("deu"), "tesseract-ocr-deu");
    EXPECT_EQ(ocrLanguagePackage("chi_tra"), "tesseract-ocr-chi-tra");
    EXPECT_EQ(ocrLanguagePackage("osd"), "tesseract-ocr-osd");
}

TEST(OCRLanguagesTest, MissingDataIsNamedCodeByCode) {
    TemporaryFolder folder;
    writeFile(folder / "eng.traineddata", "model");
    // A folder by the name of a data file is no data.
    std::filesystem::create_directory(folder / "fra.traineddata");
    const std::string path = folder.path().string();

    EXPECT_EQ(missingOCRLanguageData(path, "eng", false), Codes{});
    EXPECT_EQ(missingOCRLanguageData(path, "eng+deu", false), Codes{"deu"});
    // The answer keeps the order of the request: deu has no file, eng is skipped, and fra counts
    // as missing because it is a folder.
    EXPECT_EQ(missingOCRLanguageData(path, "deu+eng+fra", false), (Codes{"deu", "fra"}));
    // The last argument also asks for osd, which is reported after the languages.
    EXPECT_EQ(missingOCRLanguageData(path, "eng", true), Codes{"osd"});
    // Empty parts between plus signs are not reported as missing.
    EXPECT_EQ(missingOCRLanguageData(path, "eng++", false), Codes{});
    writeFile(folder / "osd.traineddata", "model");
    EXPECT_EQ(missingOCRLanguageData(path, "eng", true), Codes{});
    EXPECT_EQ(missingOCRLanguageData((folder / "absent").string(), "eng", true), (Codes{"eng", "osd"}));
}

TEST(OCRLanguagesTest, DataFolderIsTheChosenOneOrTheSystemOne) {
    {
        ScopedEnvironment chosen("VERDOCTA_TESSDATA", "/data/chosen");
        EXPECT_EQ(ocrDataFolder(), "/data/chosen");
    }
    ScopedEnvironment unset("VERDOCTA_TESSDATA", nullptr);
    // The test program has no bundled data beside it.
    EXPECT_EQ(ocrDataFolder(), "/usr/share/tesseract-ocr/5/tessdata");
}

TEST(OCRLanguagesTest, OptionsJoinTheChosenLanguages) {
    struct Case {
        int32_t primary, secondary, third, resolution;
        const char* languages;
        int32_t dpi;
    };
    // The primary index counts from 0, the other two from 1 with 0 for none. So {1, 3, 11} is row
    // 1, row 2 and row 10: fra+deu+chi_sim.
    const Case cases[] = {
        {0, 0, 0, 5, "eng", 300},
        {1, 3, 11, 0, "fra+deu+chi_sim", 48},
        {2, 0, 1, 6, "deu+eng", 600},
        // Repeats are kept; an index out of range is English, none or 300 dpi.
        {0, 1, 1, 2, "eng+eng+eng", 96},
        {22, 23, -1, 7, "eng", 300},
        {-1, 22, 0, -1, "eng+ces", 300},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QdPDFOCROptions> options(makeOCROptions(c.primary, c.secondary, c.third, c.resolution, true));
        EXPECT_STREQ(options->languages, c.languages) << c.primary << " " << c.secondary << " " << c.third;
        EXPECT_EQ(options->dpi, c.dpi) << c.resolution;
        EXPECT_TRUE(options->isScanPreProcess);
        EXPECT_FLOAT_EQ(options->minimumConfidence, 10.0f);
        EXPECT_EQ(options->engineMode, QdPDFOCROptions().engineMode);
    }
    std::unique_ptr<QdPDFOCROptions> plain(makeOCROptions(0, 0, 0, 5, false));
    EXPECT_FALSE(plain->isScanPreProcess);
}

}  // namespace

}  // namespace qd_ocr_languages_test
