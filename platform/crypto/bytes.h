#pragma once

// Byte buffer vocabulary shared by the crypto layer and its callers.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mirl::platform::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using MutableByteView = std::span<std::uint8_t>;

// Views the characters of a text as bytes (no copy, no conversion).
inline ByteView asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace mirl::platform::crypto
