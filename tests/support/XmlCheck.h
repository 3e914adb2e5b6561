// What a strict XML 1.0 parser (expat) makes of a document: the writers'
// output is checked with it, whatever the bytes they were given.
#pragma once

#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Whether the parser accepted the document, its message and place when not,
// and the names of the elements in document order ("URI|local" when parsed
// with namespaces).
struct ParsedXML {
    bool ok = false;
    std::string error;
    std::vector<std::string> elements;
};

inline ParsedXML parseXML(const std::string& bytes, bool namespaces) {
    ParsedXML parsed;
    XML_Parser parser = namespaces ? XML_ParserCreateNS(nullptr, '|') : XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &parsed.elements);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
        static_cast<std::vector<std::string>*>(data)->push_back(name);
    });
    parsed.ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
    if (!parsed.ok) {
        parsed.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at column " +
                       std::to_string(XML_GetCurrentColumnNumber(parser));
    }
    XML_ParserFree(parser);
    return parsed;
}

// For EXPECT_TRUE: whether the document, parsed without namespaces, is
// well-formed, with the parser's message when it is not.
inline ::testing::AssertionResult isWellFormedXML(const std::string& bytes) {
    ParsedXML parsed = parseXML(bytes, false);
    if (parsed.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << parsed.error;
}
