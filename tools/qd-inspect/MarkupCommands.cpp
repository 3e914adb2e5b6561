/*
 * Loads a markup file, prints a summary line and then the elements, and can write the text out
 * again. What went wrong with a file is taken from the result records that loading and writing
 * leave behind. Markup that is not well formed is reported in the summary and does not change the
 * exit status, whereas a file error ends the command with 1.
 */
#include "MarkupCommands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/QdTextUtils.h"
#include "foundation/markup/QdMarkupDocument.h"
#include "foundation/markup/QdMarkupResults.h"

namespace {

std::string utf8(std::u16string_view text) {
    return utf8FromUtf16(text.data(), text.size());
}

}  // namespace

int inspectMarkup(std::span<char*> arguments) {
    const char* input = nullptr;
    const char* output = nullptr;
    // A second file name, an unknown dash word or --save without a value all end in the usage
    // status 2.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!strcmp(arguments[i], "--save") && i + 1 < arguments.size()) {
            output = arguments[++i];
        } else if (!input && arguments[i][0] != '-') {
            input = arguments[i];
        } else {
            return 2;
        }
    }
    if (!input) return 2;

    QdMarkupDocument document;
    const bool wellFormed = document.load(utf16FromUtf8(input));
    // An empty message means that the file could be read, whatever load returned about its form.
    const std::u16string failure = resultValue(document.results(), u"file_error", u"msg");
    if (!failure.empty()) {
        fprintf(stderr, "qd-inspect: %s: %s\n", input, utf8(failure).c_str());
        return 1;
    }
    // The "read" record names the encoding; an empty name is the ANSI code
    // page.
    std::u16string encoding = resultValue(document.results(), u"read", u"encoding");
    if (encoding.empty()) encoding = u"windows-1252";
    printf("markup\twellformed=%d\telements=%d\tencoding=%s\tflags=0x%02X\n", wellFormed ? 1 : 0,
           document.elementCount(), utf8(encoding).c_str(), document.flags());
    // Position 0 stands for no element: it asks for the first one and, when returned, ends the
    // walk.
    for (int32_t position = document.nextInDocumentOrder(0); position != 0;
         position = document.nextInDocumentOrder(position)) {
        printf("%d\t%s\t%s\n", document.element(position).level, escapedLineField(document.tagName(position)).c_str(),
               escapedLineField(document.getElementData(position)).c_str());
    }
    if (!output) return 0;

    std::u16string results;
    uint32_t flags = document.flags();
    if (!QdMarkupDocument::writeTextFile(document.text(), results, utf16FromUtf8(output), flags)) {
        fprintf(stderr, "qd-inspect: %s: %s\n", output, utf8(resultValue(results, u"file_error", u"msg")).c_str());
        return 1;
    }
    return 0;
}
