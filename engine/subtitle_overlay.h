#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/cg_rect.h"
#include "subtitles/subtitle_style.h"
#include "subtitles/subtitle_support.h"

namespace mirl {

// What the engine needs of the layer that draws external subtitle files over
// the video. The engine stays free of any toolkit: the host that owns a video
// view hands the engine an implementation drawing there. This base draws
// nothing and serves an engine without a view (tools, tests); it still keeps
// the settings the engine writes, so they can be read back.
class SubtitleOverlay {
  public:
    virtual ~SubtitleOverlay() = default;

    // Shows the subtitle file at `path` (a path or URL text). With
    // `preservePosition` a position the user dragged the text to stays.
    virtual void load(const std::string& /*path*/, std::optional<double> /*delay*/,
                      bool /*preservePosition*/) {}
    // Shows the given cues (live captions) in place of a file; the label
    // stands where the file's path would.
    virtual void load(const std::vector<SubtitleSupport::Cue>& /*cues*/,
                      const std::string& /*label*/) {}
    virtual void clear() {}
    virtual void setVisible(bool /*visible*/) {}
    virtual void resetUserPosition() {}
    // Lays out the cue of media time `t` inside `bounds`.
    virtual void update(double /*t*/, const CGRect& /*bounds*/) {}
    // Whether an update at `t` would show another cue than the last one
    // did (or none where one shows); asked for every picture, so cheap.
    virtual bool showsAnotherCueAt(double /*t*/) const { return false; }
    // The area the overlay's host lays subtitles out in; none without a host.
    virtual std::optional<CGRect> hostBounds() const { return std::nullopt; }

    // Settings the engine writes before it loads or lays out the overlay.
    double delay = 0;
    double verticalPosition = 100;
    double scale = 1.0;
    // True while the overlay shows live captions instead of a file.
    bool liveCaptionMode = false;
    // The look of the text.
    SubtitleStyle style;
    // The encoding subtitle files are read in; empty to find it from the
    // bytes.
    std::string encoding;
};

}  // namespace mirl
