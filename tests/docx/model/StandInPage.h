// A page that writes one paragraph of its own text, standing in for the page
// model in the tests of the output document. It can be made to break its
// writer's rules, so that its part fails to write.
#pragma once

#include <string>

#include "docx/model/QdDocxNamespaces.h"
#include "docx/model/QdDocxPagePart.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdTextFileWriter.h"
#include "foundation/QdXMLFileWriter.h"

class StandInPage : public QdDocxPagePart {
public:
    StandInPage(int32_t position, std::string text, bool breaksWriter = false)
        : position_(position), text_(std::move(text)), breaksWriter_(breaksWriter) {}

    int32_t pagePosition() const override { return position_; }

    void writeDocxPart(QdXMLFileWriter* writer) override {
        writer->writeStartElementNS(kWordNamespace, "p");
        writer->writeStartElementNS(kWordNamespace, "r");
        writer->writeStartElementNS(kWordNamespace, "t");
        writer->writeCharacters(text_.c_str());
        writer->writeEndElement();
        writer->writeEndElement();
        if (breaksWriter_) writer->writeEndElementNS(kWordNamespace, "tbl");
        writer->writeEndElement();
    }

    void writeTextPart(QdTextFileWriter* writer) override {
        writer->writeText(text_.c_str());
        writer->writeLineEnd();
    }

    void writeHTMLPart(QdHTMLFileWriter* writer) override {
        writer->writeStartElement("p");
        writer->writeText(false, text_.c_str(), false);
        writer->writeEndElement(true);
    }

private:
    int32_t position_;
    std::string text_;
    bool breaksWriter_;
};
