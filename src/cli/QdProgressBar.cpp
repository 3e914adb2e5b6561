/*
 * Draws a one-line text progress bar and redraws it in place on a stream. The public calls change
 * the state under one mutex, then have it rendered to text and written after a carriage return.
 * The widest line drawn so far is remembered, so that shorter lines and the final clearing cover
 * it.
 */
#include "cli/QdProgressBar.h"

#include <algorithm>

namespace {

constexpr int32_t kBarWidth = 30;
// Fits an 80-column terminal beside the bar and the counts.
constexpr size_t kLabelWidth = 28;

bool isContinuationByte(char byte) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// At most kLabelWidth characters, the end kept (file names differ there),
// never cutting a UTF-8 sequence.
std::string fittedLabel(const std::string& label) {
    const size_t characters = static_cast<size_t>(
        std::count_if(label.begin(), label.end(), [](char byte) { return !isContinuationByte(byte); }));
    if (characters <= kLabelWidth) return label;
    size_t start = label.size();
    // Steps back over whole characters: a label of 40 becomes three dots and its last 25.
    for (size_t kept = 0; kept < kLabelWidth - 3;) {
        --start;
        if (!isContinuationByte(label[start])) ++kept;
    }
    return "..." + label.substr(start);
}

}  // namespace

std::string QdProgressBar::render(const std::string& label, int32_t pagesDone, int32_t total, const char* status) {
    // A negative total becomes 0, since std::clamp needs its lower bound not above the upper.
    const int32_t shownTotal = std::max(total, 0);
    const int32_t done = std::clamp(pagesDone, 0, shownTotal);
    // Rounds down, so the bar is full only when done equals the total: 7 of 20 gives 210 / 20 = 10
    // marks. The product is 64-bit because a large page count times 30 can overflow int32_t.
    const int32_t filled = shownTotal > 0 ? static_cast<int32_t>(int64_t{done} * kBarWidth / shownTotal) : 0;
    std::string line = fittedLabel(label) + " [";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kBarWidth - filled), '.');
    line += "] " + std::to_string(done) + "/" + std::to_string(shownTotal);
    if (status && *status) line += std::string(" ") + status;
    return line;
}

void QdProgressBar::start(const std::string& label, int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    label_ = label;
    pagesDone_ = 0;
    total_ = total;
    draw("");
}

void QdProgressBar::update(int32_t pagesDone, int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    pagesDone_ = pagesDone;
    total_ = total;
    draw("");
}

void QdProgressBar::saving() {
    std::lock_guard<std::mutex> lock(mutex_);
    draw("saving");
}

void QdProgressBar::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    // With nothing drawn since the last clearing, nothing is written.
    if (!enabled_ || drawnWidth_ == 0) return;
    fprintf(stream_, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
    fflush(stream_);
    drawnWidth_ = 0;
}

// Callers hold mutex_, which is not recursive, so locking it here again would deadlock.
void QdProgressBar::draw(const char* status) {
    if (!enabled_) return;
    const std::string line = render(label_, pagesDone_, total_, status);
    // Blanks over what a longer previous line left.
    const size_t width = line.size();
    const std::string padding(drawnWidth_ > width ? drawnWidth_ - width : 0, ' ');
    fprintf(stream_, "\r%s%s", line.c_str(), padding.c_str());
    fflush(stream_);
    drawnWidth_ = std::max(width, drawnWidth_);
}
