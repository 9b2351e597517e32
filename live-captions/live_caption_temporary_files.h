#pragma once

#include <filesystem>
#include <string>

namespace mirl {

// Where live captions keep their short-lived audio files, and the removal of
// leftovers. Every name starts with "mirl-live-caption-".
class LiveCaptionTemporaryFiles {
  public:
    static constexpr const char* prefix = "mirl-live-caption-";

    // A folder only this user can enter (0700): beside the application's
    // folder under $XDG_RUNTIME_DIR when that is set, else in the cache
    // folder. Made on first use.
    static std::filesystem::path folder();
    // Where folder() is, without making it.
    static std::filesystem::path location();
    // folder() / (namePrefix + an upper-case UUID + extension).
    static std::filesystem::path makePath(const std::string& namePrefix,
                                          const std::string& extension);

    // Deletes the regular, visible files directly in `folder` whose name
    // starts with the prefix and whose extension is "wav" or "ts" (any
    // case); returns how many went. A folder that cannot be listed gives 0.
    static int removeOwnedFiles(const std::filesystem::path& folder);
};

}  // namespace mirl
