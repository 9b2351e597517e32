#pragma once

#include <functional>

namespace mirl {

// What the settings panes ask of the application shell. Any may be empty
// (tests, or a shell that lacks it); the panes then do without.
struct SettingsShellActions {
    std::function<void()> showPrivacyCenter;
    // Stores privacy mode, switches every player and, when turning it on,
    // starts removing the traces already left.
    std::function<void(bool on)> setPrivacyMode;
    std::function<void()> clearRecentDocuments;
    // Forgets the last-played file and the recent documents.
    std::function<void()> clearPlaybackIdentityMetadata;
    // The ordinary quit sequence.
    std::function<void()> terminate;
};

}  // namespace mirl
