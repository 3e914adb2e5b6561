/*
 * Exports CMaps held by libmupdf as text files below one folder, and ends with the cmapfile that
 * names them. exportAll drives the work: for a CMap name, describe loads it and flattens its
 * usecmap chain into ordered layers, a formatter from CMapText turns the description into text,
 * and write stores it and answers its size. A collection with a UCS2 CMap also goes through
 * unicodeByCid, whose table feeds both the cidToUnicode file and the ToUnicode CMap. The methods
 * share the output folder and one MuPDF context, which the CMap handles need for their release.
 * Failures surface as CMapExportError and end the export.
 */
#include "CMapExporter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Deeper usecmap chains than this mean a loop.
constexpr int kMaxInheritanceDepth = 8;

// Folders and files below the export folder.
const char* const kCMapFolder = "CMap";
const char* const kCidToUnicodeFolder = "CIDToUnicode";
const char* const kToUnicodeFolder = "ToUnicode";

// The order of the codespaces is kept, and `n` becomes the byte length that later decides how many
// hex digits a code gets.
std::vector<CMapCodespace> codespacesOf(const pdf_cmap& cmap) {
    std::vector<CMapCodespace> spaces;
    for (int i = 0; i < cmap.codespace_len; ++i) {
        spaces.push_back({cmap.codespace[i].low, cmap.codespace[i].high, cmap.codespace[i].n});
    }
    return spaces;
}

// The CMap's own ranges as codes of the byte lengths that `codespaces`
// gives them. MuPDF keeps codes as numbers, so a range is cut where it
// leaves a codespace, and a code outside every codespace is never read.
std::vector<CMapCodeRange> layerOf(const pdf_cmap& cmap, const std::vector<CMapCodespace>& codespaces) {
    std::vector<CMapCodeRange> layer;
    // A range that meets several codespaces is added once for each, with that codespace's byte
    // length. The CID moves along with the cut: codes 0x10 to 0x90 from CID 5, in a codespace 0x20
    // to 0x80, become 0x20 to 0x80 from CID 5 + 0x10 = 21.
    const auto add = [&](uint32_t low, uint32_t high, uint32_t cid) {
        for (const CMapCodespace& space : codespaces) {
            const uint32_t from = std::max(low, space.low);
            const uint32_t to = std::min(high, space.high);
            // No overlap with this codespace. The test must come before the split, since `from -
            // low` only makes sense for a real overlap.
            if (from > to) continue;
            for (const CMapCodeRange& piece : splitAtLastByte(from, to, space.bytes, cid + (from - low))) {
                layer.push_back(piece);
            }
        }
    };
    for (int i = 0; i < cmap.rlen; ++i) add(cmap.ranges[i].low, cmap.ranges[i].high, cmap.ranges[i].out);
    for (int i = 0; i < cmap.xlen; ++i) add(cmap.xranges[i].low, cmap.xranges[i].high, cmap.xranges[i].out);
    return layer;
}

// `name` is a std::string, so this compares the text and not the pointers in the list.
bool isListed(const CharacterCollection& collection, const std::string& name) {
    return std::any_of(collection.cmaps.begin(), collection.cmaps.end(),
                       [&](const char* listed) { return name == listed; });
}

// The largest CID that the UCS2 CMap maps.
uint32_t largestCode(const pdf_cmap& cmap) {
    // Starts at 0, so a CMap without entries still gives a table with the one slot for CID 0.
    uint32_t largest = 0;
    for (int i = 0; i < cmap.rlen; ++i) largest = std::max<uint32_t>(largest, cmap.ranges[i].high);
    for (int i = 0; i < cmap.xlen; ++i) largest = std::max(largest, cmap.xranges[i].high);
    for (int i = 0; i < cmap.mlen; ++i) largest = std::max(largest, cmap.mranges[i].low);
    return largest;
}

bool isHighSurrogate(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The first character of a CID's UTF-16 text; a cidToUnicode file holds
// one value per CID. 0 for none or a broken surrogate.
uint32_t firstCharacter(const int* units, int count) {
    // The count is tested first because units[0] is not set when the lookup found nothing.
    if (count < 1 || units[0] < 0) return 0;
    if (isHighSurrogate(units[0])) {
        if (count < 2 || !isLowSurrogate(units[1])) return 0;
        // Each surrogate carries ten bits: D840 DC0B gives 0x10000 + (0x40 << 10) + 0x0B =
        // 0x2000B.
        return 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
    }
    // A low surrogate in first place has no partner and counts as broken. Other values pass
    // unchanged, also those above 0xFFFF that arrive as one number.
    return isLowSurrogate(units[0]) ? 0 : static_cast<uint32_t>(units[0]);
}

}  // namespace

CMapExporter::CMapExporter(std::filesystem::path folder)
    : folder_(std::move(folder)), context_(cmapExportNewContext()) {
    if (!context_) throw CMapExportError("cannot create a MuPDF context");
}

// The handle's deleter keeps the raw context pointer, so a handle must be gone before context_ is.
// The callers keep their handles in local variables, which ensures that.
CMapExporter::CMapHandle CMapExporter::load(const std::string& name) {
    CMapHandle cmap(cmapExportLoadCMap(context_.get(), name.c_str()), CMapDeleter{context_.get()});
    if (!cmap) throw CMapExportError("libmupdf has no CMap '" + name + "'");
    return cmap;
}

// Follows the usecmap chain upwards from `name` until it ends or reaches a CMap that gets a file
// of its own. The result owns its data, so the MuPDF objects can be released on return.
CMapDescription CMapExporter::describe(const CharacterCollection& collection, const char* name) {
    const CMapHandle top = load(name);
    CMapDescription description;
    description.name = name;
    description.registry = collection.registry;
    description.ordering = collection.ordering;
    description.writingMode = top->wmode;
    // Only the top CMap's codespaces are used, also for cutting the ranges of the pieces merged
    // into it. Without any, layerOf would drop every range, hence the check that follows.
    description.codespaces = codespacesOf(*top);
    if (description.codespaces.empty()) throw CMapExportError(std::string("CMap '") + name + "' has no codespace");

    // CMaps that are not listed themselves (MuPDF's shared pieces) are
    // written into the CMap that uses them, below its own ranges.
    std::vector<CMapHandle> parents;
    // `layer` only borrows: it points into `top`, into a CMap reached through it, or into an entry
    // of `parents`. Growing `parents` moves the handles but not the CMaps they own, so the pointer
    // stays valid.
    const pdf_cmap* layer = top.get();
    for (int depth = 0;; ++depth) {
        // Tested before the layer is read: depths 0 to 7 are accepted, and a ninth CMap in the
        // chain throws.
        if (depth == kMaxInheritanceDepth) throw CMapExportError(std::string("usecmap loop in '") + name + "'");
        // CMapCodeRange can hold one CID per code only, so such a CMap is refused instead of being
        // written with entries left out.
        if (layer->mlen > 0) throw CMapExportError(std::string("CMap '") + name + "' maps a code to several CIDs");
        // Inserting at the front puts the farthest ancestor first. If A uses B and B uses C, the
        // layers end up as C, B, A, and A's ranges override the others.
        description.layers.insert(description.layers.begin(), layerOf(*layer, description.codespaces));
        const std::string parent = layer->usecmap_name;
        if (parent.empty()) break;
        // A listed parent is written to its own file, so naming it is enough; going on would copy
        // its ranges into this file as well.
        if (isListed(collection, parent)) {
            description.parent = parent;
            break;
        }
        // A parent that is already attached is followed directly. If only its name is known, it is
        // loaded here, and `parents` keeps it alive while its ranges are read.
        if (layer->usecmap) {
            layer = layer->usecmap;
        } else {
            parents.push_back(load(parent));
            layer = parents.back().get();
        }
    }
    return description;
}

std::vector<uint32_t> CMapExporter::unicodeByCid(const char* ucs2CMap) {
    const CMapHandle cmap = load(ucs2CMap);
    // Indexed by CID, so one slot more than the largest CID: a largest CID of 100 needs 101
    // values. CIDs without a mapping stay in the table as 0.
    std::vector<uint32_t> values(largestCode(*cmap) + 1);
    // More than any mapping MuPDF keeps for one code.
    int units[256];
    for (uint32_t cid = 0; cid < values.size(); ++cid) {
        values[cid] = firstCharacter(units, pdf_lookup_cmap_full(cmap.get(), cid, units));
    }
    return values;
}

uintmax_t CMapExporter::write(const std::filesystem::path& relative, const std::string& text) {
    const std::filesystem::path path = folder_ / relative;
    // `error` keeps create_directories from throwing its own exception type. It is not looked at,
    // because a folder that could not be made shows up as a failed stream below.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, and a write error may only appear then. The stream must
    // therefore be tested after the close.
    file.close();
    if (!file) throw CMapExportError("cannot write " + path.string());
    return text.size();
}

// The paths here must match those that exportAll writes to. For Adobe-GB1 the lines are
// "cidToUnicode Adobe-GB1 /CIDToUnicode/Adobe-GB1" and "cMapDir Adobe-GB1 /CMap/Adobe-GB1"; a
// collection without a UCS2 CMap gets the second only.
std::string CMapExporter::configurationText(const std::vector<CharacterCollection>& collections) const {
    std::string text =
        "# The CMaps and CID-to-Unicode maps of the predefined character collections,\n"
        "# exported from the CMaps built into libmupdf. Each path is relative to the\n"
        "# folder of this file.\n";
    for (const CharacterCollection& collection : collections) {
        const std::string name = collection.name();
        if (collection.ucs2CMap) {
            text += "cidToUnicode " + name + " /" + kCidToUnicodeFolder + "/" + name + "\n";
        }
        text += "cMapDir " + name + " /" + kCMapFolder + "/" + name + "\n";
    }
    text += std::string("toUnicodeDir /") + kToUnicodeFolder + "\n";
    return text;
}

uintmax_t CMapExporter::exportAll(const std::vector<CharacterCollection>& collections) {
    uintmax_t bytes = 0;
    for (const CharacterCollection& collection : collections) {
        const std::filesystem::path cmapFolder = std::filesystem::path(kCMapFolder) / collection.name();
        for (const char* name : collection.cmaps) {
            bytes += write(cmapFolder / name, formatCMapFile(describe(collection, name)));
        }
        if (collection.ucs2CMap) {
            // Computed once and used for both files, so the two agree on the value of each CID.
            const std::vector<uint32_t> unicode = unicodeByCid(collection.ucs2CMap);
            bytes +=
                write(std::filesystem::path(kCidToUnicodeFolder) / collection.name(), formatCidToUnicodeFile(unicode));
            // A font's ToUnicode may inherit the collection's map by name.
            bytes += write(std::filesystem::path(kToUnicodeFolder) / collection.ucs2CMap,
                           formatToUnicodeFile(collection.ucs2CMap, unicode));
        }
    }
    // Last, so that an interrupted export leaves no cmapfile and runs again.
    return bytes + write("cmapfile", configurationText(collections));
}
