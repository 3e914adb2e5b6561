// The shared corpus of real PDF files that some tests read: QD_CORPUS_DIR,
// an absolute folder the build names. A clone without it passes all the
// same, as those tests skip and say which folder they missed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

// The corpus folder, or `path` in it (an absolute `path` is kept).
inline std::filesystem::path corpusPath(const std::filesystem::path& path = {}) {
    const std::filesystem::path folder = QD_CORPUS_DIR;
    return path.empty() ? folder : folder / path;
}

// Why a test that reads `paths` of the corpus cannot run: the whole folder
// is missing, or one of the paths is. Empty when everything is there.
inline std::string missingCorpusReason(std::initializer_list<std::filesystem::path> paths = {}) {
    const std::filesystem::path folder = corpusPath();
    if (!std::filesystem::is_directory(folder)) return "no corpus folder at " + folder.string() + " (QD_CORPUS_DIR)";
    for (const std::filesystem::path& path : paths) {
        if (!std::filesystem::exists(corpusPath(path)))
            return "no " + corpusPath(path).lexically_relative(folder).string() + " in the corpus folder " +
                   folder.string();
    }
    return {};
}

// Skips the running test unless the corpus folder, and each path given in
// it, is there.
#define QD_SKIP_WITHOUT_CORPUS(...)                                                                       \
    if (const std::string qdMissingCorpus = missingCorpusReason({__VA_ARGS__}); !qdMissingCorpus.empty()) \
    GTEST_SKIP() << qdMissingCorpus
