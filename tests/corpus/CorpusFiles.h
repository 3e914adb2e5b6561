// The PDF files of the shared corpus that the corpus tests go through:
// samples/ and pdfjs/, as "folder/name.pdf", sorted so that every run
// takes them in the same order.
#pragma once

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
