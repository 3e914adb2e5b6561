/*
 * Gives each thread its own Mersenne Twister, seeded from the system's random device on first use
 * or restarted from a caller's number, and draws text from it. Since no engine is shared between
 * threads, drawing needs no lock.
 */
#include "foundation/QdRandom.h"

#include <array>
#include <cstring>

void seedRandomEngine(std::mt19937& engine) {
    std::random_device device;
    std::array<std::random_device::result_type, 8> seeds;
    for (auto& seed : seeds) seed = device();
    std::seed_seq sequence(seeds.begin(), seeds.end());
    engine.seed(sequence);
}

std::mt19937& threadRandomEngine() {
    thread_local std::mt19937 engine = [] {
        std::mt19937 seeded;
        seedRandomEngine(seeded);
        return seeded;
    }();
    return engine;
}

void seedThreadRandomEngine(uint32_t seed) {
    std::seed_seq sequence{seed};
    threadRandomEngine().seed(sequence);
}

// The buffer must hold n + 1 bytes. With n below 1 it stays untouched; a null or empty alphabet
// leaves an empty string.
void randomString(char* buffer, int32_t n, const char* alphabet) {
    if (!buffer || n < 1) return;
    const size_t alphabetLength = alphabet ? strlen(alphabet) : 0;
    if (alphabetLength == 0) {
        buffer[0] = '\0';
        return;
    }
    std::uniform_int_distribution<size_t> pick(0, alphabetLength - 1);
    std::mt19937& engine = threadRandomEngine();
    for (int32_t i = 0; i < n; ++i) buffer[i] = alphabet[pick(engine)];
    buffer[n] = '\0';
}

void randomAlphanumericString(char* buffer, int32_t n) {
    randomString(buffer, n, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}
