#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mirl {

// A worker's buffer for one chunk at a time, placed where the kernel copies
// a chunk into it from the file it is read from, and out of it into the file
// it is written to, at full speed.
//
// The kernel copies between a file's pages and a process's buffer with one
// string-move instruction, which some processors (AMD's recent ones among
// them) run at a third of their speed when the destination lies just past
// the source within a 4 KiB page. A buffer from the heap starts 16 bytes
// into a page, and a chunk of plaintext starts at a page boundary of its
// file: reading it there made the input's copy three times as costly as the
// cipher.
class ChunkBuffer {
  public:
    // Room for chunks of up to `largest` bytes, allocated once.
    explicit ChunkBuffer(std::size_t largest);

    // `length` bytes (at most `largest`) whose first byte is read from file
    // offset `readFrom` and later written to file offset `writeTo`. Earlier
    // spans are no longer valid.
    std::span<std::uint8_t> place(std::size_t length, std::uint64_t readFrom,
                                  std::uint64_t writeTo);

  private:
    std::vector<std::uint8_t> storage_;
};

}  // namespace mirl
