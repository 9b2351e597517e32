#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/files/read_only_mapping.h"

namespace mirl {

// A regular file read chunk by chunk, in about ascending order, through
// mappings of a window of chunks at a time: the pages and page tables
// mapped stay a few windows' worth whatever the file's size, where a
// mapping of the whole file would hold every page read until the end (and
// count them all as the process's memory).
class MappedInput {
  public:
    // `length` bytes of `fileDescriptor` in chunks of `chunkSize`, mapped
    // `chunksPerWindow` chunks at a time. Throws std::system_error when the
    // file cannot be mapped.
    MappedInput(int fileDescriptor, std::uint64_t length, std::uint64_t chunkSize,
                std::uint64_t chunksPerWindow);

    // A chunk's bytes, valid while `holder` lives. Any thread may call it;
    // chunks more than a window behind the newest one asked for are mapped
    // again.
    struct Chunk {
        std::span<const std::uint8_t> bytes;
        std::shared_ptr<const platform::files::ReadOnlyMapping> holder;
    };
    Chunk chunk(std::uint64_t index);

  private:
    std::shared_ptr<const platform::files::ReadOnlyMapping> window(std::uint64_t index);
    std::uint64_t windowStart(std::uint64_t index) const;

    const int fileDescriptor_;
    const std::uint64_t length_;
    const std::uint64_t chunkSize_;
    const std::uint64_t chunksPerWindow_;
    std::mutex mutex_;
    // The two newest windows, by window index modulo two: a chunk of the
    // older is still being read while the first chunks of the newer are.
    struct Slot {
        std::uint64_t index = UINT64_MAX;
        std::shared_ptr<const platform::files::ReadOnlyMapping> mapping;
    };
    Slot slots_[2];
};

}  // namespace mirl
