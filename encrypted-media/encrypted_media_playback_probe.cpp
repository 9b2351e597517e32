/*
 * Plays an asset in a muted player and reports one result through a chain of main-thread steps:
 * start waits for the item's status, ready asks for the duration, durationLoaded seeks, and end
 * reports. The callbacks hold the probe weakly, so the caller must keep the returned pointer or
 * the chain stops without a result. cancel sets a flag that the steps check before going on, and
 * an empty done_ marks the probe as ended.
 */
#include "encrypted-media/encrypted_media_playback_probe.h"

#include <algorithm>
#include <cmath>

#include "encrypted-media/encrypted_media_item_status_waiter.h"
#include "encrypted-media/encrypted_media_seek_waiter.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

using platform::dispatch::MainQueue;
using platform::media::MediaTime;
using platform::media::PlayerItemStatus;

std::shared_ptr<EncryptedMediaPlaybackProbe> EncryptedMediaPlaybackProbe::start(
    std::shared_ptr<platform::media::Asset> asset, double probeTime, double timeout,
    Completion done) {
    MainQueue::assertMainThread("EncryptedMediaPlaybackProbe::start");
    auto probe = std::make_shared<EncryptedMediaPlaybackProbe>();
    probe->asset_ = std::move(asset);
    probe->probeTime_ = probeTime;
    probe->timeout_ = timeout;
    probe->done_ = std::move(done);
    probe->player_ = std::make_unique<platform::media::Player>(platform::media::PlayerAudio::null);
    probe->player_->setMuted(true);
    probe->item_ = platform::media::PlayerItem::make(probe->asset_);
    probe->player_->replaceCurrentItem(probe->item_);
    probe->player_->play();
    std::weak_ptr<EncryptedMediaPlaybackProbe> weak = probe;
    probe->statusWaiter_ =
        EncryptedMediaItemStatusWaiter::wait(probe->item_, timeout, [weak](PlayerItemStatus s) {
            if (const auto probe = weak.lock()) probe->ready(s);
        });
    return probe;
}

std::optional<double> EncryptedMediaPlaybackProbe::seekTarget(double duration, double probeTime) {
    if (!std::isfinite(duration) || !(duration > 0.5)) return std::nullopt;
    // Keeps the target at least 0.25 s from both ends. With a duration of 10 s, a probe time of 3
    // gives 3, 0 gives 0.25 and 20 gives 9.75.
    return std::min(std::max(duration - 0.25, 0.25), std::max(probeTime, 0.25));
}

void EncryptedMediaPlaybackProbe::cancel() {
    if (!done_ || cancelled_) return;
    cancelled_ = true;
    // The continuation may make the owner drop its last reference to this probe, so one is held
    // until cancel returns.
    const auto keep = shared_from_this();
    // The wait under way ends at once; its continuation sees the flag.
    if (const auto seek = seekWaiter_) {
        seek->finish(false);
    } else if (const auto status = statusWaiter_) {
        status->finish(PlayerItemStatus::unknown);
    } else {
        // Neither waiter is set while the duration loads, so the probe ends here; durationLoaded
        // may still arrive later, and end ignores it.
        end({Outcome::cancelled, std::nullopt});
    }
}

void EncryptedMediaPlaybackProbe::ready(PlayerItemStatus status) {
    statusWaiter_.reset();
    player_->pause();
    // Checked before the status, since cancel finishes the wait with unknown, which would
    // otherwise count as notReady.
    if (cancelled_) return end({Outcome::cancelled, std::nullopt});
    if (status != PlayerItemStatus::readyToPlay) {
        const auto error = item_->error();
        return end({Outcome::notReady, error ? std::optional(error->description()) : std::nullopt});
    }
    std::weak_ptr<EncryptedMediaPlaybackProbe> weak = weak_from_this();
    asset_->loadDuration(
        [weak](std::optional<MediaTime> value, std::optional<platform::media::MediaError> error) {
            std::optional<double> seconds;
            if (value && !error) {
                // NaN stands for a duration that loaded but is no number: seekTarget then gives
                // none and the probe passes, whereas an empty value fails it.
                seconds = value->isNumeric() ? value->seconds() : std::nan("");
            }
            MainQueue::post([weak, seconds] {
                if (const auto probe = weak.lock()) probe->durationLoaded(seconds);
            });
        });
}

void EncryptedMediaPlaybackProbe::durationLoaded(std::optional<double> duration) {
    if (cancelled_) return end({Outcome::cancelled, std::nullopt});
    // A file whose length cannot even be read is not proven playable.
    if (!duration) return end({Outcome::notReady, std::nullopt});
    const auto target = seekTarget(*duration, probeTime_);
    if (!target) return end({Outcome::passed, std::nullopt});
    std::weak_ptr<EncryptedMediaPlaybackProbe> weak = weak_from_this();
    seekWaiter_ = EncryptedMediaSeekWaiter::seek(
        *player_, MediaTime::fromSeconds(*target, 600), timeout_, [weak](bool finished) {
            const auto probe = weak.lock();
            if (!probe) return;
            probe->seekWaiter_.reset();
            if (probe->cancelled_) return probe->end({Outcome::cancelled, std::nullopt});
            probe->end({finished ? Outcome::passed : Outcome::seekFailed, std::nullopt});
        });
}

void EncryptedMediaPlaybackProbe::end(Result result) {
    if (!done_) return;
    // Taking done_ out first makes a second or nested call return at once. A moved-from
    // std::function has unspecified content, hence the explicit null.
    Completion done = std::move(done_);
    done_ = nullptr;
    player_->pause();
    player_->replaceCurrentItem(nullptr);
    item_.reset();
    asset_.reset();
    done(std::move(result));
}

}  // namespace mirl
