/*
 * Creates the process-wide record on first use and deletes it on reset, with an atomic pointer for
 * quick reads and a mutex for changes.
 */
#include "docx/model/QdConversionContext.h"

#include <atomic>
#include <mutex>

#include "foundation/QdArray.h"
#include "foundation/QdDictionary.h"

namespace {

std::atomic<QdConversionContext*> sharedRecord{nullptr};
// Guards making and forgetting the record. Readers on page workers only load
// the pointer, so they pay no lock.
std::mutex sharedRecordMutex;

}  // namespace

QdConversionContext::QdConversionContext()
    : dictionary(QdRef<QdDictionary>::adopt(new QdDictionary())), array(QdRef<QdArray>::adopt(new QdArray())) {}

QdConversionContext* QdConversionContext::sharedContext() {
    if (QdConversionContext* context = sharedRecord.load(std::memory_order_acquire)) return context;
    std::lock_guard<std::mutex> lock(sharedRecordMutex);
    // Looks again under the lock, since another thread may have made the record while this one
    // waited; otherwise two would be made.
    QdConversionContext* context = sharedRecord.load(std::memory_order_relaxed);
    if (!context) {
        context = new QdConversionContext();
        sharedRecord.store(context, std::memory_order_release);
    }
    return context;
}

void QdConversionContext::resetSharedContext() {
    std::lock_guard<std::mutex> lock(sharedRecordMutex);
    // The pointer is cleared before the record is deleted; deleting null does nothing.
    delete sharedRecord.exchange(nullptr, std::memory_order_acq_rel);
}
