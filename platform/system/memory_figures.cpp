/*
 * Looks up single figures by key in /proc text files and asks glibc's allocator for its own count.
 * Each lookup opens its file anew and gives nullopt when the file, the key or the number is
 * absent.
 */
#include "platform/system/memory_figures.h"

#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>

namespace mirl::platform::system {

namespace {

// The "<Key>:  <number> kB" lines of /proc/self/status and /proc/meminfo.
std::optional<std::uint64_t> kilobyteField(const std::filesystem::path& file,
                                           const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The length test keeps the index in range, and the colon test stops a key from matching a
        // longer one that starts alike.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
            line[key.size()] != ':') {
            continue;
        }
        std::istringstream fields(line.substr(key.size() + 1));
        std::uint64_t value = 0;
        std::string unit;
        if (!(fields >> value)) return std::nullopt;
        fields >> unit;
        // 2048 kB becomes 2097152; a number without that unit is returned as it stands.
        return unit == "kB" ? value * 1024 : value;
    }
    return std::nullopt;
}

}  // namespace

MemoryFigures MemoryFigures::read(const std::filesystem::path& procRoot) {
    MemoryFigures figures;
    figures.residentBytes = kilobyteField(procRoot / "self/status", "VmRSS");
    figures.peakResidentBytes = kilobyteField(procRoot / "self/status", "VmHWM");
    figures.physicalBytes = kilobyteField(procRoot / "meminfo", "MemTotal");
    figures.availableBytes = kilobyteField(procRoot / "meminfo", "MemAvailable");
    return figures;
}

std::uint64_t MemoryFigures::heapInUseBytes() {
    struct mallinfo2 info = mallinfo2();
    // uordblks leaves out blocks the allocator maps directly with mmap; hblkhd adds those, so
    // large allocations count too.
    return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
}

}  // namespace mirl::platform::system
