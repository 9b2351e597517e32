#pragma once

// ChaCha20-Poly1305 (RFC 8439) taken apart for random access to one large
// sealed message: the tag is checked over the whole ciphertext first, and
// only then are the parts a reader needs decrypted, each on its own. The
// bytes are the same as ChaChaPoly's; a message sealed by either opens with
// the other.
//
// Checking first means no plaintext exists before the message is known to
// be authentic, and a reader that wants 64 KiB of a 1 MiB message pays for
// the 1 MiB of authentication but only the 64 KiB of decryption.
//
// Not thread-safe: one object per thread, like ChaChaPoly.

#include <cstddef>
#include <cstdint>

#include "platform/crypto/bytes.h"
#include "platform/crypto/crypto_error.h"

struct evp_cipher_ctx_st;
struct evp_mac_ctx_st;

namespace mirl::platform::crypto {

class ChaChaPolyRandomAccess {
  public:
    // Parts start on a boundary of the cipher's 64-byte blocks.
    static constexpr std::size_t blockSize = 64;

    ChaChaPolyRandomAccess();
    ~ChaChaPolyRandomAccess();
    ChaChaPolyRandomAccess(ChaChaPolyRandomAccess&& other) noexcept;
    ChaChaPolyRandomAccess& operator=(ChaChaPolyRandomAccess&& other) noexcept;
    ChaChaPolyRandomAccess(const ChaChaPolyRandomAccess&) = delete;
    ChaChaPolyRandomAccess& operator=(const ChaChaPolyRandomAccess&) = delete;

    // True when `tag` matches the key, nonce, aad and the whole ciphertext.
    // Decrypts nothing. Wrong sizes of key, nonce or tag throw CryptoError.
    [[nodiscard]] bool authenticate(ByteView key, ByteView nonce, ByteView aad, ByteView ciphertext,
                                    ByteView tag);

    // Decrypts `ciphertext`, the bytes of the message from `offset` on, into
    // `plaintext` (same length; the same buffer works in place). `offset`
    // must be a multiple of blockSize. Call it only on a message that
    // authenticate() accepted.
    void decryptPart(ByteView key, ByteView nonce, std::uint64_t offset, ByteView ciphertext,
                     MutableByteView plaintext);

  private:
    void startKeystream(ByteView key, ByteView nonce, std::uint32_t block);

    evp_cipher_ctx_st* cipher_ = nullptr;
    evp_mac_ctx_st* mac_ = nullptr;
};

}  // namespace mirl::platform::crypto
