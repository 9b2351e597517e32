#pragma once

#include <optional>

namespace mirl {

// The bookkeeping of one drag of the seek bar and of the seek it produced.
// While the user drags, and until the player reports the new place (or the
// seek has had its time), reported positions must not pull the bar back to
// where playback was. Fractions are places in the media, 0 start, 1 end;
// times are seconds of a monotonic clock.
struct PlaybackScrubState {
    struct PendingSeek {
        double origin = 0;
        double target = 0;
        double expiresAt = 0;
        bool operator==(const PendingSeek&) const = default;
    };

    // How close a report must come to the target to count as arrived, and
    // the smallest move that records a pending seek at all.
    static constexpr double tolerance = 0.005;

    bool isScrubbing = false;
    std::optional<double> dragOrigin;
    std::optional<PendingSeek> pendingSeek;

    // Starts a drag at the fraction (clamped); drops a pending seek.
    void begin(double fraction);
    // Ends the drag at the fraction (clamped); a move of more than the
    // tolerance holds reports back until `now + timeout`.
    void commit(double fraction, double now, double timeout);
    // Whether a reported fraction (none when the duration is unknown) may be
    // shown. An accepted report, and the first report after the expiry, end
    // the pending seek.
    bool shouldAcceptPlaybackFraction(std::optional<double> fraction, double now);

    bool operator==(const PlaybackScrubState&) const = default;
};

// Below 0 becomes 0, above 1 becomes 1; NaN stays NaN.
double clampFraction(double fraction);

}  // namespace mirl
