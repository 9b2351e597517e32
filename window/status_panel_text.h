#pragma once
// The texts of the two small status panels over the video: the buffering and
// seeking indicator, and the clock, title and battery panel of full screen.
// No toolkit; the clock's own formatting is the widget's.

#include <optional>
#include <string>
#include <vector>

#include "foundation/power_source.h"

namespace mirl {

class PlaybackInfo;

class StatusPanelText {
  public:
    StatusPanelText() = delete;

    // What the buffering and seeking indicator shows.
    struct Indicator {
        std::string progress;
        std::string detail;
        bool operator==(const Indicator&) const = default;
    };

    // While the player waits for its cache ("Buffering… 42%") or seeks
    // ("Seeking…"), each as its preference allows; the detail is the cache
    // size and the download speed ("1.5 MiB (320 KB/s)"). None: hidden.
    static std::optional<Indicator> networkState(const PlaybackInfo& info, bool showBuffering,
                                                 bool showSeeking);
    // Shown for a stream from the window's loading until playback reports
    // its cache; none for a local file.
    static std::optional<Indicator> openingStream(bool isNetworkResource);

    // The capacity of the machine's first internal battery ("87%"); none
    // without one, or when it reports no capacity.
    static std::optional<std::string> batteryText(const std::vector<PowerSource>& sources);
};

}  // namespace mirl
