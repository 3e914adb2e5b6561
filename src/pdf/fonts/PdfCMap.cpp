#include "pdf/fonts/PdfCMap.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "pdf/fonts/PdfMapFileName.h"
#include "pdf/fonts/PdfPostScriptTokenizer.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/Stream.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

PdfByteString byteString(std::string_view text) {
    return PdfByteString(text.data(), static_cast<int>(text.size()));
}

// A number that does not parse, or is negative, counts as 0.
uint32_t decimalValue(std::string_view text) {
    uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A CID written in decimal, as cidchar and cidrange sections do, or as a
// "<...>" hex string, as the bfchar and bfrange sections that some writers
// use for the same mapping do. A hex string that does not parse, a name and
// a string are false; a decimal number that does not parse counts as 0.
bool cidValue(std::string_view token, uint32_t& cid) {
    if (token.starts_with('<')) return parsePdfHexToken(token, cid);
    if (token.starts_with('/') || token.starts_with('(')) return false;
    cid = decimalValue(token);
    return true;
}

// The byte count of a "<...>" code of 1 to 4 bytes; 0 for anything else.
int codeBytes(std::string_view token) {
    if (token.size() < 4 || token.size() % 2 != 0 || token.front() != '<' || token.back() != '>') return 0;
    const int bytes = static_cast<int>(token.size() - 2) / 2;
    return bytes <= PdfCMap::kMaxCodeBytes ? bytes : 0;
}

void reportIllegalCidChar() {
    reportPdfError(PdfErrorCategory::SyntaxError, -1, "Illegal entry in cidchar block in CMap_pdf");
}

}  // namespace

struct PdfCMap::EmbeddedChain {
    // The objects of the UseCMap references followed so far.
    std::vector<int> objectNumbers;
    int depth = 0;
    bool refused = false;
};

PdfCMap::PdfCMap(const PdfByteString& collection, std::unique_ptr<PdfByteString> name)
    : collection_(collection), name_(std::move(name)) {}

PdfCMap* PdfCMap::parseForCollection(PdfCMapCache* cache, const PdfByteString& collection, const PdfByteString& name) {
    const std::string_view text(name.data(), name.length());
    if (!isPlainMapFileName(text)) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Bad CMap_pdf name '{0:t}'", &name);
        return nullptr;
    }
    GlobalParams* store = globalParams();
    if (const std::unique_ptr<FILE, FileCloser> file(store ? store->findCMapFile(collection, name) : nullptr); file) {
        auto* cmap = new PdfCMap(collection, std::make_unique<PdfByteString>(name));
        cmap->vectors_.emplace_back();
        PdfPostScriptTokenizer tokens([input = file.get()] { return fgetc(input); });
        cmap->parseText(tokens, cache);
        return cmap;
    }
    if (text == "Identity" || text == "Identity-H" || text == "Identity-V") {
        auto* cmap = new PdfCMap(collection, std::make_unique<PdfByteString>(name));
        cmap->identity_ = true;
        cmap->writingMode_ = text == "Identity-V" ? 1 : 0;
        return cmap;
    }
    reportPdfError(PdfErrorCategory::SyntaxError, -1, "Couldn't find '{0:t}' CMap_pdf file for '{1:t}' collection",
                   &name, &collection);
    return nullptr;
}

PdfCMap* PdfCMap::parseFromValue(const PdfByteString& collection, const PdfObjectValue& value) {
    EmbeddedChain chain;
    return parseValue(collection, value, chain);
}

PdfCMap* PdfCMap::parseValue(const PdfByteString& collection, const PdfObjectValue& value, EmbeddedChain& chain) {
    if (value.isName()) {
        const PdfByteString name(value.nameValue());
        PdfCMap* cmap = lookUp(nullptr, collection, name);
        if (!cmap) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1,
                           "Unknown CMap_pdf '{0:t}' for character collection '{1:t}'", &name, &collection);
        }
        return cmap;
    }
    if (Stream* stream = value.streamValue()) return parseStream(collection, *stream, chain);
    reportPdfError(PdfErrorCategory::SyntaxError, -1, "Invalid Encoding in Type 0 font");
    return nullptr;
}

// A chain that comes back to one of its objects, or goes too deep, refuses
// every CMap in it.
PdfCMap* PdfCMap::parseStream(const PdfByteString& collection, Stream& stream, EmbeddedChain& chain) {
    const PdfObjectValue parentValue = parentOf(stream, chain);
    if (chain.refused) return nullptr;
    PdfSharedRef<PdfCMap> cmap(new PdfCMap(collection, nullptr));
    cmap->vectors_.emplace_back();
    if (!parentValue.isNull() && !parentValue.isNone()) {
        ++chain.depth;
        const PdfSharedRef<PdfCMap> parent(parseValue(collection, parentValue, chain));
        if (chain.refused) return nullptr;
        if (parent) cmap->inherit(*parent);
    }
    cmap->takeDictionaryWritingMode(stream);
    stream.restart();
    int64_t read = 0;
    PdfPostScriptTokenizer tokens(
        [&stream, &read]() -> int { return read++ < kMaxEmbeddedTextLength ? stream.readChar() : -1; });
    cmap->parseText(tokens, nullptr);
    stream.closeStream();
    return cmap.release();
}

PdfObjectValue PdfCMap::parentOf(Stream& stream, EmbeddedChain& chain) {
    PdfObjectValue parent;
    const PdfDictionaryObject* dictionary = stream.streamDict();
    if (!dictionary) return parent;
    PdfObjectValue reference;
    dictionary->rawValueForKey("UseCMap", reference);
    if (reference.isRef()) {
        const int number = reference.refNumber();
        const auto& seen = chain.objectNumbers;
        chain.refused = std::find(seen.begin(), seen.end(), number) != seen.end();
        chain.objectNumbers.push_back(number);
    }
    chain.refused = chain.refused || chain.depth >= kMaxEmbeddedNesting;
    if (chain.refused) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Loop or too deep a chain in UseCMap of embedded CMap_pdf");
        return parent;
    }
    dictionary->valueForKey("UseCMap", parent);
    return parent;
}

PdfCMap* PdfCMap::lookUp(PdfCMapCache* cache, const PdfByteString& collection, const PdfByteString& name) {
    PdfSharedMap* found = nullptr;
    if (cache) {
        found = cache->getCMap(collection, name);
    } else if (GlobalParams* store = globalParams()) {
        found = store->cmapForCollection(collection, name);
    }
    auto* cmap = dynamic_cast<PdfCMap*>(found);
    if (found && !cmap) found->release();
    return cmap;
}

void PdfCMap::parseText(PdfPostScriptTokenizer& tokens, PdfCMapCache* cache) {
    std::string first;
    std::string second;
    tokens.nextToken(first);
    while (tokens.nextToken(second)) {
        if (second == "usecmap") {
            if (first.starts_with('/')) useCMap(cache, byteString(std::string_view(first).substr(1)));
            tokens.nextToken(first);
        } else if (second == "/CMapName") {
            tokens.nextToken(first);
            name_ = std::make_unique<PdfByteString>(byteString(std::string_view(first).substr(first.empty() ? 0 : 1)));
        } else if (first == "/WMode") {
            writingMode_ = decimalValue(second) == 1 ? 1 : 0;
            tokens.nextToken(first);
        } else if (second == "begincidchar" || second == "beginbfchar") {
            parseCidChars(tokens, second == "begincidchar" ? "endcidchar" : "endbfchar");
            tokens.nextToken(first);
        } else if (second == "begincidrange" || second == "beginbfrange") {
            parseCidRanges(tokens, second == "begincidrange" ? "endcidrange" : "endbfrange");
            tokens.nextToken(first);
        } else {
            std::swap(first, second);
        }
    }
}

void PdfCMap::parseCidChars(PdfPostScriptTokenizer& tokens, std::string_view end) {
    std::string code;
    std::string cid;
    while (tokens.nextToken(code) && code != end) {
        if (!tokens.nextToken(cid) || cid == end) {
            reportIllegalCidChar();
            return;
        }
        const int bytes = codeBytes(code);
        uint32_t value = 0;
        uint32_t cidOfCode = 0;
        if (bytes == 0 || !parsePdfHexToken(code, value) || !cidValue(cid, cidOfCode)) {
            reportIllegalCidChar();
            continue;
        }
        addCodes(value, value, bytes, cidOfCode);
    }
}

// A range maps its codes to consecutive CIDs from the one it names, or,
// with a "[...]" list in a bfrange section, to the listed CIDs in turn.
void PdfCMap::parseCidRanges(PdfPostScriptTokenizer& tokens, std::string_view end) {
    std::string low;
    std::string high;
    std::string cid;
    while (tokens.nextToken(low) && low != end) {
        if (!tokens.nextToken(high) || high == end || !tokens.nextToken(cid) || cid == end) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Illegal entry in cidrange block in CMap_pdf");
            return;
        }
        const int bytes = codeBytes(low);
        uint32_t start = 0;
        uint32_t last = 0;
        const bool codesParse =
            bytes != 0 && high.size() == low.size() && parsePdfHexToken(low, start) && parsePdfHexToken(high, last);
        if (cid == "[") {
            parseCidList(tokens, start, codesParse ? last : 0, codesParse ? bytes : 0);
            continue;
        }
        uint32_t firstCid = 0;
        if (codesParse && cidValue(cid, firstCid)) addCodes(start, last, bytes, firstCid);
    }
}

// The CIDs of a list up to its "]", one for each code from `start` to
// `last`; the rest of a longer list is read and dropped, and so is the whole
// list when `bytes` is 0 (its range did not parse).
void PdfCMap::parseCidList(PdfPostScriptTokenizer& tokens, uint32_t start, uint32_t last, int bytes) {
    std::string item;
    uint64_t code = start;
    while (tokens.nextToken(item) && item != "]") {
        uint32_t cid = 0;
        if (bytes != 0 && code <= last && cidValue(item, cid)) {
            addCodes(static_cast<uint32_t>(code), static_cast<uint32_t>(code), bytes, cid);
        }
        ++code;
    }
}

void PdfCMap::useCMap(PdfCMapCache* cache, const PdfByteString& parentName) {
    const PdfSharedRef<PdfCMap> parent(lookUp(cache, collection_, parentName));
    if (parent) inherit(*parent);
}

// A CMap that builds on a vertical one writes vertically too unless its
// text says otherwise.
void PdfCMap::inherit(const PdfCMap& parent) {
    identity_ = parent.identity_;
    writingMode_ = parent.writingMode_;
    if (!parent.vectors_.empty()) copyVector(0, parent, 0);
}

// An embedded CMap may give its writing mode in its stream's dictionary
// only; a WMode in its text still has the last word.
void PdfCMap::takeDictionaryWritingMode(Stream& stream) {
    const PdfDictionaryObject* dictionary = stream.streamDict();
    if (!dictionary) return;
    PdfObjectValue mode;
    dictionary->valueForKey("WMode", mode);
    if (mode.isInteger()) writingMode_ = mode.integerValue() == 1 ? 1 : 0;
}

// The source tree is at most four levels deep, like every tree addCodes
// builds, so the recursion is too.
void PdfCMap::copyVector(uint32_t destination, const PdfCMap& source, uint32_t sourceVector) {
    if (!spendCodes(256)) return;
    for (int byte = 0; byte < 256; ++byte) {
        const Entry from = source.vectors_[sourceVector][byte];
        if (from.isVector) {
            if (!vectors_[destination][byte].isVector && !makeVector(destination, byte)) continue;
            copyVector(vectors_[destination][byte].value, source, from.value);
        } else if (vectors_[destination][byte].isVector) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Collision in usecmap");
        } else {
            vectors_[destination][byte].value = from.value;
        }
    }
}

// A range whose bounds differ before their last byte covers every code
// between them, in runs of last bytes that share their leading bytes.
void PdfCMap::addCodes(uint32_t start, uint32_t end, int bytes, uint32_t firstCid) {
    const uint32_t firstLead = start >> 8;
    const uint32_t lastLead = end >> 8;
    if (lastLead <= firstLead) {
        addRun(start, end & 0xFF, bytes, firstCid, end);
        return;
    }
    for (uint32_t lead = firstLead; lead <= lastLead; ++lead) {
        const uint32_t runStart = lead == firstLead ? start : lead << 8;
        const uint32_t runEnd = lead == lastLead ? end & 0xFF : 0xFF;
        if (!addRun(runStart, runEnd, bytes, firstCid + (runStart - start), end)) return;
    }
}

// The codes from `start` to the last byte `lastByte` with the same leading
// bytes; false when no vector or no work is left for them. A code that is
// already the start of longer codes keeps them and is reported with
// `rangeEnd`, the end of the whole range.
bool PdfCMap::addRun(uint32_t start, uint32_t lastByte, int bytes, uint32_t firstCid, uint32_t rangeEnd) {
    const uint32_t lowByte = start & 0xFF;
    if (!spendCodes(lastByte >= lowByte ? lastByte - lowByte + 1 : 0)) return false;
    uint32_t vector = 0;
    for (int shift = 8 * (bytes - 1); shift > 0; shift -= 8) {
        const int byte = static_cast<int>((start >> shift) & 0xFF);
        if (!vectors_[vector][byte].isVector && !makeVector(vector, byte)) return false;
        vector = vectors_[vector][byte].value;
    }
    for (uint32_t byte = lowByte; byte <= lastByte; ++byte) {
        Entry& entry = vectors_[vector][byte];
        if (entry.isVector) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Invalid CID ({0:ux} - {1:ux} [{2:d} bytes]) in CMap_pdf",
                           start, rangeEnd, bytes);
        } else {
            entry.value = firstCid + (byte - lowByte);
        }
    }
    return true;
}

// A CID the entry held is dropped.
bool PdfCMap::makeVector(uint32_t parent, int byte) {
    if (vectors_.size() >= kMaxVectors) {
        reportFull();
        return false;
    }
    vectors_.emplace_back();
    vectors_[parent][byte] = Entry{static_cast<uint32_t>(vectors_.size() - 1), true};
    return true;
}

// Once a run does not fit, nothing more is filled, not even shorter runs.
bool PdfCMap::spendCodes(uint32_t count) {
    if (count > kMaxFilledCodes - filledCodes_) {
        filledCodes_ = kMaxFilledCodes;
        reportFull();
        return false;
    }
    filledCodes_ += count;
    return true;
}

void PdfCMap::reportFull() {
    if (fullReported_) return;
    reportPdfError(PdfErrorCategory::SyntaxError, -1, "Too many codes in CMap_pdf; the rest is ignored");
    fullReported_ = true;
}

PdfCMapCode PdfCMap::readCode(const char* bytes, int length) const {
    if (length <= 0) return {};
    const auto byteAt = [bytes](int index) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[index])); };
    if (!vectors_.empty()) {
        uint32_t vector = 0;
        uint32_t code = 0;
        for (int i = 0; i < std::min(length, kMaxCodeBytes); ++i) {
            code = (code << 8) | byteAt(i);
            const Entry entry = vectors_[vector][byteAt(i)];
            if (!entry.isVector) return {code, entry.value, i + 1};
            vector = entry.value;
        }
    }
    if (identity_ && length >= 2) {
        const uint32_t code = (byteAt(0) << 8) | byteAt(1);
        return {code, code, 2};
    }
    return {byteAt(0), 0, 1};
}
