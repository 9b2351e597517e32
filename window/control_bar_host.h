#pragma once
// The window's control bar, title bar and progress line over the video,
// bound to the window's control-bar model, and the push of the player's
// state into that model on every UI-synchronisation tick. Main thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/liquid_bar_tier.h"
#include "controls/media_protection_control_state.h"
#include "preferences/preference_options.h"

class QWidget;

namespace mirl {

class PersistentProgressBarView;
class PlayerControlsModel;
class PlayerControlsView;
class PlayerCore;
class PlayerTitleBarView;

class ControlBarHost {
  public:
    // What the player does not know about the window.
    struct WindowFacts {
        std::string title;
        bool onTop = false;
        bool enhancedOnTop = false;
        // While a save runs, the save alone sets the bar's save state.
        bool streamSaveRunning = false;
        // A protect or restore job's busy state, over what the player can do.
        std::optional<MediaProtectionControlState> mediaProtection;
    };

    // Builds the bars in `area` for a window `width` points wide.
    ControlBarHost(PlayerCore& player, QWidget& area, double width);
    ~ControlBarHost();
    ControlBarHost(const ControlBarHost&) = delete;
    ControlBarHost& operator=(const ControlBarHost&) = delete;

    PlayerControlsModel& model() { return *model_; }
    QWidget* controlsView() const;
    QWidget* titleBarView() const;
    PersistentProgressBarView* progressView() const;
    LiquidBarTier tier() const { return tier_; }

    // Rebuilds the title bar only when the width falls into another tier;
    // the control bar follows its own width in `layOut`.
    void updateBarWidth(double width);
    // Places the bars across the bottom and the top of the area. The
    // control bar and the progress line end `rightInset` points before the
    // area's right edge (where the side bar covers it), the control bar
    // taking the layout of the width it has.
    void layOut(int rightInset = 0);
    // Floating: the rounded panel inside its padding over the bottom of the
    // video; top: docked under the title bar; bottom: docked along the
    // bottom edge. Lays the bars out again.
    void setPosition(preference::OSCPosition position);
    preference::OSCPosition position() const { return position_; }
    void setBarsOpacity(double opacity);
    void setBarsVisible(bool visible);
    // How far up from the area's foot the control bar reaches while it is
    // shown (during its fades too); 0 while hidden or along the top.
    int bottomCover() const;
    // How far down from the area's top the title bar, and a control bar
    // along the top while it is shown, reach.
    int topCover() const;

    // Whether media is loaded and playable, audio, limits, pause, on-top
    // flags, title, speed, protect and save controls.
    void updateState(const WindowFacts& window);
    // The state, then duration, position, speed and the progress line.
    void refreshFromPlayback(const WindowFacts& window);
    void updatePaused(bool paused, const WindowFacts& window);
    void updateVolume();

    // Seconds on a monotonic clock, the model's time for scrub bookkeeping.
    static double uptime();

  private:
    void updatePersistentProgress(bool hasMedia, double position, double duration);
    bool hasAudioTrack() const;

    PlayerCore& player_;
    std::shared_ptr<PlayerControlsModel> model_;
    QPointer<QWidget> area_;
    QPointer<PersistentProgressBarView> progress_;
    QPointer<PlayerControlsView> controls_;
    QPointer<PlayerTitleBarView> titleBar_;
    LiquidBarTier tier_;
    preference::OSCPosition position_ = preference::OSCPosition::floating;
    int rightInset_ = 0;
};

}  // namespace mirl
