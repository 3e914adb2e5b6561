/*
 * Answers a requested font name with the name of an installed face. A lookup first asks the cache,
 * then derives a trimmed form of the name, makes sure the face list is filled, walks that list
 * stage by stage and remembers the outcome, misses included. The face list is filled once and then
 * only read, so the walk takes no lock; the cache keeps changing and is touched only under its
 * mutex. Each face carries its comparison forms ready made, so a stage is a plain scan in list
 * order.
 */
#include "pdf/fonts/InstalledFontDirectory.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/FontNameClassifier.h"
#include "platform/FontconfigFontSource.h"

namespace {

// Both views point at string literals, so a view handed out from the table stays valid for the
// whole run.
struct ChineseFaceName {
    std::u16string_view chinese;
    std::u16string_view latin;
};

// Chinese systems report these faces under their Chinese names; PDF files
// and documents name them in Latin letters.
constexpr ChineseFaceName kChineseFaceNames[] = {
    {u"常规", u"Regular"},
    {u"华文新魏", u"STXinwei"},
    {u"华文行楷", u"STXingkai"},
    {u"华文隶书", u"STLiti"},
    {u"华文琥珀", u"STHupo"},
    {u"华文彩云", u"STCaiyun"},
    {u"方正姚体", u"FZYaoti"},
    {u"方正姚体简体", u"FZYaoTi-M06S"},
    {u"方正舒体", u"FZShuTi"},
    {u"方正粗黑宋简体", u"FZCuHeiSongS-B-GB"},
    {u"方正小标宋简体", u"FZXiaoBiaoSong-B05S"},
    {u"方正大标宋简体", u"FZDaBiaoSong-B06S"},
    {u"方正书宋简体", u"FZShuSong-Z01S"},
    {u"方正仿宋", u"FZFS--GB1-4"},
    {u"华文仿宋", u"FZFangSong"},
    {u"苹方", u"PingFangSC"},
    {u"方正仿宋_GB2312", u"FZFangSong_GB2312"},
    {u"方正仿宋-Z02", u"FZFangSong-Z02"},
    {u"方正仿宋-Z02S", u"FZFangSong-Z02S"},
    {u"华文中宋", u"STZhongsong"},
    {u"华文宋体", u"STSong"},
    {u"华文楷体", u"STKaiti"},
    {u"华文细黑", u"STXihei"},
    {u"幼圆", u"YouYuan"},
    {u"隶书", u"LiSu"},
    {u"微软雅黑", u"Microsoft YaHei"},
    {u"微软正黑", u"Microsoft JhengHei"},
    {u"楷体_GB2312", u"KaiTi_GB2312"},
    {u"仿宋_GB2312", u"FangSong_GB2312"},
    {u"楷体", u"KaiTi"},
    {u"仿宋", u"FangSong"},
    {u"宋体", u"SimSun"},
    {u"新宋体", u"NSimSun"},
    {u"黑体", u"SimHei"},
    {u"標楷體", u"BiauKai"},
    {u"細明體", u"MingLiU"},
    {u"新細明體", u"PMingLiU"},
    {u"蘋果儷細宋", u"Apple LiSung Light"},
    {u"蘋果儷中黑", u"Apple LiGothic Medium"},
    {u"儷宋 Pro", u"LiSong Pro Light"},
    {u"儷黑 Pro", u"LiHei Pro Medium"},
    {u"汉仪大宋简", u"H Y a 4 g j"},
    {u"爱奇艺黑体", u"IQYHT"},
    {u"等线", u"DengXian"},
};

bool isSeparator(char16_t unit) {
    return unit == u'_' || unit == u'-' || unit == u',' || unit == u'+' || unit == u'@';
}

// Each separator becomes one blank and nothing is merged, so the length stays the same:
// "FZFS--GB1-4" gives "FZFS  GB1 4" with two blanks in the middle.
std::u16string spacedForm(std::u16string name) {
    std::replace_if(name.begin(), name.end(), isSeparator, u' ');
    return name;
}

// "FZFangSong-Z02" and "FZFangSong Z02" both give "FZFangSongZ02".
std::u16string compactForm(const std::u16string& name) {
    std::u16string compact;
    std::copy_if(name.begin(), name.end(), std::back_inserter(compact),
                 [](char16_t unit) { return !isSeparator(unit) && unit != u' '; });
    return compact;
}

// The fewest letters a name needs to be matched without regard to case.
constexpr size_t kShortestCaselessName = 4;

// Only A to Z change; Chinese characters and accented letters pass through and must match exactly.
std::u16string foldedForm(std::u16string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit - u'A' + u'a') : unit; });
    return name;
}

// The whole name must equal the Chinese entry, so a name with a weight added to it gets no Latin
// twin. An empty view means no entry.
std::u16string_view latinNameOf(const std::u16string& name) {
    for (const ChineseFaceName& entry : kChineseFaceNames) {
        if (entry.chinese == name) return entry.latin;
    }
    return {};
}

// Case counts here, and an empty part is found in every text, so callers must rule out empty names
// first.
bool contains(const std::u16string& text, const std::u16string& part) {
    return text.find(part) != std::u16string::npos;
}

QdString* newString(const std::string& text) {
    return (new QdString)->initWithBytes(static_cast<int32_t>(text.size()), text.data());
}

}  // namespace

InstalledFontDirectory::InstalledFontDirectory(std::unique_ptr<InstalledFontSource> source)
    : source_(std::move(source)) {}

InstalledFontDirectory& InstalledFontDirectory::shared() {
    static InstalledFontDirectory directory(std::make_unique<FontconfigFontSource>());
    return directory;
}

// Concurrent first callers wait here until the list is complete. Nothing adds to it later, which
// keeps the element pointers returned by search valid.
const std::vector<InstalledFontDirectory::InstalledFace>& InstalledFontDirectory::faces() {
    std::call_once(facesOnce_, [this] { fillFaces(); });
    return faces_;
}

void InstalledFontDirectory::fillFaces() {
    debugLog("Init Static m_mSysFonts...");
    std::set<std::u16string> listed;
    for (const std::u16string& name : source_->faceNames()) {
        // Only the bare name "Courier" is dropped; "Courier New" stays.
        if (name.find(u'@') != std::u16string::npos || name == u"Courier") continue;
        if (!listed.insert(name).second) continue;
        addFace(name);
        // The twin's own name is the Latin one, so a search for "SimSun" answers "SimSun" and not
        // "宋体". Twins bypass the set of listed names: if the source reports "SimSun" as well, it
        // stands in the list twice, and the earlier entry wins with the same answer.
        if (const std::u16string_view latin = latinNameOf(name); !latin.empty()) addFace(std::u16string(latin));
    }
}

void InstalledFontDirectory::addFace(const std::u16string& name) {
    const std::u16string compact = compactForm(name);
    faces_.push_back({name, spacedForm(name), compact, foldedForm(compact)});
}

// Reads faces_ directly, so faces() must have run before. Stages go from strict to loose, and each
// scans the whole list before the next starts; a loose match early in the list therefore cannot
// hide an exact one further down.
const InstalledFontDirectory::InstalledFace* InstalledFontDirectory::search(const std::u16string& name,
                                                                            const std::u16string& trimmed,
                                                                            bool exactOnly) const {
    const auto firstFace = [this](auto&& matches) -> const InstalledFace* {
        const auto found = std::find_if(faces_.begin(), faces_.end(), matches);
        return found == faces_.end() ? nullptr : &*found;
    };
    if (const InstalledFace* face = firstFace([&](const InstalledFace& f) { return f.spaced == name; })) return face;
    if (exactOnly) return nullptr;
    // A name of nothing but style words and separators names no family, and
    // every installed name would contain its empty remainder.
    if (trimmed.empty()) return nullptr;
    if (const InstalledFace* face = firstFace([&](const InstalledFace& f) { return f.spaced == trimmed; })) return face;
    // Finds names written without blanks: "NotoSerif" equals the compact form of "Noto Serif".
    if (const InstalledFace* face =
            firstFace([&](const InstalledFace& f) { return f.compact == name || f.compact == trimmed; }))
        return face;
    // Either name may be the longer one. With no exact face for "Arial Narrow", an installed
    // "Arial" is accepted because the wanted name contains it; list order, not closeness, decides
    // between several candidates.
    if (const InstalledFace* face = firstFace(
            [&](const InstalledFace& f) { return contains(f.spaced, trimmed) || contains(trimmed, f.spaced); }))
        return face;
    // Only the face's side is compacted here; the last stage compacts both.
    if (const InstalledFace* face = firstFace(
            [&](const InstalledFace& f) { return contains(f.compact, trimmed) || contains(trimmed, f.compact); }))
        return face;
    // Last, the compact names without regard to case: a PostScript name
    // writes its family's letters as its maker likes ("NotoSerifCJKjp" for
    // "Noto Serif CJK JP"). Names of a few letters are too common as parts
    // of others to be matched so loosely.
    const std::u16string folded = foldedForm(compactForm(trimmed));
    // The length is counted after separators and blanks are gone, in UTF-16 units, so a
    // three-character Chinese name ends here too.
    if (folded.size() < kShortestCaselessName) return nullptr;
    return firstFace([&](const InstalledFace& f) {
        return f.folded.size() >= kShortestCaselessName && (contains(f.folded, folded) || contains(folded, f.folded));
    });
}

QdString* InstalledFontDirectory::findFullName(const QdString* fontName, bool exactOnly) {
    // A single letter would be contained in a great many face names and match nearly at random.
    if (!fontName || fontName->length() < 2) return nullptr;
    debugLog("SystemFont_FindFullNameForFontName: %s", fontName->UTF8String());
    const std::string key(fontName->UTF8String(), static_cast<size_t>(fontName->byteLength()));
    // True with a null answer is a remembered miss, which must end the lookup just as a remembered
    // name does.
    if (QdString* answer = nullptr; cachedAnswer(key, exactOnly, &answer)) return answer;
    const std::u16string name = utf16FromUtf8(key.data(), key.size());
    const std::u16string trimmed = TrimFontNameStyle(spacedForm(name));
    // Called for its effect: it fills the list that search reads.
    faces();
    const InstalledFace* face = search(name, trimmed, exactOnly);
    const std::optional<std::string> fullName =
        face ? std::optional(utf8FromUtf16(face->name.data(), face->name.size())) : std::nullopt;
    // Two threads that miss on the same name may both store it. The duplicate does no harm, since
    // both searched the same fixed list and the first entry found is used.
    rememberAnswer(key, exactOnly, fullName);
    return fullName ? newString(*fullName) : nullptr;
}

bool InstalledFontDirectory::hasFont(const QdString* fontName, bool exactOnly) {
    QdString* fullName = findFullName(fontName, exactOnly);
    // Only whether a name was found matters here, so the reference that findFullName handed over
    // is given back.
    qdRelease(fullName);
    return fullName != nullptr;
}

// exactOnly is part of the key, because the same name can fail the exact stage and still pass a
// later one. The entry is read while the lock is held, so rememberAnswer cannot overwrite it
// meanwhile.
bool InstalledFontDirectory::cachedAnswer(const std::string& fontName, bool exactOnly, QdString** answer) const {
    const std::lock_guard lock(cacheMutex_);
    for (int32_t i = 0; i < cacheCount_; ++i) {
        const CachedAnswer& entry = cache_[i];
        if (entry.exactOnly != exactOnly || entry.fontName != fontName) continue;
        *answer = entry.found ? newString(entry.fullName) : nullptr;
        return true;
    }
    return false;
}

void InstalledFontDirectory::rememberAnswer(const std::string& fontName, bool exactOnly,
                                            const std::optional<std::string>& fullName) {
    // The limit counts UTF-8 bytes: 127 bytes hold 42 Chinese characters of three bytes each.
    // Longer names are searched for anew on each call.
    if (fontName.size() > kMaxCachedNameBytes || (fullName && fullName->size() > kMaxCachedNameBytes)) return;
    const std::lock_guard lock(cacheMutex_);
    // A full cache starts again from its first entry and forgets the rest.
    if (cacheCount_ == kCacheCapacity) cacheCount_ = 0;
    // The 51st answer goes into slot 0 and leaves the count at 1. Slots 1 to 49 keep their old
    // contents, but cachedAnswer stops at the count and no longer sees them.
    cache_[cacheCount_++] = {exactOnly, fontName, fullName.value_or(std::string()), fullName.has_value()};
    debugLog("fontSystemA.fontName: %s", fontName.c_str());
}

int32_t InstalledFontDirectory::cachedAnswerCount() const {
    const std::lock_guard lock(cacheMutex_);
    return cacheCount_;
}
