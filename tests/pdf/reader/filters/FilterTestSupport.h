// Shared by the filter tests: building a decoder over bytes in memory,
// reading it out in several ways, and collecting the reader's reports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A parameters dictionary of Integer entries.
inline PdfObjectValue integerParameters(std::initializer_list<std::pair<const char*, int>> entries) {
    PdfObjectValue dictionary;
    dictionary.initDictionary(nullptr);
    for (const auto& [key, value] : entries) {
        PdfObjectValue item;
        item.initInteger(value);
        dictionary.dictionaryValue()->addEntry(key, std::move(item));
    }
    return dictionary;
}

inline std::unique_ptr<Stream> makeFilter(const char* name, Bytes encoded,
                                          const PdfObjectValue& parameters = PdfObjectValue()) {
    auto source = std::make_unique<MemStream>(std::move(encoded), PdfObjectValue());
    Stream* base = source.get();
    return Stream::createFilter(base, name, std::move(source), parameters);
}

// Restarts and reads byte by byte, checking that peekChar agrees.
inline Bytes readByChar(Stream& stream) {
    stream.restart();
    Bytes out;
    for (;;) {
        const int peeked = stream.peekChar();
        const int c = stream.readChar();
        EXPECT_EQ(peeked, c);
        if (c < 0) break;
        out.push_back(static_cast<uint8_t>(c));
    }
    EXPECT_EQ(stream.readChar(), -1);
    return out;
}

// Restarts and reads in blocks of an awkward size.
inline Bytes readByBlock(Stream& stream, int blockSize = 1000) {
    stream.restart();
    Bytes out;
    Bytes block(static_cast<size_t>(blockSize));
    for (int n; (n = stream.readBlock(block.data(), blockSize)) > 0;) {
        out.insert(out.end(), block.begin(), block.begin() + n);
    }
    return out;
}

// What the decoder delivers, after checking that reading by byte and by
// block (and restarting in between) agree.
inline Bytes decodeWith(const char* name, Bytes encoded, const PdfObjectValue& parameters = PdfObjectValue()) {
    std::unique_ptr<Stream> stream = makeFilter(name, std::move(encoded), parameters);
    const Bytes byChar = readByChar(*stream);
    EXPECT_EQ(readByBlock(*stream), byChar);
    EXPECT_EQ(readByBlock(*stream, 7), byChar);
    return byChar;
}

// Collects the reports made while it lives.
class ReportLog {
public:
    ReportLog() { setPdfErrorCallback(&ReportLog::collect, this); }
    ~ReportLog() { setPdfErrorCallback(nullptr, nullptr); }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }
    bool contains(const std::string& text) const {
        for (const std::string& message : messages_) {
            if (message.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    static void collect(void* data, PdfErrorCategory, int64_t, const char* message) {
        static_cast<ReportLog*>(data)->messages_.emplace_back(message);
    }

    std::vector<std::string> messages_;
};
