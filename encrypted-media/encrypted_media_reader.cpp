/*
 * Opens a container with a password and serves plaintext ranges from it. openFile gathers what a
 * reader needs into Parts, and makeIndependentCopy fills the same struct from an open reader.
 * readPlaintext takes lock_, walks the chunks a range covers, gets each from
 * authenticatedChunkLocked and has decryptPagesLocked open the needed pages before copying them
 * out. Those two helpers rely on the caller holding lock_, since they change the cache, spare_ and
 * cipher_. decryptChunkInto and authenticateEveryChunk use neither lock nor cache and work with a
 * separate cipher.
 */
#include "encrypted-media/encrypted_media_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"

namespace mirl {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;
namespace format = EncryptedMediaFormat;
constexpr std::size_t authenticationTagBytes = format::authenticationTagSize;

}  // namespace

// Holds the descriptor as a bare int with no destructor to close it: ownership passes to the
// reader built from these parts.
struct EncryptedMediaReader::Parts {
    std::filesystem::path url;
    EncryptedMediaHeader header;
    format::Key chunkKey;
    format::Digest digest;
    int fileDescriptor;
    format::FileIdentity identity;
};

EncryptedMediaReader::Parts EncryptedMediaReader::openFile(const std::filesystem::path& url,
                                                           std::string_view password) {
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) format::throwPosixError(errno, url.string());
    try {
        struct stat status {};
        // Asks the descriptor, not the path, so size and identity belong to the file actually
        // opened. A directory can be opened read-only too and is refused here.
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
            throw Error(Case::notEncryptedFile);
        const auto bytes = format::readExactlyAt(fd, 0, format::headerSize);
        // The real file size goes in with the header bytes, so a container of the wrong length is
        // refused at opening.
        EncryptedMediaHeader header =
            format::parseHeader(bytes, static_cast<std::uint64_t>(status.st_size));
        format::DerivedKeys keys = format::verifyHeader(header, password);
        const format::Digest digest = format::headerDigest(header);
        return Parts{
            url,
            std::move(header),
            std::move(keys.chunk),
            digest,
            fd,
            {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}};
    } catch (...) {
        ::close(fd);
        throw;
    }
}

EncryptedMediaReader::EncryptedMediaReader(const std::filesystem::path& url,
                                           std::string_view password)
    : EncryptedMediaReader(openFile(url, password)) {}

EncryptedMediaReader::EncryptedMediaReader(Parts parts)
    : url_(std::move(parts.url)),
      header_(std::move(parts.header)),
      chunkKey_(std::move(parts.chunkKey)),
      headerDigest_(parts.digest),
      fileDescriptor_(parts.fileDescriptor),
      sourceIdentity_(parts.identity) {}

EncryptedMediaReader::~EncryptedMediaReader() {
    if (fileDescriptor_ >= 0) ::close(fileDescriptor_);
}

std::vector<std::uint8_t> EncryptedMediaReader::readPlaintext(std::uint64_t offset,
                                                              std::int64_t length) {
    const std::uint64_t total = header_.originalLength;
    // An offset equal to the total is allowed and yields nothing. The last test keeps the sum
    // below from wrapping.
    if (length < 0 || offset > total ||
        static_cast<std::uint64_t>(length) > std::numeric_limits<std::uint64_t>::max() - offset)
        throw Error(Case::invalidRange);
    // With a total of 1000, offset 900 and length 500 give end 1000, so 100 bytes come back.
    const std::uint64_t end = std::min(total, offset + static_cast<std::uint64_t>(length));
    if (end == offset) return {};

    return lock_.withLock([&] {
        std::vector<std::uint8_t> result;
        result.reserve(end - offset);
        const std::uint64_t chunkSize = header_.chunkSize;
        // With chunks of 65536 bytes, offset 65530 and length 10 visit chunks 0 and 1, taking
        // bytes 65530 to 65536 of the first and 0 to 4 of the second (ends exclusive).
        for (std::uint64_t index = offset / chunkSize; index <= (end - 1) / chunkSize; ++index) {
            const auto chunkIndex = static_cast<std::uint32_t>(index);
            // The reference is good only until the next lookup, which may evict this chunk; its
            // bytes are copied out before then.
            CachedChunk& chunk = authenticatedChunkLocked(chunkIndex);
            const std::uint64_t start = index * chunkSize;
            const std::uint64_t from = std::max(offset, start) - start;
            const std::uint64_t to = std::min(start + chunk.bytes.size(), end) - start;
            if (to > chunk.bytes.size() || from >= to) throw Error(Case::invalidRange);
            decryptPagesLocked(chunk, chunkIndex, from, to);
            result.insert(result.end(), chunk.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                          chunk.bytes.begin() + static_cast<std::ptrdiff_t>(to));
        }
        return result;
    });
}

EncryptedMediaReader::CachedChunk& EncryptedMediaReader::authenticatedChunkLocked(
    std::uint32_t index) {
    if (auto hit = cachedChunks_.find(index); hit != cachedChunks_.end()) {
        // Moves the index to the back, the most recently used end; the list holds each cached
        // index once.
        cacheOrder_.remove(index);
        cacheOrder_.push_back(index);
        return hit->second;
    }
    // Read into the buffer of the last evicted chunk, so steady reading
    // allocates nothing; a chunk that fails to verify leaves the cache as it
    // was, and none of its bytes is ever decrypted.
    const std::uint32_t length = format::chunkPlaintextLength(header_, index);
    const std::uint64_t position = format::chunkPhysicalOffset(index, header_.chunkSize);
    std::vector<std::uint8_t>& bytes = spare_.bytes;
    bytes.resize(std::size_t{length} + 16);
    format::readExactlyAt(fileDescriptor_, position, bytes);
    authenticate(index, cipher_, std::span(bytes).first(length),
                 std::span(bytes).subspan(length, 16));
    // Drops the tag, so that bytes.size() is the plaintext length that the range and page
    // arithmetic relies on.
    bytes.resize(length);
    // Rounds up to whole pages: 300 bytes need one flag, 4097 need two. assign also clears flags
    // left by the chunk that used this buffer before.
    spare_.decryptedPages.assign((length + pageSize - 1) / pageSize, false);
    ++misses_;
    CachedChunk& stored = cachedChunks_[index] = std::move(spare_);
    spare_ = {};
    cacheOrder_.push_back(index);
    // The new index is at the back, so it is not the one evicted, and erasing another map entry
    // leaves the stored reference valid.
    while (static_cast<int>(cacheOrder_.size()) > maximumCachedChunks) {
        auto evicted = cachedChunks_.find(cacheOrder_.front());
        spare_ = std::move(evicted->second);
        cachedChunks_.erase(evicted);
        cacheOrder_.pop_front();
    }
    return stored;
}

// Needs from < to, both within the chunk. Bytes 5000 to 9000 touch pages 1 and 2, so 4096 to 12288
// are decrypted if neither page was.
void EncryptedMediaReader::decryptPagesLocked(CachedChunk& chunk, std::uint32_t index,
                                              std::size_t from, std::size_t to) {
    const format::Nonce nonce = format::chunkNonce(header_.noncePrefix, index);
    std::size_t page = from / pageSize;
    const std::size_t lastPage = (to - 1) / pageSize;
    while (page <= lastPage) {
        // Decrypting a page twice would apply the ChaCha20 keystream again and turn the plaintext
        // back into ciphertext.
        if (chunk.decryptedPages[page]) {
            ++page;
            continue;
        }
        // One call for each run of pages not yet decrypted.
        std::size_t runEnd = page;
        while (runEnd <= lastPage && !chunk.decryptedPages[runEnd]) ++runEnd;
        const std::size_t begin = page * pageSize;
        // The last page may be short: in a 300-byte chunk the run ends at 300, not 4096.
        const std::size_t end = std::min(runEnd * pageSize, chunk.bytes.size());
        const auto part = std::span(chunk.bytes).subspan(begin, end - begin);
        cipher_.decryptPart(chunkKey_.bytes(), nonce, begin, part, part);
        for (; page < runEnd; ++page) chunk.decryptedPages[page] = true;
    }
}

void EncryptedMediaReader::authenticate(std::uint32_t index,
                                        platform::crypto::ChaChaPolyRandomAccess& cipher,
                                        std::span<const std::uint8_t> ciphertext,
                                        std::span<const std::uint8_t> tag) const {
    // The index goes into both nonce and associated data, and the latter also takes the header
    // digest and length, so a chunk moved to another position fails its check.
    const format::Nonce nonce = format::chunkNonce(header_.noncePrefix, index);
    const auto aad =
        format::chunkAAD(headerDigest_, index, static_cast<std::uint32_t>(ciphertext.size()));
    bool authentic = false;
    // A cipher error is reported like a tag mismatch, so callers get one error that names the
    // chunk.
    try {
        authentic = cipher.authenticate(chunkKey_.bytes(), nonce, aad, ciphertext, tag);
    } catch (const platform::crypto::CryptoError&) {
        authentic = false;
    }
    if (!authentic) throw Error::chunkAuthenticationFailed(index);
}

void EncryptedMediaReader::decryptChunkInto(std::uint32_t index,
                                            platform::crypto::ChaChaPolyRandomAccess& cipher,
                                            std::span<std::uint8_t> plaintext) const {
    if (plaintext.size() != format::chunkPlaintextLength(header_, index))
        throw Error(Case::invalidRange);
    const std::uint64_t position = format::chunkPhysicalOffset(index, header_.chunkSize);
    std::array<std::uint8_t, 16> tag{};
    format::readExactlyAt(fileDescriptor_, position, plaintext, tag);
    authenticate(index, cipher, plaintext, tag);
    cipher.decryptPart(chunkKey_.bytes(), format::chunkNonce(header_.noncePrefix, index), 0,
                       plaintext, plaintext);
}

void EncryptedMediaReader::authenticateEveryChunk(
    const EncryptedMediaCancellation* cancellation) const {
    platform::crypto::ChaChaPolyRandomAccess cipher;
    std::vector<std::uint8_t> buffer;
    const std::uint64_t count = header_.chunkCount();
    for (std::uint64_t index = 0; index < count; ++index) {
        // Polled once per chunk, so a cancellation waits at most for the chunk in progress; a null
        // pointer means the pass cannot be cancelled.
        if (cancellation) cancellation->checkCancellation();
        const auto chunk = static_cast<std::uint32_t>(index);
        const std::uint32_t length = format::chunkPlaintextLength(header_, chunk);
        buffer.resize(std::size_t{length} + authenticationTagBytes);
        format::readExactlyAt(fileDescriptor_,
                              format::chunkPhysicalOffset(chunk, header_.chunkSize), buffer);
        authenticate(chunk, cipher, std::span(buffer).first(length),
                     std::span(buffer).subspan(length, authenticationTagBytes));
    }
}

// Leaves misses_ alone: chunks read again afterwards add to the old count.
void EncryptedMediaReader::clearCache() {
    lock_.withLock([&] {
        cachedChunks_.clear();
        cacheOrder_.clear();
    });
}

std::uint64_t EncryptedMediaReader::cacheMissCount() const {
    return lock_.withLock([&] { return misses_; });
}

bool EncryptedMediaReader::refersToFile(const std::filesystem::path& url) const {
    struct stat status {};
    // lstat does not follow a symbolic link, so a link fails the regular-file test. A path that
    // cannot be examined gives false, not an error.
    if (url.empty() || ::lstat(url.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return refersToFile(static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino));
}

bool EncryptedMediaReader::refersToFile(std::uint64_t device, std::uint64_t inode) const {
    // Inode numbers are unique only within one file system, hence the device as well.
    return sourceIdentity_ == format::FileIdentity{device, inode};
}

std::shared_ptr<EncryptedMediaReader> EncryptedMediaReader::makeIndependentCopy() const {
    // The duplicate is closed separately, so either reader may be destroyed first. Copying the
    // chunk key spares a second derivation.
    const int fd = ::fcntl(fileDescriptor_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) format::throwPosixError(errno, url_.string());
    // make_shared could not reach the private constructor.
    return std::shared_ptr<EncryptedMediaReader>(new EncryptedMediaReader(
        Parts{url_, header_, chunkKey_, headerDigest_, fd, sourceIdentity_}));
}

}  // namespace mirl
