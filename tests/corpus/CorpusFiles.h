// The PDF files of the shared corpus that the corpus tests go through:
// samples/ and pdfjs/, as "folder/name.pdf", sorted so that every run
// takes them in the same order; and the time limit of the children that
// read them.
#pragma once

#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> corpusPdfFiles(const std::filesystem::path& corpus) {
    std::vector<std::string> names;
    for (const char* folder : {"samples", "pdfjs"}) {
        if (!std::filesystem::is_directory(corpus / folder)) continue;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(corpus / folder)) {
            if (entry.path().extension() != ".pdf") continue;
            names.push_back(std::string(folder) + "/" + entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The signal that ends a child whose CPU time runs out.
constexpr int kCorpusTimeLimitSignal = SIGPROF;

// Gives the calling child `seconds` more of CPU time (0: no limit); past
// them kCorpusTimeLimitSignal ends it. CPU time, not wall time: a machine
// loaded by other work slows a child down without making it fail.
inline void limitCorpusChildTime(unsigned seconds) {
    itimerval timer{};
    timer.it_value.tv_sec = seconds;
    setitimer(ITIMER_PROF, &timer, nullptr);
}
