/*
 * Checks how the general and word settings turn table indexes, number switches and text switches
 * into the option records they return. A test builds a settings object, changes some of its
 * fields, calls its make method and reads the new record. General settings are compared with
 * literal numbers, while the word settings' defaults are compared with a default-constructed
 * record.
 */
#include "converter/QdOptionDefaults.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qd_option_defaults_test {

namespace {

TEST(GeneralSettings, DefaultsGiveFourThreads144DpiAnd92Percent) {
    // The 144 dpi shows that the default index was looked up, because the record's own value is
    // 300. The 4 threads and 0.92 equal the record's own values.
    const std::unique_ptr<QdPDFOptions> options = QdGeneralSettings().makePDFOptions();
    EXPECT_EQ(options->threadMax, 4);
    EXPECT_EQ(options->imageDPI, 144);
    EXPECT_FLOAT_EQ(options->imageQuality, 0.92f);
    EXPECT_EQ(options->isParserAnnots, 1);
    EXPECT_TRUE(options->isOCREnabled);
    ASSERT_NE(options->wordOptions, nullptr);
    ASSERT_NE(options->ocrOptions, nullptr);
}

struct IndexCase {
    int32_t index;
    int32_t threadMax;
    int32_t imageDPI;
    float imageQuality;
};

// GoogleTest calls this when a case fails, so the report names the index instead of dumping bytes.
void PrintTo(const IndexCase& run, std::ostream* out) {
    *out << "index " << run.index;
}

class GeneralSettingsIndexTest : public testing::TestWithParam<IndexCase> {};

TEST_P(GeneralSettingsIndexTest, TakesTheTableEntryOrTheRecordDefault) {
    const IndexCase& run = GetParam();
    QdGeneralSettings settings;
    // One index feeds three tables of different lengths: index 9 still gives 10 threads, but falls
    // back to 300 dpi and 0.92.
    settings.threadMaxIndex = run.index;
    settings.imageDPIIndex = run.index;
    settings.imageQualityIndex = run.index;
    const std::unique_ptr<QdPDFOptions> options = settings.makePDFOptions();
    EXPECT_EQ(options->threadMax, run.threadMax);
    EXPECT_EQ(options->imageDPI, run.imageDPI);
    EXPECT_FLOAT_EQ(options->imageQuality, run.imageQuality);
}

// Outside a table the value is QdPDFOptions' own: 4 threads, 300 dpi, 0.92.
INSTANTIATE_TEST_SUITE_P(Indexes, GeneralSettingsIndexTest,
                         testing::Values(IndexCase{0, 1, 36, 0.30f}, IndexCase{4, 5, 120, 1.00f},
                                         IndexCase{5, 6, 144, 0.92f}, IndexCase{8, 9, 600, 0.92f},
                                         IndexCase{9, 10, 300, 0.92f}, IndexCase{10, 4, 300, 0.92f},
                                         IndexCase{-1, 4, 300, 0.92f}));

TEST(GeneralSettings, SwitchesBecomeFlags) {
    QdGeneralSettings settings;
    // A value other than 0 and 1 shows that the flag is normalised to 1, not copied.
    settings.parserAnnots = 7;
    EXPECT_EQ(settings.makePDFOptions()->isParserAnnots, 1);
    settings.parserAnnots = 0;
    EXPECT_EQ(settings.makePDFOptions()->isParserAnnots, 0);
    // The text is not trimmed or interpreted: "1 " with its trailing space leaves OCR off, and so
    // does "yes".
    for (const char* value : {"0", "", "yes", "1 "}) {
        settings.enableOCRTextRecognition = value;
        EXPECT_FALSE(settings.makePDFOptions()->isOCREnabled) << '"' << value << '"';
    }
}

TEST(WordSettings, DefaultsGiveTheDefaultRecord) {
    const std::unique_ptr<QdPDF2WordOptions> options = QdWordSettings().makeWordOptions();
    const QdPDF2WordOptions defaults;
    // A field added to the record must be added to this tuple too, or its default goes unchecked.
    const auto fields = [](const QdPDF2WordOptions& o) {
        return std::make_tuple(o.isTrimBlankSpace, o.isMergeParagraph, o.reserved1, o.reserved2, o.reserved3,
                               o.isConvertShapes, o.reserved4, o.isMergeImages, o.layoutMode, o.showNavigationBar,
                               o.htmlResourceMode, o.zipHTMLOutput, o.paragraphMarginMode);
    };
    EXPECT_EQ(fields(*options), fields(defaults));
}

TEST(WordSettings, EachSwitchSetsItsFieldOnly) {
    QdWordSettings settings;
    // Both switches are on by default, so 0 is the value that shows a change.
    settings.convertShapes = 0;
    settings.mergeImages = 0;
    const std::unique_ptr<QdPDF2WordOptions> options = settings.makeWordOptions();
    EXPECT_FALSE(options->isConvertShapes);
    EXPECT_FALSE(options->isMergeImages);
    EXPECT_TRUE(options->isMergeParagraph);
    EXPECT_TRUE(options->isTrimBlankSpace);
    EXPECT_EQ(options->showNavigationBar, 1);
    EXPECT_EQ(options->layoutMode, 0);
}

}  // namespace

}  // namespace qd_option_defaults_test
