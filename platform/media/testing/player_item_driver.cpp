/*
 * Writes straight into the state object of a PlayerItem and then fires the matching observers or
 * handlers on the calling thread. Where a function locks the state itself and then notifies, it
 * releases the mutex first, so a callback that takes the same mutex does not deadlock.
 */
#include "platform/media/testing/player_item_driver.h"

#include "platform/media/player_item_state.h"

namespace mirl::platform::media::testing {

void setItemStatus(PlayerItem& item, PlayerItemStatus status, std::optional<MediaError> error) {
    auto& state = *item.state();
    {
        std::lock_guard lock(state.mutex);
        state.status = status;
        state.error = std::move(error);
    }
    state.notify(PlayerItemProperty::status);
}

void setItemDuration(PlayerItem& item, MediaTime duration) {
    auto& state = *item.state();
    {
        std::lock_guard lock(state.mutex);
        state.duration = duration;
        // Seekability follows from the duration: a non-numeric one makes the item unseekable. Only
        // the duration property is notified.
        state.seekable = duration.isNumeric();
    }
    state.notify(PlayerItemProperty::duration);
}

void setItemPresentationSize(PlayerItem& item, Size size) {
    item.state()->update(&PlayerItem::State::presentationSize, size,
                         PlayerItemProperty::presentationSize);
}

void setItemLoadedRange(PlayerItem& item, double startSeconds, double endSeconds) {
    auto& state = *item.state();
    {
        std::lock_guard lock(state.mutex);
        state.loadedStart = startSeconds;
        state.loadedEnd = endSeconds;
    }
    state.notify(PlayerItemProperty::loadedTimeRanges);
}

void setItemBufferState(PlayerItem& item, bool empty, bool likelyToKeepUp, bool full) {
    auto& state = *item.state();
    // These are three separate updates, so an observer of the first can still see the old values
    // of the other two.
    state.update(&PlayerItem::State::bufferEmpty, empty, PlayerItemProperty::playbackBufferEmpty);
    state.update(&PlayerItem::State::likelyToKeepUp, likelyToKeepUp,
                 PlayerItemProperty::playbackLikelyToKeepUp);
    state.update(&PlayerItem::State::bufferFull, full, PlayerItemProperty::playbackBufferFull);
}

void setItemAccessLog(PlayerItem& item, AccessLogEvent log) {
    // Stored without a notification; a test reads the log back when it needs it.
    std::lock_guard lock(item.state()->mutex);
    item.state()->log = std::move(log);
}

void playItemToEnd(PlayerItem& item) { item.state()->endHandlers.call(); }

void failItemToEnd(PlayerItem& item, const MediaError& error) {
    // Only the handlers run. The item's status and error stay as they were, so a test that needs
    // them changed also calls setItemStatus().
    item.state()->failedHandlers.call(error);
}

void showItemCues(PlayerItem& item, const std::vector<SubtitleCue>& cues) {
    {
        // The cues are stored before the handlers run, so a handler that looks at the state finds
        // the same cues it was passed.
        std::lock_guard lock(item.state()->mutex);
        item.state()->currentCues = cues;
    }
    item.state()->cueHandlers.call(cues);
}

}  // namespace mirl::platform::media::testing
