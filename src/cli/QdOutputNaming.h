// Where verdocta-convert writes the output of each input.
#pragma once

#include <string>

// How -o is read for a run of `inputCount` inputs.
enum class QdOutputTarget {
    // No -o: each output beside its input.
    BesideInput,
    // -o names the output file of the one input.
    File,
    // -o names the folder of the outputs.
    Folder,
};

// -o names a folder when it is one, ends with "/", or there are several
// inputs.
QdOutputTarget outputTargetFor(const std::string& output, size_t inputCount);

// Makes the folder of the outputs when it is missing; false when there is
// no folder at the path and none can be made.
bool ensureOutputFolder(const std::string& output);

// The output path of an input: its file name with the extension in place of
// ".pdf", beside the input or in the folder, made unique with "name (2).docx"
// when taken; or the -o file itself, which the conversion replaces only once
// the new output is complete.
std::string outputPathFor(const std::string& input, const std::string& output, QdOutputTarget target,
                          const std::string& extension);

// True when both paths name one existing file, also through "./", ".." or
// links: the output must never replace its own input.
bool isSameFile(const std::string& first, const std::string& second);
