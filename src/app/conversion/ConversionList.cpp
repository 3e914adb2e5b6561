/*
 * Decides which PDF files enter the conversion list and which rows may leave it. A new path passes
 * a duplicate check, an encoding check, a test read and the PDF check, with a password prompt for
 * files that need one; only then is a row inserted. Everything about a file is kept as cell text
 * in the model, so the duplicate and removal checks read it back from there. Removal goes through
 * canDeleteRow, which holds back rows in conversion.
 */
#include "app/conversion/ConversionList.h"

#include <QFile>
#include <QList>
#include <QStandardItemModel>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/conversion/ConversionColumns.h"
#include "app/settings/ProfileStore.h"
#include "app/ui/Prompts.h"
#include "converter/QdPdfFileCheck.h"

namespace {

const char* const kAlreadyAddedMessage = "You have previously added this file.";
const char* const kNotUtf8Message =
    "The file name can not contain special character, please rename it in English and try again!";
const char* const kUnreadableMessage =
    "Sorry, can't open this file, because the file is unreadable and may not be accessible, or does not exist";
const char* const kUnsupportedMessage =
    "Sorry, can't open this file, because it is ether not a supported file type or the file has been damaged.";

// A file that cannot be read as a PDF at all; the others (encrypted,
// unreadable catalog) go to the password prompt, which tries the file again
// with the password.
bool isUnsupportedFile(QdPdfFileStatus status) {
    return status == QdPdfFileStatus::FileError || status == QdPdfFileStatus::Damaged;
}

// The path as UTF-8; empty when it holds something UTF-8 cannot carry (a
// lone surrogate), which would name another file.
QByteArray utf8Path(const QString& path) {
    // toUtf8 puts a substitute where it cannot encode a character, so decoding the bytes again and
    // comparing reveals the loss.
    QByteArray bytes = path.toUtf8();
    if (QString::fromUtf8(bytes) != path) return {};
    return bytes;
}

// Matches the exact, case-sensitive texts of the status cell, so code that writes that cell must
// use the same spelling.
bool isBusyStatus(const QString& status) {
    return status == QLatin1String("Converting") || status == QLatin1String("Canceling");
}

}  // namespace

// Divides by 1024 once for KB and twice for MB, keeping one decimal: 512 gives "0.5 KB" and
// 1572864 gives "1.5 MB".
QString fileSizeText(qint64 bytes) {
    // QString::number always writes a "." (unlike printf under a German
    // C locale).
    if (bytes > 1024) return QString::number(bytes / 1024.0 / 1024.0, 'f', 1) + QLatin1String(" MB");
    return QString::number(bytes / 1024.0, 'f', 1) + QLatin1String(" KB");
}

// Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole text. For
// "/a/b.pdf" the last slash is at 2 and the name starts at 3.
QString fileNameOfPath(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

ConversionList::ConversionList(QStandardItemModel& model, QWidget* promptParent)
    : model_(model), promptParent_(promptParent) {}

// Each check returns before the model or the counter is touched, so a refused file leaves no trace
// in the list. Refusals show a message here, except a failed password prompt, which returns
// silently.
bool ConversionList::addPDFFile(int row, const QString& path) {
    const QString fileName = fileNameOfPath(path);
    if (isFileAlreadyAdded(path)) {
        prompts().message(promptParent_, path + QLatin1Char('\n') + QLatin1String(kAlreadyAddedMessage),
                          QStringLiteral("Warning"), PromptIcon::Information);
        return false;
    }
    const QByteArray utf8 = utf8Path(path);
    if (utf8.isEmpty()) {
        showError(path, QLatin1String(kNotUtf8Message));
        return false;
    }
    // A named pipe or a device would keep the window waiting on its first
    // read: only a regular file is opened, as only one can be a PDF.
    std::error_code error;
    // The error_code overload makes a missing or inaccessible path return false instead of
    // throwing, so it ends in the same message as a failed open.
    QFile file(path);
    if (!std::filesystem::is_regular_file(std::filesystem::path(utf8.toStdString()), error) ||
        !file.open(QIODevice::ReadOnly)) {
        showError(path, QLatin1String(kUnreadableMessage));
        return false;
    }
    const QString sizeText = fileSizeText(file.size());
    file.close();

    QString pageCount;
    QString password;
    const QdPdfFileCheck check = checkPdfFile(utf8.toStdString());
    if (check.opened()) {
        pageCount = QString::number(check.pageCount);
    } else if (isUnsupportedFile(check.status)) {
        showError(path, QLatin1String(kUnsupportedMessage));
        return false;
    } else {
        // The accepted password and page count come back through the two prompt members, which the
        // next call overwrites, so they are copied at once.
        if (!askPassword(path, fileName, sizeText)) return false;
        pageCount = promptPageCount_;
        password = promptPassword_;
    }
    // Raised before insertRow, which writes the count as the row's id. Removing rows does not
    // lower it, so a later file does not get the id of a deleted row.
    ++addedFileCount_;
    insertRow(row, path, sizeText, pageCount, password);
    return true;
}

// Compares path texts only, so the same file reached by another spelling or through a link counts
// as new.
bool ConversionList::isFileAlreadyAdded(const QString& path) const {
    for (int row = 0; row < model_.rowCount(); ++row) {
        if (cellText(model_, row, FileSrcColumn).trimmed() == path) return true;
    }
    return false;
}

bool ConversionList::canDeleteRow(int row) const {
    if (row < 0 || row >= model_.rowCount()) return false;
    if (isBusyStatus(cellText(model_, row, StatusColumn))) return false;
    // The row with the running id stays even while its status text is not a busy one. An empty
    // running id blocks nothing.
    return runningRowId_.isEmpty() || cellText(model_, row, RowIndexColumn) != runningRowId_;
}

bool ConversionList::deleteRow(int row) {
    if (row < 0 || row >= model_.rowCount()) return false;
    if (!canDeleteRow(row)) {
        // The sound marks a row that exists but may not go; an index out of range fails silently.
        prompts().beep(PromptSound::Stop);
        return false;
    }
    model_.removeRow(row);
    return true;
}

void ConversionList::clearList() {
    // Runs from the bottom because removeRow moves later rows up: going upwards from 0, removing
    // row 0 would put the old row 1 in its place and the loop would skip it. Blocked rows stay,
    // without a sound.
    for (int row = model_.rowCount() - 1; row >= 0; --row) {
        if (canDeleteRow(row)) model_.removeRow(row);
    }
}

bool ConversionList::askPassword(const QString& path, const QString& fileName, const QString& sizeText) {
    // Cleared first so that a refusal cannot leave the previous file's password behind. With no
    // prompt set, the file is refused as well.
    promptPassword_.clear();
    promptPageCount_.clear();
    if (!passwordPrompt_) return false;
    // The prompt fills locals, and the members take them only on acceptance, whatever a refused
    // prompt wrote.
    QString password;
    QString pageCount;
    if (!passwordPrompt_(path, fileName, sizeText, password, pageCount)) return false;
    promptPassword_ = password;
    promptPageCount_ = pageCount;
    return true;
}

void ConversionList::showError(const QString& path, const QString& reason) const {
    prompts().message(promptParent_, path + QLatin1String("\n\n") + reason, QStringLiteral("Error"), PromptIcon::Stop);
}

void ConversionList::insertRow(int row, const QString& path, const QString& sizeText, const QString& pageCount,
                               const QString& password) {
    // Starts with one empty text for each column, so the columns not set below still get an item.
    QStringList texts(ConversionColumnCount);
    texts[FileNameColumn] = fileNameOfPath(path);
    texts[FileSizeColumn] = sizeText;
    texts[PageCountColumn] = pageCount;
    texts[PageRangeColumn] = QStringLiteral("All Pages");
    texts[IndicatorColumn] = QStringLiteral("0%");
    texts[FormatColumn] = profileOutputFormat();
    texts[StatusColumn] = QStringLiteral("Ready!");
    texts[FileSrcColumn] = path;
    texts[PDFPasswordColumn] = password;
    texts[RowIndexColumn] = QString::number(addedFileCount_);
    // The row arrives whole, so a view never sees it half filled.
    QList<QStandardItem*> items;
    for (const QString& text : texts) items.append(new QStandardItem(text));
    // The model takes ownership of the items. Clamping turns a row out of range into the nearest
    // valid place: with 3 rows, -1 inserts at the top and 10 appends at 3.
    model_.insertRow(std::clamp(row, 0, model_.rowCount()), items);
}
