/*
 * Checks the value type Object, its Date, and the behaviour of the read functions around the two
 * formats. Objects are built from plain C++ values and taken out again with objectCast, which
 * answers a wrong type with null for pointers and with bad_obj_cast for references. Dates are
 * compared as seconds since 1970 while TimeZoneScope changes the time zone of the process. The
 * read tests use short inputs to see which reader is chosen and what becomes of the output
 * argument.
 */
#include "foundation/plist/Plist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace plist_value_test {

namespace {

using namespace Plist;

TEST(PlistObject, PointerCastFindsOnlyTheExactHeldType) {
    // The int32_t is held as an Integer. Casts compare the held type and don't convert, so asking
    // for a Real gives null even though 7 could be written as one.
    Object number(int32_t{7});
    ASSERT_NE(objectCast<Integer>(&number), nullptr);
    EXPECT_EQ(*objectCast<Integer>(&number), 7);
    EXPECT_EQ(objectCast<Real>(&number), nullptr);
    EXPECT_EQ(objectCast<Boolean>(&number), nullptr);

    Object empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.type(), typeid(void));
    EXPECT_EQ(objectCast<Integer>(&empty), nullptr);
    EXPECT_EQ(objectCast<Integer>(static_cast<Object*>(nullptr)), nullptr);
}

TEST(PlistObject, ReferenceCastRaisesBadObjCastForAnotherType) {
    Object text("abc");
    EXPECT_EQ(objectCast<String>(text), "abc");
    EXPECT_THROW(objectCast<Data>(text), bad_obj_cast);
    EXPECT_THROW(objectCast<String>(Object()), bad_obj_cast);
}

TEST(PlistObject, EachOfTheEightTypesKeepsItsValue) {
    // The string literal must be held as a String. A pointer converts to bool by a standard
    // conversion, which the language prefers to building a std::string, so constructors without
    // one for const char* could yield a Boolean.
    const Object values[] = {Dictionary{{"k", Object(true)}},
                             Array{Object(1.5)},
                             "text",
                             Data{1, 2, 3},
                             Date(42),
                             2.25,
                             Object(int64_t{-9}),
                             false};
    EXPECT_EQ(objectCast<Dictionary>(values[0]).size(), 1u);
    EXPECT_EQ(objectCast<Real>(objectCast<Array>(values[1]).at(0)), 1.5);
    EXPECT_EQ(objectCast<String>(values[2]), "text");
    EXPECT_EQ(objectCast<Data>(values[3]), (Data{1, 2, 3}));
    EXPECT_EQ(objectCast<Date>(values[4]).secondsSince1970(), 42);
    EXPECT_EQ(objectCast<Real>(values[5]), 2.25);
    EXPECT_EQ(objectCast<Integer>(values[6]), -9);
    EXPECT_FALSE(objectCast<Boolean>(values[7]));
}

TEST(PlistObject, CopiesAreDeepAndIndependent) {
    Object original(Array{Object("a"), Object(Dictionary{{"x", Object(1)}})});
    Object copy = original;
    // Both changes are made inside nested containers, so a copy that shared its contents with the
    // original would show them there.
    objectCast<String>(objectCast<Array>(copy)[0]) = "changed";
    objectCast<Dictionary>(objectCast<Array>(copy)[1])["y"] = Object(2);

    const Array& kept = objectCast<Array>(original);
    EXPECT_EQ(objectCast<String>(kept[0]), "a");
    EXPECT_EQ(objectCast<Dictionary>(kept[1]).size(), 1u);

    copy = original;
    EXPECT_EQ(objectCast<String>(objectCast<Array>(copy)[0]), "a");
    Object moved = std::move(copy);
    EXPECT_EQ(objectCast<Array>(moved).size(), 2u);
}

// Sets TZ for one test and puts the previous value back.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        // The text is copied at once because setenv may invalidate the pointer that getenv
        // returned.
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ. The setting belongs to the whole process, so no
        // other thread should use local time meanwhile.
        tzset();
    }
    ~TimeZoneScope() {
        if (previous_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", previous_.c_str(), 1);
        }
        tzset();
    }

private:
    std::string previous_;
};

struct DateCase {
    int32_t month, day, year, hour, minute, second;
    int64_t expected;
};

TEST(PlistDate, SetReadsTheFieldsAsUtcInEveryTimeZone) {
    // In the last case day 0 of March is February 28, and hour 24 makes it March 1, 59 days into
    // 2001: 978307200 + 59 x 86400 = 983404800.
    const DateCase cases[] = {
        {1, 1, 2001, 0, 0, 0, 978307200},     {1, 1, 1970, 0, 0, 0, 0},
        {12, 31, 1969, 23, 59, 59, -1},  // a time the local-time route took for its error value
        {7, 15, 2021, 12, 30, 5, 1626352205}, {2, 29, 2000, 0, 0, 0, 951782400},
        {1, 1, 1900, 0, 0, 0, -2208988800},   {13, 1, 2000, 0, 0, 0, 978307200},  // month 13 carries into the next year
        {3, 0, 2001, 24, 0, 0, 983404800},                                        // day 0 and hour 24 carry too
    };
    // UTC+14 with summer time, UTC-12, and UTC itself.
    for (const char* zone : {"ABC-14DEF,M3.2.0,M11.1.0", "XYZ+12", "UTC0"}) {
        TimeZoneScope scope(zone);
        for (const DateCase& c : cases) {
            Date date(0);
            date.set(c.month, c.day, c.year, c.hour, c.minute, c.second);
            EXPECT_EQ(date.secondsSince1970(), c.expected) << zone << " " << c.year << "-" << c.month << "-" << c.day;
        }
    }
}

TEST(PlistDate, SetRefusesAYearBeyondTheBrokenDownRange) {
    const int32_t maxField = std::numeric_limits<int32_t>::max();
    const int32_t minField = std::numeric_limits<int32_t>::min();
    Date date(5);
    // A std::tm keeps the year as an int counted from 1900, so minField - 1900 doesn't fit. The
    // year maxField alone does, as the last line shows, but the month maxField carries about 179
    // million years more and goes past the end.
    EXPECT_THROW(date.set(maxField, 1, maxField, 0, 0, 0), Error);
    EXPECT_THROW(date.set(1, 1, minField, 0, 0, 0), Error);
    try {
        date.set(1, 1, minField, 0, 0, 0);
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Plist::Date::set() date invalid");
    }
    EXPECT_EQ(date.secondsSince1970(), 5);
    EXPECT_NO_THROW(date.set(12, 31, maxField, 23, 59, 59));
}

TEST(PlistDate, DefaultIsTheCurrentTime) {
    // Read the clock the date reads: time() may lag it by a coarse tick.
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The default date must fall between two readings, so a second that passes meanwhile does no
    // harm.
    const int64_t before = now();
    const Date date;
    EXPECT_GE(date.secondsSince1970(), before);
    EXPECT_LE(date.secondsSince1970(), now());
}

std::string errorOf(const void* data, int64_t length) {
    Object out;
    try {
        readFromBuffer(data, length, out);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(PlistRead, EmptyOrMissingDataIsRefused) {
    EXPECT_EQ(errorOf("x", 0), "Plist: Empty plist data");
    EXPECT_EQ(errorOf(nullptr, 10), "Plist: Empty plist data");
    EXPECT_EQ(errorOf("x", -1), "Plist: Empty plist data");
}

TEST(PlistRead, ShortTextAndTextWithoutTheMagicAreReadAsXml) {
    // Seven characters are one short of the magic. Only the start of the message is compared,
    // since rfind from position 0 is a prefix test and the rest is the parser's own description.
    EXPECT_EQ(errorOf("bplist0", 7).rfind("Plist: XML parsed with error ", 0), 0u);
    EXPECT_EQ(errorOf("<a/>", 4), "Plist: XML unknown node type ");
    // The magic selects the binary reader, which finds no trailer here.
    EXPECT_EQ(errorOf("bplist00", 8), "Out of bounds getRange");
}

TEST(PlistRead, FailedReadLeavesTheOutputAlone) {
    Object out("kept");
    const std::string text = "<plist><array><integer>1</integer><set/></array></plist>";
    // The integer is read before the set element fails, so the result has to be built apart and
    // handed over only when complete.
    EXPECT_THROW(readFromBuffer(text.data(), static_cast<int64_t>(text.size()), out), Error);
    EXPECT_EQ(objectCast<String>(out), "kept");
}

TEST(PlistRead, DictionaryFormReplacesTheContentsOrRaisesBadCast) {
    const std::string dict = "<plist><dict><key>a</key><integer>1</integer></dict></plist>";
    // The size of 1 after the read shows that "old" is gone rather than merged.
    Dictionary out{{"old", Object(true)}};
    readDictionaryFromBuffer(dict.data(), static_cast<int64_t>(dict.size()), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(objectCast<Integer>(out.at("a")), 1);

    const std::string array = "<plist><array/></plist>";
    EXPECT_THROW(readDictionaryFromBuffer(array.data(), static_cast<int64_t>(array.size()), out), bad_obj_cast);
}

}  // namespace

}  // namespace plist_value_test
