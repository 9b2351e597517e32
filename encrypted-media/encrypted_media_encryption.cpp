#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "encrypted-media/chunk_buffer.h"
#include "encrypted-media/chunk_pipeline.h"
#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_stream_writer.h"
#include "encrypted-media/encrypted_media_stream_writer_keys.h"

namespace mirl::EncryptedMediaFormat {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;

class InputFile {
  public:
    explicit InputFile(const std::filesystem::path& url)
        : fd_(::open(url.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) throwPosixError(errno, url.string());
        struct stat status {};
        if (::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) {
            ::close(fd_);
            throwPosixError(EISDIR, url.string());
        }
    }
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

// Two workers seal a file as fast as four: the kernel's copies into and out
// of the page cache are most of the work, and the writes take turns anyway.
// More workers only spread the same work over more cores, whose caches and
// wake-ups cost processor time: a twentieth more with four, on tmpfs and on
// a disk alike, for the same wall time. Decryption keeps its four, which
// finish sooner on a disk.
constexpr unsigned kSealingWorkers = 2;

void checkChunkSize(std::uint32_t chunkSize) {
    if (chunkSize < minimumChunkSize || chunkSize > maximumChunkSize)
        throw Error(Case::invalidHeader);
}

void checkRounds(std::uint32_t rounds) {
    if (rounds < minimumPBKDFRounds || rounds > maximumPBKDFRounds)
        throw Error(Case::unsafeKDFParameters);
}

void encryptBody(int input, int output, const EncryptedMediaHeader& header, const Key& chunkKey,
                 unsigned workers, EncryptedMediaCancellation* cancellation,
                 const EncryptedMediaProgressHandler& progress,
                 const std::filesystem::path& inputName, const std::filesystem::path& outputName) {
    const Digest digest = headerDigest(header);
    const std::uint64_t total = header.originalLength;
    const std::uint32_t chunkSize = header.chunkSize;
    checkCancellation(cancellation);
    namingFile(outputName, [&] { writeAll(output, header.encoded); });
    if (progress) progress({0, total});
    checkCancellation(cancellation);

    const std::uint64_t length = *header.encryptedLength();
    namingFile(outputName, [&] { reserveSpace(output, length); });
    // Each worker reads, seals and writes its chunk in a buffer of its own,
    // the writes taking turns in chunk order: each byte is copied into the
    // file once, from a buffer still in that worker's cache, and one write
    // at a time holds the file's lock. Filling a mapping of the output
    // instead made the kernel zero every page first and fault it in, with
    // every worker contending for the same locks; handing the chunks to the
    // calling thread to write made it read them back from memory. Both cost
    // more processor time than they saved.
    // A buffer per worker, free again once its chunk is written: the same
    // few megabytes are used over and over, so they stay in the caches.
    std::vector<ChunkBuffer> buffers(std::max(workers, 1u),
                                     ChunkBuffer(std::size_t{chunkSize} + 16));
    std::vector<ChaChaPoly> ciphers(std::max(workers, 1u));
    ChunkTurns turns;
    const auto sealOne = [&](std::uint64_t chunk, unsigned worker) {
        try {
            checkCancellation(cancellation);
            const auto index = static_cast<std::uint32_t>(chunk);
            const std::uint32_t plaintextLength = chunkPlaintextLength(header, index);
            // The plaintext is read into this worker's own buffer: the
            // container never holds plaintext, not even for a moment, since
            // its pages may be written out (to a removable disk, say) at any
            // time.
            const std::uint64_t readFrom = std::uint64_t{index} * chunkSize;
            const std::uint64_t writeTo = chunkPhysicalOffset(index, chunkSize);
            const auto buffer =
                buffers[worker].place(std::size_t{plaintextLength} + 16, readFrom, writeTo);
            const auto plaintext = buffer.first(plaintextLength);
            // A shrunken input fails here with truncatedFile; bytes it gained
            // after its length was taken are never read.
            namingFile(inputName, [&] { readExactlyAt(input, readFrom, plaintext); });
            sealChunk(ciphers[worker], chunkKey, header.noncePrefix, digest, index, plaintext,
                      buffer);
            turns.inTurn(chunk, [&] {
                namingFile(outputName, [&] { writeAllAt(output, writeTo, buffer); });
            });
        } catch (...) {
            turns.fail(chunk);
            throw;
        }
    };
    const auto writeOne = [&](std::uint64_t chunk) {
        checkCancellation(cancellation);
        const std::uint64_t done = std::min(total, (chunk + 1) * chunkSize);
        if (progress) progress({done, total});
        checkCancellation(cancellation);
    };
    ChunkPipeline::run(header.chunkCount(), workers, sealOne, writeOne);

    checkCancellation(cancellation);
    if (::fsync(output) != 0)
        throwPosixError(errno, outputName.empty() ? "fsync" : outputName.string());
    checkCancellation(cancellation);
}

void encrypt(const std::filesystem::path& inputURL, const std::filesystem::path& outputURL,
             std::string_view password, bool overwrite, std::uint32_t chunkSize,
             std::uint32_t pbkdfRounds, EncryptedMediaCancellation* cancellation,
             const EncryptedMediaProgressHandler& progress) {
    checkCancellation(cancellation);
    SecretText normalized{normalizedNewPassword(password)};
    checkChunkSize(chunkSize);
    checkRounds(pbkdfRounds);
    validateDistinct(inputURL, outputURL);
    InputFile input(inputURL);
    const off_t length = ::lseek(input.fd(), 0, SEEK_END);
    if (length < 0 || ::lseek(input.fd(), 0, SEEK_SET) < 0)
        throwPosixError(errno, inputURL.string());
    const Bytes salt = secureRandomData(16);
    const Bytes prefix = secureRandomData(8);
    const Key root = deriveRootKey(normalized.text, salt, pbkdfRounds);
    secureZero(normalized.text);
    checkCancellation(cancellation);
    const DerivedKeys keys = deriveSubkeys(root, salt);
    const EncryptedMediaHeader header =
        makeHeader(static_cast<std::uint64_t>(length), chunkSize, pbkdfRounds, salt, prefix,
                   sanitizedExtension(pathExtension(inputURL)), keys.header);
    writeAtomically(outputURL, overwrite, cancellation, [&](int output) {
        try {
            encryptBody(input.fd(), output, header, keys.chunk,
                        std::min(ChunkPipeline::defaultWorkerCount(), kSealingWorkers),
                        cancellation, progress);
        } catch (const std::system_error& error) {
            // Name the file the user gave; the temporary one is gone by then.
            throwPosixError(error.code().value(), outputURL.string());
        }
    });
}

std::unique_ptr<EncryptedMediaStreamWriter> makeStreamWriter(
    const std::filesystem::path& outputURL, std::string_view password, std::uint64_t totalLength,
    bool overwrite, std::uint32_t chunkSize, std::uint32_t pbkdfRounds) {
    return EncryptedMediaStreamWriterKeys(password, chunkSize, pbkdfRounds)
        .makeWriter(outputURL, totalLength, overwrite);
}

}  // namespace mirl::EncryptedMediaFormat
