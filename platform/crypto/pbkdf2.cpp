#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#include <openssl/crypto.h>

#include <climits>

#include "platform/crypto/crypto.h"

// Apart from the rest of the crypto layer, in a file of its own, so that a
// fuzzing harness can stand in for the derivation at link time.
//
// OpenSSL 3's PBKDF2 duplicates its HMAC contexts, an allocation each, twice
// every round; at a container's 600,000 rounds that takes about three times
// as long as the hashing itself, and the derivation stands before every
// unlock and every encrypted save. Nettle's keeps the two keyed states and
// restarts from copies of them in place.

namespace mirl::platform::crypto {

Bytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t rounds,
                       std::size_t keyLength) {
    if (rounds == 0 || rounds > INT_MAX || keyLength == 0 || keyLength > INT_MAX ||
        password.size() > INT_MAX || salt.size() > INT_MAX) {
        throw CryptoError(CryptoError::Code::invalidLength, "PBKDF2 parameters");
    }
    // The library may copy from an empty input's pointer; give it a real one.
    static const std::uint8_t empty = 0;
    Bytes out(keyLength);
    hmac_sha256_ctx context;
    hmac_sha256_set_key(&context, password.size(), password.empty() ? &empty : password.data());
    PBKDF2(&context, hmac_sha256_update, hmac_sha256_digest, SHA256_DIGEST_SIZE, rounds,
           salt.size(), salt.empty() ? &empty : salt.data(), out.size(), out.data());
    // The keyed states derive the key for any salt, as the password does.
    OPENSSL_cleanse(&context, sizeof context);
    return out;
}

}  // namespace mirl::platform::crypto
