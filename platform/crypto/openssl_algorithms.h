#pragma once

// The OpenSSL algorithm handles of the crypto layer, each fetched once per
// process: fetching is a provider lookup under a lock, which would
// otherwise sit in every call. The handles live as long as the process.
// Internal to platform/crypto.

#include <openssl/evp.h>
#include <openssl/kdf.h>

namespace mirl::platform::crypto::algorithms {

const EVP_MD* md5();
const EVP_MD* sha256();
const EVP_CIPHER* chacha20Poly1305();
const EVP_CIPHER* chacha20();
EVP_MAC* poly1305();
const EVP_CIPHER* aes128Cbc();
EVP_KDF* hkdf();

}  // namespace mirl::platform::crypto::algorithms
