#pragma once

// AES-128 in CBC mode, as HLS uses it for encrypted media segments
// (16-byte key, 16-byte IV). Thread-safe; each call uses its own context.

#include <cstddef>

#include "platform/crypto/bytes.h"
#include "platform/crypto/crypto_error.h"

namespace mirl::platform::crypto {

class AesCbc {
  public:
    static constexpr std::size_t keySize = 16;
    static constexpr std::size_t ivSize = 16;
    static constexpr std::size_t blockSize = 16;

    enum class Padding {
        pkcs7,  // PKCS#7: encryption always adds 1 to 16 bytes, decryption checks them
        none,   // raw blocks: the input must be a whole number of blocks
    };

    // Wrong key or IV sizes throw CryptoError; raw input that is not a
    // whole number of blocks throws invalidLength.
    static Bytes encrypt128(ByteView key, ByteView iv, ByteView plaintext,
                            Padding padding = Padding::pkcs7);

    // As encrypt128; in addition a PKCS#7 input whose last block carries
    // no valid padding throws invalidPadding.
    static Bytes decrypt128(ByteView key, ByteView iv, ByteView ciphertext,
                            Padding padding = Padding::pkcs7);
};

}  // namespace mirl::platform::crypto
