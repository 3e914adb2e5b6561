// Random names from a per-thread Mersenne Twister.
#pragma once

#include <cstdint>
#include <random>

void seedRandomEngine(std::mt19937& engine);
// The calling thread's engine, seeded on its first use.
std::mt19937& threadRandomEngine();
// Writes n characters drawn from the alphabet and a terminator at index n.
void randomString(char* buffer, int32_t n, const char* alphabet);
void randomAlphanumericString(char* buffer, int32_t n);
