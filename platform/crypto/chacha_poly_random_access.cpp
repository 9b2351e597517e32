/*
 * Splits the AEAD into two steps over one pair of OpenSSL contexts: authenticate() runs Poly1305
 * over the whole message, and decryptPart() runs ChaCha20 over a block-aligned piece of it. Both
 * go through startKeystream(), which sets key, nonce and block counter afresh, so no position
 * carries over from one call to the next. Nothing here records that a message was accepted, so the
 * order of the two calls is the caller's duty. Misuse and OpenSSL failures throw CryptoError,
 * while a wrong tag is just a false result.
 */
#include "platform/crypto/chacha_poly_random_access.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <string>
#include <utility>

#include "platform/crypto/openssl_algorithms.h"

namespace mirl::platform::crypto {

namespace {

constexpr std::size_t keySize = 32;
constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;

void checkSize(ByteView value, std::size_t expected, CryptoError::Code code) {
    if (value.size() != expected) {
        throw CryptoError(
            code, std::to_string(value.size()) + " bytes, expected " + std::to_string(expected));
    }
}

// Stores `value` as eight little-endian bytes whatever the host's byte order: 114 becomes 0x72
// followed by seven zeros. `at` is not checked and must be at most 8.
void appendLength(std::array<std::uint8_t, 16>& lengths, std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) {
        lengths[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

ChaChaPolyRandomAccess::ChaChaPolyRandomAccess()
    : cipher_(EVP_CIPHER_CTX_new()), mac_(EVP_MAC_CTX_new(algorithms::poly1305())) {
    // The destructor does not run for a constructor that throws, so both contexts are released
    // here. The free functions accept null, which covers the case where only one allocation
    // failed.
    if (cipher_ == nullptr || mac_ == nullptr) {
        EVP_CIPHER_CTX_free(cipher_);
        EVP_MAC_CTX_free(mac_);
        cipher_ = nullptr;
        mac_ = nullptr;
        CryptoError::throwBackendFailure("ChaCha20-Poly1305 contexts");
    }
    // Chooses the cipher once, without key or IV. startKeystream() later passes a null cipher,
    // which keeps this choice and changes only the key and IV.
    if (EVP_CipherInit_ex2(cipher_, algorithms::chacha20(), nullptr, nullptr, 1, nullptr) != 1) {
        EVP_CIPHER_CTX_free(cipher_);
        EVP_MAC_CTX_free(mac_);
        cipher_ = nullptr;
        mac_ = nullptr;
        CryptoError::throwBackendFailure("ChaCha20 init");
    }
}

ChaChaPolyRandomAccess::~ChaChaPolyRandomAccess() {
    EVP_CIPHER_CTX_free(cipher_);
    EVP_MAC_CTX_free(mac_);
}

// The source keeps null contexts, which its destructor can still pass to the free functions and
// which startKeystream() refuses.
ChaChaPolyRandomAccess::ChaChaPolyRandomAccess(ChaChaPolyRandomAccess&& other) noexcept
    : cipher_(std::exchange(other.cipher_, nullptr)), mac_(std::exchange(other.mac_, nullptr)) {}

ChaChaPolyRandomAccess& ChaChaPolyRandomAccess::operator=(ChaChaPolyRandomAccess&& other) noexcept {
    if (this != &other) {
        EVP_CIPHER_CTX_free(cipher_);
        EVP_MAC_CTX_free(mac_);
        cipher_ = std::exchange(other.cipher_, nullptr);
        mac_ = std::exchange(other.mac_, nullptr);
    }
    return *this;
}

void ChaChaPolyRandomAccess::startKeystream(ByteView key, ByteView nonce, std::uint32_t block) {
    // Both public methods reach this check before they use either context, so it covers the null
    // `mac_` of a moved-from object too.
    if (cipher_ == nullptr) {
        throw CryptoError(CryptoError::Code::backendFailed, "moved-from cipher context");
    }
    checkSize(key, keySize, CryptoError::Code::invalidKeySize);
    checkSize(nonce, nonceSize, CryptoError::Code::invalidNonceSize);
    // The raw cipher's 16-byte IV is the block counter (little-endian)
    // followed by the nonce.
    std::array<std::uint8_t, 16> iv{};
    // Block 2, for instance, gives 02 00 00 00, and the nonce then fills bytes 4 to 15.
    for (std::size_t i = 0; i < 4; ++i) iv[i] = static_cast<std::uint8_t>(block >> (8 * i));
    std::copy(nonce.begin(), nonce.end(), iv.begin() + 4);
    if (EVP_CipherInit_ex2(cipher_, nullptr, key.data(), iv.data(), 1, nullptr) != 1) {
        CryptoError::throwBackendFailure("ChaCha20 key");
    }
}

bool ChaChaPolyRandomAccess::authenticate(ByteView key, ByteView nonce, ByteView aad,
                                          ByteView ciphertext, ByteView tag) {
    checkSize(tag, tagSize, CryptoError::Code::invalidTagSize);
    // The one-time Poly1305 key is the start of the keystream's block 0;
    // the message itself is encrypted from block 1 on.
    startKeystream(key, nonce, 0);
    std::array<std::uint8_t, keySize> macKey{};
    int written = 0;
    // Encrypting zeros in place leaves the bare keystream in `macKey`.
    if (EVP_CipherUpdate(cipher_, macKey.data(), &written, macKey.data(),
                         static_cast<int>(macKey.size())) != 1) {
        CryptoError::throwBackendFailure("ChaCha20 keystream");
    }
    static constexpr std::array<std::uint8_t, 16> zeros{};
    std::array<std::uint8_t, 16> lengths{};
    appendLength(lengths, 0, aad.size());
    appendLength(lengths, 8, ciphertext.size());
    // Counts the zeros up to the next multiple of 16: 12 bytes need 4 and 114 need 14. The outer
    // modulo turns 16 into 0 when the size is already a multiple.
    const auto padding = [](std::size_t size) { return (16 - size % 16) % 16; };
    bool ok = EVP_MAC_init(mac_, macKey.data(), macKey.size(), nullptr) == 1;
    // Wiped before `ok` is looked at, so the key is also gone from the stack when the init failed.
    OPENSSL_cleanse(macKey.data(), macKey.size());
    // After the first failure `ok` stays false and later steps are skipped, so one check after the
    // final step is enough. Empty input never reaches OpenSSL.
    const auto update = [&](const std::uint8_t* data, std::size_t size) {
        ok = ok && (size == 0 || EVP_MAC_update(mac_, data, size) == 1);
    };
    // The tag depends on this exact order. The closing length block fixes where the aad ends and
    // the ciphertext begins, which zero padding alone would leave ambiguous.
    update(aad.data(), aad.size());
    update(zeros.data(), padding(aad.size()));
    update(ciphertext.data(), ciphertext.size());
    update(zeros.data(), padding(ciphertext.size()));
    update(lengths.data(), lengths.size());
    std::array<std::uint8_t, tagSize> expected{};
    std::size_t produced = 0;
    ok = ok && EVP_MAC_final(mac_, expected.data(), &produced, expected.size()) == 1 &&
         produced == tagSize;
    if (!ok) CryptoError::throwBackendFailure("Poly1305");
    // Compares in constant time, so the duration does not reveal how many leading bytes matched.
    return CRYPTO_memcmp(expected.data(), tag.data(), tagSize) == 0;
}

void ChaChaPolyRandomAccess::decryptPart(ByteView key, ByteView nonce, std::uint64_t offset,
                                         ByteView ciphertext, MutableByteView plaintext) {
    if (ciphertext.size() != plaintext.size()) {
        throw CryptoError(CryptoError::Code::invalidLength,
                          "output of " + std::to_string(plaintext.size()) + " bytes for " +
                              std::to_string(ciphertext.size()) + " bytes of input");
    }
    // The 32-bit block counter bounds a message to 256 GiB.
    const std::uint64_t end = offset + ciphertext.size();
    // A sum that wraps shows up as `end < offset`. The last block used is at most 1 + end / 64, so
    // this limit keeps the counter from wrapping to block 0, whose keystream supplies the Poly1305
    // key.
    if (offset % blockSize != 0 || end < offset ||
        end / blockSize >= std::numeric_limits<std::uint32_t>::max()) {
        throw CryptoError(CryptoError::Code::invalidLength,
                          "part at " + std::to_string(offset) + " of the message");
    }
    // Equal start pointers mean in-place use and pass. Otherwise two ranges of the same length
    // overlap exactly when each starts before the other ends.
    if (ciphertext.data() != plaintext.data() && !ciphertext.empty() &&
        ciphertext.data() < plaintext.data() + plaintext.size() &&
        plaintext.data() < ciphertext.data() + ciphertext.size()) {
        throw CryptoError(CryptoError::Code::invalidLength, "buffers overlap");
    }
    // Offset 0 maps to block 1 and offset 64 to block 2.
    startKeystream(key, nonce, static_cast<std::uint32_t>(1 + offset / blockSize));
    std::size_t done = 0;
    while (done < ciphertext.size()) {
        // OpenSSL takes the length as an int, so a larger part goes through in several pieces. The
        // context keeps its keystream position between updates, so a piece need not end on a block
        // boundary.
        const int piece =
            static_cast<int>(std::min<std::size_t>(ciphertext.size() - done, INT_MAX / 2));
        int written = 0;
        if (EVP_CipherUpdate(cipher_, plaintext.data() + done, &written, ciphertext.data() + done,
                             piece) != 1 ||
            written != piece) {
            CryptoError::throwBackendFailure("ChaCha20");
        }
        done += static_cast<std::size_t>(piece);
    }
}

}  // namespace mirl::platform::crypto
