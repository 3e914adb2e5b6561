#include "CMapText.h"

#include <algorithm>
#include <cstdio>

namespace {

// The reader accepts blocks of any size; other CMap readers expect at most 100.
constexpr size_t kMaxBlockEntries = 100;

std::string hexCode(uint32_t code, int bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "<%0*x>", bytes * 2, static_cast<unsigned>(code));
    return text;
}

void appendBlocks(std::string& out, const std::vector<std::string>& entries, const char* kind) {
    for (size_t start = 0; start < entries.size(); start += kMaxBlockEntries) {
        const size_t end = std::min(entries.size(), start + kMaxBlockEntries);
        out += std::to_string(end - start) + " begin" + kind + "\n";
        for (size_t i = start; i < end; ++i) out += entries[i];
        out += std::string("end") + kind + "\n";
    }
}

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

}  // namespace

std::vector<CMapCodeRange> splitAtLastByte(uint32_t low, uint32_t high, int bytes, uint32_t cid) {
    std::vector<CMapCodeRange> pieces;
    for (uint64_t start = low; start <= high;) {
        const uint32_t end = std::min<uint32_t>(high, static_cast<uint32_t>(start) | 0xFF);
        pieces.push_back({static_cast<uint32_t>(start), end, bytes, cid + static_cast<uint32_t>(start - low)});
        start = uint64_t{end} + 1;
    }
    return pieces;
}

std::string formatCMapFile(const CMapDescription& cmap) {
    std::string out;
    out += "%!PS-Adobe-3.0 Resource-CMap\n";
    out += "%%BeginResource: CMap (" + cmap.name + ")\n";
    out += "%%Title: (" + cmap.name + " " + cmap.registry + " " + cmap.ordering + ")\n";
    out += "%%EndComments\n";
    out += "/CIDInit /ProcSet findresource begin\n";
    out += "12 dict begin\n";
    out += "begincmap\n";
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
    out += "endcmap\n";
    out += "CMapName currentdict /CMap defineresource pop\n";
    out += "end\n";
    out += "end\n";
    out += "%%EndResource\n";
    out += "%%EOF\n";
    return out;
}

std::string formatCidToUnicodeFile(const std::vector<uint32_t>& unicodeByCid) {
    std::string out;
    out.reserve(unicodeByCid.size() * 5);
    char line[16];
    for (uint32_t value : unicodeByCid) {
        std::snprintf(line, sizeof line, "%04X\n", static_cast<unsigned>(value));
        out += line;
    }
    return out;
}
