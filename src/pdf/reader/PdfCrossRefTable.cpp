/*
 * Locates the objects of a PDF by number and loads them. Sections are read from the newest to the
 * oldest, and an entry once set is kept, so the order of reading decides which copy of an object
 * counts; a rebuild by scanning fills the same entries and trailer instead. Loading goes through
 * the entry either to a position in the file or to an object stream, of which the last one parsed
 * is kept. In an encrypted file the key must be installed before objects are loaded, or their
 * strings and streams are read without decryption.
 */
#include "pdf/reader/PdfCrossRefTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "pdf/reader/BaseStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCrossRefRebuild.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfObjectStreamTable.h"
#include "pdf/reader/PdfTokenReader.h"

namespace {

constexpr int kStartXRefWindow = 1024;
constexpr char kStartXRef[] = "startxref";
// The terminating zero is taken off, which leaves the 9 letters to compare.
constexpr int kStartXRefLength = sizeof kStartXRef - 1;
// Object numbers a file may use beyond its size in bytes: small files with
// sparse numbering stay readable, huge claimed sizes cost nothing.
constexpr int64_t kEntrySlack = 65536;
// Offsets above 2^31 arrive as Reals; beyond 2^53 a double is no longer exact.
constexpr double kLargestExactOffset = 9007199254740992.0;

PdfObjectValue nullValue() {
    PdfObjectValue value;
    value.initNull();
    return value;
}

// A non-negative file offset, also when it is too large for an Integer.
bool readOffset(const PdfObjectValue& value, int64_t& offset) {
    if (value.isInteger() && value.integerValue() >= 0) {
        offset = value.integerValue();
        return true;
    }
    const double real = value.realValue();
    // The bound keeps the cast exact and floor refuses fractions: 3000000000.0 is taken, 12.5 and
    // -1.0 are not. On failure the offset is left as it was, so callers set their own value for
    // "none".
    if (value.isReal() && real >= 0 && real < kLargestExactOffset && std::floor(real) == real) {
        offset = static_cast<int64_t>(real);
        return true;
    }
    return false;
}

// Keeps an object stream marked as being parsed for the time it is, also
// when parsing throws.
class ObjectStreamScope {
public:
    ObjectStreamScope(std::vector<int>& inProgress, int number) : inProgress_(inProgress) {
        inProgress_.push_back(number);
    }
    // Scopes nest strictly, so the last number in the list is the one this scope added.
    ~ObjectStreamScope() { inProgress_.pop_back(); }
    ObjectStreamScope(const ObjectStreamScope&) = delete;
    ObjectStreamScope& operator=(const ObjectStreamScope&) = delete;

private:
    std::vector<int>& inProgress_;
};

}  // namespace

PdfCrossRefTable::PdfCrossRefTable() = default;

PdfCrossRefTable::~PdfCrossRefTable() = default;

bool PdfCrossRefTable::initWithStream(BaseStream* baseStream, bool repair) {
    baseStream_ = baseStream;
    start_ = baseStream->getStart();
    // The position at the end serves as the size. It is counted from the beginning of the stream
    // and not from start_, so bounds are checked with start_ added to the offset.
    baseStream->setPos(0, -1);
    fileSize_ = baseStream->position();
    try {
        if (repair) {
            if (!PdfCrossRefRebuild(*this).run()) return fail();
        } else if (!readFromStartXRef()) {
            // A chain that cannot be read ends in an error here without a scan. The scan runs when
            // the caller asks for repair, or when the chain was read but its trailer has no
            // reference as Root.
            return fail();
        } else if (!takeRoot() && !PdfCrossRefRebuild(*this).run()) {
            return fail();
        }
        // Needed after a rebuild, which may have put another trailer in place; after a sound chain
        // it just yields the same Root again.
        if (!takeRoot()) return fail();
    } catch (const std::bad_alloc&) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Cross-reference table too large to be read");
        return fail();
    }
    // The sections were parsed without a resolver because the entries were still incomplete. From
    // here on the trailer can follow references through this table. The dictionary exists, since
    // takeRoot succeeded.
    trailer_.dictionaryValue()->setTable(this);
    return true;
}

bool PdfCrossRefTable::fail() {
    // A false result alone is ambiguous, as readXRef also returns it for a section read before;
    // ok_ is what marks real damage.
    ok_ = false;
    errorCode_ = kDamaged;
    return false;
}

bool PdfCrossRefTable::takeRoot() {
    const PdfDictionaryObject* trailer = trailer_.dictionaryValue();
    if (!trailer) return false;
    PdfObjectValue root;
    // The raw value is taken so that no object is loaded while looking for the Root; a catalog
    // written directly into the trailer is not accepted.
    trailer->rawValueForKey("Root", root);
    if (!root.isRef()) return false;
    rootNumber_ = root.refNumber();
    rootGeneration_ = root.refGeneration();
    return true;
}

bool PdfCrossRefTable::readFromStartXRef() {
    int64_t position = findStartXRef();
    if (position <= 0) return false;
    startXRefPosition_ = position;
    for (;;) {
        SectionLinks links;
        // When the section was read before, ok_ is still true: a chain that leads back into itself
        // simply ends, and the entries gathered so far are used.
        if (!readXRef(position, links)) return ok_;
        // A hybrid file's cross-reference stream holds entries newer than the
        // older sections of the chain, so it is read before them.
        if (!readXRefStreamsNamedBy(links.xrefStream)) return false;
        if (links.previous < 0) return ok_;
        position = links.previous;
    }
}

// Reads the section that a classic trailer names with XRefStm and those that
// each such section names in turn, one after another rather than nested, so
// that a long chain cannot exhaust the stack. Their Prev is not followed.
bool PdfCrossRefTable::readXRefStreamsNamedBy(int64_t position) {
    // Testing here ends a loop quietly, without the warning readXRef would report. On failure the
    // links stay at -1, so ok_ has to be checked to tell damage from the end of the chain.
    while (position >= 0 && !sectionsRead_.contains(position)) {
        SectionLinks links;
        readXRef(position, links);
        if (!ok_) return false;
        position = links.xrefStream;
    }
    return true;
}

// The number after the last "startxref" in the file's last kilobyte; 0 when
// there is none.
int64_t PdfCrossRefTable::findStartXRef() {
    char tail[kStartXRefWindow + 1];
    baseStream_->setPos(kStartXRefWindow, -1);
    const int n = baseStream_->readBlock(reinterpret_cast<uint8_t*>(tail), kStartXRefWindow);
    tail[n] = '\0';
    // Searching backwards finds the last keyword, which belongs to the newest update of the file.
    // With fewer than 9 bytes read the index is negative at once and the result is 0.
    int at = n - kStartXRefLength;
    while (at >= 0 && memcmp(tail + at, kStartXRef, kStartXRefLength) != 0) --at;
    if (at < 0) return 0;
    int i = at + kStartXRefLength;
    while (i < n && PdfTokenReader::isWhiteSpace(static_cast<unsigned char>(tail[i]))) ++i;
    int64_t position = 0;
    for (; i < n && tail[i] >= '0' && tail[i] <= '9'; ++i) {
        // Stops before another digit could overflow: ten times the largest value let through, plus
        // 9, still fits.
        if (position > (INT64_MAX - 9) / 10) break;
        position = position * 10 + (tail[i] - '0');
    }
    return position;
}

std::unique_ptr<PdfObjectParser> PdfCrossRefTable::parserAt(int64_t offset, PdfReferenceResolver* table,
                                                            bool allowStreams) {
    // Offsets written in the file count from start_, so callers pass them unchanged and the
    // addition is made only here.
    std::unique_ptr<BaseStream> stream = baseStream_->makeSubStream(start_ + offset, false, 0, nullValue());
    if (!stream) return nullptr;
    return std::make_unique<PdfObjectParser>(table, std::make_unique<PdfTokenReader>(std::move(stream)), allowStreams);
}

// Reads the section at `position` and tells where it leads; false when the
// section was read before or could not be read (the table is then not ok).
bool PdfCrossRefTable::readXRef(int64_t position, SectionLinks& links) {
    // The position is recorded before anything is parsed, so a section that fails is not tried a
    // second time either.
    if (!sectionsRead_.insert(position).second) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Infinite loop in xref table");
        return false;
    }
    if (position < 0 || start_ + position >= fileSize_) return fail();
    std::unique_ptr<PdfObjectParser> parser = parserAt(position, nullptr, true);
    if (!parser) return fail();
    PdfObjectValue token;
    parser->readObject(token, true);
    // A classic table opens with "xref". Anything else has to be an object header such as "12 0
    // obj" followed by a stream, which holds the section in binary form.
    if (token.isCommand("xref")) return readXRefTable(*parser, links);
    PdfObjectValue generation;
    PdfObjectValue keyword;
    PdfObjectValue stream;
    parser->readObject(generation, true);
    parser->readObject(keyword, true);
    if (!token.isInteger() || !generation.isInteger() || !keyword.isCommand("obj")) return fail();
    parser->readObject(stream);
    if (!stream.isStream()) return fail();
    return readXRefStream(stream, links);
}

bool PdfCrossRefTable::readXRefTable(PdfObjectParser& parser, SectionLinks& links) {
    for (;;) {
        PdfObjectValue first;
        parser.readObject(first, true);
        if (first.isCommand("trailer")) return readTrailer(parser, links);
        PdfObjectValue count;
        parser.readObject(count, true);
        // The last test keeps first + count within an int without overflowing itself, so the later
        // cast of each number loses nothing. With a count of 100, a first number above 2147483547
        // is refused.
        if (!first.isInteger() || !count.isInteger() || first.integerValue() < 0 || count.integerValue() < 0 ||
            first.integerValue() > INT_MAX - count.integerValue()) {
            return fail();
        }
        if (!readXRefSubsection(parser, first.integerValue(), count.integerValue())) return false;
    }
}

bool PdfCrossRefTable::readXRefSubsection(PdfObjectParser& parser, int64_t first, int64_t count) {
    int64_t number = first;
    for (int64_t k = 0; k < count; ++k, ++number) {
        PdfObjectValue offsetToken;
        PdfObjectValue generation;
        PdfObjectValue kind;
        parser.readObject(offsetToken, true);
        parser.readObject(generation, true);
        parser.readObject(kind, true);
        PdfCrossRefEntry entry;
        if (!readOffset(offsetToken, entry.offset) || !generation.isInteger() ||
            !(kind.isCommand("n") || kind.isCommand("f"))) {
            return fail();
        }
        entry.generation = generation.integerValue();
        entry.type = kind.isCommand("n") ? PdfCrossRefEntry::Uncompressed : PdfCrossRefEntry::Free;
        // Some writers number the head of the free list 1 instead of 0.
        if (k == 0 && first == 1 && entry.offset == 0 && entry.generation == 65535 &&
            entry.type == PdfCrossRefEntry::Free) {
            // The loop counts on from here, so the whole subsection moves down by one: a header "1
            // 5" then defines objects 0 to 4 instead of 1 to 5.
            number = 0;
        }
        // An entry already set comes from a newer section and stays. This holds for free entries
        // too, as their offset is no longer -1, so an object deleted by an update does not come
        // back from an older section. Numbers beyond the limit are skipped, but their tokens have
        // been read, which keeps the parser in step.
        if (reserveEntry(number) && !entries_[number].isSet()) setEntry(static_cast<int>(number), entry);
    }
    return true;
}

bool PdfCrossRefTable::readTrailer(PdfObjectParser& parser, SectionLinks& links) {
    PdfObjectValue trailer;
    parser.readObject(trailer);
    const PdfDictionaryObject* dictionary = trailer.dictionaryValue();
    if (!dictionary) return fail();
    PdfObjectValue prev;
    dictionary->rawValueForKey("Prev", prev);
    // A Prev written as a reference, such as "1234 0 R", is taken to mean the offset 1234.
    if (prev.isRef()) {
        links.previous = prev.refNumber();
    } else if (!readOffset(prev, links.previous)) {
        links.previous = -1;
    }
    PdfObjectValue xrefStream;
    dictionary->rawValueForKey("XRefStm", xrefStream);
    if (!readOffset(xrefStream, links.xrefStream)) links.xrefStream = -1;
    // The first trailer read is the newest one; those of older sections only supply links.
    if (trailer_.isNone()) trailer_ = trailer;
    return true;
}

bool PdfCrossRefTable::readXRefStream(const PdfObjectValue& stream, SectionLinks& links) {
    Stream* data = stream.streamValue();
    PdfDictionaryObject* dictionary = data->streamDict();
    if (!dictionary) return fail();
    PdfObjectValue size;
    dictionary->rawValueForKey("Size", size);
    if (!size.isInteger() || size.integerValue() < 0) return fail();
    // Size is only a claim, so the growth is capped by what the file could hold. Entries are added
    // but none are dropped when Size is smaller than the table.
    const int64_t entries = std::min<int64_t>(size.integerValue(), entryLimit());
    if (entries > entryCount()) entries_.resize(static_cast<size_t>(entries));

    PdfObjectValue widthArray;
    dictionary->rawValueForKey("W", widthArray);
    const PdfArrayObject* widthItems = widthArray.arrayValue();
    if (!widthItems || widthItems->count() < 3) return fail();
    int widths[3];
    for (int i = 0; i < 3; ++i) {
        PdfObjectValue width;
        widthItems->rawItemAt(i, width);
        // Eight bytes are the most that the 64-bit value in readField can take without losing the
        // upper ones.
        if (!width.isInteger() || width.integerValue() < 0 || width.integerValue() > 8) return fail();
        widths[i] = width.integerValue();
    }

    // Puts the data back to its beginning; each section then reads on from where the one before it
    // stopped.
    data->restart();
    PdfObjectValue index;
    dictionary->rawValueForKey("Index", index);
    // Sound sections never cover an object twice, so they cover no more
    // entries than the table may hold; overlapping sections stop there.
    int64_t budget = entryLimit();
    // Index holds pairs of first number and count: [0 3 10 2] covers objects 0 to 2 and 10 to 11,
    // and an unpaired last item is ignored. Without an Index, one section runs from 0 up to Size.
    if (const PdfArrayObject* sections = index.arrayValue()) {
        for (int i = 0; i + 1 < sections->count() && budget > 0; i += 2) {
            PdfObjectValue first;
            PdfObjectValue count;
            sections->rawItemAt(i, first);
            sections->rawItemAt(i + 1, count);
            if (!first.isInteger() || !count.isInteger() || first.integerValue() < 0 || count.integerValue() < 0) {
                return fail();
            }
            // With a limit of 70000, two sections of 50000 entries are read as 50000 and 20000,
            // and the loop then ends.
            const int64_t covered = std::min<int64_t>(count.integerValue(), budget);
            budget -= covered;
            if (!readXRefStreamSection(*data, widths, first.integerValue(), covered)) return false;
        }
    } else if (!readXRefStreamSection(*data, widths, 0, std::min<int64_t>(size.integerValue(), budget))) {
        return false;
    }

    PdfObjectValue prev;
    dictionary->rawValueForKey("Prev", prev);
    if (trailer_.isNone()) trailer_.initWithDictionary(dictionary);
    if (!readOffset(prev, links.previous)) links.previous = -1;
    return true;
}

namespace {

// A big-endian field of `width` bytes; false at the end of the data.
bool readField(Stream& stream, int width, uint64_t& value) {
    // A width of 0 reads nothing and yields 0. Two bytes 0x01 and 0x2C give 1 * 256 + 44 = 300.
    value = 0;
    for (int i = 0; i < width; ++i) {
        const int c = stream.readChar();
        if (c < 0) return false;
        value = (value << 8) | static_cast<uint64_t>(c);
    }
    return true;
}

}  // namespace

bool PdfCrossRefTable::readXRefStreamSection(Stream& stream, const int widths[3], int64_t first, int64_t count) {
    for (int64_t number = first; number < first + count; ++number) {
        // Numbers past the limit cannot be kept, and all that follow in this
        // section are past it too.
        if (!reserveEntry(number)) return true;
        // A type field of width 0 is left out of the data, and its entries then count as type 1,
        // Uncompressed.
        uint64_t type = 1;
        uint64_t offset;
        uint64_t generation;
        if ((widths[0] > 0 && !readField(stream, widths[0], type)) || !readField(stream, widths[1], offset) ||
            !readField(stream, widths[2], generation)) {
            return fail();
        }
        // Tested only after the three fields were read, because the stream has to move past this
        // entry even when a newer one is kept.
        if (entries_[number].isSet()) continue;
        if (type > PdfCrossRefEntry::Compressed) return fail();
        PdfCrossRefEntry entry;
        entry.type = static_cast<PdfCrossRefEntry::Type>(type);
        // A plain cast could turn a huge field into a negative offset, even into the -1 that means
        // unset. The clamped value is refused later, when the object is loaded.
        entry.offset = static_cast<int64_t>(std::min<uint64_t>(offset, INT64_MAX));
        entry.generation = static_cast<int>(std::min<uint64_t>(generation, INT_MAX));
        setEntry(static_cast<int>(number), entry);
    }
    return true;
}

int64_t PdfCrossRefTable::entryLimit() const {
    // A file of 10000 bytes may have 75536 entries, numbers 0 to 75535; the format's own maximum
    // applies to large files.
    return std::min(kMaxObjectNumber + 1, fileSize_ + kEntrySlack);
}

bool PdfCrossRefTable::reserveEntry(int64_t number) {
    if (number < 0) return false;
    if (number >= entryLimit()) {
        if (!entryLimitReported_) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Object number {0:ld} is beyond what the file can hold",
                           static_cast<long>(number));
            entryLimitReported_ = true;
        }
        return false;
    }
    if (number < static_cast<int64_t>(entries_.size())) return true;
    // Doubling keeps repeated growth cheap: for object 5000 an empty table goes from 1024 over
    // 2048 and 4096 to 8192 entries. Cutting this to the limit still leaves room for the number,
    // which was checked against it above.
    int64_t size = std::max<int64_t>(static_cast<int64_t>(entries_.size()), 1024);
    while (size <= number) size *= 2;
    entries_.resize(static_cast<size_t>(std::min(size, entryLimit())));
    return true;
}

void PdfCrossRefTable::setEntry(int number, const PdfCrossRefEntry& entry) {
    // There is no bounds check, so reserveEntry must have accepted the number first. Free entries
    // raise the largest number as well.
    entries_[number] = entry;
    largestObjectNumber_ = std::max(largestObjectNumber_, number);
}

const PdfCrossRefEntry* PdfCrossRefTable::entryAt(int number) const {
    if (number < 0 || number >= entryCount()) return nullptr;
    // Points into the vector, so it must not be kept across anything that adds entries.
    return &entries_[number];
}

bool PdfCrossRefTable::getStreamEnd(int64_t position, int64_t& end) const {
    // Takes the first end at or after the position, which requires the list to be in ascending
    // order. With ends at 500 and 900, position 600 gives 900 and position 950 gives false. The
    // list is empty unless the table was rebuilt.
    const auto found = std::lower_bound(streamEnds_.begin(), streamEnds_.end(), position);
    if (found == streamEnds_.end()) return false;
    end = *found;
    return true;
}

void PdfCrossRefTable::loadObject(int number, int generation, PdfObjectValue& out, int recursion) {
    // Set first, so that a free entry, an unknown number or a failure further down leaves null in
    // place of an old value.
    out.initNull();
    if (number < 0 || number >= entryCount()) return;
    const PdfCrossRefEntry entry = entries_[number];
    if (entry.type == PdfCrossRefEntry::Uncompressed) {
        loadUncompressed(number, generation, entry, out, recursion);
    } else if (entry.type == PdfCrossRefEntry::Compressed) {
        loadCompressed(number, entry, out, recursion);
    }
}

// The object under its number whatever generation the reference names: a
// table holds one object per number, and references whose generation went
// wrong (a writer's slip, a damaged digit) still mean it. Strings and
// streams are decrypted under the object's own generation.
void PdfCrossRefTable::loadUncompressed(int number, int generation, const PdfCrossRefEntry& entry, PdfObjectValue& out,
                                        int recursion) {
    if (entry.offset < 0 || entry.offset >= fileSize_ - start_) return;
    std::unique_ptr<PdfObjectParser> parser = parserAt(entry.offset, this, true);
    if (!parser) return;
    PdfObjectValue header[3];
    for (PdfObjectValue& token : header) parser->readObject(token, true);
    // The number in the file must be the one asked for, so a wrong offset that hits another object
    // yields null and not that object.
    if (!header[0].isInteger() || header[0].integerValue() != number || !header[1].isInteger() ||
        !header[2].isCommand("obj")) {
        return;
    }
    const int ownGeneration = header[1].integerValue();
    if (ownGeneration != generation && !generationMismatchReported_) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                       "Object {0:d} is referred to with generation {1:d} instead of {2:d}", number, generation,
                       ownGeneration);
        generationMismatchReported_ = true;
    }
    parser->readObject(out, false, encrypted_ ? &fileKey_ : nullptr, number, ownGeneration, recursion);
}

void PdfCrossRefTable::loadCompressed(int number, const PdfCrossRefEntry& entry, PdfObjectValue& out, int recursion) {
    const int64_t streamNumber = entry.offset;
    // The entry's offset is an object number here. The stream must lie directly in the file; one
    // stored inside another object stream is refused, which rules out streams that contain each
    // other.
    if (streamNumber < 0 || streamNumber >= entryCount() ||
        entries_[streamNumber].type != PdfCrossRefEntry::Uncompressed) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Invalid object stream");
        return;
    }
    // Parsing an object stream can itself load objects. If one of them is listed in the same
    // stream, the parse would start over without end.
    if (isObjectStreamInProgress(static_cast<int>(streamNumber))) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Object stream {0:d} needs its own object {1:d}",
                       static_cast<int>(streamNumber), number);
        return;
    }
    // Only one object stream is kept, which suits runs of objects from the same stream; switching
    // between two streams parses them again each time.
    if (!objectStream_ || objectStream_->number() != streamNumber) {
        objectStream_.reset();
        auto objectStream = std::make_unique<PdfObjectStreamTable>();
        {
            // The new stream stays local while it is parsed, because a nested load may use
            // objectStream_ for another stream in the meantime. It is stored only once complete,
            // and the mark is removed on every way out.
            ObjectStreamScope scope(objectStreamsInProgress_, static_cast<int>(streamNumber));
            if (!objectStream->initWithTable(this, static_cast<int>(streamNumber), recursion)) return;
        }
        objectStream_ = std::move(objectStream);
    }
    objectStream_->objectAt(entry.generation, number, out);
}

bool PdfCrossRefTable::isObjectStreamInProgress(int number) const {
    // The list is only as long as the current nesting of object streams, so a linear search is
    // enough.
    return std::find(objectStreamsInProgress_.begin(), objectStreamsInProgress_.end(), number) !=
           objectStreamsInProgress_.end();
}

void PdfCrossRefTable::installDecryption(int permissionFlags, bool ownerPasswordOk, const uint8_t* fileKey,
                                         int keyLength, int encryptionVersion, int cipherKind) {
    permissionFlags_ = permissionFlags;
    ownerPasswordOk_ = ownerPasswordOk;
    fileKey_.length = std::clamp(keyLength, 0, PdfFileKey::kMaxLength);
    // With a length of 0 nothing is copied, so the key pointer is not touched.
    if (fileKey_.length > 0) memcpy(fileKey_.bytes, fileKey, static_cast<size_t>(fileKey_.length));
    fileKey_.cipherKind = cipherKind;
    encryptionVersion_ = encryptionVersion;
    // Must be set before the indexing below, which loads object streams and needs the key to
    // decrypt them.
    encrypted_ = true;
    if (!objectStreamsToIndex_.empty()) {
        PdfCrossRefRebuild::indexObjectStreams(*this, objectStreamsToIndex_);
        // Cleared so that a second call does not index the same streams again.
        objectStreamsToIndex_.clear();
    }
}

bool PdfCrossRefTable::isPrintAllowed(bool ignoreOwnerPassword) const {
    // The owner password overrides the flags unless the caller asks to ignore it. The initial
    // flags 0xFFFC contain both 0x4 and 0x10, so a document without decryption allows printing and
    // copying.
    return (ownerPasswordOk_ && !ignoreOwnerPassword) || (permissionFlags_ & 0x4);
}

bool PdfCrossRefTable::isCopyAllowed(bool ignoreOwnerPassword) const {
    return (ownerPasswordOk_ && !ignoreOwnerPassword) || (permissionFlags_ & 0x10);
}
