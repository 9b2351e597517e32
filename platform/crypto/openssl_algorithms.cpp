#include "platform/crypto/openssl_algorithms.h"

#include <openssl/crypto.h>

#include "platform/crypto/crypto_error.h"

namespace mirl::platform::crypto::algorithms {

namespace {

// OpenSSL frees a thread's error state when the thread ends, but only until
// its exit-time clean-up has run. Initialising it before main registers that
// clean-up ahead of every function-local store, so it runs after those stores
// have joined their worker threads rather than before.
[[maybe_unused]] const bool libraryInitialised =
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

template <class Handle>
Handle* checked(Handle* handle, const char* name) {
    if (handle == nullptr) {
        CryptoError::throwBackendFailure(name);
    }
    return handle;
}

}  // namespace

const EVP_MD* md5() {
    static const EVP_MD* handle = checked(EVP_MD_fetch(nullptr, "MD5", nullptr), "MD5");
    return handle;
}

const EVP_MD* sha256() {
    static const EVP_MD* handle = checked(EVP_MD_fetch(nullptr, "SHA256", nullptr), "SHA-256");
    return handle;
}

const EVP_CIPHER* chacha20Poly1305() {
    static const EVP_CIPHER* handle =
        checked(EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr), "ChaCha20-Poly1305");
    return handle;
}

const EVP_CIPHER* chacha20() {
    static const EVP_CIPHER* handle =
        checked(EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr), "ChaCha20");
    return handle;
}

EVP_MAC* poly1305() {
    static EVP_MAC* handle = checked(EVP_MAC_fetch(nullptr, "POLY1305", nullptr), "Poly1305");
    return handle;
}

const EVP_CIPHER* aes128Cbc() {
    static const EVP_CIPHER* handle =
        checked(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr), "AES-128-CBC");
    return handle;
}

EVP_KDF* hkdf() {
    static EVP_KDF* handle = checked(EVP_KDF_fetch(nullptr, "HKDF", nullptr), "HKDF");
    return handle;
}

}  // namespace mirl::platform::crypto::algorithms
