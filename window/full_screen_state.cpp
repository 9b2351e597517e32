/*
 * Steps a window's full-screen state forward and answers questions about it. The case decides
 * which of the other fields mean anything, so every function here tests it first, and a step asked
 * for in the wrong case changes nothing. A normal run goes from entering to full screen to leaving
 * to windowed, carrying the frame along until the last step drops it.
 */
#include "window/full_screen_state.h"

namespace mirl {

namespace {

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

bool FullScreenState::isFullscreen() const {
    switch (case_) {
        case Case::fullscreen:
            return true;
        case Case::animating:
            // The direction decides during an animation, so a window on its way out already
            // answers false.
            return toFullscreen_;
        case Case::windowed:
            return false;
    }
    return false;
}

std::optional<CGRect> FullScreenState::priorWindowedFrame() const {
    if (case_ == Case::windowed) return std::nullopt;
    return frame_;
}

void FullScreenState::setPriorWindowedFrame(const CGRect& frame) {
    // Equality compares the frame too, so windowed must keep the default one.
    if (case_ != Case::windowed) frame_ = frame;
}

void FullScreenState::startAnimatingToWindow() {
    if (case_ == Case::fullscreen) *this = animating(false, legacy_, frame_);
}

// Landing in windowed() also clears the flags and the frame, so the result equals any other
// windowed value.
void FullScreenState::finishAnimating() {
    if (case_ != Case::animating) return;
    *this = toFullscreen_ ? fullscreen(legacy_, frame_) : windowed();
}

std::string FullScreenState::description() const {
    switch (case_) {
        case Case::windowed:
            return "windowed";
        case Case::animating:
            return "animating(toFullscreen: " + boolText(toFullscreen_) +
                   ", legacy: " + boolText(legacy_) +
                   ", priorWindowedFrame: " + frame_.description() + ")";
        case Case::fullscreen:
            return "fullscreen(legacy: " + boolText(legacy_) +
                   ", priorWindowedFrame: " + frame_.description() + ")";
    }
    return {};
}

}  // namespace mirl
