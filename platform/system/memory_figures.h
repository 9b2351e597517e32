#pragma once

// The process's and the machine's memory figures, read from /proc (the
// root is injectable for tests). A figure the system does not give is
// absent. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace mirl::platform::system {

struct MemoryFigures {
    std::optional<std::uint64_t> residentBytes;      // VmRSS of the process
    std::optional<std::uint64_t> peakResidentBytes;  // VmHWM of the process
    std::optional<std::uint64_t> physicalBytes;      // MemTotal of the machine
    std::optional<std::uint64_t> availableBytes;     // MemAvailable of the machine

    static MemoryFigures read(const std::filesystem::path& procRoot = "/proc");

    // Bytes the allocator has handed out and not taken back (mallinfo2).
    static std::uint64_t heapInUseBytes();
};

}  // namespace mirl::platform::system
