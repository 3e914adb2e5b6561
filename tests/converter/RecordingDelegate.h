// A converter delegate for the tests: it records every callback with its
// thread, runs the hooks a test sets, and lets the test wait for the end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/QdPDFConverterMultiThreadDelegate.h"

class RecordingDelegate : public QdPDFConverterMultiThreadDelegate {
public:
    enum Kind { Start, Page, Save, End };
    struct Event {
        Kind kind;
        int pagesDone;
        int total;
        bool succeeded;
        std::string message;
        std::thread::id thread;
    };

    // Hooks, run after the event is recorded; set before the run.
    std::function<void(QdPDFConverterMultiThread*)> onStart;
    std::function<void(QdPDFConverterMultiThread*, int pagesDone, int total)> onPage;
    std::function<void(QdPDFConverterMultiThread*)> onSave;
    std::function<void(QdPDFConverterMultiThread*)> onEnd;

    void didStartConversion(QdPDFConverterMultiThread* converter, int32_t status, const char* message) override {
        record(Start, status, 0, true, message);
        if (onStart) onStart(converter);
    }
    void didEndConversion(QdPDFConverterMultiThread* converter, bool success, const char* message) override {
        if (onEnd) onEnd(converter);
        record(End, 0, 0, success, message);
        ended_.notify_all();
    }
    void didConvertPage(QdPDFConverterMultiThread* converter, int32_t pagesDone, int32_t total, bool succeeded,
                        const char* message) override {
        record(Page, pagesDone, total, succeeded, message);
        if (onPage) onPage(converter, pagesDone, total);
    }
    void willSaveDocument(QdPDFConverterMultiThread* converter) override {
        record(Save, 0, 0, true, "");
        if (onSave) onSave(converter);
    }

    // False when `count` runs have not ended within a minute.
    bool waitForEnds(size_t count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, std::chrono::minutes(1), [&] { return countLocked(End) >= count; });
    }

    std::vector<Event> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    size_t count(Kind kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(kind);
    }
    // The last end event; a failed one when none came.
    Event end() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto event = events_.rbegin(); event != events_.rend(); ++event) {
            if (event->kind == End) return *event;
        }
        return {End, 0, 0, false, "no end", {}};
    }

private:
    void record(Kind kind, int pagesDone, int total, bool succeeded, const char* message) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({kind, pagesDone, total, succeeded, message, std::this_thread::get_id()});
    }
    size_t countLocked(Kind kind) const {
        size_t found = 0;
        for (const Event& event : events_) found += event.kind == kind ? 1 : 0;
        return found;
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<Event> events_;
};
