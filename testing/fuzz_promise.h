// A fuzz target's promises: a broken one is printed and ends the run, so
// that the fuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require(bool condition, const char* promise) {
    if (condition) return;
    std::printf("broken promise: %s\n", promise);
    std::abort();
}
