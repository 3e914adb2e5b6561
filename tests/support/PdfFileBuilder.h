// Small PDF files written byte by byte, so that tests need no document from
// elsewhere: objects at computed offsets, classic cross-reference sections,
// cross-reference streams and object streams.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class PdfFileBuilder {
public:
    struct Entry {
        int type;        // 1 in the file, 2 in an object stream
        int64_t field2;  // offset, or the object stream's number
        int field3;      // generation, or the index in the object stream
    };

    // `base` is the file offset at which these bytes will lie.
    explicit PdfFileBuilder(const std::string& header = "%PDF-1.4\n", int64_t base = 0) : bytes_(header), base_(base) {}

    const std::string& bytes() const { return bytes_; }
    // The file offset of the next byte.
    int64_t size() const { return base_ + static_cast<int64_t>(bytes_.size()); }
    int64_t offsetOf(int number) const { return entries_.at(number).field2; }

    void addRaw(const std::string& text) { bytes_ += text; }
    // Pads with a comment so that the next byte lies at `position`.
    void padTo(int64_t position) {
        if (position <= size() + 1) return;
        bytes_ += "%" + std::string(static_cast<size_t>(position - size() - 2), ' ') + "\n";
    }

    void addObject(int number, const std::string& body, int generation = 0) {
        record(number, {1, size(), generation});
        bytes_ += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    }

    // A stream object with an unfiltered body and a direct, correct Length.
    void addStream(int number, const std::string& dictionaryEntries, const std::string& data) {
        addObject(number, "<<" + dictionaryEntries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
                              "\nendstream");
    }

    // A stream object whose dictionary is written as given (Length included).
    void addStreamRaw(int number, const std::string& dictionary, const std::string& data) {
        addObject(number, "<<" + dictionary + ">>\nstream\n" + data + "\nendstream");
    }

    // An entry for the next section naming object `number` as item `index`
    // of object stream `stream`, whatever that stream holds.
    void addCompressedEntry(int number, int stream, int index) { record(number, {2, stream, index}); }

    // Object `number` as an unfiltered object stream holding the objects.
    void addObjectStream(int number, const std::vector<std::pair<int, std::string>>& objects) {
        std::string header;
        std::string body;
        for (size_t i = 0; i < objects.size(); ++i) {
            header += std::to_string(objects[i].first) + " " + std::to_string(body.size()) + " ";
            body += objects[i].second + "\n";
        }
        addStream(number,
                  "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(header.size()),
                  header + body);
        for (size_t i = 0; i < objects.size(); ++i) record(objects[i].first, {2, number, static_cast<int>(i)});
    }

    // A classic section over the objects recorded since the last section,
    // its trailer, and "startxref" naming it. The position of "xref".
    int64_t addXRefTable(const std::string& trailerEntries) {
        const int64_t position = size();
        bytes_ += "xref\n";
        const std::vector<int> numbers = takePending(true);
        for (size_t i = 0; i < numbers.size();) {
            size_t j = i;
            while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
            bytes_ += std::to_string(numbers[i]) + " " + std::to_string(j - i + 1) + "\n";
            for (size_t k = i; k <= j; ++k) bytes_ += tableLine(numbers[k]);
            i = j + 1;
        }
        bytes_ += "trailer\n<<" + trailerEntries + ">>\n";
        addStartXRef(position);
        return position;
    }

    // Object `number` as an unfiltered cross-reference stream with W [1 4 2]
    // over the objects recorded since the last section (itself included),
    // and "startxref" naming it unless told otherwise. Its position.
    int64_t addXRefStream(int number, const std::string& extraEntries, bool withStartXRef = true) {
        const int64_t position = size();
        record(number, {1, position, 0});
        const std::vector<int> numbers = takePending(true);
        std::string data;
        std::string index;
        for (size_t i = 0; i < numbers.size();) {
            size_t j = i;
            while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
            index += std::to_string(numbers[i]) + " " + std::to_string(j - i + 1) + " ";
            for (size_t k = i; k <= j; ++k) data += streamEntry(numbers[k]);
            i = j + 1;
        }
        const int sizeEntry = numbers.empty() ? 1 : numbers.back() + 1;
        addStream(number,
                  "/Type /XRef /W [1 4 2] /Index [" + index + "] /Size " +
                      std::to_string(std::max(sizeEntry, largest_ + 1)) + " " + extraEntries,
                  data);
        if (withStartXRef) addStartXRef(position);
        return position;
    }

    void addStartXRef(int64_t position) { bytes_ += "startxref\n" + std::to_string(position) + "\n%%EOF\n"; }

private:
    void record(int number, const Entry& entry) {
        entries_[number] = entry;
        pending_.push_back(number);
        largest_ = std::max(largest_, number);
    }

    // Numbers of the next section in ascending order, object 0 in the first.
    std::vector<int> takePending(bool includeFreeHead) {
        std::map<int, bool> numbers;
        for (int number : pending_) numbers[number] = true;
        if (includeFreeHead && !sectionWritten_) numbers[0] = true;
        sectionWritten_ = true;
        pending_.clear();
        std::vector<int> sorted;
        for (const auto& item : numbers) sorted.push_back(item.first);
        return sorted;
    }

    std::string tableLine(int number) const {
        char line[32];
        const auto found = entries_.find(number);
        if (found == entries_.end()) {
            snprintf(line, sizeof line, "%010d %05d f \n", 0, 65535);
        } else {
            snprintf(line, sizeof line, "%010lld %05d n \n", static_cast<long long>(found->second.field2),
                     found->second.field3);
        }
        return line;
    }

    std::string streamEntry(int number) const {
        const auto found = entries_.find(number);
        const Entry entry = found == entries_.end() ? Entry{0, 0, 65535} : found->second;
        std::string field;
        field.push_back(static_cast<char>(entry.type));
        for (int shift = 24; shift >= 0; shift -= 8) field.push_back(static_cast<char>(entry.field2 >> shift));
        field.push_back(static_cast<char>(entry.field3 >> 8));
        field.push_back(static_cast<char>(entry.field3));
        return field;
    }

    std::string bytes_;
    int64_t base_;
    std::map<int, Entry> entries_;
    std::vector<int> pending_;
    int largest_ = 0;
    bool sectionWritten_ = false;
};

// Objects 1 to 4 of a document of one page: the catalog, the page tree, the
// page of `mediaBox` (x0 y0 x1 y1) with `resources` (the inside of the
// dictionary) and its content stream.
inline void addOnePage(PdfFileBuilder& builder, const std::string& resources, const std::string& content,
                       const std::string& mediaBox = "0 0 612 792") {
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents 4 0 R /Resources <<" +
                             resources + ">>>>");
    builder.addStream(4, "", content);
}

// A document of US Letter pages, page N drawing `content(N)` with
// Helvetica as /F1.
inline std::string pagesOfContent(int pageCount, const std::function<std::string(int)>& content) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    std::string kids;
    for (int page = 1; page <= pageCount; ++page) {
        const int pageObject = 2 + 2 * page;
        kids += std::to_string(pageObject) + " 0 R ";
        builder.addObject(pageObject,
                          "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                          "<</Font <</F1 3 0 R>>>> /Contents " +
                              std::to_string(pageObject + 1) + " 0 R>>");
        builder.addStream(pageObject + 1, "", content(page));
    }
    builder.addObject(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + ">>");
    builder.addXRefTable("/Size " + std::to_string(2 * pageCount + 4) + " /Root 1 0 R");
    return builder.bytes();
}

// A document whose pages each show "Page N" and the suffix in Helvetica.
inline std::string pagesOfText(int pageCount, const std::string& suffix) {
    return pagesOfContent(pageCount, [&suffix](int page) {
        return "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(page) + suffix + ") Tj ET";
    });
}
