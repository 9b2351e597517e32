#pragma once

// Extended attributes in the "user." namespace, the one unprivileged
// processes may use. Names are given without the "user." prefix. Symbolic
// links are followed. POSIX failures throw std::system_error with errno;
// ENOTSUP means the file system keeps no user attributes, which callers
// normally treat as "not stored" rather than as a fault.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirl::platform::files {

class ExtendedAttributes {
  public:
    // The value, or absent when the file has no attribute of that name.
    static std::optional<std::string> get(const std::filesystem::path& path, std::string_view name);
    // Creates or replaces the attribute.
    static void set(const std::filesystem::path& path, std::string_view name,
                    std::string_view value);
    // Returns false when there was no attribute of that name.
    static bool remove(const std::filesystem::path& path, std::string_view name);
};

}  // namespace mirl::platform::files
