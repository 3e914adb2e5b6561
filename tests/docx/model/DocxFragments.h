// Writing model nodes into fresh files for tests: a WordprocessingML fragment
// with the page part's prefixes bound (as a page part file has them), an HTML
// fragment and plain text, each writer with the test's write context
// attached; and the strict check of a fragment inside a root element that
// declares those prefixes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "XmlCheck.h"
#include "docx/model/QdDocxNamespaces.h"
#include "docx/model/QdDocxWriteContext.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdTextFileWriter.h"
#include "foundation/QdXMLFileWriter.h"

inline const char* const kFragmentPrefixes[][2] = {
    {"w", kWordNamespace}, {"v", kVMLNamespace}, {"o", kOfficeNamespace}, {"w10", kWordVMLNamespace}};

// The write context attached to the writers of the fragments below; null
// attaches none, and the model's writers then read the context of a writer
// without one. WordOptionsScope sets it for the length of a test; tests write
// fragments on one thread.
inline QdDocxWriteContext* fragmentWriteContext = nullptr;

template <class Writer>
std::string writeFragment(const std::function<void(Writer*)>& write,
                          const std::function<void(Writer*)>& prepare = nullptr) {
    TemporaryFolder folder;
    const std::string path = (folder / "fragment").string();
    {
        QdAutoReleasePoolScope pool;
        QdRef<Writer> writer = QdRef<Writer>::adopt(new Writer(QdString::stringWithUTF8String(path.c_str()), false));
        writer->setAttachment(fragmentWriteContext);
        if (prepare) prepare(writer.get());
        write(writer.get());
        writer->close();
    }
    return readFile(path);
}

inline std::string xmlFragment(const std::function<void(QdXMLFileWriter*)>& write) {
    return writeFragment<QdXMLFileWriter>(write, [](QdXMLFileWriter* writer) {
        for (const auto& binding : kFragmentPrefixes) writer->setPrefix(binding[0], binding[1]);
        writer->pushNamespaceScope();
    });
}

inline std::string htmlFragment(const std::function<void(QdHTMLFileWriter*)>& write) {
    return writeFragment<QdHTMLFileWriter>(write);
}

inline std::string textFragment(const std::function<void(QdTextFileWriter*)>& write) {
    return writeFragment<QdTextFileWriter>(write);
}

// The fragment inside a root element that declares the page part's prefixes.
inline ParsedXML parseFragment(const std::string& fragment) {
    std::string document = "<root";
    for (const auto& binding : kFragmentPrefixes) {
        document += std::string(" xmlns:") + binding[0] + "=\"" + binding[1] + "\"";
    }
    document += ">" + fragment + "</root>";
    return parseXML(document, true);
}

inline ::testing::AssertionResult isWellFormedFragment(const std::string& fragment) {
    ParsedXML parsed = parseFragment(fragment);
    if (parsed.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << parsed.error << " in " << fragment;
}

// The VML shape ids (the id attributes that start with `prefix`) in order.
inline std::vector<std::string> shapeIds(const std::string& xml, const std::string& prefix) {
    std::vector<std::string> ids;
    const std::string start = "id=\"" + prefix;
    for (size_t at = xml.find(start); at != std::string::npos; at = xml.find(start, at + 1)) {
        size_t value = at + 4;
        ids.push_back(xml.substr(value, xml.find('"', value) - value));
    }
    return ids;
}

// The text with every shape id that starts with `prefix` put as prefix "N".
inline std::string withoutShapeNumbers(std::string xml, const std::string& prefix) {
    for (const std::string& id : shapeIds(xml, prefix)) {
        size_t at = xml.find("id=\"" + id + "\"");
        xml.replace(at + 4, id.size(), prefix + "N");
    }
    return xml;
}

// The definition of the text box shape type that each VML text box carries.
inline const std::string kTextBoxShapeType =
    "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
    "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";

// Local names of the fragment's elements in document order.
inline std::vector<std::string> fragmentElementNames(const std::string& fragment) {
    ParsedXML parsed = parseFragment(fragment);
    std::vector<std::string> names;
    for (size_t i = 1; i < parsed.elements.size(); ++i) {
        names.push_back(parsed.elements[i].substr(parsed.elements[i].find('|') + 1));
    }
    return names;
}
