/*
 * Turns CMap descriptions and CID-to-Unicode tables into text, without touching files or MuPDF.
 * The two CMap formatters build on the same helpers: a head and a tail frame the resource, entries
 * are first collected as finished lines, and appendBlocks then wraps them in counted begin/end
 * blocks. The output grows in one string that is passed along, so the order of the calls is the
 * order in the file. splitAtLastByte stands apart: it prepares ranges for a description before
 * anything is formatted.
 */
#include "CMapText.h"

#include <algorithm>
#include <cstdio>

namespace {

// The reader accepts blocks of any size; other CMap readers expect at most 100.
constexpr size_t kMaxBlockEntries = 100;

// The digit count shows the code's byte length, so leading zeros matter: 0x20 is "<20>" with one
// byte and "<0020>" with two. The buffer has ample room for four bytes, which take ten characters
// and the terminator.
std::string hexCode(uint32_t code, int bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "<%0*x>", bytes * 2, static_cast<unsigned>(code));
    return text;
}

// Each entry must bring its own newline. 250 entries give blocks of 100, 100 and 50; an empty list
// writes nothing, not even an empty block.
void appendBlocks(std::string& out, const std::vector<std::string>& entries, const char* kind) {
    for (size_t start = 0; start < entries.size(); start += kMaxBlockEntries) {
        const size_t end = std::min(entries.size(), start + kMaxBlockEntries);
        out += std::to_string(end - start) + " begin" + kind + "\n";
        for (size_t i = start; i < end; ++i) out += entries[i];
        out += std::string("end") + kind + "\n";
    }
}

// Sorts a layer into ranges and single codes, so all of its ranges are written before its single
// codes. The order between layers is kept, as the caller appends them one by one.
void appendLayer(std::string& out, const std::vector<CMapCodeRange>& layer) {
    std::vector<std::string> ranges;
    std::vector<std::string> singles;
    for (const CMapCodeRange& range : layer) {
        const std::string cid = std::to_string(range.cid) + "\n";
        if (range.low == range.high) {
            singles.push_back(hexCode(range.low, range.bytes) + " " + cid);
        } else {
            ranges.push_back(hexCode(range.low, range.bytes) + " " + hexCode(range.high, range.bytes) + " " + cid);
        }
    }
    appendBlocks(out, ranges, "cidrange");
    appendBlocks(out, singles, "cidchar");
}

void appendCodespaces(std::string& out, const std::vector<CMapCodespace>& codespaces) {
    std::vector<std::string> entries;
    for (const CMapCodespace& space : codespaces) {
        entries.push_back(hexCode(space.low, space.bytes) + " " + hexCode(space.high, space.bytes) + "\n");
    }
    appendBlocks(out, entries, "codespacerange");
}

// The resource's header up to its "begincmap"; no title line when `title`
// is empty.
void appendResourceHead(std::string& out, const std::string& name, const std::string& title) {
    out += "%!PS-Adobe-3.0 Resource-CMap\n";
    out += "%%BeginResource: CMap (" + name + ")\n";
    if (!title.empty()) out += "%%Title: (" + title + ")\n";
    out += "%%EndComments\n";
    out += "/CIDInit /ProcSet findresource begin\n";
    out += "12 dict begin\n";
    out += "begincmap\n";
}

void appendResourceTail(std::string& out) {
    out += "endcmap\n";
    out += "CMapName currentdict /CMap defineresource pop\n";
    out += "end\n";
    out += "end\n";
    out += "%%EndResource\n";
    out += "%%EOF\n";
}

// A Unicode value as the UTF-16 hex string a ToUnicode CMap maps to.
std::string utf16Hex(uint32_t value) {
    if (value < 0x10000) return hexCode(value, 2);
    // The offset's upper and lower ten bits go into the two surrogates. For 0x2000B the offset is
    // 0x1000B, which gives 0xD840 and 0xDC0B, written as "<d840dc0b>".
    const uint32_t offset = value - 0x10000;
    char text[16];
    std::snprintf(text, sizeof text, "<%04x%04x>", 0xD800 + (offset >> 10), 0xDC00 + (offset & 0x3FF));
    return text;
}

}  // namespace

std::vector<CMapCodeRange> splitAtLastByte(uint32_t low, uint32_t high, int bytes, uint32_t cid) {
    std::vector<CMapCodeRange> pieces;
    // `start` has 64 bits so that the step past a `high` of 0xFFFFFFFF ends the loop instead of
    // wrapping to 0. With `low` above `high` the result is empty.
    for (uint64_t start = low; start <= high;) {
        // Setting the low eight bits gives the last code with the same leading bytes. Codes 0x81F0
        // to 0x8310 from CID 500 become 81F0-81FF from 500, 8200-82FF from 516 and 8300-8310 from
        // 772.
        const uint32_t end = std::min<uint32_t>(high, static_cast<uint32_t>(start) | 0xFF);
        pieces.push_back({static_cast<uint32_t>(start), end, bytes, cid + static_cast<uint32_t>(start - low)});
        start = uint64_t{end} + 1;
    }
    return pieces;
}

std::string formatCMapFile(const CMapDescription& cmap) {
    std::string out;
    appendResourceHead(out, cmap.name, cmap.name + " " + cmap.registry + " " + cmap.ordering);
    // Stands before the CMap's own ranges, so that these override what is inherited.
    if (!cmap.parent.empty()) out += "/" + cmap.parent + " usecmap\n";
    out += "/CIDSystemInfo 2 dict dup begin\n";
    out += "  /Registry (" + cmap.registry + ") def\n";
    out += "  /Ordering (" + cmap.ordering + ") def\n";
    out += "end def\n";
    out += "/CMapName /" + cmap.name + " def\n";
    out += "/CMapType 1 def\n";
    out += "/WMode " + std::to_string(cmap.writingMode) + " def\n";
    appendCodespaces(out, cmap.codespaces);
    for (const std::vector<CMapCodeRange>& layer : cmap.layers) appendLayer(out, layer);
    appendResourceTail(out);
    return out;
}

std::string formatCidToUnicodeFile(const std::vector<uint32_t>& unicodeByCid) {
    std::string out;
    // Four digits and a newline per CID. This is an estimate only: a value above 0xFFFF takes more
    // digits, and the string then grows by itself.
    out.reserve(unicodeByCid.size() * 5);
    char line[16];
    for (uint32_t value : unicodeByCid) {
        std::snprintf(line, sizeof line, "%04X\n", static_cast<unsigned>(value));
        out += line;
    }
    return out;
}

// Runs of CIDs with consecutive Unicode values become bfrange entries;
// a run stays within one high byte and within the Basic Multilingual Plane,
// so that every range counts up in its last byte and in one UTF-16 unit.
std::string formatToUnicodeFile(const std::string& name, const std::vector<uint32_t>& unicodeByCid) {
    std::vector<std::string> ranges;
    std::vector<std::string> singles;
    for (uint32_t cid = 0; cid < unicodeByCid.size();) {
        const uint32_t value = unicodeByCid[cid];
        uint32_t last = cid;
        // `last` moves on while the next CID has the next value. The test of its low byte ends a
        // run at CIDs such as 0x00FF. Values 0x20, 0x21, 0x22 for CIDs 1 to 3 give the one entry
        // "<0001> <0003> <0020>".
        while (value != 0 && value < 0x10000 && last + 1 < unicodeByCid.size() && ((last + 1) & 0xFF) != 0 &&
               unicodeByCid[last + 1] == value + (last + 1 - cid) && unicodeByCid[last + 1] < 0x10000) {
            ++last;
        }
        // A CID with value 0 gets no entry at all. Its run never grows, so the loop steps over it
        // by one.
        if (value != 0 && last > cid) {
            ranges.push_back(hexCode(cid, 2) + " " + hexCode(last, 2) + " " + utf16Hex(value) + "\n");
        } else if (value != 0) {
            singles.push_back(hexCode(cid, 2) + " " + utf16Hex(value) + "\n");
        }
        cid = last + 1;
    }
    std::string out;
    appendResourceHead(out, name, "");
    out += "/CMapName /" + name + " def\n";
    out += "/CMapType 2 def\n";
    // CIDs are written as two-byte codes throughout, so one codespace covers them.
    appendCodespaces(out, {{0, 0xFFFF, 2}});
    appendBlocks(out, ranges, "bfrange");
    appendBlocks(out, singles, "bfchar");
    appendResourceTail(out);
    return out;
}
