/*
 * Derives a container's chunk count and file size from the header fields, testing each sum for
 * overflow before making it.
 */
#include "encrypted-media/encrypted_media_header.h"

#include <limits>

namespace mirl {

std::uint64_t EncryptedMediaHeader::chunkCount() const {
    if (originalLength == 0 || chunkSize == 0) return 0;
    // Rounds up without a sum that could overflow: 131073 bytes in chunks of 65536 give 131072 /
    // 65536 + 1 = 3.
    return (originalLength - 1) / chunkSize + 1;
}

std::optional<std::uint64_t> EncryptedMediaHeader::encryptedLength() const {
    constexpr std::uint64_t maximum = std::numeric_limits<std::uint64_t>::max();
    if (originalLength == 0) return 128;
    const std::uint64_t chunks = chunkCount();
    if (chunks > maximum / 16) return std::nullopt;
    const std::uint64_t tags = 16 * chunks;
    if (originalLength > maximum - tags) return std::nullopt;
    const std::uint64_t body = originalLength + tags;
    if (body > maximum - 128) return std::nullopt;
    return body + 128;
}

}  // namespace mirl
