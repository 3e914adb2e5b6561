// The converter's callbacks. They run on converter threads: the start on the
// thread that called convertPDF, the page callbacks on the page workers (one
// at a time), the saving and end callbacks on the document's thread.
#pragma once

#include <cstdint>

class QdPDFConverterMultiThread;

class QdPDFConverterMultiThreadDelegate {
public:
    virtual ~QdPDFConverterMultiThreadDelegate() = default;

    // An accepted conversion starts; `status` is always 1 and the message
    // empty.
    virtual void didStartConversion(QdPDFConverterMultiThread* converter, int32_t status, const char* message) = 0;
    // Last callback of a run. The converter is already idle, so the next
    // conversion may be started from here. The message (UTF-8, at most 1023
    // bytes) says why the run failed, and is empty on success; the
    // converter's result() tells the same end as a value.
    virtual void didEndConversion(QdPDFConverterMultiThread* converter, bool success, const char* message) = 0;
    // Once per page taken from the queue, failed and cancelled pages
    // included. `pagesDone` never decreases from one call to the next and
    // reaches `total`, the number of valid pages, when every page is settled.
    virtual void didConvertPage(QdPDFConverterMultiThread* converter, int32_t pagesDone, int32_t total,
                                bool pageSucceeded, const char* message) = 0;
    // Every worker has ended and the output is about to be finished; not
    // called for a cancelled run.
    virtual void willSaveDocument(QdPDFConverterMultiThread* converter) = 0;
};
