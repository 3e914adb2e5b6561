// Streams and a small in-memory document for the reader's tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfReferenceResolver.h"
#include "pdf/reader/PdfTokenReader.h"

inline PdfObjectValue makeNull() {
    PdfObjectValue value;
    value.initNull();
    return value;
}

// The bytes are copied into the stream, so the view need not outlive the call.
inline std::unique_ptr<MemStream> memoryStream(std::string_view bytes, PdfObjectValue dictionary = makeNull()) {
    return std::make_unique<MemStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::move(dictionary));
}

inline PdfObjectValue streamValue(std::string_view bytes) {
    PdfObjectValue value;
    value.initWithStream(memoryStream(bytes));
    return value;
}

// Reads a stream from its start to its end.
inline std::string readAll(Stream& stream) {
    // Restarting first makes the result independent of what was read before, so a stream can be
    // read repeatedly.
    stream.restart();
    std::string bytes;
    // c has to be an int: a 0xff byte arrives as 255 and stays distinct from the negative end
    // value.
    for (int c; (c = stream.readChar()) >= 0;) bytes.push_back(static_cast<char>(c));
    return bytes;
}

// A parser over bytes in memory; `table` may be null.
inline std::unique_ptr<PdfObjectParser> parserOver(std::string_view bytes, PdfReferenceResolver* table = nullptr,
                                                   bool allowStreams = true) {
    return std::make_unique<PdfObjectParser>(table, std::make_unique<PdfTokenReader>(memoryStream(bytes)),
                                             allowStreams);
}

// Objects "n 0 obj ... endobj" laid out one after another in one buffer,
// fetched by parsing them at their offsets as a cross-reference table does.
class InMemoryDocument : public PdfReferenceResolver {
public:
    void addObject(int number, const std::string& body) {
        // Taken before the text is appended, so the offset points at the object's own number.
        // Adding a number again redirects it to the newer body, while the old bytes stay in the
        // buffer.
        offsets_[number] = static_cast<int64_t>(bytes_.size());
        bytes_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    void recordStreamEnd(int64_t position) { streamEnds_.push_back(position); }
    const std::string& bytes() const { return bytes_; }
    // Throws std::out_of_range for a number that was not added.
    int64_t offsetOf(int number) const { return offsets_.at(number); }
    int loads() const { return loads_; }

    void fetch(int number, PdfObjectValue& out) { fetchObject(number, 0, out, 0); }

    bool getStreamEnd(int64_t position, int64_t& end) const override {
        // Returns the first match in the order of recording, not the nearest one, so positions
        // should be recorded in ascending order.
        for (int64_t recorded : streamEnds_) {
            if (recorded >= position) {
                end = recorded;
                return true;
            }
        }
        return false;
    }

protected:
    void loadObject(int number, int generation, PdfObjectValue& out, int recursion) override {
        // Counted before any check, so attempts that find no object count as well.
        ++loads_;
        const auto found = offsets_.find(number);
        // An unknown number or a generation other than 0 returns without writing to out.
        if (found == offsets_.end() || generation != 0) return;
        // The buffer is copied once, at the first load that finds its object. Add all objects
        // before that, because later ones get offsets past the end of the copy.
        if (!file_) file_ = memoryStream(bytes_);
        auto reader = std::make_unique<PdfTokenReader>(file_->makeSubStream(found->second, false, 0, makeNull()));
        PdfObjectParser parser(this, std::move(reader), true);
        // Reads the three tokens of a header such as "4 0 obj". The number and the keyword must
        // match, or out is left as it was; the generation in the header is not compared.
        PdfObjectValue header[3];
        for (PdfObjectValue& token : header) parser.readObject(token);
        if (header[0].integerValue() != number || !header[2].isCommand("obj")) return;
        parser.readObject(out, false, nullptr, number, generation, recursion);
    }

private:
    std::string bytes_;
    std::map<int, int64_t> offsets_;
    std::vector<int64_t> streamEnds_;
    std::unique_ptr<MemStream> file_;
    int loads_ = 0;
};
