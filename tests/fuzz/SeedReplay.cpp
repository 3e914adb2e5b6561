// A main for the fuzz targets in builds without libFuzzer: it hands every
// file under the folders (or the files) named on the command line to the
// target once, as `-runs=0` does, so that the ordinary sanitizer build keeps
// the targets compiling and their seeds passing. libFuzzer's own options
// (arguments starting with "-") are accepted and ignored.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

void replay(const std::filesystem::path& path, size_t& count) {
    const std::vector<uint8_t> bytes = fileBytes(path);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++count;
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("-")) continue;
        if (std::filesystem::is_directory(argument)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argument)) {
                if (entry.is_regular_file()) replay(entry.path(), count);
            }
        } else if (std::filesystem::is_regular_file(argument)) {
            replay(argument, count);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argument.c_str());
            return 1;
        }
    }
    std::printf("%zu inputs replayed\n", count);
    return 0;
}
