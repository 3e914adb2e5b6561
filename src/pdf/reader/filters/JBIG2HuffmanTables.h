// The fifteen standard Huffman tables of JBIG2, B.1 to B.15, as the coding
// standard lists them: each line's range and prefix with its code, ordered
// by prefix length so that `JBIG2HuffmanReader::decodeValue` reads them as
// they are. Upper-range lines have range length 32; lower-range lines carry
// the lower-range mark. Each table ends with its end-of-table line.
//
// Constants: streams on several threads read them without locks.
#pragma once

#include "pdf/reader/filters/JBIG2HuffmanReader.h"

namespace JBIG2HuffmanTables {

// Standard table B.`number`, 1 to 15; null for any other number.
const JBIG2HuffmanLine* standardTable(int number);

extern const JBIG2HuffmanLine tableB1[];
extern const JBIG2HuffmanLine tableB2[];
extern const JBIG2HuffmanLine tableB3[];
extern const JBIG2HuffmanLine tableB4[];
extern const JBIG2HuffmanLine tableB5[];
extern const JBIG2HuffmanLine tableB6[];
extern const JBIG2HuffmanLine tableB7[];
extern const JBIG2HuffmanLine tableB8[];
extern const JBIG2HuffmanLine tableB9[];
extern const JBIG2HuffmanLine tableB10[];
extern const JBIG2HuffmanLine tableB11[];
extern const JBIG2HuffmanLine tableB12[];
extern const JBIG2HuffmanLine tableB13[];
extern const JBIG2HuffmanLine tableB14[];
extern const JBIG2HuffmanLine tableB15[];

}  // namespace JBIG2HuffmanTables
