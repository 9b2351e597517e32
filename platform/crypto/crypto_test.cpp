/*
 * Checks the digests, key derivations, random bytes and error type against published vectors, and
 * PBKDF2 also against OpenSSL's implementation. Expected results are mostly written as hexadecimal
 * text, so toHex takes part in those comparisons and a fault in it would show up as a wrong digest
 * or key. The tests share no state and can run in any order.
 */
#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>
#include <string>

#include "platform/crypto/crypto_test_support.h"

namespace mirl::platform::crypto {
namespace {

using testing::byteRange;
using testing::fromHex;

TEST(CryptoDigestTest, KnownValues) {
    EXPECT_EQ(md5Hex(asBytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Hex(asBytes("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(toHex(sha256(asBytes("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(toHex(sha256(asBytes(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A path with non-ASCII characters hashes its UTF-8 bytes.
    EXPECT_EQ(md5Hex(asBytes("/home/\xc3\xa9t\xc3\xa9.mkv")).size(), 32u);
}

// The texts are C strings, so a password or salt here cannot contain a zero byte; the published
// vectors below use string views for that.
struct Pbkdf2Case {
    const char* password;
    const char* salt;
    std::uint32_t rounds;
    const char* expected;
};

// A 64-byte key takes two 32-byte output blocks, so these vectors also check that the block index
// goes from 1 to 2 and that the second block lands behind the first.
TEST(CryptoKdfTest, Pbkdf2HmacSha256Rfc7914) {
    const Pbkdf2Case cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(pbkdf2HmacSha256(asBytes(c.password), asBytes(c.salt), c.rounds, 64)),
                  c.expected)
            << c.password;
    }
}

// The widely published PBKDF2-HMAC-SHA256 vectors in the style of RFC 6070:
// keys shorter and longer than one 32-byte block, and bytes of zero inside
// the password and the salt.
TEST(CryptoKdfTest, Pbkdf2HmacSha256PublishedVectors) {
    struct Case {
        std::string_view password, salt;
        std::uint32_t rounds;
        const char* expected;
    };
    using namespace std::string_view_literals;
    // The last case needs the sv suffix: it takes the length from the literal, while a conversion
    // from a plain C string would stop at the first zero and test "pass" with "sa".
    const Case cases[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096,
         "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {"pass\0word"sv, "sa\0lt"sv, 4096, "89b69d0516f829893c696226650a8687"},
    };
    for (const Case& c : cases) {
        // Two digits stand for one byte, so the expected text sets the key length: 64 digits ask
        // for 32 bytes, 80 for 40 and 32 for 16.
        const std::size_t keyLength = std::string_view(c.expected).size() / 2;
        EXPECT_EQ(
            toHex(pbkdf2HmacSha256(asBytes(c.password), asBytes(c.salt), c.rounds, keyLength)),
            c.expected)
            << c.password.size() << "-byte password, " << c.rounds << " rounds";
    }
}

// The rounds and key a container uses, against OpenSSL's own PBKDF2: a
// stored container opens only with exactly this key.
TEST(CryptoKdfTest, Pbkdf2AtTheContainersRoundsMatchesOpenSsl) {
    const std::string_view password = "correct horse battery staple";
    const Bytes salt = fromHex("8b1f0e5a3c7d92e4f60a1b2c3d4e5f60");
    constexpr std::uint32_t rounds = 600000;
    Bytes expected(32);
    // An assertion rather than an expectation: if the reference call fails, the buffer holds no
    // key worth comparing and the test must stop here.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                static_cast<int>(salt.size()), rounds, EVP_sha256(),
                                static_cast<int>(expected.size()), expected.data()),
              1);
    EXPECT_EQ(pbkdf2HmacSha256(asBytes(password), salt, rounds, 32), expected);
}

TEST(CryptoKdfTest, Pbkdf2EdgeCases) {
    // An empty password is a valid password and differs from a one-byte one.
    Bytes empty = pbkdf2HmacSha256({}, asBytes("salt"), 2, 32);
    EXPECT_EQ(empty.size(), 32u);
    // The contrast must not be a zero byte: HMAC fills a short key up to its block with zeros, so
    // a password of one zero byte derives the same key as an empty one.
    EXPECT_NE(empty, pbkdf2HmacSha256(asBytes("a"), asBytes("salt"), 2, 32));
    // Zero rounds and a zero key length are refused before any hashing, each tested with the other
    // parameters valid.
    EXPECT_THROW(pbkdf2HmacSha256(asBytes("p"), asBytes("s"), 0, 32), CryptoError);
    EXPECT_THROW(pbkdf2HmacSha256(asBytes("p"), asBytes("s"), 1, 0), CryptoError);
}

// OpenSSL's own PBKDF2 as an independent reference, over the lengths where
// an implementation goes wrong: passwords around the 64-byte HMAC block
// (longer ones are hashed first), empty and long salts, keys that end inside
// or just past a 32-byte block, one round and many.
TEST(CryptoKdfTest, Pbkdf2MatchesOpenSsl) {
    // The lists are combined in full: 7 passwords, 3 salts, 3 round counts and 6 key lengths make
    // 378 comparisons. A 64-byte password is used as it is and one of 65 is hashed to 32 bytes
    // first; a 33-byte key takes one byte from its second block, and one of 100 takes four from
    // its fourth.
    const std::size_t passwordLengths[] = {0, 1, 12, 63, 64, 65, 200};
    const std::size_t saltLengths[] = {0, 16, 100};
    const std::uint32_t roundCounts[] = {1, 2, 1000};
    const std::size_t keyLengths[] = {1, 31, 32, 33, 64, 100};
    for (std::size_t passwordLength : passwordLengths) {
        Bytes password(passwordLength);
        // Steps of 7 modulo 256 do not repeat within 200 bytes (1, 8, 15 and so on), so a swapped
        // or skipped byte changes the password. The salt counts down from 255 for the same effect.
        for (std::size_t i = 0; i < passwordLength; ++i)
            password[i] = static_cast<std::uint8_t>(i * 7 + 1);
        for (std::size_t saltLength : saltLengths) {
            Bytes salt(saltLength);
            for (std::size_t i = 0; i < saltLength; ++i)
                salt[i] = static_cast<std::uint8_t>(255 - i);
            for (std::uint32_t rounds : roundCounts) {
                for (std::size_t keyLength : keyLengths) {
                    Bytes expected(keyLength);
                    // An empty vector's data() may be null, so an empty password is passed as the
                    // address of a real byte with length 0.
                    static const char none = 0;
                    ASSERT_EQ(PKCS5_PBKDF2_HMAC(
                                  password.empty() ? &none
                                                   : reinterpret_cast<const char*>(password.data()),
                                  static_cast<int>(password.size()), salt.data(),
                                  static_cast<int>(salt.size()), static_cast<int>(rounds),
                                  EVP_sha256(), static_cast<int>(keyLength), expected.data()),
                              1);
                    // The message names all four parameters, since the loops would otherwise not
                    // tell which combination failed.
                    EXPECT_EQ(pbkdf2HmacSha256(password, salt, rounds, keyLength), expected)
                        << "password " << passwordLength << ", salt " << saltLength << ", rounds "
                        << rounds << ", key " << keyLength;
                }
            }
        }
    }
}

// length counts bytes and okm holds two digits for each, so the two must agree: 42 bytes go with
// 84 digits.
struct HkdfCase {
    Bytes ikm;
    Bytes salt;
    Bytes info;
    std::size_t length;
    const char* okm;
};

// The lengths end inside a 32-byte block: 42 is one block and 10 bytes, 82 is two blocks and 18.
// The third case leaves salt and info empty, which covers the default salt.
TEST(CryptoKdfTest, HkdfSha256Rfc5869) {
    const HkdfCase cases[] = {
        {Bytes(22, 0x0b), byteRange(0x00, 0x0c), byteRange(0xf0, 0xf9), 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {byteRange(0x00, 0x4f), byteRange(0x60, 0xaf), byteRange(0xb0, 0xff), 82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c"
         "59045a99cac7827271cb41c65e590e09da3275600c2f09b8367793a9aca3db71"
         "cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {Bytes(22, 0x0b),
         {},
         {},
         42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE("test case " + std::to_string(i + 1));
        EXPECT_EQ(toHex(hkdfSha256(c.ikm, c.salt, c.info, c.length)), c.okm);
    }
}

// Tests both sides of the upper limit: 8160 bytes (255 blocks of 32) succeed and 8161 throw. The
// limit comes from HKDF's block counter, a single byte that starts at 1. A length of zero is
// refused too.
TEST(CryptoKdfTest, HkdfRejectsImpossibleLengths) {
    Bytes ikm(32, 1);
    EXPECT_THROW(hkdfSha256(ikm, {}, {}, 0), CryptoError);
    EXPECT_THROW(hkdfSha256(ikm, {}, {}, 255 * 32 + 1), CryptoError);
    EXPECT_EQ(hkdfSha256(ikm, {}, {}, 255 * 32).size(), 255u * 32u);
}

// The set drops duplicates, so its size equals the number of calls only if all 16 results differ.
// A chance match among 16-byte values is too unlikely to make the test flaky, while a buffer left
// unfilled would repeat. Asking for zero bytes gives an empty result, not an error.
TEST(CryptoRandomTest, FillsDistinctBuffers) {
    std::set<Bytes> seen;
    for (int i = 0; i < 16; ++i) {
        Bytes bytes = randomBytes(16);
        ASSERT_EQ(bytes.size(), 16u);
        seen.insert(bytes);
    }
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_TRUE(randomBytes(0).empty());
}

// Equality needs both the code and the detail to match, so each is varied alone.
TEST(CryptoErrorTest, EqualityAndDescription) {
    CryptoError a(CryptoError::Code::invalidKeySize, "x");
    EXPECT_EQ(a, CryptoError(CryptoError::Code::invalidKeySize, "x"));
    EXPECT_FALSE(a == CryptoError(CryptoError::Code::invalidKeySize, "y"));
    EXPECT_FALSE(a == CryptoError(CryptoError::Code::invalidNonceSize, "x"));
    // Without a detail the description is the base text alone, with no empty parentheses.
    EXPECT_EQ(CryptoError(CryptoError::Code::invalidPadding).description(),
              "The decrypted data has invalid padding.");
    EXPECT_EQ(std::string(a.what()), a.description());
}

}  // namespace
}  // namespace mirl::platform::crypto
