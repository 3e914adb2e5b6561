#include "platform/FreeTypeTextMeasurer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <compare>

#include "platform/FontconfigSupport.h"
#include "platform/ShapedScripts.h"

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

struct HbFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct HbBufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using HbFontPtr = std::unique_ptr<hb_font_t, HbFontDeleter>;
using HbBufferPtr = std::unique_ptr<hb_buffer_t, HbBufferDeleter>;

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

// Word processors show text in OpenType and TrueType fonts only: a Type 1
// font that has a character (the URW dingbats in their Type 1 files do,
// their OpenType file does not) is passed over for the next font that has it.
bool isShownByWordProcessors(const FcPattern* pattern) {
    const std::string format = patternString(pattern, FC_FONTFORMAT);
    return format == "TrueType" || format == "CFF";
}

// The faces this thread has opened, with the FreeType library they belong
// to and the HarfBuzz fonts that shape text in them; all are closed when the
// thread ends.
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

    // The HarfBuzz font over a face that face() gave, made on first need and
    // kept as long as the face; its scale is the face's design units, so
    // that shaped advances carry no rounding either. Null for a face that is
    // not an OpenType or TrueType font, which has no tables to shape with.
    hb_font_t* shapingFont(FT_Face face) {
        if (!FT_IS_SFNT(face)) return nullptr;
        if (const auto found = shapingFonts_.find(face); found != shapingFonts_.end()) return found->second.get();
        // The HarfBuzz face holds a reference of its own on the FreeType
        // face; HarfBuzz's own metrics read the advances from the tables
        // without a size being set on the face.
        hb_face_t* shapingFace = hb_ft_face_create_referenced(face);
        const int unitsPerEm = static_cast<int>(hb_face_get_upem(shapingFace));
        HbFontPtr font(hb_font_create(shapingFace));
        hb_face_destroy(shapingFace);
        hb_ot_font_set_funcs(font.get());
        hb_font_set_scale(font.get(), unitsPerEm, unitsPerEm);
        return shapingFonts_.emplace(face, std::move(font)).first->second.get();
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
        shapingFonts_.clear();
        for (const auto& [file, open] : faces_) {
            if (open.face) FT_Done_Face(open.face);
        }
        faces_.clear();
    }

    FT_Library library_ = nullptr;
    std::map<FontFile, OpenFace> faces_;
    std::map<FT_Face, HbFontPtr> shapingFonts_;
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

// The advance in ems of text[begin, end) shaped as one run, the text around
// it given as context so that letters at the run's ends join what is beside
// them. HarfBuzz tells the run's script and direction from its characters.
double shapedAdvanceInEms(hb_font_t* font, std::u16string_view text, size_t begin, size_t end) {
    const HbBufferPtr buffer(hb_buffer_create());
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(begin), static_cast<int>(end - begin));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font, buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    double advance = 0;
    for (unsigned i = 0; i < count; ++i) advance += positions[i].x_advance;
    const unsigned unitsPerEm = hb_face_get_upem(hb_font_get_face(font));
    return unitsPerEm ? advance / unitsPerEm : 0;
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

    struct FaceGlyph {
        FT_Face face;
        FT_UInt glyph;
    };

    // The advance in ems of the character in the first font that has it;
    // the primary face's missing glyph when none has.
    double advanceInEms(FT_Face primaryFace, char32_t character) const {
        const FaceGlyph shown = glyphOf(primaryFace, character);
        return glyphAdvanceInEms(shown.face, shown.glyph);
    }

    // The advance in ems of text[begin, end), a run of a script that shapes,
    // shaped in the fonts that have its characters: each stretch of
    // characters one font shows is shaped in that font. A mark or joiner
    // stays in the font of the letter before it when that font has it.
    double shapedRunAdvanceInEms(FT_Face primaryFace, std::u16string_view text, size_t begin, size_t end) const {
        double ems = 0;
        FT_Face stretchFace = nullptr;
        size_t stretchBegin = begin;
        for (size_t at = begin; at < end;) {
            const size_t characterBegin = at;
            const char32_t character = nextCodePoint(text, at);
            const bool staysInStretch = stretchFace && characterShaping(character) == CharacterShaping::Attached &&
                                        glyphIndex(stretchFace, character);
            FT_Face face = staysInStretch ? stretchFace : glyphOf(primaryFace, character).face;
            if (face == stretchFace) continue;
            if (stretchFace) ems += stretchAdvanceInEms(primaryFace, stretchFace, text, stretchBegin, characterBegin);
            stretchFace = face;
            stretchBegin = characterBegin;
        }
        return ems + stretchAdvanceInEms(primaryFace, stretchFace, text, stretchBegin, end);
    }

private:
    // The face and glyph that show the character: the first font that has
    // it, the primary face's missing glyph when none has.
    FaceGlyph glyphOf(FT_Face primaryFace, char32_t character) const {
        if (const FT_UInt glyph = glyphIndex(primaryFace, character)) return {primaryFace, glyph};
        if (const FcFontSet* fonts = fallbacks()) {
            for (int i = 0; i < fonts->nfont; ++i) {
                FcCharSet* characters = nullptr;
                if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
                    !FcCharSetHasChar(characters, character) || !isShownByWordProcessors(fonts->fonts[i]))
                    continue;
                const FontFile file = fontFileOf(fonts->fonts[i]);
                if (file == primary) continue;
                FT_Face face = threadFaces().face(file);
                if (const FT_UInt glyph = face ? glyphIndex(face, character) : 0) return {face, glyph};
            }
        }
        return {primaryFace, 0};
    }

    // A face without shaping tables adds up its advances.
    double stretchAdvanceInEms(FT_Face primaryFace, FT_Face face, std::u16string_view text, size_t begin,
                               size_t end) const {
        if (hb_font_t* font = threadFaces().shapingFont(face)) return shapedAdvanceInEms(font, text, begin, end);
        double ems = 0;
        for (size_t at = begin; at < end;) ems += advanceInEms(primaryFace, nextCodePoint(text, at));
        return ems;
    }

    mutable std::once_flag fallbackOnce;
    mutable FcFontSetPtr sortedFonts;
};

FreeTypeTextMeasurer& FreeTypeTextMeasurer::shared() {
    static FreeTypeTextMeasurer measurer;
    return measurer;
}

std::shared_ptr<const FreeTypeTextMeasurer::MatchedFont> FreeTypeTextMeasurer::matchedFont(const std::string& family,
                                                                                           bool bold, bool italic) {
    const auto key = std::make_tuple(family, bold, italic);
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = matches_.find(key); found != matches_.end()) return found->second;
    }
    const int weight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const int slant = italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    const FcPatternPtr match = matchFont(family, weight, slant);
    if (!match) return nullptr;
    auto font = std::make_shared<MatchedFont>();
    font->primary = fontFileOf(match.get());
    font->request = fontRequest(family, weight, slant);
    const std::lock_guard lock(mutex_);
    if (matches_.size() >= kMaxMatches) matches_.clear();
    return matches_.emplace(key, std::move(font)).first->second;
}

double FreeTypeTextMeasurer::textWidth(const std::string& family, bool bold, bool italic, std::u16string_view text,
                                       double pointSize) {
    if (!(pointSize > 0) || text.empty()) return 0;
    const std::shared_ptr<const MatchedFont> font = matchedFont(family, bold, italic);
    threadFaces().trim();
    FT_Face face = font ? threadFaces().face(font->primary) : nullptr;
    if (!face) return 0;
    double ems = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t characterBegin = at;
        const char32_t character = nextCodePoint(text, at);
        if (characterShaping(character) != CharacterShaping::Shaped) {
            ems += font->advanceInEms(face, character);
            continue;
        }
        // The run goes on over the script's characters and the marks and
        // joiners among them; spaces, digits and other scripts end it.
        size_t runEnd = at;
        while (runEnd < text.size()) {
            size_t next = runEnd;
            if (characterShaping(nextCodePoint(text, next)) == CharacterShaping::Added) break;
            runEnd = next;
        }
        ems += font->shapedRunAdvanceInEms(face, text, characterBegin, runEnd);
        at = runEnd;
    }
    return ems * pointSize;
}
