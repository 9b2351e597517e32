/*
 * Puts the player's public controls on top of a shared context, with a pipeline per item doing the
 * playing on its own threads. Rate and stalling changes are stored under the context mutex and
 * then announced to the pipeline, while volume, mute and delays are just stored as atomics. Time
 * comes back through tick, which works out which observers are due and calls them. Observers,
 * sinks and output names have their own mutexes, apart from the one that guards the item, pipeline
 * and rate.
 */
#include "platform/media/player.h"

#include <algorithm>
#include <cmath>

#include "platform/media/playback_pipeline.h"
#include "platform/media/player_context.h"

namespace mirl::platform::media {

// Handlers are copied under observersMutex but run after it is released, so a handler can add
// another observer. callMutex stays held throughout, which makes removal from another thread wait
// until the running handlers have returned.
void Player::Context::tick(double from, double to, bool continuous) {
    std::lock_guard call(callMutex);
    std::vector<std::function<void(MediaTime)>> periodicDue;
    std::vector<std::function<void()>> boundaryDue;
    {
        std::lock_guard lock(observersMutex);
        for (auto& [id, p] : periodic) {
            // Fires when the time enters another interval slot, not when a full interval has
            // elapsed. With interval 0.5, lastFired 0.9 and to 1.02, the slots are 1 and 2, so it
            // fires after only 0.12 seconds. A jump, a step backwards or a negative lastFired
            // fires regardless of the slot.
            const bool fire = !continuous || p.lastFired < 0 ||
                              std::floor(to / p.interval) != std::floor(p.lastFired / p.interval) ||
                              to < p.lastFired;
            if (fire) {
                p.lastFired = to;
                periodicDue.push_back(p.handler);
            }
        }
        // Boundaries count only when playback runs through them; a jump across one does not fire
        // it.
        if (continuous && to > from) {
            for (auto& [id, b] : boundaries) {
                for (double t : b.times) {
                    // The span excludes its start and includes its end, so adjoining ticks 1.00 to
                    // 1.04 and 1.04 to 1.08 report a boundary at 1.04 once, in the first.
                    if (from < t && t <= to) {
                        boundaryDue.push_back(b.handler);
                        // One call per tick is enough, even if several of this observer's times
                        // lie in the span.
                        break;
                    }
                }
            }
        }
    }
    const MediaTime now = MediaTime::fromSeconds(to, 600);
    for (auto& handler : periodicDue) handler(now);
    for (auto& handler : boundaryDue) handler();
}

void Player::Context::setTimeControl(TimeControlStatus status) {
    // The exchange stores and compares in one step, so when two threads set the same new status
    // only one of them notifies.
    if (timeControl.exchange(static_cast<int>(status)) != static_cast<int>(status))
        timeControlHandlers.call();
}

Player::Player(PlayerAudio audio) : context_(std::make_shared<Context>()) {
    context_->audio = audio;
}

Player::~Player() {
    std::unique_ptr<PlaybackPipeline> pipeline;
    {
        // The pipeline is moved out under the lock but destroyed after it. Destruction stops the
        // threads, and waiting for them with the mutex held would hang if one of them needed it.
        std::lock_guard lock(context_->mutex);
        pipeline = std::move(context_->pipeline);
    }
    pipeline.reset();
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    std::unique_ptr<PlaybackPipeline> old;
    {
        std::lock_guard lock(context_->mutex);
        old = std::move(context_->pipeline);
        // From here until the new pipeline is installed there is an item but no pipeline:
        // currentTime gives zero and seek completes with false.
        context_->item = item;
    }
    // Stop the old item before the new one starts, so their audio never
    // overlaps and withdrawn loader requests are reported first.
    old.reset();
    // Without an item the sinks are emptied and the status becomes paused, but the stored rate is
    // left as it was.
    if (!item) {
        for (auto& sink : context_->sinksSnapshot()) sink->clear();
        context_->setTimeControl(TimeControlStatus::paused);
        return;
    }
    // The pipeline gets a bare context pointer because the context owns it; a shared pointer would
    // form a cycle.
    auto pipeline = std::make_unique<PlaybackPipeline>(item->state(), context_.get());
    std::lock_guard lock(context_->mutex);
    // Installed only if the item is still current. Otherwise the local pipeline is destroyed on
    // return, after the lock, which was declared later, has been released.
    if (context_->item == item) context_->pipeline = std::move(pipeline);
}

std::shared_ptr<PlayerItem> Player::currentItem() const {
    std::lock_guard lock(context_->mutex);
    return context_->item;
}

void Player::play() {
    {
        std::lock_guard lock(context_->mutex);
        // Resumes at the last positive rate: setRate(1.5), pause(), play() gives 1.5 again.
        context_->rate = context_->lastRate;
    }
    restartPipeline();
}

void Player::pause() {
    {
        std::lock_guard lock(context_->mutex);
        context_->rate = 0;
    }
    restartPipeline();
}

void Player::playImmediately(float rate) { setRate(rate); }

float Player::rate() const {
    std::lock_guard lock(context_->mutex);
    return context_->rate;
}

void Player::setRate(float rate) {
    {
        std::lock_guard lock(context_->mutex);
        // Zero, negative and non-finite rates all mean pause, and leave lastRate alone so play()
        // can still restore it.
        if (!std::isfinite(rate) || rate <= 0) {
            context_->rate = 0;
        } else {
            context_->rate = rate;
            context_->lastRate = rate;
        }
    }
    restartPipeline();
}

float Player::volume() const { return context_->volume.load(); }

void Player::setVolume(float volume) {
    // NaN would pass through clamp unchanged, so non-finite input becomes full volume; 1.7 becomes
    // 1.0 and -0.2 becomes 0.
    context_->volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

bool Player::isMuted() const { return context_->muted.load(); }

void Player::setMuted(bool muted) { context_->muted = muted; }

double Player::audioDelay() const { return context_->audioDelay.load(); }

void Player::setAudioDelay(double seconds) {
    // Negative delays are kept; only non-finite values fall back to 0.
    context_->audioDelay = std::isfinite(seconds) ? seconds : 0;
}

double Player::subtitleDelay() const { return context_->subtitleDelay.load(); }

void Player::setSubtitleDelay(double seconds) {
    context_->subtitleDelay = std::isfinite(seconds) ? seconds : 0;
}

bool Player::automaticallyWaitsToMinimizeStalling() const {
    std::lock_guard lock(context_->mutex);
    return context_->waitsToMinimizeStalling;
}

void Player::setAutomaticallyWaitsToMinimizeStalling(bool waits) {
    {
        std::lock_guard lock(context_->mutex);
        context_->waitsToMinimizeStalling = waits;
    }
    restartPipeline();
}

TimeControlStatus Player::timeControlStatus() const {
    return static_cast<TimeControlStatus>(context_->timeControl.load());
}

void Player::seek(MediaTime time, MediaTime before, MediaTime after,
                  std::function<void(bool)> completion) {
    // An indefinite or non-numeric tolerance becomes infinity, meaning no limit on that side, and
    // a negative one becomes 0.
    auto toSeconds = [](const MediaTime& t) -> double {
        if (t.isIndefinite()) return INFINITY;
        return t.isNumeric() ? std::max(0.0, t.seconds()) : INFINITY;
    };
    PlaybackPipeline* pipeline;
    {
        std::lock_guard lock(context_->mutex);
        pipeline = context_->pipeline.get();
    }
    // Outside the lock: a superseded completion runs here and may call back
    // into the player. The pipeline only goes away on this (the owning) thread.
    if (!pipeline) {
        if (completion) completion(false);
        return;
    }
    const double target = time.isNumeric() ? time.seconds() : 0;
    pipeline->seek(target, toSeconds(before), toSeconds(after), std::move(completion));
}

MediaTime Player::currentTime() const {
    std::lock_guard lock(context_->mutex);
    // The mutex stays held during the pipeline call, so the pipeline cannot be moved out and
    // destroyed meanwhile.
    if (!context_->pipeline) return MediaTime::zero();
    return MediaTime::fromSeconds(context_->pipeline->currentTime(), 600);
}

ObservationToken Player::addPeriodicTimeObserver(MediaTime interval,
                                                 std::function<void(MediaTime)> handler) {
    const double seconds =
        interval.isNumeric() && interval.seconds() > 0 ? interval.seconds() : 0.25;
    std::weak_ptr<Context> weak = context_;
    int id;
    {
        std::lock_guard lock(context_->observersMutex);
        id = ++context_->nextObserverId;
        context_->periodic[id] = Context::Periodic{seconds, std::move(handler)};
    }
    // The token holds the context weakly, so it may outlive the player and then does nothing. It
    // takes callMutex before observersMutex, the same order as tick; reversing it could deadlock.
    return std::make_shared<Observation>([weak, id] {
        if (auto context = weak.lock()) {
            std::lock_guard call(context->callMutex);
            std::lock_guard lock(context->observersMutex);
            context->periodic.erase(id);
        }
    });
}

ObservationToken Player::addBoundaryTimeObserver(std::vector<MediaTime> times,
                                                 std::function<void()> handler) {
    std::vector<double> seconds;
    // Non-numeric times are dropped; if none remain, the observer is registered but does not fire.
    for (const auto& t : times)
        if (t.isNumeric()) seconds.push_back(t.seconds());
    std::weak_ptr<Context> weak = context_;
    int id;
    {
        std::lock_guard lock(context_->observersMutex);
        id = ++context_->nextObserverId;
        context_->boundaries[id] = Context::Boundary{std::move(seconds), std::move(handler)};
    }
    return std::make_shared<Observation>([weak, id] {
        if (auto context = weak.lock()) {
            std::lock_guard call(context->callMutex);
            std::lock_guard lock(context->observersMutex);
            context->boundaries.erase(id);
        }
    });
}

ObservationToken Player::observeTimeControlStatus(std::function<void()> handler) {
    return context_->timeControlHandlers.add(std::move(handler));
}

void Player::addVideoSink(std::shared_ptr<VideoSink> sink) {
    std::lock_guard lock(context_->sinksMutex);
    // Adding the same sink twice has no effect, so a single removal is enough.
    if (std::find(context_->sinks.begin(), context_->sinks.end(), sink) == context_->sinks.end())
        context_->sinks.push_back(std::move(sink));
}

void Player::removeVideoSink(const std::shared_ptr<VideoSink>& sink) {
    std::lock_guard lock(context_->sinksMutex);
    context_->sinks.erase(std::remove(context_->sinks.begin(), context_->sinks.end(), sink),
                          context_->sinks.end());
}

double Player::videoAspectOverride() const { return context_->videoAspectOverride.load(); }

void Player::setVideoAspectOverride(double aspect) {
    // 0 stands for no override, and any non-positive or non-finite aspect is stored as 0.
    context_->videoAspectOverride = std::isfinite(aspect) && aspect > 0 ? aspect : 0;
    for (const auto& sink : context_->sinksSnapshot()) sink->shapeChanged();
}

std::string Player::audioOutputDevice() const {
    std::lock_guard lock(context_->outputNameMutex);
    return context_->outputDevice;
}

void Player::setAudioOutputDevice(const std::string& device) {
    std::lock_guard lock(context_->outputNameMutex);
    // The generation rises only on a real change, together with the name under one lock, so a
    // reader can detect a switch by comparing numbers.
    if (context_->outputDevice == device) return;
    context_->outputDevice = device;
    ++context_->outputDeviceGeneration;
}

PlaybackStatistics Player::statistics() const {
    PlaybackStatistics stats;
    stats.framesPresented = context_->framesPresented.load();
    stats.framesDropped = context_->framesDropped.load();
    for (const auto& sink : context_->sinksSnapshot())
        stats.framesNotShown = std::max(stats.framesNotShown, sink->picturesNotShown());
    std::lock_guard lock(context_->outputNameMutex);
    stats.audioOutput = context_->outputName;
    return stats;
}

// Restarts nothing itself; it tells the current pipeline, if there is one, to take up the stored
// settings. It locks the mutex, so callers end their own locked block first.
void Player::restartPipeline() {
    std::lock_guard lock(context_->mutex);
    if (context_->pipeline) context_->pipeline->settingsChanged();
}

}  // namespace mirl::platform::media
