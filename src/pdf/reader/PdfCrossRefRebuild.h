// Rebuilds a damaged cross-reference table by scanning the file line by
// line: objects found at line starts or after an "endobj" (later copies
// win), the last trailer that names a Root, "endstream" positions, and, for
// files made of cross-reference and object streams, the trailer of the last
// cross-reference stream and the objects inside the object streams. A
// trailer whose keyword was damaged is found as the last dictionary that
// names a Root; a file that lost its trailer (a truncated download, most
// often) opens with its last catalog object as Root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

class PdfCrossRefTable;
class PdfObjectValue;

class PdfCrossRefRebuild {
public:
    explicit PdfCrossRefRebuild(PdfCrossRefTable& table) : table_(table) {}

    // Replaces the table's entries; false (with a report) when neither a
    // trailer naming a Root nor a catalog was found.
    bool run();

    // Adds the members of the object streams (numbers in file order) to the
    // table: an object in a stream replaces an entry defined earlier in the
    // file. Needs the document's key when the file is encrypted.
    static void indexObjectStreams(PdfCrossRefTable& table, const std::vector<int>& objectStreams);

private:
    struct ObjectStart {
        int64_t offset;
        int number;
    };

    // Dictionaries naming a Root tried, the last first, when no trailer
    // keyword was found.
    static constexpr size_t kTrailerCandidates = 16;

    void scanLines();
    void takeLine(std::string_view line, int64_t lineStart);
    void takeTrailer(int64_t keywordPosition);
    void takeObjectHeader(std::string_view text, int64_t position);
    void takeObjectsAfterEnd(std::string_view line, int64_t lineStart);
    void noteTrailerCandidate(std::string_view line, int64_t lineStart);
    bool useTrailerWithoutKeyword();
    // The object at an absolute position, read from at most `length` bytes.
    PdfObjectValue readObjectAt(int64_t position, int64_t length);
    static bool namesRoot(const PdfObjectValue& value);
    void findStreamObjects();
    void takeStreamObject(const ObjectStart& object, int64_t length);
    void readObjectStreams();
    void takeCatalogCandidate(const PdfObjectValue& value, int number, int64_t position);
    bool useCatalogAsRoot();

    PdfCrossRefTable& table_;
    // Absolute position of the trailer in use; a later one replaces it.
    int64_t trailerPosition_ = -1;
    std::vector<int> objectStreams_;
    // Absolute positions: the last "<<" seen, and those opened last before
    // a "/Root".
    int64_t openDictionary_ = -1;
    std::deque<int64_t> trailerCandidates_;
    // The last catalog object seen, for a file without a trailer.
    int catalogNumber_ = -1;
    int catalogGeneration_ = 0;
    int64_t catalogPosition_ = -1;
};
