#pragma once

// Hashes, message authentication, key derivation and secure random bytes
// on OpenSSL 3, PBKDF2 on Nettle. Every function here is thread-safe and
// keeps no state beyond the algorithm handles it fetches once per process.
// Failures of the library throw CryptoError.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/crypto/bytes.h"
#include "platform/crypto/crypto_error.h"

namespace mirl::platform::crypto {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Md5Digest md5(ByteView data);
Sha256Digest sha256(ByteView data);

// The bytes as lower-case hexadecimal digits, two per byte, no separator.
std::string toHex(ByteView data);

// MD5 of the bytes, as 32 lower-case hexadecimal digits.
std::string md5Hex(ByteView data);

// PBKDF2 with HMAC-SHA256 (RFC 8018). `rounds` must be at least 1 and
// `keyLength` at least 1, else invalidLength. An empty password is valid.
Bytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t rounds,
                       std::size_t keyLength);

// HKDF with SHA-256 (RFC 5869). An empty salt stands for 32 zero bytes, as
// the RFC says. The output length is at most 255 * 32 bytes, else
// invalidLength.
Bytes hkdfSha256(ByteView inputKeyMaterial, ByteView salt, ByteView info, std::size_t length);

// Fills the buffer from the system's cryptographically secure generator;
// throws randomGenerationFailed when the generator refuses.
void fillRandom(MutableByteView buffer);
Bytes randomBytes(std::size_t count);

// Overwrites every byte the string holds, those a move or a shortening
// left past its end included, and empties it: for passwords, whose copies
// must not outlive their use.
void wipe(std::string& text);

}  // namespace mirl::platform::crypto
