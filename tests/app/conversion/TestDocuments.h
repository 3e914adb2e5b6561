// The documents the desktop program's tests add, convert and unlock. They
// are written with the tests' PDF builder, so that the tests need no file
// from elsewhere; the encrypted one is a copy made with qpdf.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

#include "PdfFileBuilder.h"
#include "TestFiles.h"

// The long document's size: one page worker takes several seconds over it
// even in the optimised build, so a test that cancels a conversion or closes
// the window does it while pages are still being converted.
constexpr int kLongDocumentPages = 1000;
constexpr int kLongDocumentLinesPerPage = 60;

// `pageCount` pages, each showing "Page N".
inline std::string shortDocument(int pageCount) {
    return pagesOfText(pageCount, "");
}

inline std::string longDocument() {
    return pagesOfContent(kLongDocumentPages, [](int page) {
        std::string content = "BT /F1 10 Tf 12 TL 50 760 Td";
        for (int line = 1; line <= kLongDocumentLinesPerPage; ++line)
            content += " (Line " + std::to_string(line) + " of page " + std::to_string(page) +
                       ", long enough to fill most of the width of the page) '";
        return content + " ET";
    });
}

// Writes the document at `path` (throwing when it cannot, which fails the
// test); `path`.
inline QString writeDocument(const QString& path, const std::string& bytes) {
    writeFile(path.toStdString(), bytes);
    return path;
}

// Writes an AES-256 copy of `source` that "user" opens, and "owner" as its
// owner. QProcess::execute's result: 0 once written, negative when qpdf
// could not be run.
inline int writeEncryptedCopy(const QString& source, const QString& target) {
    return QProcess::execute(QStringLiteral("qpdf"),
                             {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                              QStringLiteral("256"), QStringLiteral("--"), source, target});
}
