#include "QdOutputNaming.h"

#include <filesystem>
#include <system_error>

#include "QdAutoReleasePool.h"
#include "QdFileUtils.h"
#include "QdTextUtils.h"
#include "QdString.h"

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameWithoutExtension(const std::string& path) {
    QdAutoReleasePoolScope pool;
    const QdString* name = QdString::stringWithUTF8String(path.c_str())->lastPathComponent();
    // A name that is all extension (".pdf") keeps its text.
    const std::string stem = name->stringByDeletingPathExtension()->UTF8String();
    return stem.empty() ? name->UTF8String() : stem;
}

std::string uniquePath(const std::string& path) {
    QdAutoReleasePoolScope pool;
    return QdString::stringWithUTF8String(path.c_str())->uniqueFilePath()->UTF8String();
}

}  // namespace

QdOutputTarget outputTargetFor(const std::string& output, size_t inputCount) {
    if (output.empty()) return QdOutputTarget::BesideInput;
    QdAutoReleasePoolScope pool;
    bool isFolder = false;
    const bool exists = fileExistsAtPath(QdString::stringWithUTF8String(output.c_str()), &isFolder);
    if ((exists && isFolder) || output.back() == '/' || inputCount > 1) return QdOutputTarget::Folder;
    return QdOutputTarget::File;
}

bool ensureOutputFolder(const std::string& output) {
    const std::u16string folder = utf16FromUtf8(output.data(), output.size());
    return ensureDirectory(folder.c_str());
}

std::string outputPathFor(const std::string& input, const std::string& output, QdOutputTarget target,
                          const std::string& extension) {
    const std::string name = nameWithoutExtension(input) + "." + extension;
    switch (target) {
        case QdOutputTarget::File:
            return output;
        case QdOutputTarget::Folder: {
            const std::string folder = output.back() == '/' ? output.substr(0, output.size() - 1) : output;
            return uniquePath(folder + "/" + name);
        }
        case QdOutputTarget::BesideInput:
            break;
    }
    return uniquePath(folderOf(input) + "/" + name);
}

bool isSameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    return std::filesystem::equivalent(first, second, error) && !error;
}
