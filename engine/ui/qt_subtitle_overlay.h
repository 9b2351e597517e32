#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/subtitle_overlay.h"
#include "subtitles/ui/external_subtitle_overlay.h"

namespace mirl {

// The engine's subtitle overlay drawn by the subtitle layer's Qt overlay:
// the host puts overlay().view() over its video and hands this to the
// engine. Main thread only.
class QtSubtitleOverlay final : public SubtitleOverlay {
  public:
    QtSubtitleOverlay();

    ExternalSubtitleOverlay& overlay() { return *overlay_; }

    void load(const std::string& path, std::optional<double> delay, bool preservePosition) override;
    void load(const std::vector<SubtitleSupport::Cue>& cues, const std::string& label) override;
    void clear() override;
    void setVisible(bool visible) override;
    void resetUserPosition() override;
    void update(double t, const CGRect& bounds) override;
    bool showsAnotherCueAt(double t) const override;
    // The host view's parent (the video area), or the host view itself when
    // it has no parent.
    std::optional<CGRect> hostBounds() const override;

  private:
    // The engine writes the settings here; the drawing overlay gets them
    // before every call that uses them.
    void copySettings();

    std::unique_ptr<ExternalSubtitleOverlay> overlay_;
};

}  // namespace mirl
