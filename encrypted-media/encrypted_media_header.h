#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace mirl {

// The 128-byte header of a container as parsed or built; `encoded` holds the
// bytes exactly as stored, tag included.
struct EncryptedMediaHeader {
    std::uint64_t originalLength = 0;
    std::uint32_t chunkSize = 0;
    std::uint32_t pbkdfRounds = 0;
    std::array<std::uint8_t, 16> salt{};
    std::array<std::uint8_t, 8> noncePrefix{};
    std::string originalExtension;
    std::array<std::uint8_t, 128> encoded{};

    // 0 for an empty plaintext; every chunk but the last is full.
    std::uint64_t chunkCount() const;
    // The exact size of the container file; nothing when it overflows 64 bits.
    std::optional<std::uint64_t> encryptedLength() const;

    friend bool operator==(const EncryptedMediaHeader&, const EncryptedMediaHeader&) = default;
};

}  // namespace mirl
