#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encrypted-media/encrypted_media_cancellation.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_header.h"
#include "foundation/lock.h"
#include "platform/crypto/chacha_poly_random_access.h"

namespace mirl {

// An unlocked container: returns the plaintext of any byte range without
// writing plaintext to disk. Opening derives the keys and checks the header
// once; reads authenticate every chunk they touch as a whole, keep the last
// eight, and decrypt of each only the pages asked for (once): a random read
// costs reading and checking one chunk, not decrypting all of it.
// Any thread may call any member; reads of one reader run one at a time. The
// open descriptor keeps the file readable even if its path is reused.
class EncryptedMediaReader {
  public:
    EncryptedMediaReader(const std::filesystem::path& url, std::string_view password);
    ~EncryptedMediaReader();
    EncryptedMediaReader(const EncryptedMediaReader&) = delete;
    EncryptedMediaReader& operator=(const EncryptedMediaReader&) = delete;

    // Fewer bytes than asked only when the range runs past originalLength().
    std::vector<std::uint8_t> readPlaintext(std::uint64_t offset, std::int64_t length);
    void clearCache();
    // True when the path names the very file this reader has open (a hard
    // link or a renamed file counts; a symbolic link or a copy does not).
    bool refersToFile(const std::filesystem::path& url) const;
    bool refersToFile(std::uint64_t device, std::uint64_t inode) const;
    // A reader of the same open file with its own lock and cache; no password.
    std::shared_ptr<EncryptedMediaReader> makeIndependentCopy() const;

    const std::filesystem::path& url() const { return url_; }
    const EncryptedMediaHeader& header() const { return header_; }
    std::uint64_t originalLength() const { return header_.originalLength; }
    std::uint32_t chunkSize() const { return header_.chunkSize; }
    const std::string& originalExtension() const { return header_.originalExtension; }

    // Decrypts chunk `index` into `plaintext`, which holds exactly the
    // chunk's plaintext length: the ciphertext is read there and its tag
    // aside, and the tag is checked before any byte is decrypted (on failure
    // `plaintext` holds ciphertext only). Bypasses the cache and is safe from
    // several threads at once, each with its own cipher; whole-file
    // decryption uses it to open chunks in parallel.
    void decryptChunkInto(std::uint32_t index, platform::crypto::ChaChaPolyRandomAccess& cipher,
                          std::span<std::uint8_t> plaintext) const;

    // Reads every chunk and checks its tag, decrypting nothing: proof that
    // the whole file is intact before anything depends on it (a check at
    // the speed of reading the file). chunkAuthenticationFailed names the
    // first bad chunk; a short file is truncatedFile.
    void authenticateEveryChunk(const EncryptedMediaCancellation* cancellation = nullptr) const;

    // How many chunks were read and authenticated into the cache (tests
    // watch eviction).
    std::uint64_t cacheMissCount() const;

    static constexpr int maximumCachedChunks = 8;

  private:
    struct Parts;
    // An authenticated chunk: its ciphertext, decrypted in place page by page
    // as reads reach it.
    struct CachedChunk {
        std::vector<std::uint8_t> bytes;
        std::vector<bool> decryptedPages;
    };
    static constexpr std::size_t pageSize = 4096;

    explicit EncryptedMediaReader(Parts parts);
    static Parts openFile(const std::filesystem::path& url, std::string_view password);
    CachedChunk& authenticatedChunkLocked(std::uint32_t index);
    void decryptPagesLocked(CachedChunk& chunk, std::uint32_t index, std::size_t from,
                            std::size_t to);
    // chunkAuthenticationFailed unless the tag matches chunk `index`.
    void authenticate(std::uint32_t index, platform::crypto::ChaChaPolyRandomAccess& cipher,
                      std::span<const std::uint8_t> ciphertext,
                      std::span<const std::uint8_t> tag) const;

    std::filesystem::path url_;
    EncryptedMediaHeader header_;
    EncryptedMediaFormat::Key chunkKey_;
    EncryptedMediaFormat::Digest headerDigest_{};
    int fileDescriptor_ = -1;
    EncryptedMediaFormat::FileIdentity sourceIdentity_;
    mutable Lock lock_;
    std::map<std::uint32_t, CachedChunk> cachedChunks_;
    std::list<std::uint32_t> cacheOrder_;
    platform::crypto::ChaChaPolyRandomAccess cipher_;
    CachedChunk spare_;
    std::uint64_t misses_ = 0;
};

}  // namespace mirl
