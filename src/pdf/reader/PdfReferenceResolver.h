// What arrays, dictionaries and the object parser need from a document's
// cross-reference table: fetching an object by number and generation, and
// the stream ends that a rebuilt table recorded. PdfCrossRefTable derives
// from it.
#pragma once

#include <cstdint>
#include <vector>

class PdfObjectValue;

class PdfReferenceResolver {
public:
    // Beyond this depth of nested containers and fetches nothing more is
    // built: the object parser cuts deeper arrays and dictionaries off.
    static constexpr int kMaxRecursion = 500;
    // Objects fetched while another is being parsed (a stream Length, an
    // object stream) nest a few levels in sound files.
    static constexpr int kMaxNestedFetches = 32;

    PdfReferenceResolver() = default;
    PdfReferenceResolver(const PdfReferenceResolver&) = delete;
    PdfReferenceResolver& operator=(const PdfReferenceResolver&) = delete;
    virtual ~PdfReferenceResolver();

    // The object, or Null when it cannot be had. An object that is already
    // being fetched further up the current chain (a stream whose Length names
    // the stream itself, or a cycle through several objects), a chain deeper
    // than the limits above, and an allocation failure while loading also
    // give Null, with a report.
    void fetchObject(int number, int generation, PdfObjectValue& out, int recursion);

    // The smallest recorded end of stream data at or after `position`.
    virtual bool getStreamEnd(int64_t position, int64_t& end) const = 0;

    // A search for "endstream" from `position` found none up to the end of
    // the file; later searches from there on need not read the file again.
    void noteNoEndstreamFrom(int64_t position);
    bool knowsNoEndstreamFrom(int64_t position) const { return position >= noEndstreamFrom_; }

protected:
    // Reads the object from the file; called by fetchObject inside its guard.
    virtual void loadObject(int number, int generation, PdfObjectValue& out, int recursion) = 0;

private:
    bool isBeingFetched(int number) const;

    // Object numbers alone: an object is read whatever generation a
    // reference names.
    std::vector<int> fetching_;
    int64_t noEndstreamFrom_ = INT64_MAX;
};
