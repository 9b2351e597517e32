#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirl::platform::files {

// A stretch of an open file, mapped for reading. Reading a file this
// way leaves out the kernel's copy of every byte into a buffer of ours; the
// pages are the page cache's own. Read them with readMappedGuarded when
// another program may shorten the file meanwhile.
class ReadOnlyMapping {
  public:
    // Maps bytes [offset, offset + length) of `fileDescriptor` (length > 0,
    // offset a multiple of the page size). No advice is
    // given to the kernel: read in order, the pages it maps around each
    // fault are the ones read next; asking for sequential reading cost wall
    // time and saved nothing.
    // Throws std::system_error.
    ReadOnlyMapping(int fileDescriptor, std::uint64_t offset, std::uint64_t length);
    ~ReadOnlyMapping();
    ReadOnlyMapping(const ReadOnlyMapping&) = delete;
    ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;

    std::span<const std::uint8_t> bytes() const { return {address_, length_}; }

  private:
    const std::uint8_t* address_;
    std::size_t length_;
};

}  // namespace mirl::platform::files
