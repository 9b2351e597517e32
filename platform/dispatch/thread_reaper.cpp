#include "platform/dispatch/thread_reaper.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>

namespace mirl::platform::dispatch {
namespace {

class Reaper {
  public:
    void adopt(std::thread worker) {
        std::lock_guard lock(mutex_);
        adopted_.push_back(std::move(worker));
        wakeUp_.notify_one();
        startIfNeeded();
    }

    std::size_t pending() {
        std::lock_guard lock(mutex_);
        return pendingLocked();
    }

    std::size_t joinAll(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (!reaper_.joinable() && adopted_.empty()) return 0;
        startIfNeeded();
        if (!reaper_.joinable()) {
            // No thread could be had for the reaper: the caller joins.
            std::deque<std::thread> workers;
            workers.swap(adopted_);
            lock.unlock();
            for (auto& worker : workers) worker.join();
            return 0;
        }
        if (!drained_.wait_for(lock, limit, [this] { return pendingLocked() == 0; }))
            return pendingLocked();
        stopUpTo_ = generation_;
        wakeUp_.notify_all();
        std::thread reaper = std::move(reaper_);
        lock.unlock();
        reaper.join();
        return 0;
    }

  private:
    std::size_t pendingLocked() const { return adopted_.size() + joining_; }

    // With the mutex held.
    void startIfNeeded() {
        if (reaper_.joinable() || adopted_.empty()) return;
        try {
            reaper_ = std::thread(&Reaper::run, this, ++generation_);
        } catch (const std::system_error&) {
            // The workers stay listed: the next adoption or joinAll tries
            // again.
            --generation_;
        }
    }

    // A reaper ends once joinAll has stopped its generation and nothing is
    // left to join; one started after that serves on.
    void run(std::uint64_t generation) {
        std::unique_lock lock(mutex_);
        while (true) {
            wakeUp_.wait(lock, [&] { return !adopted_.empty() || stopUpTo_ >= generation; });
            if (adopted_.empty()) return;
            std::thread worker = std::move(adopted_.front());
            adopted_.pop_front();
            ++joining_;
            lock.unlock();
            worker.join();
            lock.lock();
            --joining_;
            drained_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::condition_variable drained_;
    std::deque<std::thread> adopted_;
    std::size_t joining_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t stopUpTo_ = 0;
    std::thread reaper_;
};

// Never destroyed: a reaper still waiting for a worker when the process
// leaves without joinAll must not find its state gone.
Reaper& reaper() {
    static Reaper* const instance = new Reaper;
    return *instance;
}

}  // namespace

void ThreadReaper::adopt(std::thread worker) {
    if (worker.joinable()) reaper().adopt(std::move(worker));
}

std::size_t ThreadReaper::pending() { return reaper().pending(); }

std::size_t ThreadReaper::joinAll(std::chrono::milliseconds limit) {
    return reaper().joinAll(limit);
}

}  // namespace mirl::platform::dispatch
