#pragma once
// How high a player window floats and on which desktops it shows, from its
// on-top and pinning state. The numbers are the window levels and desktop
// behaviours the window layer maps to its window system.

#include <cstdint>

namespace mirl {

class WindowPinning {
  public:
    WindowPinning() = delete;

    // Window levels.
    static constexpr int normalLevel = 0;
    static constexpr int onTopLevel = 2;
    static constexpr int floatingLevel = 3;
    static constexpr int blackOutLevel = 25;

    // Desktop behaviour flags.
    static constexpr std::uint32_t canJoinAllSpaces = 1u << 0;
    static constexpr std::uint32_t managed = 1u << 2;
    static constexpr std::uint32_t transient = 1u << 3;
    static constexpr std::uint32_t fullScreenPrimary = 1u << 7;
    static constexpr std::uint32_t fullScreenAuxiliary = 1u << 8;

    // Suspended for full screen, then pinned, then ordinary on-top decide.
    static int windowLevel(bool ordinaryOnTop, bool enhancedPinned,
                           bool pinningSuspendedForFullScreen);
    static std::uint32_t windowCollectionBehavior(bool enhancedPinned, bool useLegacyFullScreen,
                                                  bool pinningSuspendedForFullScreen);
};

}  // namespace mirl
