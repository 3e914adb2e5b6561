// The bitmap-*.pdf files of the corpus code one 399 x 400 picture in many
// ways (generic regions with every template, typical prediction and custom
// AT pixels, refinement, symbols and text, halftones, striped pages of
// unknown height). Each file's JBIG2 image, read through the filter chain,
// must be that picture, padding bits aside, as must the committed coding
// with template 3 and typical prediction that the corpus lacks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusFolder.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"

namespace jbig2_corpus_test {

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 399;
constexpr int kHeight = 400;
constexpr int kBytesPerRow = (kWidth + 7) / 8;

// Packed rows, a set bit black: the picture as a binary PBM.
std::vector<uint8_t> referencePicture(const std::string& name) {
    std::ifstream in(fs::path(QD_TEST_DATA_DIR) / "jbig2" / name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "P4\n399 400\n";
    if (bytes.size() != header.size() + kBytesPerRow * kHeight) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(header.size()), bytes.end());
}

bool namesJBIG2(const PdfDictionaryObject& dictionary) {
    PdfObjectValue filter;
    dictionary.valueForKey("Filter", filter);
    return filter.isName("JBIG2Decode");
}

// The decoded rows of the file's first JBIG2 image, empty when there is
// none.
std::vector<uint8_t> decodeFirstJBIG2Image(const fs::path& file) {
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(file.c_str()), nullptr, nullptr, nullptr);
    if (!document.isOk()) return {};
    PdfCrossRefTable& table = *document.crossRefTable();
    for (int number = 1; number <= table.largestObjectNumber(); ++number) {
        const PdfCrossRefEntry* entry = table.entryAt(number);
        if (!entry || entry->type != PdfCrossRefEntry::Uncompressed) continue;
        PdfObjectValue object;
        table.fetchObject(number, entry->generation, object, 0);
        Stream* stream = object.streamValue();
        if (!stream || !stream->streamDict() || !namesJBIG2(*stream->streamDict())) continue;
        std::vector<uint8_t> rows(kBytesPerRow * kHeight + 1);
        stream->restart();
        rows.resize(static_cast<size_t>(stream->readBlock(rows.data(), static_cast<int>(rows.size()))));
        stream->closeStream();
        return rows;
    }
    return {};
}

// The first row that differs, ignoring padding bits; -1 when all agree.
int firstDifferentRow(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& picture) {
    if (decoded.size() != picture.size()) return 0;
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << (kBytesPerRow * 8 - kWidth));
    for (int y = 0; y < kHeight; ++y) {
        for (int i = 0; i < kBytesPerRow; ++i) {
            const uint8_t mask = i == kBytesPerRow - 1 ? lastMask : 0xFF;
            // The stream gives a black pixel as a 0 bit.
            if (((decoded[y * kBytesPerRow + i] ^ 0xFF) & mask) != (picture[y * kBytesPerRow + i] & mask)) return y;
        }
    }
    return -1;
}

TEST(JBIG2CorpusTest, BitmapFilesDecodeToThePicture) {
    QD_SKIP_WITHOUT_CORPUS("pdfjs");
    const fs::path folder = corpusPath("pdfjs");
    setPdfErrorQuiet(true);
    const std::vector<uint8_t> picture = referencePicture("bitmap-reference.pbm");
    ASSERT_FALSE(picture.empty());
    // No corpus file codes the picture with template 3 and typical
    // prediction; the committed one does, made and checked elsewhere.
    std::vector<fs::path> files = {fs::path(QD_TEST_DATA_DIR) / "jbig2" / "bitmap-template3-tpgdon.pdf"};
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("bitmap-", 0) == 0 && entry.path().extension() == ".pdf") files.push_back(entry.path());
    }
    EXPECT_GT(files.size(), 1u);
    for (const fs::path& file : files) {
        EXPECT_EQ(firstDifferentRow(decodeFirstJBIG2Image(file), picture), -1) << file.filename();
    }
}

}  // namespace

}  // namespace jbig2_corpus_test
