// QdProgressBar: one line on a terminal showing the pages of the file being
// converted, redrawn in place. Quiet unless enabled, which the program does
// only when standard error is a terminal, so that logs and pipes stay clean.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class QdProgressBar {
public:
    QdProgressBar(FILE* stream, bool enabled) : stream_(stream), enabled_(enabled) {}

    // Safe from any thread; each call redraws the line.
    void start(const std::string& label, int32_t total);
    void update(int32_t pagesDone, int32_t total);
    void saving();
    // Clears the line, so that the messages that follow start on their own.
    void finish();

    // The line for a state of the conversion; without the leading return.
    static std::string render(const std::string& label, int32_t pagesDone, int32_t total, const char* status);

private:
    void draw(const char* status);

    FILE* stream_;
    const bool enabled_;
    std::mutex mutex_;
    std::string label_;
    int32_t pagesDone_ = 0;
    int32_t total_ = 0;
    size_t drawnWidth_ = 0;
};
