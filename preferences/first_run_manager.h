#pragma once

#include <filesystem>
#include <string>

namespace mirl {

// Remembers across launches that a one-time step was completed, as an empty
// marker file "." + key in the application's support folder. Not a setting: a
// settings reset leaves completed steps completed.
class FirstRunManager {
  public:
    FirstRunManager() = delete;

    struct Key {
        std::string rawValue;
        explicit Key(std::string raw) : rawValue(std::move(raw)) {}
        bool operator==(const Key&) const = default;

        static const Key privacyOnboarding;
    };

    static bool hasCompleted(const Key& key);
    // Creates the marker unless it exists; a failure is not reported (the
    // step then counts as not completed and is repeated next launch).
    static void markCompleted(const Key& key);

    // Where the markers are kept. Under a test harness that sets
    // "XCTestConfigurationFilePath", a per-process folder "xctest-<pid>"
    // inside it, so tests never see or leave the user's markers.
    static std::filesystem::path markerFolder();
};

inline const FirstRunManager::Key FirstRunManager::Key::privacyOnboarding{"privacyOnboarding"};

}  // namespace mirl
