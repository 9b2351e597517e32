/*
 * Keeps one process-wide copy of the ReplayGain settings behind a mutex and turns settings and
 * tags into a linear factor. The calculation touches no shared state, so callers pass in the copy
 * they fetched.
 */
#include "platform/media/replay_gain.h"

#include <cmath>
#include <mutex>

namespace mirl::platform::media {

namespace {

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Call only with settingsMutex() held.
ReplayGainSettings& current() {
    static ReplayGainSettings settings;
    return settings;
}

}  // namespace

void setReplayGainSettings(const ReplayGainSettings& settings) {
    std::lock_guard lock(settingsMutex());
    current() = settings;
}

ReplayGainSettings replayGainSettings() {
    std::lock_guard lock(settingsMutex());
    return current();
}

double replayGainFactor(const ReplayGainSettings& settings, const ReplayGainTags& tags) {
    using Mode = ReplayGainSettings::Mode;
    if (settings.mode == Mode::off) return 1;
    const bool album = settings.mode == Mode::album;
    const auto gain = album ? (tags.albumGain ? tags.albumGain : tags.trackGain)
                            : (tags.trackGain ? tags.trackGain : tags.albumGain);
    // Gain and peak fall back separately, so an album gain may be paired with a track peak.
    const auto peak = album ? (tags.albumPeak ? tags.albumPeak : tags.trackPeak)
                            : (tags.trackPeak ? tags.trackPeak : tags.albumPeak);
    const double decibels = gain ? *gain + settings.preampDecibels : settings.fallbackDecibels;
    double factor = std::pow(10.0, decibels / 20.0);
    // A gain of +6 dB gives about 2.0, but a peak of 0.8 caps it at 1.25.
    if (settings.preventClipping && gain && peak && *peak > 0)
        factor = std::min(factor, 1.0 / *peak);
    return factor;
}

}  // namespace mirl::platform::media
