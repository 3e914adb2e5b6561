// Objects for the colour and function tests, written in PDF syntax.
#pragma once

#include <string>
#include <string_view>

#include "../reader/PdfErrorCapture.h"
#include "../reader/ReaderTestSupport.h"

// One direct object; references stay unresolved.
inline PdfObjectValue parseObject(std::string_view text) {
    PdfObjectValue value;
    parserOver(text)->readObject(value);
    return value;
}

// A stream over raw bytes whose dictionary entries are given in PDF syntax.
inline PdfObjectValue streamObject(std::string_view entries, std::string_view data) {
    PdfObjectValue value;
    value.initWithStream(memoryStream(data, parseObject("<< " + std::string(entries) + " >>")));
    return value;
}

// A document whose numbered objects the parsed values may refer to; it must
// outlive them.
class GraphicsObjects {
public:
    void add(int number, const std::string& body) { document_.addObject(number, body); }
    void addStream(int number, const std::string& entries, const std::string& data) {
        add(number,
            "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }

    PdfObjectValue fetch(int number) {
        PdfObjectValue value;
        document_.fetch(number, value);
        return value;
    }

    // One direct object; references inside it resolve through the added objects.
    PdfObjectValue parse(std::string_view text) {
        PdfObjectValue value;
        parserOver(text, &document_)->readObject(value);
        return value;
    }

private:
    InMemoryDocument document_;
};
