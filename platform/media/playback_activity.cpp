/*
 * Keeps one process-wide count of the marks that are set, so background work can hold back until
 * it falls to zero. A mark adds at most one to the count, and each change wakes the waiters
 * through the shared condition variable.
 */
#include "platform/media/playback_activity.h"

#include <condition_variable>
#include <mutex>

namespace mirl::platform::media {
namespace {

struct Settling {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

// Never destroyed: pipelines may still settle while the process exits.
Settling& settling() {
    static auto* const instance = new Settling;
    return *instance;
}

constexpr std::chrono::milliseconds kAbortPoll{20};

}  // namespace

void PlaybackActivity::Mark::set(bool value) {
    Settling& state = settling();
    {
        std::lock_guard lock(state.mutex);
        if (settling_ == value) return;
        settling_ = value;
        state.count += value ? 1 : -1;
    }
    state.changed.notify_all();
}

bool PlaybackActivity::isSettling() {
    Settling& state = settling();
    std::lock_guard lock(state.mutex);
    return state.count > 0;
}

void PlaybackActivity::waitUntilSettled(std::chrono::milliseconds limit,
                                        const std::function<bool()>& aborted) {
    Settling& state = settling();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(state.mutex);
    while (state.count > 0 && std::chrono::steady_clock::now() < deadline) {
        // The callback runs unlocked, so it may call isSettling() or set a mark without
        // deadlocking on this mutex; the loop condition is read again after relocking.
        lock.unlock();
        if (aborted && aborted()) return;
        lock.lock();
        state.changed.wait_for(lock, kAbortPoll, [&] { return state.count == 0; });
    }
}

}  // namespace mirl::platform::media
