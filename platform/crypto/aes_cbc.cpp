/*
 * Encrypts and decrypts with AES-128-CBC through OpenSSL's EVP interface. Both public methods go
 * through one routine, which checks sizes first, then runs init, update and final on a context of
 * its own, and trims the output to the bytes written.
 */
#include "platform/crypto/aes_cbc.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>

#include "platform/crypto/openssl_algorithms.h"

namespace mirl::platform::crypto {

namespace {

// Lets unique_ptr free the context on each way out, exceptions included.
struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

Bytes run(ByteView key, ByteView iv, ByteView input, AesCbc::Padding padding, bool encrypt) {
    // OpenSSL receives the key and IV as bare pointers without a length, so their sizes must be
    // right before the call.
    if (key.size() != AesCbc::keySize) {
        throw CryptoError(CryptoError::Code::invalidKeySize);
    }
    if (iv.size() != AesCbc::ivSize) {
        throw CryptoError(CryptoError::Code::invalidNonceSize);
    }
    bool raw = padding == AesCbc::Padding::none;
    // Only padded encryption takes any length: 20 bytes encrypt to 32, but 20 bytes to decrypt are
    // refused.
    if ((raw || !encrypt) && input.size() % AesCbc::blockSize != 0) {
        throw CryptoError(CryptoError::Code::invalidLength,
                          std::to_string(input.size()) + " bytes is not a whole number of blocks");
    }
    // Padded ciphertext has at least one block. Zero bytes pass the multiple-of-16 test above, so
    // they are caught here.
    if (!raw && !encrypt && input.empty()) {
        throw CryptoError(CryptoError::Code::invalidPadding);
    }
    // OpenSSL counts in int; the spare block keeps the output size within that range too.
    if (input.size() > INT_MAX - AesCbc::blockSize) {
        throw CryptoError(CryptoError::Code::invalidLength);
    }
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex2(context.get(), algorithms::aes128Cbc(), key.data(), iv.data(),
                           encrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), raw ? 0 : 1) != 1) {
        CryptoError::throwBackendFailure("AES-128-CBC init");
    }
    Bytes out(input.size() + AesCbc::blockSize);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &written, input.data(),
                         static_cast<int>(input.size())) != 1) {
        CryptoError::throwBackendFailure("AES-128-CBC");
    }
    int last = 0;
    // Padded encryption writes its last block here, and padded decryption checks and strips the
    // padding.
    if (EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1) {
        if (!encrypt && !raw) {
            // Bad padding is an expected outcome, so its entry is taken off the thread's error
            // queue before it can be mistaken for a later call's failure.
            ERR_clear_error();
            throw CryptoError(CryptoError::Code::invalidPadding);
        }
        CryptoError::throwBackendFailure("AES-128-CBC final");
    }
    // Encrypting 17 bytes allots 33; update writes 16 and final 16, leaving 32. Decrypting those
    // writes 16 and then 1, giving 17 again.
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace

Bytes AesCbc::encrypt128(ByteView key, ByteView iv, ByteView plaintext, Padding padding) {
    return run(key, iv, plaintext, padding, true);
}

Bytes AesCbc::decrypt128(ByteView key, ByteView iv, ByteView ciphertext, Padding padding) {
    return run(key, iv, ciphertext, padding, false);
}

}  // namespace mirl::platform::crypto
