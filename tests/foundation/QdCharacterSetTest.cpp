/*
 * Checks character sets, which hold their members as one UTF-8 string plus an inverted flag. The
 * ready-made sets come back autoreleased and need a pool around them, while sets made with new,
 * copy() or an init method are adopted into a QdRef. Membership is tested through a string search,
 * the way a set is put to use.
 */
#include "foundation/QdCharacterSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_character_set_test {

namespace {

// Searches a text of one character, so location 0 means the set has it. The pool takes the
// temporary string.
bool hasMember(const QdCharacterSet* set, const char* character) {
    QdAutoReleasePoolScope pool;
    QdString* text = QdString::stringWithUTF8String(character);
    return text->rangeOfCharacterFromSet(set, 0).location == 0;
}

}  // namespace

TEST(QdCharacterSet, WhitespaceSetHoldsTheSixCSpaces) {
    QdAutoReleasePoolScope pool;
    QdCharacterSet* set = QdCharacterSet::whitespaceCharacterSet();
    EXPECT_STREQ(set->members, " \t\n\r\v\f");
    EXPECT_FALSE(set->inverted);
    EXPECT_TRUE(set->isAutoreleased());
    EXPECT_STREQ(set->className(), "QdCharacterSet");
}

TEST(QdCharacterSet, PunctuationListIsBuiltOnceAndCopied) {
    QdAutoReleasePoolScope pool;
    QdCharacterSet* first = QdCharacterSet::punctuationCharacterSet();
    QdCharacterSet* second = QdCharacterSet::punctuationCharacterSet();
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->members, second->members);
    // 511 is a count of bytes and 240 one of characters, as many members take two or three bytes.
    // The closing one starts at byte 508.
    EXPECT_EQ(strlen(first->members), 511u);
    EXPECT_EQ(CountUtf8Chars(first->members), 240);
    EXPECT_EQ(std::string(first->members, 16), "!\"#$%&'()*\xE2\x88\x97+,-");
    // The last bullet of the private use area closes the list.
    EXPECT_EQ(std::string(first->members + 508), "\xEF\x81\xB5");

    const char* members[] = {" ",
                             "~",
                             "\xC3\x97",
                             "\xE2\x91\xA9",
                             "\xE2\x92\x91",
                             "\xE2\x93\xBE",
                             "\xE3\x88\xA9",
                             "\xE2\x93\x8F",
                             "\xE2\x85\xAB",
                             "\xEF\xBC\x8C",
                             "\xE3\x80\x9B",
                             "\xE2\x80\x94"};
    for (const char* member : members) EXPECT_TRUE(hasMember(first, member)) << member;
    // The last outsider differs from the member ending in AB above by its final byte only, so a
    // search that compared bytes instead of characters would accept it.
    for (const char* outsider : {"a", "0", "\xC3\xA9", "\xE4\xB8\xAD", "\xE2\x85\xAC"})
        EXPECT_FALSE(hasMember(first, outsider)) << outsider;
}

TEST(QdCharacterSet, CopiesKeepTheFlagAndMembers) {
    QdRef<QdCharacterSet> set = QdRef<QdCharacterSet>::adopt(new QdCharacterSet);
    set->setMembers("ab");
    set->inverted = true;
    // copy() hands over a reference, hence adopt; a further retain would leave the count at 2.
    QdRef<QdCharacterSet> copy = QdRef<QdCharacterSet>::adopt(static_cast<QdCharacterSet*>(set->copy()));
    EXPECT_TRUE(copy->inverted);
    EXPECT_STREQ(copy->members, "ab");
    EXPECT_EQ(copy->retainCount(), 1);
    QdRef<QdCharacterSet> initialised =
        QdRef<QdCharacterSet>::adopt((new QdCharacterSet)->initWithCharacterSet(set.get()));
    EXPECT_TRUE(initialised->inverted);
    EXPECT_STREQ(initialised->members, "ab");
}

TEST(QdCharacterSet, SetMembersCutsAtACharacterBoundary) {
    QdRef<QdCharacterSet> set = QdRef<QdCharacterSet>::adopt(new QdCharacterSet);
    // The single byte in front puts the character boundaries at 1, 4, 7 and so on. A kept length
    // with remainder 1 therefore means that no three-byte character was split.
    std::string many = "x";
    while (many.size() < 3000) many += "\xE4\xB8\xAD";
    set->setMembers(many.c_str());
    size_t length = strlen(set->members);
    EXPECT_LE(length, static_cast<size_t>(QdCharacterSet::kMaxMemberBytes));
    EXPECT_EQ(length % 3, 1u);
    EXPECT_EQ(many.compare(0, length, set->members), 0);
    // Null clears the members and leaves an empty string, not a null one.
    set->setMembers(nullptr);
    EXPECT_STREQ(set->members, "");
}

}  // namespace qd_character_set_test
