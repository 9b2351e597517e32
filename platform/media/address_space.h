#pragma once

#include <cstdint>
#include <optional>

namespace mirl::platform::media {

// The address space the process may still map while it runs under a limit
// (ulimit -v, prlimit --as): the limit less what is mapped now. None without
// a limit, or when what is mapped cannot be read. Any thread.
std::optional<std::uint64_t> addressSpaceLeft();

}  // namespace mirl::platform::media
