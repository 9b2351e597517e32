/*
 * Checks the container format from the inside out: error texts, header bytes, chunk geometry,
 * parsing, key checks, password and name rules, then whole files on disk. The header tests build
 * their input in memory from fixed salt, prefix and keys, so expected bytes can be written out by
 * hand. The file tests go through inspect, encrypt, open and decrypt in a temporary folder and
 * compare what lands on disk. Small chunks of 65536 bytes and fastRounds are passed where a test
 * encrypts a file; the stored clip alone is opened at the default rounds.
 */
#include "encrypted-media/encrypted_media_format.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

namespace format = EncryptedMediaFormat;
using Case = EncryptedMediaError::Case;
using testing::fastRounds;
using testing::password;
namespace fs = std::filesystem;

TEST(EncryptedMediaErrorTest, MessagesAreTheUserFacingTexts) {
    // The chunk index 3 does not appear in its text, and that text is the same as for
    // wrongPasswordOrCorruptHeader: a user is told one thing whether the header or a chunk failed.
    // The path and the status values are carried into theirs.
    const std::vector<std::pair<EncryptedMediaError, std::string>> cases = {
        {EncryptedMediaError::chunkAuthenticationFailed(3),
         "The password is incorrect or the encrypted file is damaged."},
        {EncryptedMediaError::temporaryOutputRecoveryRequired("/a/.b"),
         "A temporary output file could not be cleaned automatically. Recover or remove it "
         "from: /a/.b"},
        {EncryptedMediaError::randomGenerationFailed(-25),
         "Secure random generation failed (status -25)."},
        {EncryptedMediaError::keyDerivationFailed(7), "Password key derivation failed (status 7)."},
        {EncryptedMediaError(Case::notEncryptedFile),
         "The file is not a Mirl encrypted media file."},
        {EncryptedMediaError(Case::unsupportedVersion),
         "This encrypted media version is not supported."},
        {EncryptedMediaError(Case::unsupportedCipher),
         "This encrypted media cipher is not supported."},
        {EncryptedMediaError(Case::unsupportedKDF),
         "This encrypted media password format is not supported."},
        {EncryptedMediaError(Case::invalidHeader), "The encrypted media header is invalid."},
        {EncryptedMediaError(Case::unsafeKDFParameters),
         "The encrypted media password parameters are outside the safe range."},
        {EncryptedMediaError(Case::invalidPassword),
         "Use a password containing at least 12 UTF-8 bytes."},
        {EncryptedMediaError(Case::wrongPasswordOrCorruptHeader),
         "The password is incorrect or the encrypted file is damaged."},
        {EncryptedMediaError(Case::truncatedFile), "The encrypted file is truncated."},
        {EncryptedMediaError(Case::unexpectedTrailingData),
         "The encrypted file contains unexpected trailing data."},
        {EncryptedMediaError(Case::invalidRange), "The requested plaintext range is invalid."},
        {EncryptedMediaError(Case::inputAndOutputAreSame),
         "Input and output must be different files."},
        {EncryptedMediaError(Case::outputAlreadyExists), "The output file already exists."},
        {EncryptedMediaError(Case::invalidOutputTarget),
         "The output path must be a regular file, not a directory, symbolic link, or special "
         "file."},
        {EncryptedMediaError(Case::outputChangedDuringWrite),
         "The output path changed while the file was being written. Nothing was replaced."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.description(), text);
        // what() must give the same text as description(), so code that catches a plain
        // std::exception shows the same message.
        EXPECT_STREQ(error.what(), text.c_str());
    }
}

TEST(EncryptedMediaErrorTest, EqualityComparesCaseAndCarriedValue) {
    EXPECT_EQ(EncryptedMediaError::chunkAuthenticationFailed(3),
              EncryptedMediaError::chunkAuthenticationFailed(3));
    // Same case, different chunk index: the carried value alone makes the two unequal.
    EXPECT_FALSE(EncryptedMediaError::chunkAuthenticationFailed(3) ==
                 EncryptedMediaError::chunkAuthenticationFailed(4));
    EXPECT_FALSE(EncryptedMediaError(Case::truncatedFile) ==
                 EncryptedMediaError(Case::invalidRange));
}

// A header built from fixed inputs, so every byte can be checked.
struct FixedHeader {
    std::vector<std::uint8_t> salt = testing::patternBytes(16, 1);
    std::vector<std::uint8_t> prefix = testing::patternBytes(8, 2);
    // Reads salt, so it must stay declared after it: members are initialised in declaration order.
    // The root key is given directly instead of being derived from a password, so the rounds
    // passed to make() are only recorded in the header and cost no time.
    format::DerivedKeys keys =
        format::deriveSubkeys(format::Key(testing::patternBytes(32, 3)), salt);

    EncryptedMediaHeader make(std::uint64_t length, std::uint32_t chunkSize = 65536,
                              std::uint32_t rounds = fastRounds,
                              const std::string& extension = "mp4") const {
        return format::makeHeader(length, chunkSize, rounds, salt, prefix, extension, keys.header);
    }
};

TEST(EncryptedMediaFormatTest, HeaderBytesFollowTheLayout) {
    const FixedHeader fixed;
    // The values have distinct bytes so that a swapped byte order shows. The length
    // 0x0000000405060708 must come out as 8, 7, 6, 5, 4, 0, 0, 0, and the rounds 0x000F4240, which
    // is 1000000, as 0x40, 0x42, 0x0F, 0.
    const auto header = fixed.make(0x0000000405060708ull, 0x00020000, 0x000F4240, "mkv");
    const auto& b = header.encoded;
    const std::vector<std::uint8_t> start(b.begin(), b.begin() + 40);
    EXPECT_EQ(start, (std::vector<std::uint8_t>{
                         'M',  'I',  'R',  'L', 'E', 'N', 'C', 0,     // magic
                         1,    0,    1,    1,                         // version, cipher, KDF
                         1,    0,    0,    0,                         // constant
                         128,  0,    0,    0,                         // header length
                         0,    0,    2,    0,                         // chunk size
                         0x40, 0x42, 0x0F, 0,                         // rounds
                         0,    0,    0,    0,                         // reserved
                         8,    7,    6,    5,   4,   0,   0,   0}));  // original length
    // The salt fills bytes 40 to 55 and the nonce prefix bytes 56 to 63, so the extension's length
    // byte sits at 64 and its text starts at 65.
    EXPECT_TRUE(std::equal(fixed.salt.begin(), fixed.salt.end(), b.begin() + 40));
    EXPECT_TRUE(std::equal(fixed.prefix.begin(), fixed.prefix.end(), b.begin() + 56));
    EXPECT_EQ(b[64], 3);
    EXPECT_EQ(std::string(b.begin() + 65, b.begin() + 68), "mkv");
    // The unused rest of the extension field and the reserved bytes up to the tag must be zero;
    // here that is everything after the three letters of "mkv".
    EXPECT_TRUE(std::all_of(b.begin() + 68, b.begin() + 112, [](auto v) { return v == 0; }));

    // The tag is ChaCha20-Poly1305 over bytes 0..111 with an empty plaintext
    // and the nonce of index 0xFFFFFFFF.
    format::ChaChaPoly cipher;
    // A nonce is the 8-byte prefix followed by a 4-byte index. Chunk indexes start at 0 and
    // maximumChunkCount is 0xFFFFFFFE, so the highest one is 0xFFFFFFFD and the header's index is
    // never shared with a chunk.
    const auto nonce = format::headerNonce(fixed.prefix);
    EXPECT_EQ(std::vector<std::uint8_t>(nonce.begin() + 8, nonce.end()),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // Bytes 0 to 111 go in as associated data and the plaintext is empty, so the sealed result is
    // just the 16-byte tag. Computing it here with the cipher itself checks makeHeader against the
    // rule, not against its own helper.
    const auto tag = cipher.seal(fixed.keys.header.bytes(), nonce, std::span(b.data(), 112), {});
    EXPECT_TRUE(std::equal(tag.begin(), tag.end(), b.begin() + 112));
}

TEST(EncryptedMediaFormatTest, GeometryAndSizeRule) {
    const FixedHeader fixed;
    struct Row {
        std::uint64_t length;
        std::uint64_t chunks;
        std::uint64_t fileSize;
    };
    const std::uint64_t c = 65536;
    // The file size is 128 + length + 16 for each chunk. For 3 * c + 1, that is 196609 bytes, a
    // fourth chunk holds the single extra byte and the size is 128 + 196609 + 64 = 196801. An
    // exact multiple gets no empty last chunk, and a length of 0 has no chunks at all.
    for (const Row& row :
         {Row{0, 0, 128}, Row{1, 1, 128 + 1 + 16}, Row{c, 1, 128 + c + 16},
          Row{3 * c, 3, 128 + 3 * c + 48}, Row{3 * c + 1, 4, 128 + 3 * c + 1 + 64}}) {
        const auto header = fixed.make(row.length);
        EXPECT_EQ(header.chunkCount(), row.chunks) << row.length;
        EXPECT_EQ(header.encryptedLength(), row.fileSize) << row.length;
        // Parsing the encoded bytes with the matching file size must give back an equal header, so
        // makeHeader and parseHeader agree on every row.
        EXPECT_EQ(format::parseHeader(header.encoded, row.fileSize), header);
    }
    const auto header = fixed.make(3 * c + 1);
    EXPECT_EQ(format::chunkPlaintextLength(header, 2), c);
    EXPECT_EQ(format::chunkPlaintextLength(header, 3), 1u);
    // Four chunks have indexes 0 to 3, so 4 is the first one out of range and is refused instead
    // of giving a length of 0.
    EXPECT_MEDIA_ERROR(format::chunkPlaintextLength(header, 4), invalidRange);
    // Each full chunk before this one takes its tag along, so the step is 65552 bytes and chunk 3
    // starts at 128 + 196656 = 196784.
    EXPECT_EQ(format::chunkPhysicalOffset(3, 65536), 128u + 3 * (65536 + 16));

    // The default chunk size and 2.5 MiB: 1 MiB, 1 MiB, 0.5 MiB.
    const auto big = fixed.make(2621440, format::defaultChunkSize);
    EXPECT_EQ(big.chunkCount(), 3u);
    EXPECT_EQ(big.encryptedLength(), 128u + 2621440 + 48);
    EXPECT_EQ(format::chunkPlaintextLength(big, 2), 524288u);

    // A plaintext so long that the tags overflow 64 bits cannot be described.
    EXPECT_MEDIA_ERROR(fixed.make(~0ull, 65536), invalidHeader);
}

TEST(EncryptedMediaFormatTest, ParsingRefusesEachFieldWithItsError) {
    const FixedHeader fixed;
    // With a length of 0 the right file size is 128 whatever the chunk size, so a row can change
    // that field without also tripping the size check. The extension is empty, so its field starts
    // out as zeros.
    const auto valid = fixed.make(0, 65536, fastRounds, "");
    using Mutation = std::function<void(std::array<std::uint8_t, 128>&)>;
    // Returns a mutation that stores a 32-bit field. The inner lambda captures by value because it
    // runs after the parameters of the outer one are gone.
    const auto u32 = [](std::size_t at, std::uint32_t value) {
        return [=](std::array<std::uint8_t, 128>& b) {
            format::writeLittleEndian<std::uint32_t>(b, value, at);
        };
    };
    const auto byte = [](std::size_t at, std::uint8_t value) {
        return [=](std::array<std::uint8_t, 128>& b) { b[at] = value; };
    };
    // The length byte is set apart from the text so that the two can disagree: a length of 16 is
    // written with no text at all.
    const auto extension = [](std::string text, std::uint8_t length) {
        return [=](std::array<std::uint8_t, 128>& b) {
            b[64] = length;
            std::copy(text.begin(), text.end(), b.begin() + 65);
        };
    };
    struct Row {
        const char* what;
        Mutation mutate;
        std::optional<Case> expected;  // nothing: accepted
    };
    // The numeric limits are tried on both sides: 8388608 and 5000000 are accepted, one more is
    // refused. Accepted rows no longer match the header tag, which shows that parseHeader leaves
    // the tag to verifyHeader, where the key is known.
    const std::vector<Row> rows = {
        {"magic", byte(3, 'X'), Case::notEncryptedFile},
        {"magic terminator", byte(7, 1), Case::notEncryptedFile},
        {"version", byte(8, 2), Case::unsupportedVersion},
        {"version second byte", byte(9, 1), Case::unsupportedVersion},
        {"cipher", byte(10, 2), Case::unsupportedCipher},
        {"kdf", byte(11, 0), Case::unsupportedKDF},
        {"constant", u32(12, 2), Case::invalidHeader},
        {"header length", u32(16, 127), Case::invalidHeader},
        {"chunk 65535", u32(20, 65535), Case::invalidHeader},
        {"chunk 8388609", u32(20, 8388609), Case::invalidHeader},
        {"chunk 8388608", u32(20, 8388608), std::nullopt},
        {"reserved u32", u32(28, 1), Case::invalidHeader},
        {"rounds 99999", u32(24, 99999), Case::unsafeKDFParameters},
        {"rounds 5000001", u32(24, 5000001), Case::unsafeKDFParameters},
        {"rounds 5000000", u32(24, 5000000), std::nullopt},
        {"rounds and reserved",
         [&](auto& b) {
             // Both fields are wrong here and invalidHeader must win, so the reserved field at 28
             // has to be checked before the rounds at 24.
             u32(24, 99999)(b);
             u32(28, 1)(b);
         },
         Case::invalidHeader},
        {"reserved block", byte(100, 1), Case::invalidHeader},
        {"extension of 15", extension("abcdefghijklmno", 15), std::nullopt},
        {"extension of 16", extension("", 16), Case::invalidHeader},
        {"upper-case extension", extension("Mp4", 3), Case::invalidHeader},
        {"hyphen in extension", extension("a-b", 3), Case::invalidHeader},
        {"byte after extension",
         [&](auto& b) {
             extension("mp4", 3)(b);
             // The text "mp4" takes bytes 65 to 67, so byte 70 lies in the unused part of the
             // field, which must stay zero.
             b[70] = 'x';
         },
         Case::invalidHeader},
    };
    for (const Row& row : rows) {
        // A fresh copy for each row, so that one mutation does not carry over into the next.
        auto bytes = valid.encoded;
        row.mutate(bytes);
        try {
            format::parseHeader(bytes, 128);
            // Reached only when nothing was thrown, which is right just for rows that expect no
            // error. In the handler below, an accepted row that throws compares an error with
            // nothing and fails too.
            EXPECT_FALSE(row.expected.has_value()) << row.what << " was accepted";
        } catch (const EncryptedMediaError& error) {
            EXPECT_EQ(std::optional<Case>(error.kind()), row.expected)
                << row.what << ": " << error.description();
        }
    }
    EXPECT_MEDIA_ERROR(format::parseHeader(std::span(valid.encoded).first(127), 128),
                       truncatedFile);
    EXPECT_MEDIA_ERROR(format::parseHeader(valid.encoded, 127), truncatedFile);
    // One byte more than the header describes is trailing data and one byte less is truncation, so
    // the physical length has to match exactly.
    EXPECT_MEDIA_ERROR(format::parseHeader(valid.encoded, 129), unexpectedTrailingData);
}

TEST(EncryptedMediaFormatTest, HeaderVerifiesOnlyWithThePasswordAndIntactBytes) {
    const auto salt = testing::patternBytes(16, 9);
    const auto prefix = testing::patternBytes(8, 10);
    const std::string normalized = format::normalizedPassword(password);
    // Follows the key path by hand: normalise, derive the root key, split it into subkeys.
    // verifyHeader has to reach the same keys from the password and the salt and rounds stored in
    // the header.
    const format::Key root = format::deriveRootKey(normalized, salt, fastRounds);
    const format::DerivedKeys keys = format::deriveSubkeys(root, salt);
    const auto header = format::makeHeader(10, 65536, fastRounds, salt, prefix, "mp4", keys.header);

    const format::DerivedKeys verified = format::verifyHeader(header, password);
    EXPECT_TRUE(std::ranges::equal(verified.chunk.bytes(), keys.chunk.bytes()));
    // The two subkeys come from one root key and must differ, so the header tag and the chunks are
    // not sealed under the same key.
    EXPECT_FALSE(std::ranges::equal(keys.chunk.bytes(), keys.header.bytes()));
    EXPECT_MEDIA_ERROR(format::verifyHeader(header, "correct horse batterY"),
                       wrongPasswordOrCorruptHeader);
    // Flipping a bit that parsing does not look at (salt, nonce prefix, tag)
    // is caught by the tag.
    for (std::size_t at : {40u, 60u, 120u}) {
        auto bytes = header.encoded;
        bytes[at] ^= 0x01;
        // A length of 10 means one chunk, hence 128 + 10 + 16 = 154 bytes. The altered header must
        // still parse, which leaves verifyHeader as the place where the change is noticed.
        const auto altered = format::parseHeader(bytes, 128 + 10 + 16);
        EXPECT_MEDIA_ERROR(format::verifyHeader(altered, password), wrongPasswordOrCorruptHeader);
    }
}

TEST(EncryptedMediaFormatTest, PasswordsAreNormalisedAndMeasuredInUtf8Bytes) {
    // Eleven ASCII letters are one byte short of minimumPasswordByteCount.
    EXPECT_MEDIA_ERROR(format::normalizedNewPassword("elevenbytes"), invalidPassword);
    // Four characters are enough here because each euro sign takes 3 bytes in UTF-8: the rule
    // counts bytes, not characters.
    EXPECT_EQ(format::normalizedNewPassword("\u20AC\u20AC\u20AC\u20AC").size(), 12u);
    // The letter e followed by a combining acute accent becomes the single character U+00E9, so
    // both ways of typing it give the same password bytes.
    EXPECT_EQ(format::normalizedPassword("caf\u0065\u0301 au lait"), "caf\u00E9 au lait");
    // Opening applies no length rule.
    EXPECT_EQ(format::normalizedPassword(""), "");
}

TEST(EncryptedMediaFormatTest, NamesAndExtensions) {
    EXPECT_EQ(format::sanitizedExtension("MP4"), "mp4");
    // One character that is not allowed drops the whole extension; nothing is stripped out to
    // rescue the rest.
    EXPECT_EQ(format::sanitizedExtension("jpeg-2000"), "");
    EXPECT_EQ(format::sanitizedExtension(""), "");
    // Sixteen letters give an empty result, not a shortened one. Fifteen is the most that the
    // header accepts.
    EXPECT_EQ(format::sanitizedExtension("abcdefghijklmnop"), "");
    EXPECT_EQ(format::sanitizedExtension("abcdefghijklmno"), "abcdefghijklmno");
    EXPECT_EQ(format::sanitizedExtension("m\u00E4v"), "");

    EXPECT_TRUE(format::isEncryptedFileURL("/a/movie.MIRL"));
    // Only the last extension counts, and its letter case does not matter.
    EXPECT_FALSE(format::isEncryptedFileURL("/a/movie.mirl.bak"));
    EXPECT_EQ(format::defaultEncryptedURL("/a/movie.mp4"), "/a/movie.mp4.mirl");

    struct Row {
        const char* input;
        const char* recorded;
        const char* output;
    };
    // When a name is left with an extension after ".mirl" is removed, the recorded one is ignored,
    // so "mkv" has no effect in the first row. Without ".mirl" the word "restored" goes in, which
    // keeps the output name different from the input's even if the recorded extension equals the
    // old one.
    for (const Row& row :
         {Row{"/a/movie.mp4.mirl", "mkv", "/a/movie.mp4"},
          Row{"/a/movie.mirl", "mp4", "/a/movie.mp4"}, Row{"/a/movie.mirl", "", "/a/movie"},
          Row{"/a/movie.MIRL", "mp4", "/a/movie.mp4"},
          Row{"/a/movie.bin", "mp4", "/a/movie.restored.mp4"},
          Row{"/a/movie.bin", "", "/a/movie.restored"}, Row{"/a/movie", "", "/a/movie.restored"}}) {
        EXPECT_EQ(format::defaultDecryptedURL(row.input, row.recorded), row.output) << row.input;
    }
}

class EncryptedMediaFileFormatTest : public testing::TemporaryFolderTest {};

TEST_F(EncryptedMediaFileFormatTest, ExactReadsAndInspection) {
    testing::writeFile(path("short"), testing::patternBytes(127));
    // One byte short of a header is reported as truncation, before the content is judged; the
    // longer file below fails on its magic instead.
    EXPECT_MEDIA_ERROR(format::inspect(path("short")), truncatedFile);
    testing::writeFile(path("plain"), testing::patternBytes(4096));
    EXPECT_MEDIA_ERROR(format::inspect(path("plain")), notEncryptedFile);
    EXPECT_THROW(format::inspect(path("missing")), std::system_error);

    const int fd = ::open(path("plain").c_str(), O_RDONLY);
    // 4000 + 96 ends exactly at the file's 4096 bytes, so this is the longest read that succeeds
    // from there; 97 runs one byte past the end.
    EXPECT_EQ(format::readExactly(fd, 4000, 96).size(), 96u);
    EXPECT_MEDIA_ERROR(format::readExactly(fd, 4000, 97), truncatedFile);
    EXPECT_MEDIA_ERROR(format::readExactly(fd, std::nullopt, -1), invalidRange);
    // A count of zero is valid and gives an empty result, unlike the negative count above.
    EXPECT_TRUE(format::readExactly(fd, std::nullopt, 0).empty());
    EXPECT_MEDIA_ERROR(format::readExactlyAt(fd, 4095, 2), truncatedFile);
    // An offset this large does not fit a signed file offset, so it is refused as a range error
    // and not reported as a short file.
    EXPECT_MEDIA_ERROR(format::readExactlyAt(fd, ~0ull, 1), invalidRange);
    ::close(fd);
}

TEST_F(EncryptedMediaFileFormatTest, EmptySourceGivesAHeaderOnlyContainer) {
    testing::writeFile(path("empty.mov"), {});
    format::encrypt(path("empty.mov"), path("empty.mov.mirl"), password, false, 65536, fastRounds);
    EXPECT_EQ(fs::file_size(path("empty.mov.mirl")), 128u);
    const auto header = format::inspect(path("empty.mov.mirl"));
    EXPECT_EQ(header.chunkCount(), 0u);
    // The extension is taken from the source's name, since an empty file has no content to go by.
    EXPECT_EQ(header.originalExtension, "mov");
    // Asking for 10 bytes of an empty plaintext returns what there is, which is nothing, and does
    // not throw.
    EXPECT_TRUE(format::open(path("empty.mov.mirl"), password)->readPlaintext(0, 10).empty());

    auto bytes = testing::readFile(path("empty.mov.mirl"));
    bytes.push_back(0);
    testing::writeFile(path("longer.mirl"), bytes);
    EXPECT_MEDIA_ERROR(format::inspect(path("longer.mirl")), unexpectedTrailingData);
    // Drops the byte just added and the last byte of the header tag as well.
    bytes.resize(127);
    testing::writeFile(path("shorter.mirl"), bytes);
    EXPECT_MEDIA_ERROR(format::inspect(path("shorter.mirl")), truncatedFile);
}

TEST_F(EncryptedMediaFileFormatTest, TwoContainersOfOneFileShareNothing) {
    // 70000 bytes make two chunks, of 65536 and 4464 bytes, so the comparison covers a full chunk
    // and a short last one.
    testing::writeFile(path("a.mp4"), testing::patternBytes(70000));
    format::encrypt(path("a.mp4"), path("1.mirl"), password, false, 65536, fastRounds);
    format::encrypt(path("a.mp4"), path("2.mirl"), password, false, 65536, fastRounds);
    const auto one = testing::readFile(path("1.mirl"));
    const auto two = testing::readFile(path("2.mirl"));
    ASSERT_EQ(one.size(), two.size());
    // Compares the half-open range from `from` up to `to` in both files. It reads the second file
    // without a bounds check of its own, which is why the sizes are asserted equal first.
    const auto differs = [&](std::size_t from, std::size_t to) {
        return !std::equal(one.begin() + from, one.begin() + to, two.begin() + from);
    };
    // Magic, chunk size, rounds and length depend only on the input and the settings. The parts
    // after them differ because each container gets its own salt and nonce prefix, and the keys
    // depend on the salt.
    EXPECT_FALSE(differs(0, 40));                   // the fixed fields agree
    EXPECT_TRUE(differs(40, 56));                   // salt
    EXPECT_TRUE(differs(56, 64));                   // nonce prefix
    EXPECT_TRUE(differs(112, 128));                 // header tag
    EXPECT_TRUE(differs(128, 128 + 65552));         // chunk 0
    EXPECT_TRUE(differs(128 + 65552, one.size()));  // chunk 1
}

// Sealed by an earlier build at the default rounds: what a user stored must
// keep opening, whatever the key derivation runs on underneath.
TEST_F(EncryptedMediaFileFormatTest, ContainerWrittenEarlierStillOpens) {
    const fs::path sealed = MIRL_TEST_DATA_DIR "/clip-600000-rounds.mp4.mirl";
    const std::string text =
        "A clip sealed with the default 600,000 rounds, kept to show that it still opens.\n";
    EXPECT_EQ(format::inspect(sealed).pbkdfRounds, format::defaultPBKDFRounds);
    // No rounds are passed: decryption takes them from the header, so a later change of the
    // default must not affect this file.
    format::decrypt(sealed, path("clip.mp4"), password);
    const auto plain = testing::readFile(path("clip.mp4"));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
    // A trailing space makes a different password; nothing is trimmed before the key is derived.
    EXPECT_MEDIA_ERROR(format::open(sealed, password + " "), wrongPasswordOrCorruptHeader);
}

TEST_F(EncryptedMediaFileFormatTest, DecomposedPasswordOpensPrecomposedContainer) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(1000));
    format::encrypt(path("a.mp4"), path("a.mirl"), "r\u00E9sum\u00E9 secret", false, 65536,
                    fastRounds);
    // The accents are typed as combining marks here and as single characters at encryption. The
    // raw bytes differ, so this opens only because both sides are normalised before key
    // derivation.
    EXPECT_EQ(format::open(path("a.mirl"), "re\u0301sume\u0301 secret")->readPlaintext(0, 1000),
              testing::patternBytes(1000));
}

}  // namespace
}  // namespace mirl
