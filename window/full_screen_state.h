#pragma once
// Whether a player window is windowed, in full screen, or moving between
// the two, with the windowed frame to return to.

#include <optional>
#include <string>

#include "foundation/cg_rect.h"

namespace mirl {

class FullScreenState {
  public:
    enum class Case { windowed, animating, fullscreen };

    static FullScreenState windowed() { return {}; }
    static FullScreenState animating(bool toFullscreen, bool legacy, CGRect priorWindowedFrame) {
        return {Case::animating, toFullscreen, legacy, priorWindowedFrame};
    }
    static FullScreenState fullscreen(bool legacy, CGRect priorWindowedFrame) {
        return {Case::fullscreen, true, legacy, priorWindowedFrame};
    }

    Case stateCase() const { return case_; }
    bool isAnimating() const { return case_ == Case::animating; }
    bool toFullscreen() const { return case_ == Case::animating && toFullscreen_; }
    bool legacy() const { return case_ != Case::windowed && legacy_; }
    // In full screen, or animating towards it.
    bool isFullscreen() const;
    std::optional<CGRect> priorWindowedFrame() const;
    // Replaces the frame of the two cases that hold one; windowed ignores it.
    void setPriorWindowedFrame(const CGRect& frame);

    void startAnimatingToWindow();
    void finishAnimating();

    // "windowed", "animating(toFullscreen: true, legacy: false, priorWindowedFrame: …)", …
    std::string description() const;
    bool operator==(const FullScreenState&) const = default;

  private:
    FullScreenState() = default;
    FullScreenState(Case c, bool toFullscreen, bool legacy, CGRect frame)
        : case_(c), toFullscreen_(toFullscreen), legacy_(legacy), frame_(frame) {}

    Case case_ = Case::windowed;
    bool toFullscreen_ = false;
    bool legacy_ = false;
    CGRect frame_;
};

}  // namespace mirl
