/*
 * Gives callers a locked view of the State that an item shares with the pipeline playing it. The
 * getters for loading progress copy a value out under the state's mutex, so two calls in a row may
 * see different moments. The asset and composition are set in make(), before a caller has the
 * item, and are read here without that lock. Handlers go into registries inside the State, and a
 * new media selection is passed on through a callback held there.
 */
#include "platform/media/player_item.h"

#include "platform/media/player_item_state.h"

namespace mirl::platform::media {

std::shared_ptr<PlayerItem> PlayerItem::make(std::shared_ptr<Asset> asset) {
    std::shared_ptr<PlayerItem> item(new PlayerItem());
    item->state_ = std::make_shared<State>();
    item->state_->asset = std::move(asset);
    return item;
}

std::shared_ptr<PlayerItem> PlayerItem::make(std::shared_ptr<Composition> composition) {
    std::shared_ptr<PlayerItem> item(new PlayerItem());
    item->state_ = std::make_shared<State>();
    item->state_->composition = std::move(composition);
    return item;
}

PlayerItem::~PlayerItem() = default;

// Needs no lock, since make() sets the source and nothing here changes it later. A composition
// with neither track gives null.
std::shared_ptr<Asset> PlayerItem::asset() const {
    if (state_->asset) return state_->asset;
    if (const auto& c = state_->composition) {
        if (c->video()) return c->video()->asset;
        if (c->audio()) return c->audio()->asset;
    }
    return nullptr;
}

std::shared_ptr<Composition> PlayerItem::composition() const { return state_->composition; }

PlayerItemStatus PlayerItem::status() const {
    std::lock_guard lock(state_->mutex);
    return state_->status;
}

std::optional<MediaError> PlayerItem::error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

MediaTime PlayerItem::duration() const {
    std::lock_guard lock(state_->mutex);
    return state_->duration;
}

Size PlayerItem::presentationSize() const {
    std::lock_guard lock(state_->mutex);
    return state_->presentationSize;
}

std::vector<MediaTimeRange> PlayerItem::loadedTimeRanges() const {
    std::lock_guard lock(state_->mutex);
    if (state_->loadedEnd <= state_->loadedStart) return {};
    // Both ends are put on a millisecond grid before subtracting, so start plus length gives the
    // rounded end: 1.5 and 4.25 become a start of 1.5 and a length of 2.75.
    const MediaTime start = MediaTime::fromSeconds(state_->loadedStart, 1000);
    return {{start, MediaTime::fromSeconds(state_->loadedEnd, 1000) - start}};
}

std::vector<MediaTimeRange> PlayerItem::seekableTimeRanges() const {
    std::lock_guard lock(state_->mutex);
    // An unknown or indefinite duration has no end to offer, so the list is empty.
    if (!state_->seekable || !state_->duration.isNumeric()) return {};
    // A file cut short can be sought only within its data.
    if (state_->playableEnd < state_->duration.seconds())
        return {{MediaTime::zero(), MediaTime::fromSeconds(state_->playableEnd, 1000)}};
    return {{MediaTime::zero(), state_->duration}};
}

bool PlayerItem::isPlaybackBufferEmpty() const {
    std::lock_guard lock(state_->mutex);
    return state_->bufferEmpty;
}

bool PlayerItem::isPlaybackLikelyToKeepUp() const {
    std::lock_guard lock(state_->mutex);
    return state_->likelyToKeepUp;
}

bool PlayerItem::isPlaybackBufferFull() const {
    std::lock_guard lock(state_->mutex);
    return state_->bufferFull;
}

bool PlayerItem::isReadyForDisplay() const {
    std::lock_guard lock(state_->mutex);
    return state_->readyForDisplay;
}

AccessLogEvent PlayerItem::accessLog() const {
    std::lock_guard lock(state_->mutex);
    return state_->log;
}

void PlayerItem::selectMediaOption(const std::optional<MediaSelectionOption>& option,
                                   MediaCharacteristic characteristic) {
    std::function<void(MediaCharacteristic)> changed;
    {
        std::lock_guard lock(state_->mutex);
        if (characteristic == MediaCharacteristic::audible) {
            // Returns before the callback is fetched, so asking for no audio changes nothing and
            // notifies nobody.
            if (!option) return;
            state_->audible = option;
        } else {
            state_->legible = option;
            // Set for a cleared option too, which keeps a choice of no subtitles apart from no
            // choice at all.
            state_->legibleExplicit = true;
        }
        // Copied under the lock but called after its release: the mutex is not recursive, so a
        // callback that read the selection would deadlock.
        changed = state_->selectionChanged;
    }
    if (changed) changed(characteristic);
}

std::optional<MediaSelectionOption> PlayerItem::selectedMediaOption(
    MediaCharacteristic characteristic) const {
    std::lock_guard lock(state_->mutex);
    return characteristic == MediaCharacteristic::audible ? state_->audible : state_->legible;
}

ObservationToken PlayerItem::observe(PlayerItemProperty property, std::function<void()> handler,
                                     bool initial) {
    // Registered before the initial call so that a change in between is not missed; the handler
    // may then run on two threads at once. The property's number indexes eight registries, so a
    // ninth property needs a larger array.
    auto token = state_->propertyHandlers[static_cast<size_t>(property)].add(handler);
    if (initial) handler();
    return token;
}

ObservationToken PlayerItem::onDidPlayToEnd(std::function<void()> handler) {
    return state_->endHandlers.add(std::move(handler));
}

ObservationToken PlayerItem::onFailedToPlayToEnd(std::function<void(const MediaError&)> handler) {
    return state_->failedHandlers.add(std::move(handler));
}

ObservationToken PlayerItem::onSubtitleCues(
    std::function<void(const std::vector<SubtitleCue>&)> handler) {
    return state_->cueHandlers.add(std::move(handler));
}

void PlayerItem::setAudioTap(std::shared_ptr<AudioTap> tap) { state_->setAudioTap(std::move(tap)); }

std::shared_ptr<AudioTap> PlayerItem::audioTap() const { return state_->audioTap(); }

}  // namespace mirl::platform::media
