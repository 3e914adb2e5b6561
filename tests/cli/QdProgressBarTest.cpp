/*
 * Checks the text of the progress line by itself, then what a bar writes to a stream. The line is
 * a name, 30 cells filled in proportion to the pages settled, the count and an optional note. A
 * bar is started, updated, told of saving and finished, in that order.
 */
#include "cli/QdProgressBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestFiles.h"

namespace qd_progress_bar_test {

TEST(QdProgressBarTest, TheLineShowsThePagesSettled) {
    const std::string dots(30, '.');
    // No pages at all must not divide by zero. Below, 1 of 3 fills 10 of 30 cells, 9 of 3 is held
    // to 3, and -2 to 0.
    EXPECT_EQ(QdProgressBar::render("a.pdf", 0, 0, ""), "a.pdf [" + dots + "] 0/0");
    EXPECT_EQ(QdProgressBar::render("a.pdf", 1, 3, ""),
              "a.pdf [" + std::string(10, '#') + std::string(20, '.') + "] 1/3");
    EXPECT_EQ(QdProgressBar::render("a.pdf", 9, 3, "saving"), "a.pdf [" + std::string(30, '#') + "] 3/3 saving");
    EXPECT_EQ(QdProgressBar::render("a.pdf", -2, 3, ""), "a.pdf [" + dots + "] 0/3");
    // Long names keep their end, cut between whole characters.
    const std::string longName = std::string(40, 'x') + "日本語.pdf";
    const std::string line = QdProgressBar::render(longName, 0, 1, "");
    EXPECT_EQ(line.rfind("...", 0), 0u);
    // The 47 characters of the name become 28: three dots, 18 of the x's and the seven of the
    // ending.
    EXPECT_EQ(line.substr(0, line.find(" [")), "..." + std::string(18, 'x') + "日本語.pdf");
}

TEST(QdProgressBarTest, DrawsOnlyWhenEnabledAndClearsItsLine) {
    TemporaryFolder folder;
    for (const bool enabled : {false, true}) {
        const std::string path = (folder / (enabled ? "on" : "off")).string();
        FILE* stream = fopen(path.c_str(), "w");
        ASSERT_NE(stream, nullptr);
        {
            QdProgressBar bar(stream, enabled);
            bar.start("a.pdf", 2);
            bar.update(1, 2);
            bar.saving();
            bar.finish();
        }
        // Closing flushes the stream, so it must come before the file is read.
        fclose(stream);
        const std::string written = readFile(path);
        if (!enabled) {
            EXPECT_EQ(written, "");
            continue;
        }
        EXPECT_NE(written.find("\ra.pdf [" + std::string(15, '#')), std::string::npos) << written;
        // Saving keeps the last count, 1/2, and adds its note.
        EXPECT_NE(written.find("1/2 saving"), std::string::npos) << written;
        EXPECT_EQ(written.back(), '\r') << "the line ends blank, ready for the next message";
    }
}

}  // namespace qd_progress_bar_test
