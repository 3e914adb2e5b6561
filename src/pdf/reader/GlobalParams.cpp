/*
 * Builds the configuration once and then answers lookups from it. Construction takes the glyph
 * names from the loader, then the resident output maps, then at most one configuration file. After
 * that the settings are read without a lock, while folder searches and the caches of loaded maps
 * go through mainLock_ or cmapLock_. The process-wide store is published through an atomic pointer
 * once it is complete.
 */
#include "pdf/reader/GlobalParams.h"

#include <unistd.h>

#include <atomic>
#include <memory>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfConfigParser.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfFileUtils.h"

namespace {

constexpr int kModulePathSize = 512;

const PdfMapLoader& loaderOrNone(const PdfMapLoader* loader) {
    // Static, because the store keeps a reference to the loader and not a copy.
    static const PdfMapLoader none{};
    return loader ? *loader : none;
}

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

// The folder of the running program; empty when it cannot be had.
std::string programFolder() {
    char path[kModulePathSize];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink() adds no terminator and cuts a long path without an error. A result that fills all
    // 512 bytes may be cut, so it is refused; 511 bytes still leave room for the terminator.
    if (length <= 0 || length > kModulePathSize - 1) return {};
    path[length] = '\0';
    const PdfByteString folder = folderOfPath(path);
    return std::string(folder.data(), folder.length());
}

// Names that come from a PDF file must not lead out of the configured
// folders.
bool isPlainFileName(const PdfByteString& name) {
    const std::string_view text(name.data(), name.length());
    // The length 3 keeps the NUL in the set. A name with a NUL inside would otherwise pass as a
    // whole and then be cut short where it is used as a C string.
    constexpr std::string_view kSeparators("/\\\0", 3);
    return !text.empty() && text != "." && text != ".." && text.find_first_of(kSeparators) == std::string_view::npos;
}

template <class Parse>
PdfSharedMap* cachedOrParsed(PdfCodeToUnicodeCache& cache, const std::string& key, Parse parse) {
    // Callers hold mainLock_ over the search, the parse and the add, so two threads cannot parse
    // the same key at once. A failed parse is not cached: the next request tries again.
    if (PdfSharedMap* cached = cache.find(key)) return cached;
    PdfSharedMap* map = parse();
    if (map) cache.add(key, map);
    return map;
}

std::atomic<GlobalParams*> theStore{nullptr};
std::once_flag storeCreation;

}  // namespace

GlobalParams::GlobalParams(const char* path, const PdfMapLoader* loader)
    : loader_(loaderOrNone(loader)), cmapCache_(loader_) {
    for (const PdfGlyphNameEntry& entry : loader_.builtinGlyphNames()) {
        config_.nameToUnicode.add(entry.name, entry.unicode);
    }
    for (auto& map : createResidentUnicodeOutputMaps()) {
        // Copied out first, because the map itself is moved into the table by the next statement.
        std::string name(map->name().data(), map->name().length());
        residentUnicodeMaps_.emplace(std::move(name), std::move(map));
    }
    readConfigFile(path);
}

void GlobalParams::readConfigFile(const char* path) {
    std::vector<std::string> candidates;
    if (path && *path) candidates.emplace_back(path);
    PdfByteString home = homeFolder();
    appendToPath(home, "qdpdfrc");
    candidates.emplace_back(home.data(), home.length());
    if (const std::string folder = programFolder(); !folder.empty()) candidates.push_back(folder + "/qdpdfrc");
    for (const std::string& candidate : candidates) {
        // The first candidate that opens settles it. Later ones are neither merged in nor tried
        // when this one has bad content.
        const std::unique_ptr<FILE, FileCloser> file(fopen(candidate.c_str(), "r"));
        if (!file) continue;
        PdfConfigParser(config_).readFile(file.get(), candidate);
        return;
    }
}

FILE* GlobalParams::findFileInFolders(const std::vector<std::string>& folders, const PdfByteString& name) {
    if (!isPlainFileName(name)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    for (const std::string& folder : folders) {
        PdfByteString path(folder.data(), static_cast<int>(folder.size()));
        appendToPath(path, name.data());
        if (FILE* file = openFileWithFallback(path.data(), "r")) return file;
    }
    return nullptr;
}

FILE* GlobalParams::findCMapFile(const PdfByteString& collection, const PdfByteString& cmapName) {
    const auto folders = config_.cmapFolders.find(std::string(collection.data(), collection.length()));
    if (folders == config_.cmapFolders.end()) return nullptr;
    return findFileInFolders(folders->second, cmapName);
}

FILE* GlobalParams::findToUnicodeFile(const PdfByteString& name) {
    return findFileInFolders(config_.toUnicodeFolders, name);
}

PdfSharedMap* GlobalParams::cidToUnicodeMapForCollection(const PdfByteString& collection) {
    const std::string key(collection.data(), collection.length());
    const auto file = config_.cidToUnicodeFiles.find(key);
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    return cachedOrParsed(cidToUnicodeCache_, key, [&]() -> PdfSharedMap* {
        // Checked only on a cache miss; a collection with no configured file gives null and leaves
        // the cache as it was.
        if (file == config_.cidToUnicodeFiles.end()) return nullptr;
        const PdfByteString fileName(file->second.data(), static_cast<int>(file->second.size()));
        return loader_.parseCIDToUnicodeFile(fileName, collection);
    });
}

PdfSharedMap* GlobalParams::unicodeToUnicodeMapForFont(const PdfByteString& fontName) {
    const std::string_view name(fontName.data(), fontName.length());
    for (const auto& entry : config_.unicodeToUnicodeFiles) {
        // A substring test: the pattern "Sans" matches "OpenSans-Bold". The first match is final,
        // so if its file cannot be parsed the result is null and no later pattern is tried.
        if (name.find(entry.first) == std::string_view::npos) continue;
        std::lock_guard<std::recursive_mutex> lock(mainLock_);
        // A plain reference, not a structured binding: clang 14, which
        // builds the fuzz targets, cannot capture a binding in a lambda.
        const std::string& file = entry.second;
        // Keyed by file and not by pattern, so two patterns that name the same file share one map.
        return cachedOrParsed(unicodeToUnicodeCache_, file, [&] {
            return loader_.parseUnicodeToUnicodeFile(PdfByteString(file.data(), static_cast<int>(file.size())));
        });
    }
    return nullptr;
}

PdfSharedMap* GlobalParams::cmapForCollection(const PdfByteString& collection, const PdfByteString& cmapName) {
    // A CMap load may look up files and take mainLock_ while this lock is held. Taking the two in
    // the opposite order elsewhere could deadlock.
    std::lock_guard<std::recursive_mutex> lock(cmapLock_);
    return cmapCache_.getCMap(collection, cmapName);
}

PdfUnicodeOutputMap* GlobalParams::residentUnicodeOutputMap(const PdfByteString& name) const {
    const auto found = residentUnicodeMaps_.find(std::string(name.data(), name.length()));
    if (found == residentUnicodeMaps_.end()) return nullptr;
    // The table keeps its own reference, so the caller's release does not free the map.
    found->second->retain();
    return found->second.get();
}

uint32_t GlobalParams::unicodeForGlyphName(std::string_view name) const {
    return config_.nameToUnicode.lookup(name);
}

void QdPdfInitializeGlobalParams(const char* path, const PdfMapLoader* loader) {
    // A quick way out once the store exists; call_once settles the race between first callers.
    if (theStore.load()) return;
    std::call_once(storeCreation, [&] {
        // The converter always passes its file; without one the store falls
        // back on "qdpdfrc" and its defaults.
        if (!path) fputs("error, strMapFile == NULL.\n", stderr);
        auto* store = new GlobalParams(path, loader);
        // Done before the pointer is published, so a thread that sees the store also finds the
        // reporter set. Errors reported during construction still follow the earlier setting.
        setPdfErrorQuiet(store->isErrQuiet());
        theStore.store(store);
    });
}

GlobalParams* globalParams() {
    return theStore.load();
}
