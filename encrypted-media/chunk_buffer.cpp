#include "encrypted-media/chunk_buffer.h"

namespace mirl {

namespace {

constexpr std::uint64_t pageSize = 4096;
// How far past the source a destination may not lie: the processors seen
// slow down up to 31 bytes; twice that leaves room for others.
constexpr std::uint64_t slowDistance = 64;

bool copiesSlowly(std::uint64_t sourceOffset, std::uint64_t destinationOffset) {
    const std::uint64_t ahead = (destinationOffset - sourceOffset) % pageSize;
    return ahead != 0 && ahead < slowDistance;
}

}  // namespace

ChunkBuffer::ChunkBuffer(std::size_t largest) : storage_(largest + pageSize + slowDistance) {}

std::span<std::uint8_t> ChunkBuffer::place(std::size_t length, std::uint64_t readFrom,
                                           std::uint64_t writeTo) {
    // The same page offset as in the file read from; moved on a little when
    // that would make the write slow.
    std::uint64_t offset = readFrom % pageSize;
    if (copiesSlowly(offset, writeTo)) offset += slowDistance;
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
    const std::size_t start = (offset - address) % pageSize;
    return std::span(storage_).subspan(start, length);
}

}  // namespace mirl
