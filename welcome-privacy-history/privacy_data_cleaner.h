#pragma once

// Erases the traces playback leaves on disk (history, resume positions,
// thumbnail cache). Every request becomes a task; tasks run strictly one
// after another in request order, each erasing its categories in the fixed
// order history, resume positions, thumbnails, and each ends by announcing
// "mirlPrivacyCleanupFinished" with the cleaner as object.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/lock.h"
#include "foundation/notification_center.h"
#include "platform/dispatch/serial_queue.h"

namespace mirl {

// The handle of one scheduled clear: callers may wait for it, ask whether
// it has finished, or have a closure run when it does.
class CleanupTask {
  public:
    // A task that has already finished.
    static CleanupTask finished();

    bool isFinished() const;
    void wait() const;
    // Runs `continuation` on the finishing thread once the task has finished,
    // or at once on this thread when it already has.
    void onFinished(std::function<void()> continuation) const;
    // Marks the task cancelled. Erasing does not observe it: the task still
    // erases, runs its finish step and announces its end.
    void cancel() const;
    bool isCancelled() const;

  private:
    friend class PrivacyDataCleaner;
    struct State;
    explicit CleanupTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void markFinished() const;
    std::shared_ptr<State> state_;
};

class PrivacyDataCleaner {
  public:
    struct Categories {
        static constexpr std::uint8_t history = 1;
        static constexpr std::uint8_t resumePositions = 2;
        static constexpr std::uint8_t thumbnails = 4;
        static constexpr std::uint8_t all = 7;

        std::uint8_t rawValue = 0;
        bool contains(std::uint8_t member) const { return (rawValue & member) == member; }
    };

    // An asynchronous, thread-safe erase: it calls `done` once when finished.
    using ClearOperation = std::function<void(std::function<void()> done)>;

    // The process's cleaner, erasing the history store, the resume-position
    // folder and the thumbnail cache.
    static PrivacyDataCleaner& shared();

    PrivacyDataCleaner(
        ClearOperation clearHistory, ClearOperation clearResumePositions,
        ClearOperation clearThumbnails,
        std::shared_ptr<NotificationCenter> center = NotificationCenter::defaultCenter());
    ~PrivacyDataCleaner();

    CleanupTask scheduleClear(Categories categories);
    // Tasks scheduled and not yet past their finish step.
    int tasksOutstanding() const;

    void setClearHistory(ClearOperation operation);
    void setClearResumePositions(ClearOperation operation);
    void setClearThumbnails(ClearOperation operation);

  private:
    struct TailTask {
        std::uint64_t id;
        CleanupTask task;
    };
    struct State {
        std::uint64_t nextID = 0;
        int pendingTaskCount = 0;
        std::optional<TailTask> tail;
    };
    struct Operations {
        ClearOperation clearHistory;
        ClearOperation clearResumePositions;
        ClearOperation clearThumbnails;
    };

    void run(std::uint64_t id, Categories categories, std::optional<CleanupTask> predecessor,
             CleanupTask task);
    static void await(const ClearOperation& operation);

    mutable Atomic<State> state_;
    Atomic<Operations> operations_;
    std::shared_ptr<NotificationCenter> center_;
    platform::dispatch::SerialQueue queue_;
};

}  // namespace mirl
