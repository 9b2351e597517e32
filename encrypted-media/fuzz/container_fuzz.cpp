// Fuzz entry for the container: the header checks and the chunk stream.
//
// The input is a header (128 bytes, zero-padded when short), one byte that
// picks a damage to the file, eight bytes that place it, and the plaintext
// pattern. The header is checked as given; then it is re-sealed (the salt
// and rounds set to the harness's, the length bounded, the tag computed
// again) with chunks sealed from the pattern, so opening gets past the tag
// check into the chunk reads. Whatever a read returns must be the original
// plaintext: chunks are authenticated, so damage may only be reported.
#include <openssl/evp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "platform/crypto/crypto.h"
#include "platform/testing/fuzz_require.h"

namespace format = mirl::EncryptedMediaFormat;
using mirl::EncryptedMediaError;
using mirl::EncryptedMediaHeader;
using mirl::fuzz::require;

// Key derivation takes tens of milliseconds on purpose; the harness always
// derives from the same password and salt, so it remembers the keys by
// standing in for our derivation function. Defining it here keeps the
// library's own definition, alone in its file, out of the link; OpenSSL's
// derivation gives the keys.
namespace mirl::platform::crypto {

Bytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t rounds,
                       std::size_t keyLength) {
    static std::map<std::tuple<Bytes, Bytes, std::uint32_t, std::size_t>, Bytes> known;
    auto key = std::make_tuple(Bytes(password.begin(), password.end()),
                               Bytes(salt.begin(), salt.end()), rounds, keyLength);
    auto found = known.find(key);
    if (found == known.end()) {
        Bytes derived(keyLength);
        static const char none = 0;
        if (PKCS5_PBKDF2_HMAC(
                password.empty() ? &none : reinterpret_cast<const char*>(password.data()),
                static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                static_cast<int>(rounds), EVP_sha256(), static_cast<int>(keyLength),
                derived.data()) != 1)
            throw CryptoError(CryptoError::Code::invalidLength, "PBKDF2 parameters");
        found = known.emplace(std::move(key), std::move(derived)).first;
    }
    return found->second;
}

}  // namespace mirl::platform::crypto

namespace {

constexpr std::string_view kPassword = "fuzzing password";
constexpr std::array<std::uint8_t, 16> kSalt = {1, 2,  3,  4,  5,  6,  7,  8,
                                                9, 10, 11, 12, 13, 14, 15, 16};
// Up to five chunks of the smallest size.
constexpr std::uint64_t kLongestPlaintext = 5 * format::minimumChunkSize + 77;

const format::DerivedKeys& keys() {
    static const format::DerivedKeys derived =
        format::deriveSubkeys(format::deriveRootKey(format::normalizedPassword(kPassword), kSalt,
                                                    format::minimumPBKDFRounds),
                              kSalt);
    return derived;
}

enum class Damage { none, flipByte, truncate, appendByte };

struct Input {
    std::array<std::uint8_t, 128> header{};
    Damage damage = Damage::none;
    std::uint64_t place = 0;
    std::vector<std::uint8_t> pattern;
};

Input split(const std::uint8_t* data, std::size_t size) {
    Input input;
    std::copy(data, data + std::min<std::size_t>(size, 128), input.header.begin());
    if (size > 128) input.damage = static_cast<Damage>(data[128] % 4);
    for (std::size_t i = 129; i < std::min<std::size_t>(size, 137); ++i)
        input.place = input.place << 8 | data[i];
    if (size > 137) input.pattern.assign(data + 137, data + size);
    return input;
}

std::vector<std::uint8_t> plaintextOf(const std::vector<std::uint8_t>& pattern,
                                      std::uint64_t length) {
    std::vector<std::uint8_t> plaintext(length);
    for (std::uint64_t i = 0; i < length; ++i)
        plaintext[i] =
            pattern.empty() ? static_cast<std::uint8_t>(i * 131) : pattern[i % pattern.size()];
    return plaintext;
}

// The header with the harness's salt and rounds, a bounded length and a
// fresh tag; nothing when its chunk size could never pass the checks.
std::optional<EncryptedMediaHeader> reseal(std::array<std::uint8_t, 128> bytes) {
    const std::uint32_t chunkSize = *format::readLittleEndian<std::uint32_t>(bytes, 20);
    std::uint64_t length = *format::readLittleEndian<std::uint64_t>(bytes, 32);
    if (chunkSize < format::minimumChunkSize || chunkSize > format::maximumChunkSize || length == 0)
        return std::nullopt;
    length = 1 + (length - 1) % kLongestPlaintext;
    format::writeLittleEndian<std::uint32_t>(bytes, format::minimumPBKDFRounds, 24);
    format::writeLittleEndian<std::uint64_t>(bytes, length, 32);
    std::copy(kSalt.begin(), kSalt.end(), bytes.begin() + 40);
    const format::Nonce nonce = format::headerNonce(std::span(bytes).subspan(56, 8));
    format::ChaChaPoly cipher;
    cipher.seal(keys().header.bytes(), nonce, std::span(bytes).first(112), {}, {},
                std::span(bytes).subspan(112, 16));
    EncryptedMediaHeader header;
    header.originalLength = length;
    header.chunkSize = chunkSize;
    header.encoded = bytes;
    return header;
}

std::vector<std::uint8_t> sealedFile(const EncryptedMediaHeader& header,
                                     const std::vector<std::uint8_t>& plaintext) {
    std::vector<std::uint8_t> file(header.encoded.begin(), header.encoded.end());
    const format::Digest digest = format::headerDigest(header);
    const auto prefix = std::span(header.encoded).subspan(56, 8);
    format::ChaChaPoly cipher;
    for (std::uint64_t index = 0, at = 0; at < plaintext.size(); ++index, at += header.chunkSize) {
        const auto chunk = std::span(plaintext).subspan(
            at, std::min<std::uint64_t>(header.chunkSize, plaintext.size() - at));
        std::vector<std::uint8_t> sealed(chunk.size() + 16);
        format::sealChunk(cipher, keys().chunk, prefix, digest, static_cast<std::uint32_t>(index),
                          chunk, sealed);
        file.insert(file.end(), sealed.begin(), sealed.end());
    }
    return file;
}

void damage(std::vector<std::uint8_t>& file, Damage kind, std::uint64_t place) {
    switch (kind) {
        case Damage::none:
            break;
        case Damage::flipByte:
            file[place % file.size()] ^= static_cast<std::uint8_t>(1u << (place >> 60) % 8);
            break;
        case Damage::truncate:
            file.resize(place % file.size());
            break;
        case Damage::appendByte:
            file.push_back(static_cast<std::uint8_t>(place));
    }
}

// An anonymous in-memory file holding `bytes`, named by its /proc path.
class MemoryFile {
  public:
    explicit MemoryFile(const std::vector<std::uint8_t>& bytes)
        : fd_(::memfd_create("container.mirl", MFD_CLOEXEC)) {
        require(fd_ >= 0, "memfd_create");
        format::writeAll(fd_, bytes);
    }
    ~MemoryFile() { ::close(fd_); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

// Opens and reads the container; every byte read must be the plaintext's.
// Gives whether it opened and read without an error.
bool readsBack(const std::string& path, const std::vector<std::uint8_t>& plaintext,
               std::uint64_t place) {
    try {
        format::inspect(path);
        const auto reader = format::open(path, kPassword);
        require(reader->originalLength() == plaintext.size(), "the length is the header's");
        const std::uint64_t from = place % (plaintext.size() + 1);
        const std::int64_t count = static_cast<std::int64_t>(place >> 40) % 200000;
        const auto part = reader->readPlaintext(from, count);
        const auto expected = std::span(plaintext).subspan(
            from, std::min<std::uint64_t>(count, plaintext.size() - from));
        require(std::equal(part.begin(), part.end(), expected.begin(), expected.end()),
                "a range read gives that range of the plaintext");
        const auto whole = reader->readPlaintext(0, static_cast<std::int64_t>(plaintext.size()));
        require(whole == plaintext, "the whole read gives the plaintext");
        return true;
    } catch (const EncryptedMediaError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = split(data, size);
    try {
        format::parseHeader(input.header, 128 + input.pattern.size());
    } catch (const EncryptedMediaError&) {
    }

    const auto header = reseal(input.header);
    if (!header) return 0;
    const std::vector<std::uint8_t> plaintext = plaintextOf(input.pattern, header->originalLength);
    std::vector<std::uint8_t> file = sealedFile(*header, plaintext);
    bool valid = true;
    try {
        format::parseHeader(header->encoded, file.size());
    } catch (const EncryptedMediaError&) {
        valid = false;
    }
    damage(file, input.damage, input.place);
    const MemoryFile memory(file);
    const bool read = readsBack(memory.path(), plaintext, input.place);
    require(read || !valid || input.damage != Damage::none, "an intact container opens and reads");
    return 0;
}
