#pragma once

#include <cstdint>
#include <span>
#include <system_error>

namespace mirl::EncryptedMediaFormat {

// An output file mapped into memory so that the workers of a whole-file
// encryption or decryption fill their chunks in place, side by side. Writes
// through the descriptor take the file's lock one at a time, and on tmpfs
// each of them also pays for its new pages on that one core; page faults on a
// shared mapping run on every core at once, and a chunk is sealed or read
// straight into the pages it ends up in, with no copy in between.
//
// Pages are only ever first touched by the kernel: by a read into the
// mapping, or by placing them ahead with prepare(). A page it cannot provide
// then comes back as an error (EFAULT from the read) instead of a signal;
// callers write that chunk through the descriptor, which names the real
// cause (ENOSPC, EDQUOT, EIO). Finished pages are unmapped again in order:
// they stay in the file, and the process keeps only the chunks in flight.
class MappedOutputFile {
  public:
    // Maps the first `length` bytes of `fileDescriptor`, which must already
    // be that long and open for reading and writing. Stays unmapped when the
    // descriptor or its file system does not allow it.
    MappedOutputFile(int fileDescriptor, std::uint64_t length);
    ~MappedOutputFile();
    MappedOutputFile(const MappedOutputFile&) = delete;
    MappedOutputFile& operator=(const MappedOutputFile&) = delete;

    // Before the file is flushed: nothing writes through the mapping after it.
    void unmap();

    bool isMapped() const { return data_ != nullptr; }
    std::span<std::uint8_t> range(std::uint64_t offset, std::size_t length) const;
    // The same range with its pages already in place, so storing into it
    // cannot fault; empty when the file system cannot supply them (or the
    // kernel cannot place them ahead), and callers then write through the
    // descriptor.
    std::span<std::uint8_t> prepare(std::uint64_t offset, std::size_t length) const;
    // Drops this process's view of every whole page before `offset`; all
    // bytes before it must be final. Called from one thread.
    void releaseBefore(std::uint64_t offset);

    // True for the error a read into the mapping reports when the file
    // system could not supply a page.
    static bool isPageFailure(const std::system_error& error);

  private:
    std::uint8_t* data_ = nullptr;
    std::uint64_t length_ = 0;
    std::uint64_t released_ = 0;
};

}  // namespace mirl::EncryptedMediaFormat
