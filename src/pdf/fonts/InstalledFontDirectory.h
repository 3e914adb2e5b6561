// InstalledFontDirectory: which installed font best answers a font name.
//
// The face names come from an InstalledFontSource once, on first use, and
// are only read afterwards: names with an at sign (vertical-writing faces)
// and the bitmap "Courier" are left out, repeats are dropped, and a face
// with a Chinese name is listed a second time under its Latin name ("宋体",
// then "SimSun"). A lookup walks the list in stages, from an exact match
// down to a loose containment match after style words are stripped, and
// last that containment without regard to case; the last 50 answers are
// remembered under a lock of their own, so lookups run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/InstalledFontSource.h"

class QdString;

class InstalledFontDirectory {
public:
    static constexpr int32_t kCacheCapacity = 50;
    // Names and answers longer than this are looked up but not remembered.
    static constexpr size_t kMaxCachedNameBytes = 127;

    struct InstalledFace {
        std::u16string name;
        // The name with "_", "-", ",", "+" and "@" made blanks.
        std::u16string spaced;
        // The name with those and every blank removed.
        std::u16string compact;
        // The compact name in lower case (ASCII letters only).
        std::u16string folded;
    };

    explicit InstalledFontDirectory(std::unique_ptr<InstalledFontSource> source);
    InstalledFontDirectory(const InstalledFontDirectory&) = delete;
    InstalledFontDirectory& operator=(const InstalledFontDirectory&) = delete;

    // The process's directory, over the fonts fontconfig lists.
    static InstalledFontDirectory& shared();

    // The installed face name that answers the name, as a new string owned
    // by the caller, or null. exactOnly keeps to the first stage: the face
    // name, its separators made blanks, equals the name. Otherwise the later
    // stages also compare with the name trimmed of style words
    // (TrimFontNameStyle) and with blanks removed, then test containment
    // either way: "Arial-BoldMT" finds "Arial". The first face in list order
    // that passes a stage wins. Null for a null name or one of fewer than
    // two characters; a name that trims to nothing ("-Bold", ",Italic")
    // finds only a face of exactly that name.
    QdString* findFullName(const QdString* fontName, bool exactOnly);
    bool hasFont(const QdString* fontName, bool exactOnly);

    const std::vector<InstalledFace>& faces();
    // Answers remembered since the cache last restarted (0 to 50).
    int32_t cachedAnswerCount() const;

private:
    struct CachedAnswer {
        bool exactOnly = false;
        std::string fontName;
        std::string fullName;
        bool found = false;
    };

    void fillFaces();
    void addFace(const std::u16string& name);
    const InstalledFace* search(const std::u16string& name, const std::u16string& trimmed, bool exactOnly) const;
    bool cachedAnswer(const std::string& fontName, bool exactOnly, QdString** answer) const;
    void rememberAnswer(const std::string& fontName, bool exactOnly, const std::optional<std::string>& fullName);

    std::unique_ptr<InstalledFontSource> source_;
    std::once_flag facesOnce_;
    std::vector<InstalledFace> faces_;

    mutable std::mutex cacheMutex_;
    std::array<CachedAnswer, kCacheCapacity> cache_;
    int32_t cacheCount_ = 0;
};
