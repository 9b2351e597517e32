#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/crypto/crypto.h"

namespace mirl {

// Where a stream save goes and, for a save into the encrypted container,
// the password it is sealed under.
struct SaveStreamDestination {
    std::filesystem::path url;
    std::optional<std::string> password;
    // Every copy wipes its password when it goes (copied, never moved, so
    // no moved-from remnant escapes).
    ~SaveStreamDestination() {
        if (password) platform::crypto::wipe(*password);
    }
    bool operator==(const SaveStreamDestination&) const = default;
};

}  // namespace mirl
