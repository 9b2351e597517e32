#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "encrypted-media/chunk_pipeline.h"
#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_stream_writer.h"
#include "encrypted-media/encrypted_media_stream_writer_keys.h"
#include "encrypted-media/mapped_output_file.h"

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
    MappedOutputFile mapped(output, header.chunkCount() == 0 ? 0 : length);
    // Unmapped, workers seal in their own buffers and the calling thread
    // writes those in order.
    std::vector<Bytes> buffers(ChunkPipeline::window(workers));
    std::vector<ChaChaPoly> ciphers(std::max(workers, 1u));
    std::vector<std::uint8_t> written(buffers.size());  // one writer per slot at a time
    const auto readPlaintext = [&](std::uint32_t index, std::span<std::uint8_t> into) {
        // A shrunken input fails here with truncatedFile; bytes it gained
        // after its length was taken are never read.
        readExactlyAt(input, std::uint64_t{index} * chunkSize, into);
    };
    const auto sealOne = [&](std::uint64_t chunk, unsigned worker) {
        checkCancellation(cancellation);
        const auto index = static_cast<std::uint32_t>(chunk);
        const std::uint32_t plaintextLength = chunkPlaintextLength(header, index);
        const std::size_t sealedLength = std::size_t{plaintextLength} + 16;
        const std::uint64_t position = chunkPhysicalOffset(index, chunkSize);
        const std::size_t slot = chunk % buffers.size();
        written[slot] = 0;
        // The plaintext is read into this worker's own buffer: the container
        // never holds plaintext, not even for a moment, since its pages may
        // be written out (to a removable disk, say) at any time.
        Bytes& buffer = buffers[slot];
        buffer.resize(sealedLength);
        const auto plaintext = std::span(buffer).first(plaintextLength);
        namingFile(inputName, [&] { readPlaintext(index, plaintext); });
        if (const auto sealed = mapped.prepare(position, sealedLength); !sealed.empty()) {
            sealChunk(ciphers[worker], chunkKey, header.noncePrefix, digest, index, plaintext,
                      sealed);
            written[slot] = 1;
            return;
        }
        sealChunk(ciphers[worker], chunkKey, header.noncePrefix, digest, index, plaintext, buffer);
        if (mapped.isMapped()) {
            // The pages the mapping could not supply: this write names why.
            namingFile(outputName, [&] { writeAllAt(output, position, buffer); });
            written[slot] = 1;
        }
    };
    const auto reportOne = [&](std::uint64_t chunk) {
        checkCancellation(cancellation);
        const auto index = static_cast<std::uint32_t>(chunk);
        const std::size_t slot = chunk % buffers.size();
        if (!written[slot])
            namingFile(outputName, [&] {
                writeAllAt(output, chunkPhysicalOffset(index, chunkSize), buffers[slot]);
            });
        mapped.releaseBefore(chunkPhysicalOffset(index, chunkSize) +
                             chunkPlaintextLength(header, index) + 16);
        const std::uint64_t done = std::min(total, (chunk + 1) * chunkSize);
        if (progress) progress({done, total});
        checkCancellation(cancellation);
    };
    ChunkPipeline::run(header.chunkCount(), workers, sealOne, reportOne);
    mapped.unmap();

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
            encryptBody(input.fd(), output, header, keys.chunk, ChunkPipeline::defaultWorkerCount(),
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
