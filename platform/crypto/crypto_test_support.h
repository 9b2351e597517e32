/*
 * Builds byte vectors for the crypto tests from hexadecimal text or from a run of consecutive
 * values.
 */
#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace mirl::platform::crypto::testing {

inline Bytes fromHex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("not hex");
    };
    Bytes out;
    // The first digit of a pair waits here, -1 meaning none: for "8b", 8 waits until b gives 8 *
    // 16 + 11 = 139.
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == ':') continue;
        int value = nibble(c);
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    return out;
}

// Both ends are included, and the int counter can pass 255, so a range ending at 0xff terminates.
inline Bytes byteRange(int first, int last) {
    Bytes out;
    for (int value = first; value <= last; ++value) out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

}  // namespace mirl::platform::crypto::testing
