/*
 * Keeps the current network session for each ID and ends sessions that are replaced or removed.
 * The mutex covers only the map; sessions are cancelled or invalidated after it is released, so
 * the table lock is never held while a session's own lock is taken.
 */
#include "live-captions/live_caption_session_table.h"

namespace mirl {

void LiveCaptionSessionTable::prepare(const std::string& id) {
    std::shared_ptr<LiveCaptionNetworkSession> old;
    {
        std::lock_guard lock(mutex_);
        // Creates an empty slot for a new ID, in which case there is no older session to
        // invalidate.
        auto& slot = sessions_[id];
        old = std::exchange(slot, std::make_shared<LiveCaptionNetworkSession>());
    }
    if (old) old->invalidate();
}

std::shared_ptr<LiveCaptionNetworkSession> LiveCaptionSessionTable::find(
    const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second;
}

void LiveCaptionSessionTable::cancel(const std::string& id) {
    // The shared pointer keeps the session alive even if finish() removes it in between.
    if (const auto session = find(id)) session->cancel();
}

void LiveCaptionSessionTable::finish(const std::string& id) {
    std::shared_ptr<LiveCaptionNetworkSession> old;
    {
        std::lock_guard lock(mutex_);
        const auto found = sessions_.find(id);
        if (found == sessions_.end()) return;
        old = std::move(found->second);
        sessions_.erase(found);
    }
    old->invalidate();
}

}  // namespace mirl
