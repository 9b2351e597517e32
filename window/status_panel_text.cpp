/*
 * Turns playback state and power sources into the short texts of the status panels, returning no
 * value where a panel has nothing to show. The functions keep no state, so the caller asks again
 * whenever its inputs change.
 */
#include "window/status_panel_text.h"

#include <algorithm>

#include "foundation/floating_point_byte_count_formatter.h"
#include "foundation/localization.h"
#include "player/playback_info.h"

namespace mirl {

namespace {

namespace Bytes = FloatingPointByteCountFormatter;

// The formatter supplies the number and the prefix, and the unit is appended here. The size counts
// in steps of 1024 and the speed in steps of 1000: 1572864 gives "1.5 MiB", 320000 gives "320
// KB/s".
std::string cacheDetail(const PlaybackInfo& info) {
    return Bytes::string(info.cacheUsed, Bytes::PrefixFactor::none, 2, Bytes::CountStyle::binary) +
           "B (" +
           Bytes::string(info.cacheSpeed, Bytes::PrefixFactor::none, 2,
                         Bytes::CountStyle::decimal) +
           "B/s)";
}

}  // namespace

std::optional<StatusPanelText::Indicator> StatusPanelText::networkState(const PlaybackInfo& info,
                                                                        bool showBuffering,
                                                                        bool showSeeking) {
    // Tested before seeking, so a cache wait wins when both hold; with showBuffering off, control
    // falls through and a seek can still show.
    if (info.pausedForCache && showBuffering) {
        return Indicator{Localization::format(
                             Localization::string("main.buffering_indicator", "Buffering… %d%%"),
                             {std::to_string(info.bufferingState)}),
                         cacheDetail(info)};
    }
    if (info.isSeeking && showSeeking) {
        return Indicator{Localization::string("main.seeking_indicator", "Seeking…"),
                         cacheDetail(info)};
    }
    return std::nullopt;
}

std::optional<StatusPanelText::Indicator> StatusPanelText::openingStream(bool isNetworkResource) {
    if (!isNetworkResource) return std::nullopt;
    return Indicator{Localization::string("main.opening_stream", "Opening stream…"), {}};
}

std::optional<std::string> StatusPanelText::batteryText(const std::vector<PowerSource>& sources) {
    const auto battery = std::find_if(sources.begin(), sources.end(), [](const PowerSource& s) {
        return s.type == std::string("InternalBattery");
    });
    // The search stops at the first internal battery, so one without a capacity ends in no text
    // even if another follows.
    if (battery == sources.end() || !battery->currentCapacity) return std::nullopt;
    return std::to_string(*battery->currentCapacity) + "%";
}

}  // namespace mirl
