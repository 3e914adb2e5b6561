// Page workers export images into one work folder at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/PdfImageColorMap.h"
#include "pdf/imagekit/QdPdfImageExport.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfObjectValue.h"

namespace qd_pdf_image_kit_threads_test {

namespace {

constexpr int kThreads = 8;
constexpr int kImagesPerThread = 12;

// Every worker exports the same images under the same name: the random
// characters alone keep the files apart.
TEST(ImageKitThreads, EightWorkersExportIntoOneFolderWithoutClashing) {
    TemporaryFolder folder;
    // Sized before a worker starts and never resized, so a worker can append to its own element
    // without a lock.
    std::vector<std::vector<std::string>> paths(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            // Opened inside the thread, so the temporary objects a worker makes are let go when
            // that worker ends.
            QdAutoReleasePoolScope pool;
            const QdString* media = QdString::stringWithUTF8String(folder.path().c_str());
            const PdfImageColorMap colorMap(8, PdfObjectValue(), std::make_unique<GfxDeviceRGBColorSpace>());
            for (int i = 0; i < kImagesPerThread; ++i) {
                // Four by four pixels of three 8-bit components are 48 bytes. The fill value
                // differs for every image, as i stays below 16: thread 7, image 11 gives 123,
                // which still fits a byte.
                MemStream stream(std::vector<uint8_t>(4 * 4 * 3, static_cast<uint8_t>(t * 16 + i)), PdfObjectValue());
                const QdRef<QdString> path = QdRef<QdString>::adopt(
                    ExportPDFStreamToImage(&stream, 4, 4, &colorMap, nullptr, false, "Im0", media));
                // A failed export is left out here and shows up as a short count after the join,
                // away from the worker threads.
                if (path) paths[t].push_back(path->UTF8String());
            }
        });
    }
    // The path lists may be read only after the workers have ended; joining also makes their
    // writes visible here.
    for (std::thread& worker : workers) worker.join();
    std::set<std::string> distinct;
    for (const std::vector<std::string>& made : paths) {
        EXPECT_EQ(made.size(), size_t{kImagesPerThread});
        distinct.insert(made.begin(), made.end());
    }
    // 8 workers times 12 images make 96 paths. A path given out twice would collapse in the set
    // and lower the count.
    EXPECT_EQ(distinct.size(), size_t{kThreads * kImagesPerThread});
    size_t files = 0;
    // Counts what is really on disk: an overwritten file would give fewer than 96 entries, a
    // leftover temporary file more.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, size_t{kThreads * kImagesPerThread});
}

}  // namespace

}  // namespace qd_pdf_image_kit_threads_test
