/*
 * Encrypts a stream of known length into a pending file that gets its output name only at the end.
 * The constructor writes the header, append cuts the incoming bytes into chunks and seals them,
 * and finish seals the remainder and commits. Chunks reach the file in index order whether they
 * were sealed singly or on several threads, because both paths end in the same write step.
 * Cancelling or destroying an unfinished writer drops the pending file.
 */
#include "encrypted-media/encrypted_media_stream_writer.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "encrypted-media/chunk_pipeline.h"
#include "encrypted-media/encrypted_media_error.h"

namespace mirl {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;
namespace format = EncryptedMediaFormat;
// Enough to keep up with a fast network; a ChaCha20-Poly1305 stream runs at
// a few gigabytes a second per core.
constexpr std::uint64_t kSealers = 4;

}  // namespace

EncryptedMediaStreamWriter::EncryptedMediaStreamWriter(
    std::filesystem::path outputURL, bool overwrite, const std::array<std::uint8_t, 128>& header,
    const format::Digest& headerDigest, format::Key chunkKey,
    std::span<const std::uint8_t> noncePrefix, std::uint32_t chunkSize, std::uint64_t totalLength)
    : outputURL_(std::move(outputURL)),
      headerDigest_(headerDigest),
      chunkKey_(std::move(chunkKey)),
      chunkSize_(chunkSize),
      totalLength_(totalLength),
      overwrite_(overwrite) {
    // Copies exactly as many bytes as the member holds, so the caller's span must be at least that
    // long.
    std::copy_n(noncePrefix.begin(), noncePrefix_.size(), noncePrefix_.begin());
    std::error_code error;
    // An early refusal only. If the lookup itself fails, exists() returns false and writing goes
    // on; the exclusive commit in finish still guards an output that is there.
    if (!overwrite_ && std::filesystem::exists(outputURL_, error))
        throw Error(Case::outputAlreadyExists);
    file_ = format::createPendingOutput(outputURL_);
    format::namingFile(outputURL_, [&] { format::writeAll(file_->descriptor(), header); });
    // Started after the header is written, so the header's bytes are not among those reported to
    // it.
    writeBehind_.emplace(file_->descriptor());
    buffer_.reserve(chunkSize_);
}

EncryptedMediaStreamWriter::~EncryptedMediaStreamWriter() {
    if (!finished_) discardTemporaryFile();
}

void EncryptedMediaStreamWriter::append(std::span<const std::uint8_t> bytes) {
    if (finished_ || !file_) throw Error(Case::invalidHeader);
    // The accepted count never exceeds the total, so this subtraction cannot wrap, whereas adding
    // the new size first could overflow. An oversized piece is refused whole, before any of it is
    // sealed.
    if (bytes.size() > totalLength_ - acceptedBytes_) throw Error(Case::invalidHeader);
    acceptedBytes_ += bytes.size();
    // Full chunks are sealed straight from the caller's bytes; only the tail
    // that does not fill a chunk waits in the buffer.
    while (!bytes.empty()) {
        if (buffer_.empty() && bytes.size() >= chunkSize_) {
            // With 65536-byte chunks and an empty buffer, 200000 bytes give 196608 to seal at
            // once, and the remaining 3392 wait in the buffer.
            const std::size_t whole = bytes.size() / chunkSize_ * chunkSize_;
            sealChunks(bytes.first(whole));
            bytes = bytes.subspan(whole);
            continue;
        }
        const std::size_t take = std::min<std::size_t>(chunkSize_ - buffer_.size(), bytes.size());
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + take);
        bytes = bytes.subspan(take);
        if (buffer_.size() == chunkSize_) {
            seal(buffer_);
            buffer_.clear();
        }
    }
}

void EncryptedMediaStreamWriter::seal(std::span<const std::uint8_t> plaintext) {
    // The 16 extra bytes hold the Poly1305 tag.
    sealed_.resize(plaintext.size() + 16);
    format::sealChunk(cipher_, chunkKey_, noncePrefix_, headerDigest_, chunkIndex_, plaintext,
                      sealed_);
    writeSealed(sealed_);
}

void EncryptedMediaStreamWriter::sealChunks(std::span<const std::uint8_t> plaintext) {
    // Several chunks at once are sealed on a few threads while this one
    // writes them out in order: the cipher no longer waits for the disk, nor
    // the disk for the cipher.
    const std::uint64_t count = plaintext.size() / chunkSize_;
    // Never more threads than chunks: two chunks use at most two workers, and a large piece at
    // most four.
    const unsigned workers = static_cast<unsigned>(
        std::min<std::uint64_t>({count, kSealers, ChunkPipeline::defaultWorkerCount()}));
    const std::size_t window = ChunkPipeline::window(workers);
    if (slots_.size() < window) slots_.resize(window);
    if (ciphers_.size() < workers) ciphers_.resize(workers);
    // Taken before the run because writeSealed advances chunkIndex_ while workers are still
    // sealing. The chunk number goes into the sealing, so it must come from this fixed start.
    const std::uint32_t first = chunkIndex_;
    ChunkPipeline::run(
        count, workers,
        [&](std::uint64_t chunk, unsigned worker) {
            // Slots are reused in a ring, so chunk 0 and chunk number window share one. This
            // relies on the pipeline writing a chunk out before the later one is sealed into its
            // slot. Each worker also has its own cipher, so none is shared between threads.
            auto& sealed = slots_[chunk % window];
            sealed.resize(std::size_t{chunkSize_} + 16);
            format::sealChunk(ciphers_[worker], chunkKey_, noncePrefix_, headerDigest_,
                              static_cast<std::uint32_t>(first + chunk),
                              plaintext.subspan(chunk * chunkSize_, chunkSize_), sealed);
        },
        [&](std::uint64_t chunk) { writeSealed(slots_[chunk % window]); });
}

void EncryptedMediaStreamWriter::writeSealed(std::span<const std::uint8_t> sealed) {
    if (chunkIndex_ >= format::maximumChunkCount) throw Error(Case::invalidHeader);
    format::writeAll(file_->descriptor(), sealed);
    writeBehind_->appended(sealed.size());
    // Counts plaintext, hence without the 16-byte tag.
    written_ += sealed.size() - 16;
    ++chunkIndex_;
}

void EncryptedMediaStreamWriter::finish() {
    if (finished_ || !file_) throw Error(Case::invalidHeader);
    // A stream that ended early would not match its declared length, so the file is dropped and
    // later calls fail because file_ is empty.
    if (acceptedBytes_ != totalLength_) {
        discardTemporaryFile();
        throw Error(Case::invalidHeader);
    }
    // The remainder becomes a shorter last chunk: 100000 bytes in 65536-byte chunks end with one
    // of 34464. A length that divides evenly leaves nothing here.
    if (!buffer_.empty()) {
        std::vector<std::uint8_t> last;
        last.swap(buffer_);
        seal(last);
    }
    std::error_code ignored;
    // Replacing is used only when there is something to replace. With overwrite set but no file
    // present, the commit is exclusive, so a file that appears in between is reported as a change
    // and not overwritten.
    const bool replace = overwrite_ && std::filesystem::exists(outputURL_, ignored);
    int failure = 0;
    try {
        // The commit flushes the file to stable storage before it names it.
        file_->commit(replace ? platform::files::CommitMode::replacing
                              : platform::files::CommitMode::exclusive);
    } catch (const std::system_error& error) {
        failure = error.code().value();
    }
    // Runs after success as well, where it closes the file that now has its name. After a failure
    // it drops the file before the error is thrown.
    discardTemporaryFile();
    if (failure != 0) {
        if (!replace && failure == EEXIST) throw Error(Case::outputChangedDuringWrite);
        format::throwPosixError(failure, outputURL_.string());
    }
    finished_ = true;
}

// Empty when there is no hidden name to show: the file is unnamed, or it has already been
// released.
std::filesystem::path EncryptedMediaStreamWriter::temporaryURL() const {
    if (!file_ || file_->isUnnamed()) return {};
    return outputURL_.parent_path() / file_->hiddenName();
}

void EncryptedMediaStreamWriter::cancel() noexcept {
    if (finished_) return;
    discardTemporaryFile();
    finished_ = true;
}

// The order matters: write-behind must stop before the descriptor it uses is closed. Repeated
// calls do nothing, since both members are then empty.
void EncryptedMediaStreamWriter::discardTemporaryFile() noexcept {
    // Its thread uses the descriptor, which closes with the file.
    writeBehind_.reset();
    file_.reset();
}

}  // namespace mirl
