#pragma once
// The check of a fuzz target: a violation says what failed and aborts, so
// the fuzzer (libFuzzer or the stand-in driver) keeps the input.
#include <cstdio>
#include <cstdlib>

namespace mirl::fuzz {

inline void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace mirl::fuzz
