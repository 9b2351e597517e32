/*
 * Draws characters from a prefix of a fixed alphabet, using one random engine that callers share
 * and that stays locked while a code is built.
 */
#include "foundation/short_code_generator.h"

#include <random>
#include <string_view>

#include "foundation/lock.h"
#include "foundation/logger.h"

namespace mirl::Utility {

namespace {
constexpr std::string_view kAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}

std::string ShortCodeGenerator::getCode(int base, int length) {
    Logger::ensure(base >= 1 && base <= static_cast<int>(kAlphabet.size()),
                   "Short code base out of range: " + std::to_string(base));
    static Atomic<std::mt19937_64> engine{std::mt19937_64{std::random_device{}()}};
    // Both bounds are inclusive: base 10 gives indexes 0 to 9, so digits only.
    std::uniform_int_distribution<int> index(0, base - 1);
    std::string code;
    engine.withLock([&](std::mt19937_64& generator) {
        // A length of zero or less gives an empty code.
        for (int i = 0; i < length; ++i) code.push_back(kAlphabet[index(generator)]);
    });
    return code;
}

}  // namespace mirl::Utility
