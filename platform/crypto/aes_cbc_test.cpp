/*
 * Checks the AES-128-CBC wrapper against published vectors, round trips at lengths around block
 * edges, and the error code for each kind of bad input. The vectors are shared constants; the
 * padded tests reuse them through the default padding.
 */
#include "platform/crypto/aes_cbc.h"

#include <gtest/gtest.h>

#include "platform/crypto/crypto_test_support.h"

namespace mirl::platform::crypto {
namespace {

using testing::fromHex;

// NIST SP 800-38A, F.2.1 and F.2.2.
const Bytes kKey = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kIv = fromHex("000102030405060708090a0b0c0d0e0f");
// Four whole blocks, 64 bytes, so the raw mode accepts them as they are.
const Bytes kPlain = fromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const Bytes kCipher = fromHex(
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");

TEST(AesCbcTest, RawBlocksMatchNistVectors) {
    // Raw mode adds nothing, so the results must equal the vectors in both directions.
    EXPECT_EQ(AesCbc::encrypt128(kKey, kIv, kPlain, AesCbc::Padding::none), kCipher);
    EXPECT_EQ(AesCbc::decrypt128(kKey, kIv, kCipher, AesCbc::Padding::none), kPlain);
}

TEST(AesCbcTest, Pkcs7RoundTripsEveryLengthAroundABlock) {
    // Covers the empty input, and one byte below, at and above the block edges at 16 and 32.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u}) {
        Bytes plain(kPlain.begin(), kPlain.begin() + std::min(length, kPlain.size()));
        plain.resize(length, 0x5a);
        Bytes sealed = AesCbc::encrypt128(kKey, kIv, plain);
        // Padding always adds at least one byte: 15 gives 16, but 16 gives 32, as does 17.
        EXPECT_EQ(sealed.size(), (length / 16 + 1) * 16) << length;
        EXPECT_EQ(AesCbc::decrypt128(kKey, kIv, sealed), plain) << length;
    }
    // The padded form of whole blocks is the raw form plus one block.
    Bytes padded = AesCbc::encrypt128(kKey, kIv, kPlain);
    // CBC blocks depend only on what comes before them, so the padding block at the end leaves the
    // first 64 bytes unchanged.
    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + 64), kCipher);
}

TEST(AesCbcTest, BadInputIsRefused) {
    // Returns the code of the exception thrown. A call that throws nothing yields backendFailed,
    // which no check below expects, so a missing refusal fails the test.
    auto code = [](auto call) {
        try {
            call();
        } catch (const CryptoError& error) {
            return error.code();
        }
        return CryptoError::Code::backendFailed;
    };
    // The NIST ciphertext carries no PKCS#7 padding in its last block.
    EXPECT_EQ(code([] { AesCbc::decrypt128(kKey, kIv, kCipher); }),
              CryptoError::Code::invalidPadding);
    // Empty input is a multiple of the block size, so it is refused for its padding and not for
    // its length.
    EXPECT_EQ(code([] { AesCbc::decrypt128(kKey, kIv, Bytes{}); }),
              CryptoError::Code::invalidPadding);
    // The padding mode is the default here: decryption needs whole blocks in either mode, while
    // encryption needs them only when raw, as the next check asks.
    EXPECT_EQ(code([] { AesCbc::decrypt128(kKey, kIv, Bytes(20)); }),
              CryptoError::Code::invalidLength);
    EXPECT_EQ(code([] { AesCbc::encrypt128(kKey, kIv, Bytes(20), AesCbc::Padding::none); }),
              CryptoError::Code::invalidLength);
    // 32 bytes is a valid key length for AES in general, but this class takes 16 only.
    EXPECT_EQ(code([] { AesCbc::encrypt128(Bytes(32), kIv, kPlain); }),
              CryptoError::Code::invalidKeySize);
    EXPECT_EQ(code([] { AesCbc::encrypt128(kKey, Bytes(12), kPlain); }),
              CryptoError::Code::invalidNonceSize);
}

}  // namespace
}  // namespace mirl::platform::crypto
