#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mirl {

// Where a stream save goes and, for a save into the encrypted container,
// the password it is sealed under.
struct SaveStreamDestination {
    std::filesystem::path url;
    std::optional<std::string> password;
    bool operator==(const SaveStreamDestination&) const = default;
};

}  // namespace mirl
