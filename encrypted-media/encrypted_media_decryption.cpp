#include <unistd.h>

#include <cerrno>

#include "encrypted-media/chunk_pipeline.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_staged_decryption.h"
#include "encrypted-media/mapped_output_file.h"

namespace mirl::EncryptedMediaFormat {

void decryptBody(const EncryptedMediaReader& reader, int output, unsigned workers,
                 EncryptedMediaCancellation* cancellation,
                 const EncryptedMediaProgressHandler& progress,
                 const std::filesystem::path& outputName) {
    const std::uint64_t total = reader.originalLength();
    const std::uint64_t chunkSize = reader.chunkSize();
    if (progress) progress({0, total});
    checkCancellation(cancellation);
    namingFile(outputName, [&] { reserveSpace(output, total); });
    MappedOutputFile mapped(output, total);

    // Unmapped, workers open into their own buffers and the calling thread
    // writes those in order.
    std::vector<Bytes> buffers(ChunkPipeline::window(workers));
    std::vector<platform::crypto::ChaChaPolyRandomAccess> ciphers(std::max(workers, 1u));
    std::vector<std::uint8_t> written(buffers.size());  // one writer per slot at a time
    const auto openOne = [&](std::uint64_t chunk, unsigned worker) {
        checkCancellation(cancellation);
        const auto index = static_cast<std::uint32_t>(chunk);
        const std::size_t slot = chunk % buffers.size();
        written[slot] = 0;
        const std::uint64_t position = chunk * chunkSize;
        const auto plaintext = mapped.range(position, chunkPlaintextLength(reader.header(), index));
        if (!plaintext.empty()) {
            try {
                namingFile(reader.url(),
                           [&] { reader.decryptChunkInto(index, ciphers[worker], plaintext); });
                written[slot] = 1;
                return;
            } catch (const std::system_error& error) {
                if (!MappedOutputFile::isPageFailure(error)) throw;
            }
        }
        namingFile(reader.url(),
                   [&] { reader.decryptChunkUncached(index, ciphers[worker], buffers[slot]); });
        if (mapped.isMapped()) {
            // The page the mapping could not supply: this write names why.
            namingFile(outputName, [&] { writeAllAt(output, position, buffers[slot]); });
            written[slot] = 1;
        }
    };
    const auto reportOne = [&](std::uint64_t chunk) {
        checkCancellation(cancellation);
        const std::size_t slot = chunk % buffers.size();
        if (!written[slot])
            namingFile(outputName, [&] { writeAllAt(output, chunk * chunkSize, buffers[slot]); });
        const std::uint64_t done = std::min(total, (chunk + 1) * chunkSize);
        mapped.releaseBefore(done);
        if (progress) progress({done, total});
        checkCancellation(cancellation);
    };
    ChunkPipeline::run(reader.header().chunkCount(), workers, openOne, reportOne);
    mapped.unmap();
}

namespace {

// The one-shot decryption flushes before its rename too, so a crash right
// after the commit cannot leave an empty file under the final name.
void decryptAndFlush(const EncryptedMediaReader& reader, int output,
                     EncryptedMediaCancellation* cancellation,
                     const EncryptedMediaProgressHandler& progress,
                     const std::filesystem::path& outputURL) {
    decryptBody(reader, output, ChunkPipeline::defaultWorkerCount(), cancellation, progress,
                outputURL);
    checkCancellation(cancellation);
    if (::fsync(output) != 0) throwPosixError(errno, outputURL.string());
}

}  // namespace

std::shared_ptr<EncryptedMediaReader> open(const std::filesystem::path& url,
                                           std::string_view password) {
    return std::make_shared<EncryptedMediaReader>(url, password);
}

void decrypt(const std::filesystem::path& inputURL, const std::filesystem::path& outputURL,
             std::string_view password, bool overwrite, EncryptedMediaCancellation* cancellation,
             const EncryptedMediaProgressHandler& progress) {
    checkCancellation(cancellation);
    EncryptedMediaReader reader(inputURL, password);
    checkCancellation(cancellation);
    decrypt(reader, outputURL, overwrite, cancellation, progress);
}

void decrypt(EncryptedMediaReader& reader, const std::filesystem::path& outputURL, bool overwrite,
             EncryptedMediaCancellation* cancellation,
             const EncryptedMediaProgressHandler& progress) {
    checkCancellation(cancellation);
    validateDistinct(reader.url(), outputURL);
    writeAtomically(outputURL, overwrite, cancellation, [&](int output) {
        decryptAndFlush(reader, output, cancellation, progress, outputURL);
    });
}

std::unique_ptr<EncryptedMediaStagedDecryption> stageDecryption(
    EncryptedMediaReader& reader, const std::filesystem::path& outputURL,
    EncryptedMediaCancellation* cancellation, const EncryptedMediaProgressHandler& progress) {
    checkCancellation(cancellation);
    validateDistinct(reader.url(), outputURL);
    const std::shared_ptr<EncryptedMediaReader> copy = reader.makeIndependentCopy();
    return EncryptedMediaStagedDecryption::create(outputURL, cancellation, [&](int output) {
        decryptBody(*copy, output, ChunkPipeline::defaultWorkerCount(), cancellation, progress,
                    outputURL);
    });
}

}  // namespace mirl::EncryptedMediaFormat
