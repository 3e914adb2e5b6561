#include "converter/QdSystemFontMeasurer.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/fonts/SystemFont.h"
#include "platform/FontconfigFontSource.h"

namespace {

// Widths of texts up to this many bytes are remembered: single characters
// and short words repeat on every page, whole lines hardly ever.
constexpr size_t kLongestRememberedText = 16;
// A memo that grows past this many answers starts again empty.
constexpr size_t kMaxRememberedAnswers = 4096;

// The answers one thread has had. The key buffer is reused, so a question
// answered before allocates nothing.
struct ThreadAnswers {
    std::unordered_map<std::string, bool> installed;
    std::unordered_map<std::string, float> widths;
    std::string key;

    const std::string& installedKey(const char* fontName, bool asRunFont) {
        key.assign(1, asRunFont ? '1' : '0');
        key.append(fontName);
        return key;
    }

    const std::string& widthKey(const char* fontName, float size, bool bold, bool italic, const char* text) {
        key.assign(reinterpret_cast<const char*>(&size), sizeof size);
        key.push_back(static_cast<char>('0' + (bold ? 1 : 0) + (italic ? 2 : 0)));
        key.append(fontName);
        // Font names hold no NUL, so the text's start is never ambiguous.
        key.push_back('\0');
        key.append(text);
        return key;
    }
};

ThreadAnswers& threadAnswers() {
    thread_local ThreadAnswers answers;
    return answers;
}

template <typename Value>
void remember(std::unordered_map<std::string, Value>& memo, const std::string& key, Value value) {
    if (memo.size() >= kMaxRememberedAnswers) memo.clear();
    memo.emplace(key, value);
}

}  // namespace

const QdSystemFontMeasurer& QdSystemFontMeasurer::shared() {
    static const QdSystemFontMeasurer measurer;
    return measurer;
}

bool QdSystemFontMeasurer::isFontInstalled(const char* fontName, bool asRunFont) const {
    if (!fontName || !*fontName) return false;
    ThreadAnswers& answers = threadAnswers();
    const std::string& key = answers.installedKey(fontName, asRunFont);
    if (const auto found = answers.installed.find(key); found != answers.installed.end()) return found->second;
    // A run's own font is one the font list holds under exactly that name; a
    // substitute is one that fontconfig answers for it, aliases included, as
    // the widths are measured in what it answers.
    const bool installed = asRunFont ? SystemFont_IsFontNameExist(makeOwnedString(fontName).get(), true)
                                     : !FontconfigFontSource::servingFamily(fontName).empty();
    remember(answers.installed, key, installed);
    return installed;
}

float QdSystemFontMeasurer::widthOfString(const char* fontName, float size, bool bold, bool italic,
                                          const char* text) const {
    if (!fontName || !*fontName || !text || !*text) return 0;
    const bool rememberable = strlen(text) <= kLongestRememberedText;
    ThreadAnswers& answers = threadAnswers();
    if (rememberable) {
        const std::string& key = answers.widthKey(fontName, size, bold, italic, text);
        if (const auto found = answers.widths.find(key); found != answers.widths.end()) return found->second;
    }
    const float width = SystemFont_GetFontWidthForString(makeOwnedString(fontName).get(), size, bold, italic,
                                                         makeOwnedString(text).get());
    if (rememberable) remember(answers.widths, answers.widthKey(fontName, size, bold, italic, text), width);
    return width;
}
