#pragma once

#include <optional>

namespace mirl::platform::media {

// How the ReplayGain tags of a file set its level: off, by the track's gain
// or by its album's, raised by a pre-amplification, optionally held below
// the level at which the tagged peak would clip, and with a gain of its own
// for files without tags.
struct ReplayGainSettings {
    enum class Mode { off, track, album };
    Mode mode = Mode::off;
    double preampDecibels = 0;
    bool preventClipping = true;
    double fallbackDecibels = 0;
};

// Any thread; read each time a file's sound opens, so a change reaches the
// next file.
void setReplayGainSettings(const ReplayGainSettings& settings);
ReplayGainSettings replayGainSettings();

// The tags of a file: gains in decibels, peaks as a fraction of full scale.
struct ReplayGainTags {
    std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
};

// The factor the samples are multiplied by. The album's gain falls back to
// the track's, the track's to the album's; neither, the fallback gain.
double replayGainFactor(const ReplayGainSettings& settings, const ReplayGainTags& tags);

}  // namespace mirl::platform::media
