#include "platform/media/address_space.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace mirl::platform::media {

std::optional<std::uint64_t> addressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    // The first field of statm is the mapped size in pages, as the limit
    // counts it (reserved but untouched pages included).
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return std::nullopt;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    if (!read) return std::nullopt;
    const std::uint64_t mapped = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t cap = limit.rlim_cur;
    return mapped < cap ? cap - mapped : 0;
}

}  // namespace mirl::platform::media
