#pragma once
// Internal: the shared state behind a PlayerItem, written by its pipeline's
// threads and read by the item's accessors.
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/media/handler_registry.h"
#include "platform/media/player_item.h"

namespace mirl::platform::media {

struct PlayerItem::State {
    std::shared_ptr<Asset> asset;
    std::shared_ptr<Composition> composition;

    mutable std::mutex mutex;
    PlayerItemStatus status = PlayerItemStatus::unknown;
    std::optional<MediaError> error;
    MediaTime duration;
    Size presentationSize;
    double loadedStart = 0;
    double loadedEnd = 0;
    // Where the data of a file cut short ends (seconds); infinity otherwise.
    double playableEnd = INFINITY;
    bool seekable = false;
    bool bufferEmpty = true;
    bool likelyToKeepUp = false;
    bool bufferFull = false;
    bool readyForDisplay = false;
    AccessLogEvent log;
    std::optional<MediaSelectionOption> audible;
    std::optional<MediaSelectionOption> legible;
    bool legibleExplicit = false;
    // Cues of each text track, by track id, as far as demuxed.
    std::map<int32_t, std::vector<SubtitleCue>> cues;
    std::vector<SubtitleCue> currentCues;
    bool endReported = false;

    // The audio thread takes the tap once per decoded frame. Under a lock of
    // its own rather than std::atomic<std::shared_ptr>: the standard
    // library's one releases its reader's lock relaxed, so a reader and a
    // writer race on the pointer.
    std::shared_ptr<AudioTap> audioTap() const {
        std::lock_guard lock(tapMutex_);
        return tap_;
    }
    void setAudioTap(std::shared_ptr<AudioTap> tap) {
        std::lock_guard lock(tapMutex_);
        tap_.swap(tap);
    }
    // Set by the pipeline while the item plays; called on a selection change.
    std::function<void(MediaCharacteristic)> selectionChanged;

    std::array<HandlerRegistry<>, 8> propertyHandlers;
    HandlerRegistry<> endHandlers;
    HandlerRegistry<const MediaError&> failedHandlers;
    HandlerRegistry<const std::vector<SubtitleCue>&> cueHandlers;

  private:
    mutable std::mutex tapMutex_;
    std::shared_ptr<AudioTap> tap_;

  public:
    void notify(PlayerItemProperty property) {
        propertyHandlers[static_cast<size_t>(property)].call();
    }

    // Sets a field under the lock and notifies when it changed.
    template <typename T>
    void update(T State::*field, T value, PlayerItemProperty property) {
        {
            std::lock_guard lock(mutex);
            if (this->*field == value) return;
            this->*field = std::move(value);
        }
        notify(property);
    }
};

}  // namespace mirl::platform::media
