#include "platform/FreeTypeTextMeasurer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <compare>

#include "platform/FontconfigSupport.h"

namespace {

// A font file mapped read-only, once for every thread that opens a face of
// it: each thread's own mapping would keep its own copy of the pages that
// measuring touches.
class MappedFontFile {
public:
    // Null when the file cannot be read.
    static std::shared_ptr<const MappedFontFile> of(const std::string& path) {
        static std::mutex mutex;
        static std::map<std::string, std::weak_ptr<const MappedFontFile>> mapped;
        const std::lock_guard lock(mutex);
        if (auto found = mapped[path].lock()) return found;
        std::shared_ptr<const MappedFontFile> file(new MappedFontFile(path));
        if (!file->data_) return nullptr;
        // Entries of files no face uses any more go when the next file is
        // mapped, so that the table stays as small as the faces open.
        std::erase_if(mapped, [](const auto& entry) { return entry.second.expired(); });
        mapped[path] = file;
        return file;
    }

    ~MappedFontFile() {
        if (data_) munmap(data_, size_);
    }
    MappedFontFile(const MappedFontFile&) = delete;
    MappedFontFile& operator=(const MappedFontFile&) = delete;

    const FT_Byte* bytes() const { return static_cast<const FT_Byte*>(data_); }
    FT_Long size() const { return static_cast<FT_Long>(size_); }

private:
    explicit MappedFontFile(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat status;
        if (fstat(fd, &status) == 0 && status.st_size > 0) {
            size_ = static_cast<size_t>(status.st_size);
            void* data = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            data_ = data == MAP_FAILED ? nullptr : data;
        }
        close(fd);
    }

    void* data_ = nullptr;
    size_t size_ = 0;
};

struct FontFile {
    std::string path;
    int index = 0;

    auto operator<=>(const FontFile&) const = default;
};

FontFile fontFileOf(const FcPattern* pattern) {
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return {patternString(pattern, FC_FILE), index};
}

// The faces this thread has opened, with the FreeType library they belong
// to; both are closed when the thread ends.
class ThreadFaces {
public:
    ThreadFaces() = default;
    ThreadFaces(const ThreadFaces&) = delete;
    ThreadFaces& operator=(const ThreadFaces&) = delete;
    ~ThreadFaces() {
        closeFaces();
        if (library_) FT_Done_FreeType(library_);
    }

    // Null when the file cannot be read as a font; that answer is kept too.
    // A face stays open at least until the next call of trim().
    FT_Face face(const FontFile& file) {
        if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        if (!library_ || file.path.empty()) return nullptr;
        if (const auto found = faces_.find(file); found != faces_.end()) return found->second.face;
        OpenFace open{nullptr, MappedFontFile::of(file.path)};
        if (open.file &&
            FT_New_Memory_Face(library_, open.file->bytes(), open.file->size(), file.index, &open.face) != 0) {
            open.face = nullptr;
        }
        if (open.face && !open.face->charmap) FT_Select_Charmap(open.face, FT_ENCODING_MS_SYMBOL);
        return faces_.emplace(file, std::move(open)).first->second.face;
    }

    // Closes every face once many are open; called between measurements,
    // never while a face is in use.
    void trim() {
        if (faces_.size() >= kMaxFaces) closeFaces();
    }

private:
    static constexpr size_t kMaxFaces = 32;

    // A face reads its file's bytes for as long as it is open.
    struct OpenFace {
        FT_Face face;
        std::shared_ptr<const MappedFontFile> file;
    };

    void closeFaces() {
        for (const auto& [file, open] : faces_) {
            if (open.face) FT_Done_Face(open.face);
        }
        faces_.clear();
    }

    FT_Library library_ = nullptr;
    std::map<FontFile, OpenFace> faces_;
};

ThreadFaces& threadFaces() {
    thread_local ThreadFaces faces;
    return faces;
}

// Symbol fonts map their characters at U+F000 and up, as Windows does.
FT_UInt glyphIndex(FT_Face face, char32_t character) {
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph || !face->charmap || face->charmap->encoding != FT_ENCODING_MS_SYMBOL || character > 0xFF) return glyph;
    return FT_Get_Char_Index(face, 0xF000 | character);
}

double glyphAdvanceInEms(FT_Face face, FT_UInt glyph) {
    FT_Fixed advance = 0;
    if (face->units_per_EM == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return static_cast<double>(advance) / face->units_per_EM;
}

// An unpaired surrogate stands for itself.
char32_t nextCodePoint(std::u16string_view text, size_t& at) {
    const char32_t unit = text[at++];
    if (unit < 0xD800 || unit > 0xDBFF || at >= text.size()) return unit;
    const char32_t low = text[at];
    if (low < 0xDC00 || low > 0xDFFF) return unit;
    ++at;
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace

struct FreeTypeTextMeasurer::MatchedFont {
    FontFile primary;
    FcPatternPtr request;

    // The fonts fontconfig ranks after the match, sorted once on first need.
    const FcFontSet* fallbacks() const {
        std::call_once(fallbackOnce, [this] {
            FcResult result = FcResultNoMatch;
            sortedFonts.reset(FcFontSort(processFontconfig(), request.get(), FcTrue, nullptr, &result));
        });
        return sortedFonts.get();
    }

    // The advance in ems of the character in the first font that has it;
    // the primary face's missing glyph when none has.
    double advanceInEms(FT_Face primaryFace, char32_t character) const {
        if (const FT_UInt glyph = glyphIndex(primaryFace, character)) return glyphAdvanceInEms(primaryFace, glyph);
        if (const FcFontSet* fonts = fallbacks()) {
            for (int i = 0; i < fonts->nfont; ++i) {
                FcCharSet* characters = nullptr;
                if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
                    !FcCharSetHasChar(characters, character))
                    continue;
                const FontFile file = fontFileOf(fonts->fonts[i]);
                if (file == primary) continue;
                FT_Face face = threadFaces().face(file);
                if (const FT_UInt glyph = face ? glyphIndex(face, character) : 0) return glyphAdvanceInEms(face, glyph);
            }
        }
        return glyphAdvanceInEms(primaryFace, 0);
    }

    mutable std::once_flag fallbackOnce;
    mutable FcFontSetPtr sortedFonts;
};

FreeTypeTextMeasurer& FreeTypeTextMeasurer::shared() {
    static FreeTypeTextMeasurer measurer;
    return measurer;
}

std::shared_ptr<const FreeTypeTextMeasurer::MatchedFont> FreeTypeTextMeasurer::matchedFont(const std::string& family,
                                                                                           bool bold) {
    const auto key = std::make_pair(family, bold);
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = matches_.find(key); found != matches_.end()) return found->second;
    }
    const int weight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const FcPatternPtr match = matchFont(family, weight);
    if (!match) return nullptr;
    auto font = std::make_shared<MatchedFont>();
    font->primary = fontFileOf(match.get());
    font->request = fontRequest(family, weight);
    const std::lock_guard lock(mutex_);
    if (matches_.size() >= kMaxMatches) matches_.clear();
    return matches_.emplace(key, std::move(font)).first->second;
}

double FreeTypeTextMeasurer::textWidth(const std::string& family, bool bold, std::u16string_view text,
                                       double pointSize) {
    if (!(pointSize > 0) || text.empty()) return 0;
    const std::shared_ptr<const MatchedFont> font = matchedFont(family, bold);
    threadFaces().trim();
    FT_Face face = font ? threadFaces().face(font->primary) : nullptr;
    if (!face) return 0;
    double ems = 0;
    for (size_t at = 0; at < text.size();) ems += font->advanceInEms(face, nextCodePoint(text, at));
    return ems * pointSize;
}
