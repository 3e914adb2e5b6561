// The rows of the conversion list: adding a PDF file (with its password when
// it needs one), and removing rows. The rows live only in the list's model;
// this class keeps what belongs to the list as a whole: the number of files
// added since start, which gives every row its id, and the id of the row the
// current run converts.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QStandardItemModel;
class QWidget;

// The size text of a file of `bytes` bytes: above 1024 bytes "%.1f MB" of
// bytes / 1024 / 1024, else "%.1f KB" of bytes / 1024; the decimal point is
// a "." whatever the locale.
QString fileSizeText(qint64 bytes);

// The part of the path after its last "/", the whole path without one.
QString fileNameOfPath(const QString& path);

class ConversionList {
public:
    // Asks for the password of an encrypted file. On true, `password` opens
    // the file and `pageCount` is its page count as a decimal text; false
    // means the user cancelled.
    using PasswordPrompt = std::function<bool(const QString& path, const QString& fileName, const QString& sizeText,
                                              QString& password, QString& pageCount)>;

    // `model` is the list's model (see makeConversionListModel) and must
    // outlive this object; `promptParent` is the window messages belong to.
    explicit ConversionList(QStandardItemModel& model, QWidget* promptParent = nullptr);

    QStandardItemModel& model() const { return model_; }
    // Without a prompt every encrypted file is refused as if cancelled.
    void setPasswordPrompt(PasswordPrompt prompt) { passwordPrompt_ = std::move(prompt); }

    // Opens the PDF at `path` and inserts its row at `row` (kept within
    // 0 .. row count). False, after telling the user why unless the
    // password prompt was cancelled, when no row was inserted. The path is
    // stored whole: it names the file.
    bool addPDFFile(int row, const QString& path);
    // True when a row's source path, trimmed, is `path` (case counts).
    bool isFileAlreadyAdded(const QString& path) const;
    int addedFileCount() const { return addedFileCount_; }

    // The "RowIndex" id of the row the current run converts; empty while no
    // run is going on. That row stays whatever its status says.
    void setRunningRowId(const QString& rowId) { runningRowId_ = rowId; }
    const QString& runningRowId() const { return runningRowId_; }

    // False for a row that is converting, canceling or the running row, and
    // for a row that does not exist.
    bool canDeleteRow(int row) const;
    // Deletes the row when it may be deleted; otherwise sounds the stop beep
    // (for an existing row) and returns false.
    bool deleteRow(int row);
    // Deletes every row that may be deleted, silently.
    void clearList();

private:
    bool askPassword(const QString& path, const QString& fileName, const QString& sizeText);
    void showError(const QString& path, const QString& reason) const;
    void insertRow(int row, const QString& path, const QString& sizeText, const QString& pageCount,
                   const QString& password);

    QStandardItemModel& model_;
    QWidget* promptParent_;
    PasswordPrompt passwordPrompt_;
    // What the last finished prompt returned.
    QString promptPassword_;
    QString promptPageCount_;
    int addedFileCount_ = 0;
    QString runningRowId_;
};
