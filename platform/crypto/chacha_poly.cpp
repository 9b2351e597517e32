/*
 * Seals and opens messages with ChaCha20-Poly1305 through libgcrypt. An object holds one cipher
 * handle that is rekeyed for each message: sizes and buffers are checked, begin() sets key, nonce
 * and associated data, then the data is processed and the tag is produced or checked. The forms
 * that return a buffer put the tag after the ciphertext and build on the forms that write into the
 * caller's spans.
 */
#include "platform/crypto/chacha_poly.h"

#include <gcrypt.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace mirl::platform::crypto {

namespace {

// The caller passes the error code, so one check serves key, nonce and tag.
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

// True when the ranges share bytes but start at different places. Input 0 to 16 with output 8 to
// 24 overlaps; output 16 to 32 only touches it and passes. The same start is in-place work and is
// allowed.
bool partiallyOverlaps(ByteView input, MutableByteView output) {
    if (input.empty() || input.data() == output.data()) {
        return false;
    }
    const std::uint8_t* inputEnd = input.data() + input.size();
    const std::uint8_t* outputEnd = output.data() + output.size();
    return input.data() < outputEnd && output.data() < inputEnd;
}

[[noreturn]] void throwFailure(const char* operation, gcry_error_t error) {
    throw CryptoError(CryptoError::Code::backendFailed,
                      std::string(operation) + ": " + gcry_strerror(error));
}

void check(const char* operation, gcry_error_t error) {
    if (error != 0) throwFailure(operation, error);
}

// The library wants its version checked once before any other call; what
// else it is told at start (secure memory) is the application's to decide,
// and this layer keeps no key in it.
void initializeLibrary() {
    static std::once_flag once;
    // If the version check throws, the flag stays unset and the next constructor tries again.
    std::call_once(once, [] {
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
            throw CryptoError(CryptoError::Code::backendFailed,
                              "libgcrypt older than " GCRYPT_VERSION);
        }
    });
}

}  // namespace

ChaChaPoly::ChaChaPoly() {
    // Has to come before the first cipher call below.
    initializeLibrary();
    check("ChaCha20-Poly1305 init",
          gcry_cipher_open(&handle_, GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_POLY1305, 0));
}

// The handle is null after a move, and closing null does nothing.
ChaChaPoly::~ChaChaPoly() { gcry_cipher_close(handle_); }

ChaChaPoly::ChaChaPoly(ChaChaPoly&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

ChaChaPoly& ChaChaPoly::operator=(ChaChaPoly&& other) noexcept {
    if (this != &other) {
        // Frees the handle held so far before taking over the other one; the self-assignment test
        // keeps it from closing the handle it is about to keep.
        gcry_cipher_close(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// Starts a message, in the order the cipher needs: key, nonce, then associated data before any
// text. Both seal and open begin here, so neither depends on the message before.
void ChaChaPoly::begin(ByteView key, ByteView nonce, ByteView aad) {
    // A moved-from object can still be destroyed or assigned to, but not used for a message.
    if (handle_ == nullptr) {
        throw CryptoError(CryptoError::Code::backendFailed, "moved-from cipher context");
    }
    checkSize(key, keySize, CryptoError::Code::invalidKeySize);
    checkSize(nonce, nonceSize, CryptoError::Code::invalidNonceSize);
    // Setting the key also forgets whatever the last message left.
    check("ChaCha20-Poly1305 key", gcry_cipher_setkey(handle_, key.data(), key.size()));
    check("ChaCha20-Poly1305 nonce", gcry_cipher_setiv(handle_, nonce.data(), nonce.size()));
    if (!aad.empty()) {
        check("ChaCha20-Poly1305 aad", gcry_cipher_authenticate(handle_, aad.data(), aad.size()));
    }
}

// Lengths are compared first, since the overlap test looks only at whether the input is empty.
void ChaChaPoly::checkBuffers(ByteView input, MutableByteView output) {
    checkSameLength(input.size(), output.size());
    if (partiallyOverlaps(input, output)) {
        throw CryptoError(CryptoError::Code::invalidLength, "buffers overlap");
    }
}

// Works in place when both spans start at the same address. The caller must not use a nonce twice
// with the same key, as nothing here keeps track of them.
void ChaChaPoly::seal(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext,
                      MutableByteView ciphertext, MutableByteView tag) {
    checkSize(tag, tagSize, CryptoError::Code::invalidTagSize);
    checkBuffers(plaintext, ciphertext);
    begin(key, nonce, aad);
    // In place, the library wants no input buffer named.
    const bool inPlace = plaintext.data() == ciphertext.data();
    check("ChaCha20-Poly1305", gcry_cipher_encrypt(handle_, ciphertext.data(), ciphertext.size(),
                                                   inPlace ? nullptr : plaintext.data(),
                                                   inPlace ? 0 : plaintext.size()));
    // The tag covers the associated data and the whole ciphertext, so it is read after encryption.
    check("ChaCha20-Poly1305 tag", gcry_cipher_gettag(handle_, tag.data(), tag.size()));
}

// Returns false only for a tag that does not match; wrong sizes and library failures throw. The
// output is written before the tag is checked, so it must not be used until this returns true.
bool ChaChaPoly::open(ByteView key, ByteView nonce, ByteView aad, ByteView ciphertext, ByteView tag,
                      MutableByteView plaintext) {
    checkSize(tag, tagSize, CryptoError::Code::invalidTagSize);
    checkBuffers(ciphertext, plaintext);
    begin(key, nonce, aad);
    const bool inPlace = ciphertext.data() == plaintext.data();
    check("ChaCha20-Poly1305", gcry_cipher_decrypt(handle_, plaintext.data(), plaintext.size(),
                                                   inPlace ? nullptr : ciphertext.data(),
                                                   inPlace ? 0 : ciphertext.size()));
    const gcry_error_t verdict = gcry_cipher_checktag(handle_, tag.data(), tag.size());
    // A mismatch wipes the unverified text. When working in place this also means that the
    // ciphertext is gone.
    if (gcry_err_code(verdict) == GPG_ERR_CHECKSUM) {
        if (!plaintext.empty()) {
            std::memset(plaintext.data(), 0, plaintext.size());
        }
        return false;
    }
    // Any other error is a failure of the library, not a verdict on the message, so it throws.
    check("ChaCha20-Poly1305 tag", verdict);
    return true;
}

Bytes ChaChaPoly::seal(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext) {
    // Ten bytes of text give 10 + tagSize bytes: the ciphertext, then the tag.
    Bytes combined(plaintext.size() + tagSize);
    MutableByteView out(combined);
    seal(key, nonce, aad, plaintext, out.first(plaintext.size()), out.last(tagSize));
    return combined;
}

std::optional<Bytes> ChaChaPoly::open(ByteView key, ByteView nonce, ByteView aad,
                                      ByteView combined) {
    // Too short to hold a tag. Without this test the subtraction below would wrap around. Exactly
    // tagSize bytes is valid and stands for an empty message.
    if (combined.size() < tagSize) {
        return std::nullopt;
    }
    std::size_t length = combined.size() - tagSize;
    Bytes plaintext(length);
    // A failed check gives the same empty result as input that is too short.
    if (!open(key, nonce, aad, combined.first(length), combined.last(tagSize), plaintext)) {
        return std::nullopt;
    }
    return plaintext;
}

}  // namespace mirl::platform::crypto
