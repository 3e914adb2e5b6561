/*
 * Checks the value type that holds every kind of PDF object: how it copies, shares and moves its
 * content, how its readers answer for a wrong kind, and how it prints. Strings are copied with the
 * value, whereas arrays and dictionaries are shared between holders. References are followed
 * through a scripted table that stands in for a document, so that loops, long chains and failed
 * loads can be set up exactly. Containers use the table given to them when they are created, and
 * without one their references stay unresolved.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../support/CommaDecimalLocale.h"
#include "PdfErrorCapture.h"
#include "ReaderTestSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfMemory.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/PdfReferenceResolver.h"

namespace pdf_object_value_test {

namespace {

std::string printed(const PdfObjectValue& value) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    value.printTo(file);
    // Closing the stream is what makes `buffer` and `size` final, so both are read only
    // afterwards. The buffer then belongs to the caller, who must free it.
    fclose(file);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

PdfObjectValue integer(int value) {
    PdfObjectValue v;
    v.initInteger(value);
    return v;
}

PdfObjectValue name(const char* text) {
    PdfObjectValue v;
    v.initName(text);
    return v;
}

PdfObjectValue ref(int number, int generation) {
    PdfObjectValue v;
    v.initRef(number, generation);
    return v;
}

// A table whose objects are given directly, and whose loading can be told
// to fetch further objects the way parsing a stream's Length does.
class ScriptedTable : public PdfReferenceResolver {
public:
    // A number missing here leaves `out` as it was handed in, and the tests expect such a fetch to
    // end in Null.
    std::map<int, PdfObjectValue> objects;
    // Loading object n first fetches object follow[n].
    std::map<int, int> follow;
    bool throwOnLoad = false;
    // Raised before anything can fail, so it counts loads that throw as well, but not fetches
    // refused before loading.
    int loads = 0;

    bool getStreamEnd(int64_t, int64_t&) const override { return false; }

protected:
    void loadObject(int number, int, PdfObjectValue& out, int recursion) override {
        ++loads;
        if (throwOnLoad) throw GMemException();
        if (const auto next = follow.find(number); next != follow.end()) {
            PdfObjectValue inner;
            // The inner value is thrown away; only the nesting matters. Passing recursion + 1 lets
            // the depth grow as it would in real parsing.
            fetchObject(next->second, 0, inner, recursion + 1);
        }
        if (const auto found = objects.find(number); found != objects.end()) found->second.copyTo(out);
    }
};

TEST(PdfObjectValueTest, CopiedStringsAreIndependent) {
    PdfObjectValue source;
    source.initString(PdfByteString("abc"));
    PdfObjectValue copy(source);
    // Releasing the copy must not touch the source, which works because each value owns its own
    // bytes; the last check sees this as two different addresses.
    copy.release();
    EXPECT_TRUE(copy.isNone());
    ASSERT_TRUE(source.isString());
    EXPECT_STREQ(source.stringValue()->data(), "abc");
    EXPECT_NE(PdfObjectValue(source).stringValue(), source.stringValue());
}

TEST(PdfObjectValueTest, SharedArrayLivesUntilTheLastHolderReleases) {
    PdfObjectValue first;
    first.initArray(nullptr);
    first.arrayValue()->addItem(integer(7));
    PdfObjectValue second(first);
    PdfObjectValue third;
    first.copyTo(third);
    // Both values point at one array, so a change made through one would show in the other.
    EXPECT_EQ(second.arrayValue(), first.arrayValue());
    first.release();
    second.release();
    // Two of the three holders are gone and the array must still be there for the last one.
    ASSERT_TRUE(third.isArray());
    PdfObjectValue item;
    third.arrayValue()->itemAt(0, item);
    EXPECT_EQ(item.integerValue(), 7);

    PdfObjectValue moved(std::move(third));
    // A value that was moved from is None rather than undefined, so it can be tested or filled
    // again.
    EXPECT_TRUE(third.isNone());
    EXPECT_EQ(moved.arrayValue()->count(), 1);
}

TEST(PdfObjectValueTest, NamesAndCommandsCompareByText) {
    PdfObjectValue command;
    command.initCommand("BT");
    EXPECT_TRUE(command.isCommand("BT"));
    EXPECT_FALSE(command.isCommand("ET"));
    EXPECT_FALSE(command.isName("BT"));
    EXPECT_TRUE(name("Type").isName("Type"));
    EXPECT_TRUE(integer(3).isNumber());
    EXPECT_EQ(integer(3).numberValue(), 3.0);
    // Readers of another kind answer neutral values.
    EXPECT_EQ(name("x").integerValue(), 0);
    EXPECT_EQ(integer(1).nameValue(), nullptr);
    EXPECT_EQ(integer(1).arrayValue(), nullptr);
    EXPECT_EQ(integer(1).stringValue(), nullptr);
}

TEST(PdfObjectValueTest, KindNamesFollowTheCodes) {
    const char* const names[] = {"Boolean",    "Integer", "Real", "String", "Name",  "Null", "Array",
                                 "Dictionary", "Stream",  "Ref",  "Cmd",    "Error", "Eof",  "None"};
    // The last element is left untouched on purpose: a value starts out as None, code 13.
    PdfObjectValue values[14];
    values[0].initBoolean(true);
    values[1].initInteger(1);
    values[2].initReal(1.5);
    values[3].initString(PdfByteString("s"));
    values[4].initName("n");
    values[5].initNull();
    values[6].initArray(nullptr);
    values[7].initDictionary(nullptr);
    values[8].initWithStream(memoryStream("data"));
    values[9].initRef(1, 0);
    values[10].initCommand("c");
    values[11].initError();
    values[12].initEof();
    for (int i = 0; i < 14; ++i) {
        // The codes are fixed by position, so a kind inserted in the middle would shift all later
        // ones and show up here.
        EXPECT_EQ(static_cast<int>(values[i].kind()), i);
        EXPECT_STREQ(values[i].kindName(), names[i]);
    }
}

TEST(PdfObjectValueTest, DictionaryFindsTheFirstOfRepeatedKeys) {
    PdfObjectValue value;
    value.initDictionary(nullptr);
    PdfDictionaryObject* dictionary = value.dictionaryValue();
    dictionary->addEntry("Type", name("Page"));
    dictionary->addEntry("Type", name("Pages"));
    dictionary->addEntry("Count", integer(2));
    EXPECT_TRUE(dictionary->isOfType("Page"));
    EXPECT_FALSE(dictionary->isOfType("Pages"));
    // The repeated key keeps its own slot: 0 and 1 are both Type, 2 is Count, and 3 is past the
    // end. Lookups by key stop at slot 0.
    EXPECT_STREQ(dictionary->keyAt(2), "Count");
    EXPECT_EQ(dictionary->keyAt(3), nullptr);

    PdfObjectValue out;
    dictionary->valueForKey("Missing", out);
    EXPECT_TRUE(out.isNull());
    dictionary->valueAt(9, out);
    EXPECT_TRUE(out.isNull());
    dictionary->rawValueForKey("Count", out);
    EXPECT_EQ(out.integerValue(), 2);

    PdfObjectValue shared;
    // This takes a further hold on the existing dictionary instead of copying it, hence the equal
    // addresses.
    shared.initWithDictionary(dictionary);
    EXPECT_EQ(shared.dictionaryValue(), dictionary);
}

TEST(PdfObjectValueTest, ArrayIndexesOutsideGiveNull) {
    PdfObjectValue value;
    value.initArray(nullptr);
    value.arrayValue()->addItem(integer(1));
    PdfObjectValue out;
    // With one item, index 0 is the only valid one; -1 and 1 are the nearest misses on either
    // side.
    for (int index : {-1, 1}) {
        value.arrayValue()->itemAt(index, out);
        EXPECT_TRUE(out.isNull());
        value.arrayValue()->rawItemAt(index, out);
        EXPECT_TRUE(out.isNull());
    }
}

TEST(PdfObjectValueTest, ResolvesOneLevelThroughTheTable) {
    ScriptedTable table;
    table.objects[1] = integer(42);
    table.objects[2] = ref(1, 0);
    PdfObjectValue out;
    // Without a table there is nothing to ask, and the reference itself is the answer.
    ref(1, 0).resolve(nullptr, out, 0);
    EXPECT_TRUE(out.isRef());
    ref(1, 0).resolve(&table, out, 0);
    EXPECT_EQ(out.integerValue(), 42);
    // Object 2 is itself a reference to object 1. Only one step is taken, so the caller receives 1
    // 0 R and not 42.
    ref(2, 0).resolve(&table, out, 0);
    ASSERT_TRUE(out.isRef());
    EXPECT_EQ(out.refNumber(), 1);
    ref(9, 0).resolve(&table, out, 0);
    EXPECT_TRUE(out.isNull());

    PdfObjectValue array;
    array.initArray(&table);
    array.arrayValue()->addItem(ref(1, 0));
    // The item reader resolves through the table the array was created with; the raw reader below
    // returns what is stored.
    array.arrayValue()->itemAt(0, out);
    EXPECT_EQ(out.integerValue(), 42);
    array.arrayValue()->rawItemAt(0, out);
    EXPECT_TRUE(out.isRef());
}

TEST(PdfObjectValueTest, FetchThatComesBackToItsObjectGivesNull) {
    PdfErrorCapture errors;
    ScriptedTable table;
    table.objects[5] = integer(5);
    table.follow[5] = 6;
    table.follow[6] = 5;
    PdfObjectValue out;
    // Loading 5 fetches 6, and loading 6 fetches 5 again, which is refused. That makes two loads,
    // and since only the innermost fetch fails, the outer one still delivers its 5.
    table.fetchObject(5, 0, out, 0);
    EXPECT_EQ(out.integerValue(), 5);
    EXPECT_EQ(table.loads, 2);
    EXPECT_EQ(errors.count("refers to itself"), 1);
}

TEST(PdfObjectValueTest, LongFetchChainsAndFailedLoadsEndInNull) {
    PdfErrorCapture errors;
    ScriptedTable table;
    // Object 0 needs 1, 1 needs 2, and so on to 1000, which is longer than the limit on nested
    // fetches.
    for (int i = 0; i < 1000; ++i) table.follow[i] = i + 1;
    table.objects[0] = integer(0);
    PdfObjectValue out;
    table.fetchObject(0, 0, out, 0);
    // Only the fetch beyond the limit ends in Null; the ones around it finish normally, so object
    // 0 keeps its value.
    EXPECT_EQ(out.integerValue(), 0);
    EXPECT_EQ(table.loads, PdfReferenceResolver::kMaxNestedFetches);
    EXPECT_EQ(errors.count("nested too deeply"), 1);

    // A caller already at the recursion limit gets Null even though no fetch is running yet.
    table.fetchObject(0, 0, out, PdfReferenceResolver::kMaxRecursion);
    EXPECT_TRUE(out.isNull());

    table.throwOnLoad = true;
    table.fetchObject(0, 0, out, 0);
    EXPECT_TRUE(out.isNull());
    EXPECT_EQ(errors.count("too large"), 1);
    // The chain was unwound: the object can be fetched again.
    table.throwOnLoad = false;
    // With the chain gone, object 0 loads alone. It would still be refused as a loop if the
    // throwing load had left it marked as being fetched.
    table.follow.clear();
    table.fetchObject(0, 0, out, 0);
    EXPECT_EQ(out.integerValue(), 0);
}

TEST(PdfObjectValueTest, PrintsInPdfSyntax) {
    PdfObjectValue dictionary;
    dictionary.initDictionary(nullptr);
    dictionary.dictionaryValue()->addEntry("Parent", ref(3, 0));
    PdfObjectValue array;
    array.initArray(nullptr);
    PdfObjectValue real;
    real.initReal(0.5);
    PdfObjectValue flag;
    flag.initBoolean(false);
    PdfObjectValue string;
    string.initString(PdfByteString("a)b"));
    // The values are moved into the array, so the locals are None from here on.
    array.arrayValue()->addItem(std::move(real));
    array.arrayValue()->addItem(std::move(flag));
    array.arrayValue()->addItem(std::move(string));
    array.arrayValue()->addItem(name("N"));
    array.arrayValue()->addItem(makeNull());
    dictionary.dictionaryValue()->addEntry("Kids", std::move(array));
    EXPECT_EQ(printed(dictionary), "<< /Parent 3 0 R /Kids [0.5 false (a)b) /N null] >>");
    // A stream prints as a marker only, and its data is not written.
    EXPECT_EQ(printed(streamValue("x")), "<stream>");
    PdfObjectValue none;
    EXPECT_EQ(printed(none), "<none>");
}

TEST(PdfObjectValueTest, NumbersPrintTheCWayUnderAnyLocale) {
    CommaDecimalLocale locale;
    // The test means something only where the decimal sign is a comma; there, formatting that
    // followed the locale would give "2,5".
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale here";
    PdfObjectValue real;
    real.initReal(2.5);
    EXPECT_EQ(printed(real), "2.5");
    const PdfByteString formatted = PdfByteString::format("{0:.2f} {0:.3g}", 0.25);
    EXPECT_STREQ(formatted.data(), "0.25 0.25");
}

}  // namespace

}  // namespace pdf_object_value_test
