// The text forms in which the reader reads CMaps and CID-to-Unicode maps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Codes of `bytes` bytes from `low` to `high` that map to consecutive CIDs
// from `cid`. The reader fills a range along the last byte only, so every
// range keeps its other bytes fixed.
struct CMapCodeRange {
    uint32_t low;
    uint32_t high;
    int bytes;
    uint32_t cid;
};

struct CMapCodespace {
    uint32_t low;
    uint32_t high;
    int bytes;
};

struct CMapDescription {
    std::string name;
    std::string registry;
    std::string ordering;
    int writingMode = 0;
    // The CMap it inherits with usecmap; empty for none.
    std::string parent;
    std::vector<CMapCodespace> codespaces;
    // Applied in order, so that a later range overrides an earlier one.
    std::vector<std::vector<CMapCodeRange>> layers;
};

// The ranges of `bytes`-byte codes from `low` to `high` mapping from `cid`
// on, cut wherever a byte other than the last changes.
std::vector<CMapCodeRange> splitAtLastByte(uint32_t low, uint32_t high, int bytes, uint32_t cid);

std::string formatCMapFile(const CMapDescription& cmap);

// One line per CID from 0, each its Unicode value in hexadecimal, 0 for none.
std::string formatCidToUnicodeFile(const std::vector<uint32_t>& unicodeByCid);

// A ToUnicode CMap named `name` that maps each two-byte code, read as a CID,
// to its Unicode value (0 for none), for fonts whose ToUnicode inherits it
// with usecmap.
std::string formatToUnicodeFile(const std::string& name, const std::vector<uint32_t>& unicodeByCid);
