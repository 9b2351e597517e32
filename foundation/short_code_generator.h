#pragma once

#include <string>

namespace mirl::Utility {

// Random codes over the 62 characters 0-9, A-Z, a-z.
struct ShortCodeGenerator {
    // length characters, each at an independent uniform index below base
    // (1...62).
    static std::string getCode(int base, int length);
};

}  // namespace mirl::Utility
