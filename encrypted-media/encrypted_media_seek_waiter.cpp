/*
 * Merges a player's seek callback and a timer into one completion: the first to report goes
 * through finish, which empties the continuation so that later reports do nothing. Both hold the
 * waiter weakly, so the caller must keep the returned pointer; if it is dropped early, `done` is
 * not called.
 */
#include "encrypted-media/encrypted_media_seek_waiter.h"

#include "encrypted-media/encrypted_media_wait_timeout.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

using platform::dispatch::MainQueue;
using platform::media::MediaTime;

std::shared_ptr<EncryptedMediaSeekWaiter> EncryptedMediaSeekWaiter::seek(
    platform::media::Player& player, MediaTime time, double timeout, Completion done) {
    MainQueue::assertMainThread("EncryptedMediaSeekWaiter::seek");
    auto waiter = std::make_shared<EncryptedMediaSeekWaiter>();
    waiter->continuation_ = std::move(done);
    std::weak_ptr<EncryptedMediaSeekWaiter> weak = waiter;
    const MediaTime exact = MediaTime::fromSeconds(0);
    player.seek(time, exact, exact, [weak](bool finished) {
        // Posting brings the result to the main queue, whichever thread the player reports on.
        MainQueue::post([weak, finished] {
            if (const auto waiter = weak.lock()) waiter->finish(finished);
        });
    });
    MainQueue::postAfter(encryptedMediaWaitTimeout(timeout), [weak] {
        if (const auto waiter = weak.lock()) waiter->finish(false);
    });
    return waiter;
}

void EncryptedMediaSeekWaiter::finish(bool finished) {
    if (!continuation_) return;
    // The caller usually drops this waiter from inside the continuation.
    const auto keep = shared_from_this();
    Completion continuation = std::move(continuation_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly; a nested
    // finish then returns at once.
    continuation_ = nullptr;
    continuation(finished);
}

}  // namespace mirl
