// Random names from a per-thread Mersenne Twister.
#pragma once

#include <cstdint>
#include <random>

void seedRandomEngine(std::mt19937& engine);
// The calling thread's engine, seeded on its first use.
std::mt19937& threadRandomEngine();
// Restarts the calling thread's engine from a fixed seed, so that what it
// draws next is the same on every run and whichever thread does the work.
void seedThreadRandomEngine(uint32_t seed);
// Writes n characters drawn from the alphabet and a terminator at index n.
void randomString(char* buffer, int32_t n, const char* alphabet);
void randomAlphanumericString(char* buffer, int32_t n);
