/*
 * Builds binary property lists byte by byte and checks what readFromBuffer makes of them. Small
 * encoders produce markers, payloads and references, and bplist joins the objects behind the
 * magic, noting where each starts, then adds the offset table and the trailer. Objects refer to
 * each other by their index in the list given to bplist, so inserting one renumbers those after
 * it. The tests take values from read or readOne and the exact message of a refusal from errorOf.
 * Damaged documents come from false counts or from patching the finished bytes.
 */
#include "foundation/plist/Plist.h"
#include "foundation/plist/PlistBinaryReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace plist_binary_reader_test {

namespace {

using namespace Plist;
using Bytes = std::vector<uint8_t>;

// Writes the low `size` bytes of the value, most significant first: 300 in 2 bytes becomes 0x01
// 0x2C. A value too large for the size loses its high bytes without notice, and a size of 0
// appends nothing.
void appendBigEndian(Bytes& out, uint64_t value, size_t size) {
    for (size_t i = size; i-- > 0;) {
        // Shifting a 64-bit value by 64 or more is undefined, so places beyond the eighth byte are
        // filled with zeros instead.
        out.push_back(i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0);
    }
}

Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// The marker of a data, string, array or dict object with its count, the
// count in the marker's low nibble when it fits, else in an integer after it.
Bytes counted(uint8_t kind, uint64_t count) {
    // The nibble value 15 announces a count that follows, so 14 is the largest that fits here. A
    // count of 300 for kind 0x4 gives 0x4F 0x13 and then eight bytes ending in 0x01 0x2C. Nothing
    // compares the count with the payload, which lets tests claim a false one.
    if (count < 15) return {static_cast<uint8_t>(kind << 4 | count)};
    Bytes out{static_cast<uint8_t>(kind << 4 | 0x0F), 0x13};
    appendBigEndian(out, count, 8);
    return out;
}

Bytes ascii(const std::string& text) {
    return counted(0x5, text.size()) + Bytes(text.begin(), text.end());
}

// The numbers are indexes of objects in the list given to bplist. refSize must equal the layout's
// refSize, or the reader would split the bytes at the wrong places.
Bytes references(std::initializer_list<uint64_t> numbers, size_t refSize = 1) {
    Bytes out;
    for (uint64_t number : numbers) appendBigEndian(out, number, refSize);
    return out;
}

Bytes array(std::initializer_list<uint64_t> items) {
    return counted(0xA, items.size()) + references(items);
}

// The key references come first, then the value references, paired by position. The count is taken
// from the keys alone, so both lists need the same length for a well-formed object.
Bytes dict(std::initializer_list<uint64_t> keys, std::initializer_list<uint64_t> values) {
    return counted(0xD, keys.size()) + references(keys) + references(values);
}

Bytes real64(double value) {
    Bytes out{0x23};
    appendBigEndian(out, std::bit_cast<uint64_t>(value), 8);
    return out;
}

Bytes date(double secondsSince2001) {
    Bytes out{0x33};
    appendBigEndian(out, std::bit_cast<uint64_t>(secondsSince2001), 8);
    return out;
}

struct Layout {
    uint8_t offsetSize = 1;
    uint8_t refSize = 1;
};

// A bplist00 document: the objects in order (object 0 is the top), the
// offset table and the trailer.
Bytes bplist(const std::vector<Bytes>& objects, Layout layout = {}) {
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> offsets;
    for (const Bytes& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const uint64_t tableOffset = out.size();
    // With 1-byte entries an object starting beyond 255 would get a truncated offset, so larger
    // documents need a wider offsetSize.
    for (uint64_t offset : offsets) appendBigEndian(out, offset, layout.offsetSize);
    // The trailer is 32 bytes: 6 zeros, the two sizes, then the object count, the top object's
    // index and the table position in 8 bytes each. Tests that patch a document count back from
    // its end by this size.
    out.insert(out.end(), 6, 0);
    out.push_back(layout.offsetSize);
    out.push_back(layout.refSize);
    appendBigEndian(out, objects.size(), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

// Overwrites the trailer's offset-table position.
Bytes withTableOffset(Bytes document, uint64_t tableOffset) {
    for (int i = 0; i < 8; ++i) {
        document[document.size() - 1 - i] = static_cast<uint8_t>(tableOffset >> (8 * i));
    }
    return document;
}

Object read(const Bytes& document) {
    Object out;
    readFromBuffer(document.data(), static_cast<int64_t>(document.size()), out);
    return out;
}

Object readOne(const Bytes& object) {
    return read(bplist({object}));
}

std::string errorOf(const Bytes& document) {
    try {
        read(document);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(PlistBinary, ScalarObjects) {
    EXPECT_TRUE(objectCast<Boolean>(readOne({0x09})));
    EXPECT_FALSE(objectCast<Boolean>(readOne({0x08})));

    // The marker's low nibble is the exponent of the byte count: 0x10 means 1 byte, 0x13 means 2^3
    // = 8.
    const std::pair<Bytes, Integer> integers[] = {
        {{0x10, 0xFF}, 255},
        {{0x11, 0xFF, 0xFE}, 65534},
        {{0x12, 0xFF, 0xFF, 0xFF, 0xFF}, 4294967295},  // 4 bytes are zero-extended
        {{0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {{0x13, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<Integer>::min()},
        {Bytes{0x14, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB} + Bytes(7, 0) + Bytes{5},
         5},  // of 16 bytes the low 8 count
    };
    for (const auto& [object, value] : integers) {
        EXPECT_EQ(objectCast<Integer>(readOne(object)), value) << int{object[0]};
    }

    EXPECT_EQ(objectCast<Real>(readOne(real64(1.5))), 1.5);
    EXPECT_EQ(objectCast<Real>(readOne({0x22, 0x3F, 0xC0, 0x00, 0x00})), 1.5);

    // 978307200 seconds lie between 1970 and 2001. For -0.5 the shift gives 978307199.5, cut to
    // 978307199; cutting before the shift would give 978307200. For -978307200.5 the sum is -0.5,
    // which becomes 0, where rounding down would give -1.
    const std::pair<double, int64_t> dates[] = {
        {0.0, 978307200},  {-978307200.0, 0},
        {0.75, 978307200}, {-0.5, 978307199},          // truncated toward zero after the shift to 1970
        {-978307200.5, 0}, {648045005.0, 1626352205},  // 2021-07-15T12:30:05Z
    };
    for (const auto& [seconds, expected] : dates) {
        const Object value = readOne(date(seconds));
        EXPECT_EQ(objectCast<Date>(value).secondsSince1970(), expected) << seconds;
    }
}

TEST(PlistBinary, DataAndStrings) {
    const Bytes twenty(20, 'x');
    EXPECT_EQ(objectCast<String>(readOne(Bytes{0x5F, 0x10, 0x14} + twenty)), std::string(20, 'x'));
    EXPECT_EQ(objectCast<String>(readOne(ascii("Arial"))), "Arial");
    EXPECT_EQ(objectCast<String>(readOne({0x50})), "");
    EXPECT_EQ(objectCast<Data>(readOne(Bytes{0x43, 0, 0xFF, 7})), (Data{0, 0xFF, 7}));
    EXPECT_EQ(objectCast<Data>(readOne(counted(0x4, 300) + Bytes(300, 9))), Data(300, 9));

    // "é", then U+1F600 as a surrogate pair, then a lone high surrogate.
    const Bytes unicode = Bytes{0x64, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00, 0xD8, 0x00};
    // The count 4 in 0x64 is of 16-bit units, not bytes or characters: E9, the two halves of the
    // pair and the lone half. The lone one comes out as U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(objectCast<String>(readOne(unicode)), "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(PlistBinary, ArraysAndDictionaries) {
    // Object 1 is shared: by both items of the array and as a key.
    const Object top = read(bplist({
        dict({1, 2, 6}, {5, 4, 3}),
        ascii("b"),
        Bytes{0x61, 0x00, 0x61},  // "a" as UTF-16
        array({1, 1, 7}),
        {0x09},
        {0x10, 0x02},
        ascii("b"),  // a second "b": the later value wins
        {0xA0},
    }));
    const Dictionary& dictionary = objectCast<Dictionary>(top);
    ASSERT_EQ(dictionary.size(), 2u);
    // Key "b" comes first with object 5, the integer 2, and then as object 6 with the array. The
    // cast succeeds only if the later pair replaced the earlier.
    const Array& items = objectCast<Array>(dictionary.at("b"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(objectCast<String>(items[0]), "b");
    EXPECT_EQ(objectCast<String>(items[1]), "b");
    EXPECT_TRUE(objectCast<Array>(items[2]).empty());
    EXPECT_TRUE(objectCast<Boolean>(dictionary.at("a")));

    Dictionary out;
    const Bytes document = bplist({dict({1}, {2}), ascii("k"), {0x10, 0x07}});
    readDictionaryFromBuffer(document.data(), static_cast<int64_t>(document.size()), out);
    EXPECT_EQ(objectCast<Integer>(out.at("k")), 7);
}

TEST(PlistBinary, WideOffsetsAndReferences) {
    std::vector<Bytes> objects{counted(0xA, 300)};
    for (uint64_t i = 1; i <= 300; ++i) {
        // The array is reached by index each time because push_back may move the objects and leave
        // a kept reference dangling.
        objects[0] = objects[0] + references({i}, 2);
        objects.push_back({0x10, static_cast<uint8_t>(i)});
    }
    // The array alone takes 10 + 600 bytes, and there are 301 objects, so neither offsets nor
    // references fit in one byte.
    const Object top = read(bplist(objects, {.offsetSize = 2, .refSize = 2}));
    const Array& items = objectCast<Array>(top);
    ASSERT_EQ(items.size(), 300u);
    EXPECT_EQ(objectCast<Integer>(items[299]), 300 % 256);
}

// Written by an independent writer: a dict of every type, shared strings and
// nested containers, 1-byte references.
const Bytes kForeignDocument = {
    0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xdd, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
    0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1d, 0x55, 0x61, 0x73,
    0x63, 0x69, 0x69, 0x64, 0x00, 0x63, 0x00, 0x61, 0x00, 0x66, 0x00, 0xe9, 0x55, 0x73, 0x6d, 0x61, 0x6c, 0x6c, 0x56,
    0x6d, 0x65, 0x64, 0x69, 0x75, 0x6d, 0x55, 0x6c, 0x61, 0x72, 0x67, 0x65, 0x58, 0x6e, 0x65, 0x67, 0x61, 0x74, 0x69,
    0x76, 0x65, 0x54, 0x72, 0x65, 0x61, 0x6c, 0x53, 0x79, 0x65, 0x73, 0x52, 0x6e, 0x6f, 0x54, 0x77, 0x68, 0x65, 0x6e,
    0x55, 0x62, 0x79, 0x74, 0x65, 0x73, 0x54, 0x6c, 0x69, 0x73, 0x74, 0x55, 0x65, 0x6d, 0x70, 0x74, 0x79, 0x5d, 0x41,
    0x72, 0x69, 0x61, 0x6c, 0x20, 0x52, 0x65, 0x67, 0x75, 0x6c, 0x61, 0x72, 0x66, 0x00, 0xe9, 0x00, 0x74, 0x00, 0xe9,
    0x00, 0x20, 0xd8, 0x3d, 0xde, 0x00, 0x10, 0xc8, 0x12, 0x00, 0x01, 0x11, 0x70, 0x13, 0x00, 0x00, 0x00, 0x01, 0x2a,
    0x05, 0xf2, 0x00, 0x13, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0x23, 0x3f, 0xe8, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x09, 0x08, 0x33, 0x41, 0xc3, 0x50, 0x30, 0xe6, 0x80, 0x00, 0x00, 0x4f, 0x10, 0x14, 0x00, 0x01, 0x02,
    0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0xa3, 0x0e,
    0x0e, 0x1a, 0xa2, 0x1b, 0x1c, 0x10, 0x01, 0x10, 0x02, 0xd0, 0x08, 0x23, 0x29, 0x32, 0x38, 0x3f, 0x45, 0x4e, 0x53,
    0x57, 0x5a, 0x5f, 0x65, 0x6a, 0x70, 0x7e, 0x8b, 0x8d, 0x92, 0x9b, 0xa4, 0xad, 0xae, 0xaf, 0xb8, 0xcf, 0xd3, 0xd6,
    0xd8, 0xda, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1e, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xdb,
};

TEST(PlistBinary, ReadsADocumentOfAnotherWriter) {
    const Object top = read(kForeignDocument);
    const Dictionary& d = objectCast<Dictionary>(top);
    ASSERT_EQ(d.size(), 13u);
    EXPECT_EQ(objectCast<String>(d.at("ascii")), "Arial Regular");
    EXPECT_EQ(objectCast<String>(d.at("caf\xC3\xA9")), "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(objectCast<Integer>(d.at("small")), 200);
    EXPECT_EQ(objectCast<Integer>(d.at("medium")), 70000);
    EXPECT_EQ(objectCast<Integer>(d.at("large")), 5000000000);
    EXPECT_EQ(objectCast<Integer>(d.at("negative")), -2);
    EXPECT_EQ(objectCast<Real>(d.at("real")), 0.75);
    EXPECT_TRUE(objectCast<Boolean>(d.at("yes")));
    EXPECT_FALSE(objectCast<Boolean>(d.at("no")));
    EXPECT_EQ(objectCast<Date>(d.at("when")).secondsSince1970(), 1626352205);
    Data bytes(20);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(objectCast<Data>(d.at("bytes")), bytes);
    const Array& list = objectCast<Array>(d.at("list"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(objectCast<String>(list[1]), "Arial Regular");
    EXPECT_EQ(objectCast<Integer>(objectCast<Array>(list[2]).at(1)), 2);
    EXPECT_TRUE(objectCast<Dictionary>(d.at("empty")).empty());
}

TEST(PlistBinary, MarkerAndKeyErrors) {
    // 0x20 and 0x24 ask for reals of 2^0 = 1 and 2^4 = 16 bytes. In the 0x5F case the count should
    // be an integer object, but 0x23 is a real's marker. The date -1e19 is finite, yet below the
    // roughly -9.2e18 that a signed 64-bit count of seconds can hold.
    const std::pair<Bytes, std::string> cases[] = {
        {{0x00}, "Plist: null byte encountered, unsure how to parse"},
        {{0x0F}, "Plist: fill byte encountered, unsure how to parse"},
        {{0x05}, "Plist: unknown header 5"},
        {{0x0C}, "Plist: unknown header 12"},
        {{0x80, 0x00}, "This type is not supported"},
        {{0x70}, "This type is not supported"},
        {{0x91}, "This type is not supported"},
        {{0xB0}, "This type is not supported"},
        {{0xC0}, "This type is not supported"},
        {{0xE0}, "This type is not supported"},
        {{0xF0}, "This type is not supported"},
        {{0x20, 0x00}, "Plist: real of 1 bytes not supported"},
        {{0x24, 0x00}, "Plist: real of 16 bytes not supported"},
        {date(std::nan("")), "Plist: date out of range"},
        {date(1e300), "Plist: date out of range"},
        {date(-1e19), "Plist: date out of range"},
        {{0x5F, 0x23, 0x00}, "Plist: count is not an integer"},
    };
    for (const auto& [object, message] : cases) {
        EXPECT_EQ(errorOf(bplist({object})), message) << int{object[0]};
    }
    EXPECT_EQ(errorOf(bplist({dict({1}, {2}), {0x10, 0x01}, {0x09}})),
              "Error parsing dictionary.  Key can't be parsed as a string");
    EXPECT_EQ(errorOf(bplist({dict({1}, {2}), array({}), {0x09}})),
              "Error parsing dictionary.  Key can't be parsed as a string");
}

// The area readable for objects ends where the offset table starts, not at the end of the
// document. The integer 0x13 0x01 0x02 shows it: the table and trailer behind it could supply the
// six missing bytes, yet the read is refused.
TEST(PlistBinary, EveryReadOutsideTheDataIsRefused) {
    // huge / 2 + 1 is 2^63, and twice that wraps to 0 in 64 bits. A check made on the wrapped
    // product would accept the count, so the limit has to be tested without overflow.
    const uint64_t huge = std::numeric_limits<uint64_t>::max();
    Bytes pastObjects = bplist({{0x09}});
    // This document has 42 bytes: 8 of magic, 1 of object, 1 offset entry and 32 of trailer. The
    // entry is therefore 33 from the end, at index 9, which is where the table begins.
    pastObjects[pastObjects.size() - 33] = 9;  // the one offset entry, now at the table itself
    Bytes intoTrailer = bplist({{0x09}});
    intoTrailer[intoTrailer.size() - 33] = 200;
    const Bytes cases[] = {
        Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x09},  // no trailer
        withTableOffset(bplist({{0x09}}), 10 + 32),           // table past the trailer
        withTableOffset(bplist({{0x09}}), huge),
        withTableOffset(bplist({{0x09}}), uint64_t{1} << 63),
        withTableOffset(bplist({{0x09}}), 9 + 1),  // empty table: no object 0
        pastObjects,
        intoTrailer,
        bplist({array({5})}),          // reference beyond the table
        bplist({{0x13, 0x01, 0x02}}),  // integer cut short
        bplist({{0x1F}}),              // 2^15 bytes of integer
        bplist({{0x23, 0x3F}}),        // real cut short
        bplist({{0x33, 0x00}}),        // date cut short
        bplist({{0x45, 'a'}}),         // data cut short
        bplist({counted(0x5, huge)}),
        bplist({{0x5F}}),                      // count's integer missing
        bplist({{0x5F, 0x13, 0x00}}),          // count's integer cut short
        bplist({counted(0x6, huge / 2 + 1)}),  // 2 x count overflows
        bplist({counted(0x6, 3) + Bytes{0, 'a', 0, 'b', 0}}),
        bplist({counted(0xA, huge)}),
        bplist({counted(0xA, huge), {0x09}}, {.offsetSize = 1, .refSize = 8}),
        bplist({counted(0xD, huge / 2 + 1) + references({1, 1}), {0x09}}),
        bplist({array({3}), ascii("k"), {0x09}, {0xD2, 1, 1, 2}}),  // values cut short
    };
    for (const Bytes& document : cases) {
        EXPECT_EQ(errorOf(document), "Out of bounds getRange") << testing::PrintToString(document);
    }
}

TEST(PlistBinary, ZeroSizedEntriesAreRefused) {
    EXPECT_EQ(errorOf(bplist({{0x09}}, {.offsetSize = 0, .refSize = 1})), "Plist: offset table entries of 0 bytes");
    EXPECT_EQ(errorOf(bplist({array({0, 0})}, {.offsetSize = 1, .refSize = 0})), "Plist: object references of 0 bytes");
}

// Sharing an object is allowed, as ArraysAndDictionaries shows; only one that contains itself is
// refused. It is therefore not enough to know that an object was seen before. In the last case 0
// leads to 1, 1 to 2 and 2 back to 1, so comparing with the top alone would miss it.
TEST(PlistBinary, ReferenceCyclesAreRefused) {
    const std::vector<Bytes> cycles[] = {
        {array({0})},                                 // an array holding itself
        {dict({1}, {2}), ascii("k"), array({1, 0})},  // through a dict's value
        {array({1}), dict({1}, {2}), {0x09}},         // a dict as its own key
        {array({1}), array({2}), array({1})},         // a cycle below the top
    };
    for (const auto& objects : cycles) {
        EXPECT_EQ(errorOf(bplist(objects)), "Plist: object reference cycle");
    }
}

// A chain of `levels` arrays, each holding the next, around one true.
Bytes nestedArrays(uint64_t levels) {
    std::vector<Bytes> objects;
    for (uint64_t i = 0; i < levels; ++i) objects.push_back(Bytes{0xA1} + references({i + 1}, 2));
    objects.push_back({0x09});
    // At 60000 levels the arrays take 3 bytes each, about 180000 in all, which is too much for
    // 2-byte offsets, while the highest reference, 60000, still fits in 2 bytes.
    return bplist(objects, {.offsetSize = 4, .refSize = 2});
}

// A chain of exactly kMaxNestingDepth arrays is accepted and one more is refused; the true at the
// centre doesn't count as a level. The long chain checks that reading stops with an error instead
// of recursing to the end and exhausting the stack.
TEST(PlistBinary, NestingIsBounded) {
    EXPECT_EQ(errorOf(nestedArrays(kMaxNestingDepth)), "(no error)");
    EXPECT_EQ(errorOf(nestedArrays(kMaxNestingDepth + 1)), "Plist: containers nested too deeply");
    EXPECT_EQ(errorOf(nestedArrays(60000)), "Plist: containers nested too deeply");
}

TEST(PlistBinary, SharedReferencesCannotExpandWithoutBound) {
    // Each array holds the next one twice: 2^60 values from a few hundred bytes.
    std::vector<Bytes> objects;
    // Object i names object i + 1 twice, down to the data at index 60. There is no cycle, so a
    // limit on the total output has to stop it. The last offset is 8 + 60 x 3 = 188, which still
    // fits the default 1-byte entries.
    for (uint64_t i = 0; i < 60; ++i) objects.push_back(array({i + 1, i + 1}));
    objects.push_back(counted(0x4, 1000) + Bytes(1000, 0));
    EXPECT_EQ(errorOf(bplist(objects)), "Plist: binary plist expands beyond its size limit");
}

TEST(PlistBinary, GetRangeChecksBothEnds) {
    const Bytes bytes{1, 2, 3, 4};
    EXPECT_EQ(getRange(bytes, 1, 2), (Bytes{2, 3}));
    EXPECT_EQ(getRange(bytes, 4, 0), Bytes{});
    EXPECT_EQ(getRange(bytes, 0, 4), bytes);
    // With these values index + size would overflow int64_t, so the check can't simply add them.
    const int64_t max = std::numeric_limits<int64_t>::max();
    for (const auto& [index, size] :
         {std::pair<int64_t, int64_t>{3, 2}, {5, 0}, {-1, 1}, {0, -1}, {max, max}, {1, max}}) {
        EXPECT_THROW(
            {
                try {
                    getRange(bytes, index, size);
                } catch (const Error& error) {
                    // The message is checked here and the exception rethrown, because EXPECT_THROW
                    // would otherwise see none and fail.
                    EXPECT_STREQ(error.what(), "Out of bounds getRange");
                    throw;
                }
            },
            Error);
    }
}

}  // namespace

}  // namespace plist_binary_reader_test
