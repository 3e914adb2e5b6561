// ConversionRun: converts the rows of the conversion list one after another.
// It owns the program's one converter and is its delegate. Each row starts on
// the UI thread: its cells give the source, pages, format and password, the
// three settings stores give the options, and the converter works in the
// background. The converter's callbacks only post records to the UI thread,
// which writes the cells, opens the result and starts the next row, so the
// model, the prompts and the settings are touched on the UI thread alone.
//
// A record names its row by the row's id (its "RowIndex" cell) and the run it
// belongs to; it changes the cells only while that row converts in the
// current run, never lowers the percentage shown, and a page record never
// overwrites "Canceling", "Saving", "Success" or "Failed".
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "converter/QdPDFConverterMultiThreadDelegate.h"
#include "foundation/QdRef.h"

class QStandardItemModel;
class QdArray;
class QdDocxPDFExporter;
class QdPDFConverterMultiThread;
class QdPDFOptions;

class ConversionRun : public QObject, public QdPDFConverterMultiThreadDelegate {
    Q_OBJECT

public:
    // The model is not owned and must outlive the run.
    explicit ConversionRun(QStandardItemModel* model, QObject* parent = nullptr);
    // Cancels a running conversion and waits for its thread.
    ~ConversionRun() override;

    // Resets every row to "0%"/"Ready!" and starts converting from row 0 into
    // `outputFolder`, which must be an existing writable folder. Does nothing
    // while a run goes on.
    void start(const QString& outputFolder);
    // Asks the running conversion to stop. True when no run was going on.
    bool cancel();

    bool isConverting() const { return isConverting_; }
    bool isCancelRequested() const { return isCancelRequested_; }
    // Whether the status animation runs: from a row's start to the run's end.
    bool isAnimating() const { return animationTimer_.isActive(); }
    // The "RowIndex" cell of the row being converted; empty when none.
    QString runningRowId() const { return runningRowId_; }

    // Converter callbacks: each posts a record to the UI thread and returns.
    void didStartConversion(QdPDFConverterMultiThread* converter, int32_t status, const char* message) override;
    void didEndConversion(QdPDFConverterMultiThread* converter, bool success, const char* message) override;
    void didConvertPage(QdPDFConverterMultiThread* converter, int32_t pagesDone, int32_t total, bool pageSucceeded,
                        const char* message) override;
    void willSaveDocument(QdPDFConverterMultiThread* converter) override;

signals:
    // The output folder is missing or not writable and the user accepted the
    // message: the option panel opens its folder chooser.
    void outputFolderMissing();
    // The row's page range does not fit its document; the list selects it.
    void rowNeedsAttention(int row);
    // A run started or ended: the Convert button shows its cancel or idle
    // skin.
    void convertingChanged(bool converting);
    // The user's cancel was accepted: the Convert button is disabled until
    // the run ends.
    void cancelRequested();
    // A document was converted into `path` and the user wants results opened.
    void openResult(const QString& path);
    // The run ended; `lastSucceeded` tells how its last document ended.
    void runEnded(bool lastSucceeded);
    // The status animation's frame, 0 ... 5, every 30 ms while a row
    // converts.
    void animationTick(int frame);

protected:
    // Applies the records that the converter's threads posted.
    void customEvent(QEvent* event) override;

private:
    // What a converter callback posts to the UI thread.
    struct Record {
        enum Kind { Started, Page, Saving, Ended };
        Kind kind = Started;
        QString rowId;
        int64_t run = 0;
        int32_t pagesDone = 0;
        int32_t pagesTotal = 1;
        bool succeeded = false;
        QString outputPath;
    };
    class RecordEvent;

    bool startRow(int row);
    // A record with the running row's id and run number, filled in by the
    // converter's thread.
    Record recordFor(Record::Kind kind) const;
    void post(Record record);
    void apply(const Record& record);
    void applyPage(int row, const Record& record);
    void endDocument(int row, const Record& record);
    // Starts the row after `endedRow`, or ends the run.
    void continueAfter(int endedRow, bool succeeded);
    void endRun(bool lastSucceeded);
    void onAnimationTimer();

    QStandardItemModel* const model_;
    QString outputFolder_;
    bool isConverting_ = false;
    bool isCancelRequested_ = false;
    // The converter's threads read these two for their records; the UI
    // thread changes them only while no callback of a conversion is left to
    // come.
    QString runningRowId_;
    // Counts the runs, so that a record of an earlier run is recognised.
    int64_t runNumber_ = 0;
    QTimer animationTimer_;
    int animationTicks_ = 0;

    // The current document's page list, options and exporter. The UI thread
    // makes them before the converter starts; the end callback frees the
    // exporter on the converter's thread, and the rest is replaced by the
    // next document.
    QdRef<QdArray> pageList_;
    std::unique_ptr<QdPDFOptions> options_;
    std::unique_ptr<QdDocxPDFExporter> exporter_;
    // Last: its destruction waits for the conversion, whose end callback
    // still uses the members above.
    std::unique_ptr<QdPDFConverterMultiThread> converter_;
};
