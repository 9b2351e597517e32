#pragma once

#include <functional>

namespace mirl {

// Whether to animate and how to draw contrast and transparency: the
// "disableAnimations" setting combined with the desktop's accessibility
// options, read afresh on every call so a change applies at the next
// animation.
class AccessibilityPreferences {
  public:
    AccessibilityPreferences() = delete;

    struct SystemOptions {
        bool reduceMotion = false;
        bool increaseContrast = false;
        bool reduceTransparency = false;
    };
    using SystemOptionsProvider = std::function<SystemOptions()>;

    static bool animationsDisabled();
    static bool motionReductionEnabled();
    static bool increasedContrastEnabled();
    static bool transparencyReductionEnabled();
    // 0 when animations are disabled, else `duration`.
    static double adjustedDuration(double duration);

    // Where the desktop's options come from; nothing restores the desktop
    // reader (tests).
    static void setSystemOptionsProviderForTesting(SystemOptionsProvider provider);
    // The desktop's own options (GNOME's interface settings; all off where
    // the desktop publishes none).
    static SystemOptions desktopOptions();

  private:
    static SystemOptions systemOptions();
};

}  // namespace mirl
