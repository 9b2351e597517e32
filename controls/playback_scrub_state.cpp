/*
 * Keeps late playback reports from moving the seek bar: begin notes where a drag started, commit
 * turns that origin and the release point into a pending seek with an expiry, and
 * shouldAcceptPlaybackFraction judges reports against it.
 */
#include "controls/playback_scrub_state.h"

#include <cmath>

namespace mirl {

double clampFraction(double fraction) {
    if (fraction < 0) return 0;
    if (fraction > 1) return 1;
    return fraction;
}

void PlaybackScrubState::begin(double fraction) {
    isScrubbing = true;
    dragOrigin = clampFraction(fraction);
    pendingSeek.reset();
}

void PlaybackScrubState::commit(double fraction, double now, double timeout) {
    const double target = clampFraction(fraction);
    const double origin = dragOrigin.value_or(target);
    isScrubbing = false;
    dragOrigin.reset();
    if (std::abs(target - origin) > tolerance) {
        pendingSeek = PendingSeek{origin, target, now + timeout};
    } else {
        pendingSeek.reset();
    }
}

bool PlaybackScrubState::shouldAcceptPlaybackFraction(std::optional<double> fraction, double now) {
    if (isScrubbing) return false;
    if (!pendingSeek) return true;
    // Tested before the missing fraction, so a player without a known duration cannot hold reports
    // back past the expiry.
    if (now >= pendingSeek->expiresAt) {
        pendingSeek.reset();
        return true;
    }
    if (!fraction) return false;
    // Comparisons a NaN fails either way, so a NaN report is refused.
    const bool forward = pendingSeek->origin < pendingSeek->target;
    // One-sided, so an overshoot counts too: from 0.2 to 0.5, 0.496 and 0.9 arrive, 0.3 does not.
    const bool arrived = forward ? *fraction >= pendingSeek->target - tolerance
                                 : *fraction <= pendingSeek->target + tolerance;
    if (arrived) pendingSeek.reset();
    return arrived;
}

}  // namespace mirl
