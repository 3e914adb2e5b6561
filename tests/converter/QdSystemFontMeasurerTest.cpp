#include "converter/QdSystemFontMeasurer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_system_font_measurer_test {

namespace {

// "Hello" in Arial, as its stand-in Liberation Sans measures it: 4667 units
// of 2048 to the em.
constexpr float kHelloInArialEms = 4667.0f / 2048.0f;

const QdTextMeasurer& measurer() {
    return QdSystemFontMeasurer::shared();
}

// A substitute counts as installed when fontconfig serves it (the name the
// output writes is measured in what fontconfig answers), not when a loose
// match finds a face whose name it contains.
TEST(QdSystemFontMeasurerTest, RunFontsMustBeInstalledUnderTheirOwnName) {
    EXPECT_TRUE(measurer().isFontInstalled("Arial", true));
    EXPECT_FALSE(measurer().isFontInstalled("Arial-BoldMT", true));
    EXPECT_TRUE(measurer().isFontInstalled("Arial", false));
    EXPECT_TRUE(measurer().isFontInstalled("Calibri", false));
    EXPECT_FALSE(measurer().isFontInstalled("Arial-BoldMT", false));
    EXPECT_FALSE(measurer().isFontInstalled("Qzxv Unfound Face", false));
    EXPECT_FALSE(measurer().isFontInstalled("", false));
    EXPECT_FALSE(measurer().isFontInstalled(nullptr, false));
}

// Measuring runs on page workers, also where no autorelease pool is pushed.
TEST(QdSystemFontMeasurerTest, MeasuresInTheInstalledFontWithoutAPool) {
    EXPECT_FLOAT_EQ(measurer().widthOfString("Arial", 12, false, false, "Hello"), kHelloInArialEms * 12);
    EXPECT_GT(measurer().widthOfString("Arial", 12, true, false, "Hello"),
              measurer().widthOfString("Arial", 12, false, false, "Hello"));
    EXPECT_EQ(measurer().widthOfString("Arial", 0.5f, false, false, "Hello"), 0);
    EXPECT_EQ(measurer().widthOfString("Arial", 12, false, false, ""), 0);
    EXPECT_EQ(measurer().widthOfString("Arial", 12, false, false, nullptr), 0);
    EXPECT_EQ(measurer().widthOfString(nullptr, 12, false, false, "Hello"), 0);
}

// Each thread remembers its answers: a remembered answer is the one first
// given, on every thread, and a text too long to remember is measured anew.
TEST(QdSystemFontMeasurerTest, RememberedAnswersAreTheSameOnEveryThread) {
    const std::string longText(40, 'm');
    const float hello = measurer().widthOfString("Arial", 12, false, false, "Hello");
    const float longWidth = measurer().widthOfString("Arial", 12, false, false, longText.c_str());
    const bool substitute = measurer().isFontInstalled("Arial-BoldMT", false);
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                mismatches[t] += measurer().widthOfString("Arial", 12, false, false, "Hello") != hello;
                mismatches[t] += measurer().widthOfString("Arial", 12, false, false, longText.c_str()) != longWidth;
                mismatches[t] += measurer().isFontInstalled("Arial-BoldMT", false) != substitute;
                mismatches[t] += measurer().isFontInstalled("Arial-BoldMT", true);
                mismatches[t] += measurer().widthOfString("Arial", 12.5f, false, false, "Hello") <= hello;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int count : mismatches) EXPECT_EQ(count, 0);
    EXPECT_FLOAT_EQ(longWidth, 40 * measurer().widthOfString("Arial", 12, false, false, "m"));
}

// Carried by a text run, it is what the run's font fitting measures with.
TEST(QdSystemFontMeasurerTest, TextRunsFitTheirFontWithIt) {
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxRunText> run = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
    run->measurer = &QdSystemFontMeasurer::shared();
    run->setText(QdString::stringWithUTF8String("Hello"));
    setRecordText(run->runProperties.fontNames[0], "Arial");
    run->runProperties.size = 12.2f;
    run->width = 30;
    run->roundFontSizeToHalfPoints();
    EXPECT_FLOAT_EQ(run->runProperties.size, 12);
    EXPECT_FLOAT_EQ(run->width, kHelloInArialEms * 12);
    EXPECT_GT(run->spaceWidth, 0);
}

}  // namespace

}  // namespace qd_system_font_measurer_test
