#pragma once

// ChaCha20-Poly1305 (RFC 8439): 32-byte key, 12-byte nonce, 16-byte tag.
//
// One ChaChaPoly holds one libgcrypt cipher handle and reuses it for every
// call, so sealing or opening a chunk allocates nothing. libgcrypt, not
// OpenSSL: its ChaCha20 and Poly1305 run in one pass over the data, half
// again as fast as OpenSSL 3's two, and the cipher is most of the work of
// encrypting a file. An object is not thread-safe: give each thread its
// own (they are cheap to create and movable). Calls with different keys may
// follow each other freely.
//
// Input and output may be the same buffer (in place) or two buffers that
// do not overlap; partial overlap is not allowed. The output has exactly
// the length of the input.

#include <cstddef>
#include <optional>

#include "platform/crypto/bytes.h"
#include "platform/crypto/crypto_error.h"

struct gcry_cipher_handle;

namespace mirl::platform::crypto {

class ChaChaPoly {
  public:
    static constexpr std::size_t keySize = 32;
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t tagSize = 16;

    ChaChaPoly();
    ~ChaChaPoly();
    ChaChaPoly(ChaChaPoly&& other) noexcept;
    ChaChaPoly& operator=(ChaChaPoly&& other) noexcept;
    ChaChaPoly(const ChaChaPoly&) = delete;
    ChaChaPoly& operator=(const ChaChaPoly&) = delete;

    // Encrypts `plaintext` into `ciphertext` (same length) and writes the
    // 16-byte tag over `aad` and the ciphertext into `tag`. Wrong sizes of
    // key, nonce, tag or output throw CryptoError.
    void seal(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext,
              MutableByteView ciphertext, MutableByteView tag);

    // Verifies `tag` and decrypts `ciphertext` into `plaintext` (same
    // length). Returns false when the tag does not match the key, nonce,
    // aad and ciphertext; the output is then zeroed, so no unauthenticated
    // plaintext escapes. Wrong sizes throw CryptoError.
    [[nodiscard]] bool open(ByteView key, ByteView nonce, ByteView aad, ByteView ciphertext,
                            ByteView tag, MutableByteView plaintext);

    // Conveniences over the two above: the combined form is the
    // ciphertext followed by the tag.
    Bytes seal(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext);
    std::optional<Bytes> open(ByteView key, ByteView nonce, ByteView aad, ByteView combined);

  private:
    void begin(ByteView key, ByteView nonce, ByteView aad);
    static void checkBuffers(ByteView input, MutableByteView output);

    gcry_cipher_handle* handle_ = nullptr;
};

}  // namespace mirl::platform::crypto
