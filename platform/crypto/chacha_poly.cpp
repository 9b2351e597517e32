#include "platform/crypto/chacha_poly.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/crypto/openssl_algorithms.h"

namespace mirl::platform::crypto {

namespace {

void checkSize(ByteView value, std::size_t expected, CryptoError::Code code) {
    if (value.size() != expected) {
        throw CryptoError(
            code, std::to_string(value.size()) + " bytes, expected " + std::to_string(expected));
    }
}

void checkSameLength(std::size_t input, std::size_t output) {
    if (input != output) {
        throw CryptoError(CryptoError::Code::invalidLength,
                          "output of " + std::to_string(output) + " bytes for " +
                              std::to_string(input) + " bytes of input");
    }
}

bool partiallyOverlaps(ByteView input, MutableByteView output) {
    if (input.empty() || input.data() == output.data()) {
        return false;
    }
    const std::uint8_t* inputEnd = input.data() + input.size();
    const std::uint8_t* outputEnd = output.data() + output.size();
    return input.data() < outputEnd && output.data() < inputEnd;
}

}  // namespace

ChaChaPoly::ChaChaPoly() : context_(EVP_CIPHER_CTX_new()) {
    if (context_ == nullptr) {
        CryptoError::throwBackendFailure("cipher context");
    }
    // Binding the algorithm once lets every later call re-key the same
    // provider context instead of building a new one.
    if (EVP_CipherInit_ex2(context_, algorithms::chacha20Poly1305(), nullptr, nullptr, 1,
                           nullptr) != 1) {
        EVP_CIPHER_CTX_free(context_);
        context_ = nullptr;
        CryptoError::throwBackendFailure("ChaCha20-Poly1305 init");
    }
}

ChaChaPoly::~ChaChaPoly() { EVP_CIPHER_CTX_free(context_); }

ChaChaPoly::ChaChaPoly(ChaChaPoly&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)) {}

ChaChaPoly& ChaChaPoly::operator=(ChaChaPoly&& other) noexcept {
    if (this != &other) {
        EVP_CIPHER_CTX_free(context_);
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

void ChaChaPoly::begin(ByteView key, ByteView nonce, ByteView aad, bool encrypt) {
    if (context_ == nullptr) {
        throw CryptoError(CryptoError::Code::backendFailed, "moved-from cipher context");
    }
    checkSize(key, keySize, CryptoError::Code::invalidKeySize);
    checkSize(nonce, nonceSize, CryptoError::Code::invalidNonceSize);
    if (EVP_CipherInit_ex2(context_, nullptr, key.data(), nonce.data(), encrypt ? 1 : 0, nullptr) !=
        1) {
        CryptoError::throwBackendFailure("ChaCha20-Poly1305 key");
    }
    std::size_t done = 0;
    while (done < aad.size()) {
        int piece = static_cast<int>(std::min<std::size_t>(aad.size() - done, INT_MAX / 2));
        int written = 0;
        if (EVP_CipherUpdate(context_, nullptr, &written, aad.data() + done, piece) != 1) {
            CryptoError::throwBackendFailure("ChaCha20-Poly1305 aad");
        }
        done += static_cast<std::size_t>(piece);
    }
}

void ChaChaPoly::process(ByteView input, MutableByteView output) {
    checkSameLength(input.size(), output.size());
    if (partiallyOverlaps(input, output)) {
        throw CryptoError(CryptoError::Code::invalidLength, "buffers overlap");
    }
    std::size_t done = 0;
    while (done < input.size()) {
        int piece = static_cast<int>(std::min<std::size_t>(input.size() - done, INT_MAX / 2));
        int written = 0;
        if (EVP_CipherUpdate(context_, output.data() + done, &written, input.data() + done,
                             piece) != 1 ||
            written != piece) {
            CryptoError::throwBackendFailure("ChaCha20-Poly1305");
        }
        done += static_cast<std::size_t>(piece);
    }
}

void ChaChaPoly::seal(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext,
                      MutableByteView ciphertext, MutableByteView tag) {
    checkSize(tag, tagSize, CryptoError::Code::invalidTagSize);
    checkSameLength(plaintext.size(), ciphertext.size());
    begin(key, nonce, aad, true);
    process(plaintext, ciphertext);
    int written = 0;
    if (EVP_CipherFinal_ex(context_, nullptr, &written) != 1 ||
        EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(tagSize),
                            tag.data()) != 1) {
        CryptoError::throwBackendFailure("ChaCha20-Poly1305 tag");
    }
}

bool ChaChaPoly::open(ByteView key, ByteView nonce, ByteView aad, ByteView ciphertext, ByteView tag,
                      MutableByteView plaintext) {
    checkSize(tag, tagSize, CryptoError::Code::invalidTagSize);
    checkSameLength(ciphertext.size(), plaintext.size());
    begin(key, nonce, aad, false);
    process(ciphertext, plaintext);
    // OpenSSL only reads the expected tag; the cast satisfies its signature.
    if (EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tagSize),
                            const_cast<std::uint8_t*>(tag.data())) != 1) {
        CryptoError::throwBackendFailure("ChaCha20-Poly1305 tag");
    }
    int written = 0;
    if (EVP_CipherFinal_ex(context_, nullptr, &written) != 1) {
        ERR_clear_error();
        if (!plaintext.empty()) {
            std::memset(plaintext.data(), 0, plaintext.size());
        }
        return false;
    }
    return true;
}

Bytes ChaChaPoly::seal(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext) {
    Bytes combined(plaintext.size() + tagSize);
    MutableByteView out(combined);
    seal(key, nonce, aad, plaintext, out.first(plaintext.size()), out.last(tagSize));
    return combined;
}

std::optional<Bytes> ChaChaPoly::open(ByteView key, ByteView nonce, ByteView aad,
                                      ByteView combined) {
    if (combined.size() < tagSize) {
        return std::nullopt;
    }
    std::size_t length = combined.size() - tagSize;
    Bytes plaintext(length);
    if (!open(key, nonce, aad, combined.first(length), combined.last(tagSize), plaintext)) {
        return std::nullopt;
    }
    return plaintext;
}

}  // namespace mirl::platform::crypto
