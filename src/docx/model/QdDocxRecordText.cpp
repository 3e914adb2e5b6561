#include "docx/model/QdDocxRecordText.h"

#include <mutex>
#include <string>
#include <unordered_set>

const char* internRecordName(std::string_view text) {
    if (text.empty()) return kEmptyRecordName;
    // Names are set when a font is first met on a page, not per character;
    // each thread still remembers its last one, as a page sets the same few
    // names over and over.
    thread_local std::string lastText;
    thread_local const char* lastName = nullptr;
    if (lastName && text == lastText) return lastName;
    // Never freed: records on any thread may hold a name for as long as the
    // process runs, and the names of the fonts met stay few.
    static std::mutex mutex;
    static auto* names = new std::unordered_set<std::string>;
    {
        const std::lock_guard lock(mutex);
        lastName = names->emplace(text).first->c_str();
    }
    lastText = text;
    return lastName;
}

void QdRecordName::assign(const char* text) {
    char field[kRecordNameCapacity];
    copyRecordText(field, sizeof field, text);
    text_ = internRecordName(field);
}
