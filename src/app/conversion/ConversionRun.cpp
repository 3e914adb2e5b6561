#include "app/conversion/ConversionRun.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/conversion/ConversionColumns.h"
#include "app/settings/OcrOptionValues.h"
#include "app/settings/OpenAfterConversion.h"
#include "app/settings/PreferencesValues.h"
#include "app/settings/WordOptionValues.h"
#include "app/ui/Prompts.h"
#include "converter/QdDocxPDFExporter.h"
#include "converter/QdPDFConverterMultiThread.h"
#include "converter/QdPageRange.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdString.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Qt's event queue hands each record from a converter thread to the UI thread
// under locks that ThreadSanitizer cannot see, as Qt is not built with it.
// These two marks tell it that what the posting thread wrote before the post
// is visible to the handler.
void markHandedOver([[maybe_unused]] void* queue) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(queue);
#endif
}

void markTakenOver([[maybe_unused]] void* queue) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(queue);
#endif
}

constexpr int kAnimationIntervalMs = 30;
constexpr int kAnimationFrames = 6;
// Output file names keep at most this many characters of the source's name.
constexpr int kMaxOutputNameLength = 128;

const QString kReady = QStringLiteral("Ready!");
const QString kConverting = QStringLiteral("Converting");
const QString kCompleted = QStringLiteral("Completed");
const QString kCanceling = QStringLiteral("Canceling");
const QString kSaving = QStringLiteral("Saving");
const QString kSuccess = QStringLiteral("Success");
const QString kFailed = QStringLiteral("Failed");

QdString* qdText(const QString& text) {
    return QdString::stringWithUTF8String(text.toUtf8().constData());
}

// The number of an "Indicator" text such as "45%"; 0 for an empty cell.
int shownPercent(const QString& indicator) {
    QString digits = indicator;
    digits.remove(QLatin1Char('%'));
    return digits.trimmed().toInt();
}

// Writes a row's progress cells together and announces them in one
// dataChanged, so that a view or a recorder never sees the new percentage
// beside the old status word.
void setProgressCells(QStandardItemModel& model, int row, const QString& indicator, const QString& status,
                      const QString* fileDes = nullptr) {
    const bool unchanged = cellText(model, row, IndicatorColumn) == indicator &&
                           cellText(model, row, StatusColumn) == status &&
                           (!fileDes || cellText(model, row, FileDesColumn) == *fileDes);
    if (unchanged) return;
    {
        const QSignalBlocker blocker(model);
        setCellText(model, row, IndicatorColumn, indicator);
        setCellText(model, row, StatusColumn, status);
        if (fileDes) setCellText(model, row, FileDesColumn, *fileDes);
    }
    const int lastColumn = fileDes ? FileDesColumn : StatusColumn;
    emit model.dataChanged(model.index(row, IndicatorColumn), model.index(row, lastColumn));
}

// The source's file name without its extension, cut to its first 128
// characters when longer than 128 bytes, never inside a surrogate pair.
QString outputBaseName(const QString& sourcePath) {
    QString name = QFileInfo(sourcePath).completeBaseName();
    if (name.toUtf8().size() <= kMaxOutputNameLength || name.size() <= kMaxOutputNameLength) return name;
    int length = kMaxOutputNameLength;
    if (name.at(length - 1).isHighSurrogate()) --length;
    return name.left(length);
}

QString pageRangeMessage(const QString& sourcePath, int pageCount) {
    return QStringLiteral(
               "\"%1\", %2 Pages \n\nYou may filled in the error page range value, E.g. 1,5,3-12, and the "
               "max page number is %2!")
        .arg(QFileInfo(sourcePath).fileName())
        .arg(pageCount);
}

// A fresh option record from the three settings stores, read now.
std::unique_ptr<QdPDFOptions> makeConversionOptions() {
    PreferencesValues preferences;
    preferences.loadSettings();
    std::unique_ptr<QdPDFOptions> options = preferences.makePDFOptions();
    if (options->isOCREnabled) {
        OcrOptionValues ocr;
        ocr.loadSettings();
        options->ocrOptions = ocr.makeOCROptions();
    }
    WordOptionValues word;
    word.loadSettings();
    options->wordOptions = word.makeWordOptions();
    return options;
}

}  // namespace

ConversionRun::ConversionRun(QStandardItemModel* model, QObject* parent)
    : QObject(parent), model_(model), converter_(std::make_unique<QdPDFConverterMultiThread>(this)) {
    animationTimer_.setInterval(kAnimationIntervalMs);
    connect(&animationTimer_, &QTimer::timeout, this, &ConversionRun::onAnimationTimer);
}

ConversionRun::~ConversionRun() {
    // Waits here, while every member the callbacks use is still alive; the
    // records they post are dropped with this object.
    converter_.reset();
}

void ConversionRun::start(const QString& outputFolder) {
    if (isConverting_) return;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QString empty;
        setProgressCells(*model_, row, QStringLiteral("0%"), kReady, &empty);
    }
    const QFileInfo folder(outputFolder);
    if (!folder.isDir() || !folder.isWritable()) {
        const PromptAnswer answer = prompts().message(
            nullptr,
            QStringLiteral("The output folder does not exist. Please reselect an output folder and try again!"),
            QStringLiteral("Warning"), PromptIcon::Information);
        if (answer == PromptAnswer::Accepted) emit outputFolderMissing();
        return;
    }
    outputFolder_ = outputFolder;
    ++runNumber_;
    isConverting_ = true;
    isCancelRequested_ = false;
    emit convertingChanged(true);
    if (model_->rowCount() > 0 && startRow(0)) return;
    endRun(false);
}

bool ConversionRun::cancel() {
    if (!isConverting_) return true;
    converter_->stopConversionIfNeed();
    if (isCancelRequested_) return false;
    isCancelRequested_ = true;
    animationTimer_.stop();
    const int row = rowWithId(*model_, runningRowId_);
    if (row >= 0) setProgressCells(*model_, row, QStringLiteral("10%"), kCanceling);
    emit cancelRequested();
    return false;
}

bool ConversionRun::startRow(int row) {
    QdAutoReleasePoolScope pool;
    const QString source = cellText(*model_, row, FileSrcColumn);
    const int pageCount = cellText(*model_, row, PageCountColumn).toInt();
    std::vector<int32_t> pages;
    if (parsePageRange(cellText(*model_, row, PageRangeColumn).toUtf8().constData(), pages, pageCount) !=
        QdPageRangeAccepted) {
        emit rowNeedsAttention(row);
        prompts().message(nullptr, pageRangeMessage(source, pageCount), QGuiApplication::applicationDisplayName(),
                          PromptIcon::Stop);
        return false;
    }
    pageList_ = QdRef<QdArray>::retain(pageListWithPages(pages));
    options_ = makeConversionOptions();

    const QString format = cellText(*model_, row, FormatColumn);
    const QString password = cellText(*model_, row, PDFPasswordColumn);
    const QString outputPath = outputFolder_ + QLatin1Char('/') + outputBaseName(source) + QLatin1Char('.') + format;

    exporter_ = std::make_unique<QdDocxPDFExporter>();
    exporter_->options = options_.get();
    runningRowId_ = cellText(*model_, row, RowIndexColumn);
    // The converter points the shared conversion context at the options
    // itself once it accepts the document.
    converter_->convertPDF(exporter_.get(), qdText(source), password.isEmpty() ? nullptr : qdText(password),
                           pageList_.get(), qdText(format), qdText(outputPath)->uniqueFilePath(), options_.get());
    return true;
}

ConversionRun::Record ConversionRun::recordFor(Record::Kind kind) const {
    Record record;
    record.kind = kind;
    record.rowId = runningRowId_;
    record.run = runNumber_;
    return record;
}

// A posted record. The event queue owns it and frees it on the UI thread, so
// that nothing of a record is shared with the thread that made it.
class ConversionRun::RecordEvent : public QEvent {
public:
    explicit RecordEvent(Record record) : QEvent(eventType()), record(std::move(record)) {}
    static Type eventType() {
        static const Type type = static_cast<Type>(registerEventType());
        return type;
    }
    const Record record;
};

void ConversionRun::post(Record record) {
    auto* event = new RecordEvent(std::move(record));
    markHandedOver(this);
    QCoreApplication::postEvent(this, event);
}

void ConversionRun::customEvent(QEvent* event) {
    // Before the event is read at all: a converter thread made it.
    markTakenOver(this);
    if (event->type() != RecordEvent::eventType()) return;
    apply(static_cast<RecordEvent*>(event)->record);
}

void ConversionRun::didStartConversion(QdPDFConverterMultiThread*, int32_t, const char*) {
    post(recordFor(Record::Started));
}

void ConversionRun::didConvertPage(QdPDFConverterMultiThread*, int32_t pagesDone, int32_t total, bool pageSucceeded,
                                   const char*) {
    Record record = recordFor(Record::Page);
    record.pagesDone = pagesDone;
    record.pagesTotal = std::max(total, 1);
    record.succeeded = pageSucceeded;
    post(std::move(record));
}

void ConversionRun::willSaveDocument(QdPDFConverterMultiThread* converter) {
    Record record = recordFor(Record::Saving);
    record.outputPath = QString::fromUtf8(converter->outputPath()->UTF8String());
    post(std::move(record));
}

void ConversionRun::didEndConversion(QdPDFConverterMultiThread* converter, bool success, const char*) {
    // An unfinished document goes with its work folder before the row says
    // how the document ended.
    exporter_.reset();
    Record record = recordFor(Record::Ended);
    record.succeeded = success;
    if (converter->outputPath()) record.outputPath = QString::fromUtf8(converter->outputPath()->UTF8String());
    post(std::move(record));
}

void ConversionRun::apply(const Record& record) {
    if (!isConverting_ || record.run != runNumber_ || record.rowId != runningRowId_) return;
    const int row = rowWithId(*model_, record.rowId);
    if (record.kind == Record::Ended) {
        endDocument(row, record);
        return;
    }
    if (row < 0) return;
    const QString status = cellText(*model_, row, StatusColumn);
    switch (record.kind) {
        case Record::Started:
            // A cancel may come before the start is shown.
            if (status == kCanceling) break;
            setProgressCells(*model_, row, QStringLiteral("1%"), kConverting);
            if (!isCancelRequested_ && !animationTimer_.isActive()) animationTimer_.start();
            break;
        case Record::Page:
            applyPage(row, record);
            break;
        case Record::Saving:
            if (status != kCanceling)
                setProgressCells(*model_, row, QStringLiteral("99%"), kSaving, &record.outputPath);
            break;
        case Record::Ended:
            break;
    }
}

void ConversionRun::applyPage(int row, const Record& record) {
    const QString status = cellText(*model_, row, StatusColumn);
    if (status == kCanceling || status == kSaving || status == kSuccess || status == kFailed) return;
    // 100 % is left to the saved document: a finished last page shows 99 %,
    // as saving does, so the percentage never goes back.
    const double percent = std::clamp(100.0 * record.pagesDone / record.pagesTotal, 1.0, 99.0);
    const int shown = static_cast<int>(std::lround(percent));
    if (shown < shownPercent(cellText(*model_, row, IndicatorColumn))) return;
    const QString word = record.pagesDone < record.pagesTotal ? kConverting : (record.succeeded ? kCompleted : kFailed);
    setProgressCells(*model_, row, QStringLiteral("%1%").arg(shown), word);
}

void ConversionRun::endDocument(int row, const Record& record) {
    if (row < 0) {
        // The row went while its document ended: nothing is left to show it.
        endRun(false);
        return;
    }
    if (record.succeeded) {
        setProgressCells(*model_, row, QStringLiteral("100%"), kSuccess, &record.outputPath);
        int32_t openAfterConversion = 1;
        reloadOpenAfterConversion(openAfterConversion);
        if (openAfterConversion) emit openResult(record.outputPath);
    } else {
        setProgressCells(*model_, row, QStringLiteral("0%"), kFailed);
    }
    continueAfter(row, record.succeeded);
}

void ConversionRun::continueAfter(int endedRow, bool succeeded) {
    const int next = endedRow + 1;
    if (!isCancelRequested_ && next < model_->rowCount() && startRow(next)) return;
    endRun(succeeded);
}

void ConversionRun::endRun(bool lastSucceeded) {
    animationTimer_.stop();
    animationTicks_ = 0;
    isConverting_ = false;
    isCancelRequested_ = false;
    runningRowId_.clear();
    emit convertingChanged(false);
    if (lastSucceeded) prompts().beep(PromptSound::Asterisk);
    emit runEnded(lastSucceeded);
}

void ConversionRun::onAnimationTimer() {
    ++animationTicks_;
    emit animationTick(animationTicks_ % kAnimationFrames);
}
