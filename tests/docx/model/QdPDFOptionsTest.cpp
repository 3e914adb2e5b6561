/*
 * Checks the option records of a conversion and the shared context that points to them. The
 * records are tested for their defaults, for the limits on image resolution, for copies that share
 * nothing with their source, and for texts held in fields of fixed size. The last test follows the
 * context through creation, use by several threads and reset, and shows that it does not own the
 * options it refers to.
 */
#include "docx/model/QdPDFOptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "docx/model/QdConversionContext.h"

namespace qd_pdf_options_test {

TEST(QdPDFOptionsTest, DefaultsOfEveryRecord) {
    const QdPDFOptions options;
    EXPECT_EQ(options.isParserAnnots, 1);
    EXPECT_EQ(options.imageDPI, 300);
    EXPECT_FLOAT_EQ(options.imageQuality, 0.92f);
    EXPECT_EQ(options.threadMax, 4);
    EXPECT_FALSE(options.isOCREnabled);
    // Asserted rather than expected, because the lines below dereference these records and a
    // missing one has to end the test here.
    ASSERT_TRUE(options.wordOptions && options.reservedOptions && options.excelOptions && options.imageOptions &&
                options.elementOptions && options.ocrOptions);

    const QdPDF2WordOptions& word = *options.wordOptions;
    EXPECT_TRUE(word.isTrimBlankSpace && word.isMergeParagraph && word.isConvertShapes && word.isMergeImages);
    EXPECT_EQ(word.layoutMode, 0);
    EXPECT_EQ(word.showNavigationBar, 1);
    EXPECT_EQ(word.htmlResourceMode, 0);
    EXPECT_EQ(word.zipHTMLOutput, 0);
    EXPECT_EQ(word.paragraphMarginMode, 0);

    const QdPDFOCROptions& ocr = *options.ocrOptions;
    EXPECT_EQ(ocr.dpi, 300);
    EXPECT_FALSE(ocr.isScanPreProcess);
    EXPECT_EQ(ocr.engineMode, 1);
    EXPECT_STREQ(ocr.languages, "eng");
    EXPECT_FLOAT_EQ(ocr.minimumConfidence, 50.0f);

    EXPECT_EQ(options.imageOptions->dpi, 300);
    EXPECT_FLOAT_EQ(options.imageOptions->scale, 1.0f);
    EXPECT_STREQ(options.imageOptions->namePrefix, "IMG");
    EXPECT_FLOAT_EQ(options.elementOptions->scale, 1.0f);
    EXPECT_STREQ(options.elementOptions->namePrefix, "IMG");
    EXPECT_TRUE(options.excelOptions->reserved4 && options.excelOptions->reserved5);
}

TEST(QdPDFOptionsTest, ImageResolutionIsClamped) {
    // The accepted range is 72 to 600 with both ends included: 601 is stored as 600, and -5 as 72.
    const struct {
        int32_t given;
        int32_t stored;
    } cases[] = {{36, 72}, {72, 72}, {300, 300}, {600, 600}, {601, 600}, {-5, 72}, {INT32_MAX, 600}};
    QdPDFOptions options;
    for (const auto& example : cases) {
        options.setImageDPI(example.given);
        EXPECT_EQ(options.imageDPI, example.stored) << example.given;
    }
}

TEST(QdPDFOptionsTest, CopiesAreDeepAndFillMissingRecordsWithDefaults) {
    QdPDFOptions source;
    source.imageDPI = 150;
    source.threadMax = 9;
    source.isOCREnabled = true;
    source.wordOptions->layoutMode = 1;
    source.imageOptions->scale = 2.0f;
    // Leaves the source without this record, so the copy has to make one with defaults instead of
    // following a null pointer.
    source.ocrOptions.reset();

    const QdPDFOptions copy(&source);
    EXPECT_EQ(copy.imageDPI, 150);
    EXPECT_EQ(copy.threadMax, 9);
    EXPECT_TRUE(copy.isOCREnabled);
    EXPECT_EQ(copy.wordOptions->layoutMode, 1);
    // Equal values alone would also pass if both objects shared one record; the differing
    // addresses rule that out.
    EXPECT_NE(copy.wordOptions.get(), source.wordOptions.get());
    EXPECT_FLOAT_EQ(copy.imageOptions->scale, 2.0f);
    ASSERT_TRUE(copy.ocrOptions);
    EXPECT_STREQ(copy.ocrOptions->languages, "eng");
    EXPECT_EQ(copy.ocrOptions->dpi, 300);
    EXPECT_FLOAT_EQ(copy.ocrOptions->minimumConfidence, 50.0f);
    EXPECT_NE(copy.reservedOptions.get(), source.reservedOptions.get());

    // Changes the source after the copy was made; the copy must keep the 1 it took over.
    source.wordOptions->layoutMode = 0;
    EXPECT_EQ(copy.wordOptions->layoutMode, 1);

    // A null source is allowed and gives the same values as default construction.
    const QdPDFOptions fromNull(nullptr);
    EXPECT_EQ(fromNull.imageDPI, 300);
    EXPECT_EQ(QdPDF2WordOptions(nullptr).showNavigationBar, 1);
}

TEST(QdPDFOptionsTest, CopiedTextsAlwaysEndInsideTheirField) {
    QdPDFOCROptions source;
    // Filled to the last byte without a terminator.
    memset(source.languages, 'x', sizeof source.languages);
    const QdPDFOCROptions copy(&source);
    // The last byte is given up for the terminator, so a full field loses its final character.
    // Only the copy may be measured with strlen, since the source has no terminator.
    EXPECT_EQ(strlen(copy.languages), sizeof copy.languages - 1);
    EXPECT_EQ(copy.languages[sizeof copy.languages - 1], '\0');

    QdPDF2ImageOptions image;
    memset(image.namePrefix, 'y', sizeof image.namePrefix);
    EXPECT_EQ(strlen(QdPDF2ImageOptions(&image).namePrefix), sizeof image.namePrefix - 1);
    QdPDF2ElementOptions element;
    memset(element.namePrefix, 'z', sizeof element.namePrefix);
    EXPECT_EQ(strlen(QdPDF2ElementOptions(&element).namePrefix), sizeof element.namePrefix - 1);

    QdPDFOCROptions set;
    // 300 letters are more than the field holds, so the setter has to cut the text and still
    // terminate it.
    set.setLanguages(std::string(300, 'e').c_str());
    EXPECT_EQ(strlen(set.languages), sizeof set.languages - 1);
    // Setting a shorter text over a full field must leave nothing of the old letters behind it.
    set.setLanguages("eng+deu");
    EXPECT_STREQ(set.languages, "eng+deu");
}

TEST(QdPDFOptionsTest, ContextIsMadeOnceAndForgottenOnReset) {
    // The first reset drops whatever an earlier test left in the shared state; the second runs
    // with no context present and has to be harmless.
    QdConversionContext::resetSharedContext();
    QdConversionContext::resetSharedContext();
    QdConversionContext* context = QdConversionContext::sharedContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->options, nullptr);
    EXPECT_TRUE(context->dictionary && context->array);

    QdPDFOptions options;
    // The context keeps a plain pointer to a local object, so it must be reset before this scope
    // ends.
    context->options = &options;
    // Sized before the threads start, so the references to its slots stay valid, and each thread
    // writes a slot of its own without a lock.
    std::vector<QdConversionContext*> seen(8);
    std::vector<std::thread> readers;
    for (auto& slot : seen) readers.emplace_back([&slot] { slot = QdConversionContext::sharedContext(); });
    for (auto& reader : readers) reader.join();
    for (QdConversionContext* reader : seen) EXPECT_EQ(reader, context);
    EXPECT_EQ(QdConversionContext::sharedContext()->options->imageDPI, 300);

    QdConversionContext::resetSharedContext();
    // Asks for the context again instead of using the earlier pointer, which belonged to the one
    // just dropped. The new context starts without options.
    EXPECT_EQ(QdConversionContext::sharedContext()->options, nullptr);
    EXPECT_EQ(options.imageDPI, 300) << "the options outlive the context";
    QdConversionContext::resetSharedContext();
}

}  // namespace qd_pdf_options_test
