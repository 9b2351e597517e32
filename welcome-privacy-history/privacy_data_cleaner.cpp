/*
 * Runs privacy erases one at a time on a background queue and lets callers follow each through a
 * shared task state. scheduleClear numbers a request, links it to the current tail and queues run.
 * That waits for the predecessor, uses await to turn each asynchronous erase into a blocking call,
 * then lowers the count, posts the notification and marks the task finished, in that order. Copies
 * of a CleanupTask share one State, so the caller's handle sees what the queue's copy does.
 */
#include "welcome-privacy-history/privacy_data_cleaner.h"

#include <future>
#include <vector>

#include "foundation/notification_names.h"
#include "foundation/utility_resume_positions.h"
#include "welcome-privacy-history/history_controller.h"

namespace mirl {

struct CleanupTask::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool finished = false;
    bool cancelled = false;
    std::vector<std::function<void()>> continuations;
};

CleanupTask CleanupTask::finished() {
    auto state = std::make_shared<State>();
    state->finished = true;
    return CleanupTask(state);
}

bool CleanupTask::isFinished() const {
    std::lock_guard guard(state_->mutex);
    return state_->finished;
}

// Must not be called from an erase of the same task: finished is set only after the erases are
// over, so the wait would never end.
void CleanupTask::wait() const {
    std::unique_lock guard(state_->mutex);
    state_->changed.wait(guard, [&] { return state_->finished; });
}

void CleanupTask::onFinished(std::function<void()> continuation) const {
    {
        std::lock_guard guard(state_->mutex);
        if (!state_->finished) {
            state_->continuations.push_back(std::move(continuation));
            return;
        }
    }
    // Called outside the lock, since the closure may use this same task and the mutex is not
    // recursive.
    continuation();
}

void CleanupTask::cancel() const {
    std::lock_guard guard(state_->mutex);
    state_->cancelled = true;
}

bool CleanupTask::isCancelled() const {
    std::lock_guard guard(state_->mutex);
    return state_->cancelled;
}

void CleanupTask::markFinished() const {
    std::vector<std::function<void()>> continuations;
    {
        std::lock_guard guard(state_->mutex);
        state_->finished = true;
        // Taken under the lock that sets finished, so a concurrent onFinished either lands in this
        // batch or sees the flag and runs its closure itself.
        continuations.swap(state_->continuations);
    }
    state_->changed.notify_all();
    for (auto& continuation : continuations) continuation();
}

PrivacyDataCleaner& PrivacyDataCleaner::shared() {
    static PrivacyDataCleaner cleaner(
        [](std::function<void()> done) {
            HistoryController::shared().removeAll(true, std::move(done));
        },
        [](std::function<void()> done) {
            Utility::clearWatchLaterConfigs();
            done();
        },
        // The thumbnail cache belongs to the engine, which installs its clear
        // operation at launch (setClearThumbnails).
        {});
    return cleaner;
}

PrivacyDataCleaner::PrivacyDataCleaner(ClearOperation clearHistory,
                                       ClearOperation clearResumePositions,
                                       ClearOperation clearThumbnails,
                                       std::shared_ptr<NotificationCenter> center)
    : operations_(Operations{std::move(clearHistory), std::move(clearResumePositions),
                             std::move(clearThumbnails)}),
      center_(std::move(center)),
      queue_("MirlPrivacyDataCleaner") {}

PrivacyDataCleaner::~PrivacyDataCleaner() = default;

CleanupTask PrivacyDataCleaner::scheduleClear(Categories categories) {
    // An empty request gets no id, is not counted and posts no notification.
    if (categories.rawValue == 0) return CleanupTask::finished();
    return state_.withLock([&](State& state) {
        std::uint64_t id = ++state.nextID;
        std::optional<CleanupTask> predecessor;
        if (state.tail) predecessor = state.tail->task;
        ++state.pendingTaskCount;
        CleanupTask task(std::make_shared<CleanupTask::State>());
        // Queued inside the critical section, so the task cannot reach its
        // finish step before it has become the tail.
        queue_.async(
            [this, id, categories, predecessor, task] { run(id, categories, predecessor, task); });
        state.tail = TailTask{id, task};
        return task;
    });
}

int PrivacyDataCleaner::tasksOutstanding() const {
    return state_.withLock([](State& state) { return state.pendingTaskCount; });
}

void PrivacyDataCleaner::setClearHistory(ClearOperation operation) {
    operations_.withLock([&](Operations& ops) { ops.clearHistory = std::move(operation); });
}

void PrivacyDataCleaner::setClearResumePositions(ClearOperation operation) {
    operations_.withLock([&](Operations& ops) { ops.clearResumePositions = std::move(operation); });
}

void PrivacyDataCleaner::setClearThumbnails(ClearOperation operation) {
    operations_.withLock([&](Operations& ops) { ops.clearThumbnails = std::move(operation); });
}

// Blocks until the operation calls done, possibly from another thread; one that returns without
// ever calling it holds up this task and those after it. An empty operation is skipped.
void PrivacyDataCleaner::await(const ClearOperation& operation) {
    if (!operation) return;
    // Shared ownership, because the operation may keep done beyond this call; the once_flag
    // absorbs a repeated call, where a second set_value would throw.
    auto done = std::make_shared<std::promise<void>>();
    auto called = std::make_shared<std::once_flag>();
    std::future<void> finished = done->get_future();
    try {
        operation([done, called] { std::call_once(*called, [&] { done->set_value(); }); });
    } catch (...) {
        // An erase reports its own failures; the other categories still run.
        std::call_once(*called, [&] { done->set_value(); });
    }
    finished.wait();
}

void PrivacyDataCleaner::run(std::uint64_t id, Categories categories,
                             std::optional<CleanupTask> predecessor, CleanupTask task) {
    if (predecessor) predecessor->wait();
    // A snapshot per task: a setter called while this task waited still counts, a later one
    // affects only later tasks.
    Operations ops = operations_.get();
    // For rawValue 6 (4 | 2), 6 & 1 is 0, so history is skipped, while 2 and 4 match.
    if (categories.contains(Categories::history)) await(ops.clearHistory);
    if (categories.contains(Categories::resumePositions)) await(ops.clearResumePositions);
    if (categories.contains(Categories::thumbnails)) await(ops.clearThumbnails);

    state_.withLock([&](State& state) {
        // Lowered before the post, so an observer asking tasksOutstanding no longer counts this
        // task.
        --state.pendingTaskCount;
        // With tasks 1 and 2 scheduled, task 1 finds id 2 in the tail and leaves it; task 2 then
        // clears its own.
        if (state.tail && state.tail->id == id) state.tail.reset();
    });
    center_->post(notification_names::mirlPrivacyCleanupFinished(), this);
    task.markFinished();
}

}  // namespace mirl
