/*
 * Checks the random strings and the engine they draw from. The string functions fill a buffer of
 * the caller's, which needs room for the characters and a terminator. Each thread draws from an
 * engine of its own, so a seed set on one thread does not touch the draws of another, and equal
 * seeds give equal draws.
 */
#include "foundation/QdRandom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace qd_random_test {

namespace {

constexpr const char* kAlphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string drawAlphanumeric(int32_t n) {
    std::string buffer(static_cast<size_t>(n) + 1, '#');
    randomAlphanumericString(buffer.data(), n);
    // Going through c_str() cuts the result at the terminator, so its size shows how many
    // characters were written.
    return buffer.c_str();
}

}  // namespace

TEST(RandomString, WritesNCharactersFromTheAlphabetAndATerminator) {
    char buffer[10];
    memset(buffer, '#', sizeof buffer);
    randomAlphanumericString(buffer, 8);
    for (int i = 0; i < 8; ++i) EXPECT_NE(strchr(kAlphanumeric, buffer[i]), nullptr) << buffer[i];
    EXPECT_EQ(buffer[8], '\0');
    // The tenth byte still has its filler, so nothing was written past the terminator.
    EXPECT_EQ(buffer[9], '#');
}

TEST(RandomString, DegenerateArgumentsWriteAtMostATerminator) {
    char buffer[4] = "xyz";
    // A length of zero or less leaves the buffer alone, without even a terminator. An empty
    // alphabet does write one, at the start, and the y behind it stays.
    randomString(buffer, 0, "ab");
    randomString(buffer, -5, "ab");
    EXPECT_STREQ(buffer, "xyz");
    randomString(nullptr, 3, "ab");
    randomString(buffer, 3, "");
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'y');
    randomString(buffer, 3, "q");
    EXPECT_STREQ(buffer, "qqq");
}

TEST(RandomString, DrawsEveryLetterOfTheAlphabet) {
    std::string buffer(2001, '\0');
    randomString(buffer.data(), 2000, "abc");
    // The last byte is the terminator and is left out of the set.
    const std::set<char> seen(buffer.begin(), buffer.end() - 1);
    EXPECT_EQ(seen, (std::set<char>{'a', 'b', 'c'}));
}

TEST(ThreadRandomEngine, EachThreadHasItsOwnSeededEngine) {
    std::mt19937* mainEngine = &threadRandomEngine();
    EXPECT_EQ(&threadRandomEngine(), mainEngine);
    std::mt19937* otherEngine = nullptr;
    std::string first, second;
    std::thread a([&] {
        otherEngine = &threadRandomEngine();
        first = drawAlphanumeric(32);
    });
    std::thread b([&] { second = drawAlphanumeric(32); });
    a.join();
    b.join();
    // Only the addresses are compared, as the other thread has ended and its engine may be gone.
    EXPECT_NE(otherEngine, mainEngine);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
}

TEST(SeedRandomEngine, SeedsDifferEveryTime) {
    std::mt19937 one, two;
    seedRandomEngine(one);
    seedRandomEngine(two);
    // A default-constructed engine starts from a fixed seed set by the standard, so being unequal
    // to it shows that seeding took place.
    const std::mt19937 unseeded;
    EXPECT_NE(one, two);
    EXPECT_NE(one, unseeded);
}

// A fixed seed gives the same draws on any thread; another seed, others.
TEST(SeedThreadRandomEngine, AFixedSeedGivesTheSameDrawsOnEveryThread) {
    seedThreadRandomEngine(7);
    const std::string here = drawAlphanumeric(16);
    std::string there, other;
    std::thread([&] {
        seedThreadRandomEngine(7);
        there = drawAlphanumeric(16);
        seedThreadRandomEngine(8);
        other = drawAlphanumeric(16);
    }).join();
    EXPECT_EQ(here, there);
    EXPECT_NE(here, other);
}

}  // namespace qd_random_test
