// An exporter for the converter tests: it records every call, fails or
// throws on the pages it is told to, can hold pages back, writes one
// stand-in part file per position and joins the parts in position order,
// passing over skipped positions, into an output file at the end.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "converter/QdPDFExporter.h"

// Page steps may run on several threads at once. mutex_ guards the records and the join, atomics
// count the overlap, and the rendezvous has a lock of its own, so steps waiting there do not hold
// up the other calls. A page step leaves a part under its position, appendFinishedPages moves the
// parts into joined_ in order, and convertPDFEnd writes that text out.
class ScriptedExporter : public QdPDFExporter {
public:
    struct PageCall {
        int pageNumber;
        int position;
        int total;
        std::thread::id thread;
    };

    explicit ScriptedExporter(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The script; set before the run.
    std::set<int> failingPages;
    std::set<int> throwingPages;
    bool failBegin = false;
    bool failEnd = false;
    std::string failure;
    // How long the page step of a page takes.
    std::function<std::chrono::milliseconds(int pageNumber)> pageDelay;
    // Run inside the page step, before its part is written.
    std::function<void(int pageNumber)> onPage;
    // The first `rendezvous` page steps wait until that many run at once
    // (or ten seconds pass), so that the largest overlap shows how many
    // workers ran.
    int rendezvous = 0;

    // The call and its total are recorded even when the script makes it fail. The total also
    // bounds the join, so nothing is appended before this has run.
    bool convertPDFBegin(const QdString* format, const QdString* path, int32_t pageTotal) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++beginCalls_;
        beginTotal_ = pageTotal;
        if (failBegin) return false;
        return QdPDFExporter::convertPDFBegin(format, path, pageTotal);
    }

    bool convertPDFPage(PdfPageObject*, int32_t pageNumber, int32_t position, int32_t total,
                        const QdCancelHandle& cancel) override {
        enterPage({pageNumber, position, total, std::this_thread::get_id()}, cancel);
        // The destructor lowers the count on each way out, the scripted exception and the early
        // return included; a missed decrement would inflate the overlap measured later.
        struct Leave {
            ScriptedExporter* exporter;
            ~Leave() { --exporter->inFlight_; }
        } leave{this};
        meetOthers();
        if (pageDelay) std::this_thread::sleep_for(pageDelay(pageNumber));
        if (onPage) onPage(pageNumber);
        if (throwingPages.count(pageNumber)) throw std::runtime_error("scripted failure");
        // Cancellation is read after the delay and the hook, so a run cancelled during either
        // leaves no part for this page.
        if (failingPages.count(pageNumber) || isCancelled()) return false;
        const std::filesystem::path part = folder_ / ("part-" + std::to_string(position) + ".txt");
        writeFile(part, "page " + std::to_string(pageNumber) + "\n");
        // The part is registered only once its file is complete, so the join cannot pick up a
        // half-written one.
        std::lock_guard<std::mutex> lock(mutex_);
        parts_[position] = part;
        return true;
    }

    // Goes on from the last joined position and stops at the first one that has neither a part nor
    // a skip. With parts 1 and 3 it joins 1 and waits; once 2 is skipped, the next call passes
    // over 2 and joins 3. The result is true also when it only moved past skipped positions.
    bool appendFinishedPages() override {
        std::lock_guard<std::mutex> lock(mutex_);
        bool appended = false;
        while (appended_ < beginTotal_) {
            const int position = appended_ + 1;
            if (skipped_.count(position) == 0) {
                const auto part = parts_.find(position);
                if (part == parts_.end()) break;
                joined_ += readFile(part->second);
            }
            ++appended_;
            appended = true;
        }
        return appended;
    }

    void skipFailedPage(int32_t position) override {
        std::lock_guard<std::mutex> lock(mutex_);
        skipped_.insert(position);
    }

    // Counts parts only, whereas appendedPageCount includes the skipped positions that the join
    // has passed.
    int32_t writtenPageCount() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int32_t>(parts_.size());
    }

    int32_t appendedPageCount() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return appended_;
    }

    // Writes whatever has been joined so far and does not append the rest itself, so
    // appendFinishedPages has to come first. finished_ is set only on success, which keeps
    // output() empty after a failed end.
    bool convertPDFEnd() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++endCalls_;
        if (isCancelled() || failEnd) return false;
        writeFile(folder_ / "output.txt", joined_);
        finished_ = true;
        return true;
    }

    void stopConvertPDF() override { ++stopCalls_; }

    std::string failureMessage() override { return failure; }

    // What happened.
    std::vector<PageCall> pageCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pageCalls_;
    }
    // Lists pages in the order their steps were entered, those that then failed or threw included.
    std::vector<int> convertedPages() {
        std::vector<int> pages;
        for (const PageCall& call : pageCalls()) pages.push_back(call.pageNumber);
        return pages;
    }
    std::set<int> skippedPositions() {
        std::lock_guard<std::mutex> lock(mutex_);
        return skipped_;
    }
    std::string output() const { return finished_ ? readFile(folder_ / "output.txt") : std::string(); }
    int beginCalls() const { return beginCalls_; }
    int beginTotal() const { return beginTotal_; }
    int endCalls() const { return endCalls_; }
    int stopCalls() const { return stopCalls_.load(); }
    int maxInFlight() const { return maxInFlight_.load(); }
    bool sawForeignCancelHandle() const { return foreignCancelHandle_.load(); }
    size_t workerThreads() {
        std::set<std::thread::id> threads;
        for (const PageCall& call : pageCalls()) threads.insert(call.thread);
        return threads.size();
    }

private:
    void enterPage(const PageCall& call, const QdCancelHandle& cancel) {
        // Compares addresses, not state: a page step must be handed this exporter's own handle,
        // and a copy counts as foreign.
        if (&cancel != &cancelHandle()) foreignCancelHandle_ = true;
        const int running = ++inFlight_;
        int largest = maxInFlight_.load();
        // A failed exchange reloads `largest`, so the loop ends as soon as another thread has
        // stored a value at least as high.
        while (running > largest && !maxInFlight_.compare_exchange_weak(largest, running)) {}
        std::lock_guard<std::mutex> lock(mutex_);
        pageCalls_.push_back(call);
    }

    void meetOthers() {
        std::unique_lock<std::mutex> lock(rendezvousMutex_);
        // Arrivals are never reset. With a rendezvous of 3, the first two steps wait, the third
        // releases them, and later ones return here; with 0 no step waits.
        if (++arrivals_ > rendezvous) return;
        rendezvousReached_.notify_all();
        rendezvousReached_.wait_for(lock, std::chrono::seconds(10), [this] { return arrivals_ >= rendezvous; });
    }

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::vector<PageCall> pageCalls_;
    std::map<int, std::filesystem::path> parts_;
    std::set<int> skipped_;
    std::string joined_;
    int appended_ = 0;
    int beginCalls_ = 0;
    int beginTotal_ = 0;
    int endCalls_ = 0;
    bool finished_ = false;
    std::atomic<int> stopCalls_{0};
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
    std::atomic<bool> foreignCancelHandle_{false};
    std::mutex rendezvousMutex_;
    std::condition_variable rendezvousReached_;
    int arrivals_ = 0;
};
