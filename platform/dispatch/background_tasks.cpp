#include "platform/dispatch/background_tasks.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/start_threads.h"

namespace mirl::platform::dispatch {
namespace {

class WorkerPool {
  public:
    // Short of threads (under an address-space limit, say), the pool works
    // with those it could start.
    explicit WorkerPool(std::size_t count) {
        startThreads(workers_, count, [this](std::size_t) { work(); });
    }

    void submit(BackgroundTasks::Task task) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (!workers_.empty()) {
                tasks_.push_back(std::move(task));
                wakeUp_.notify_one();
                return;
            }
        }
        // Not one worker could be had: the caller does the work rather than
        // lose it.
        runGuarded(task);
    }

    std::size_t shutDown(std::chrono::milliseconds limit) {
        std::deque<BackgroundTasks::Task> dropped;
        std::size_t stillRunning = 0;
        {
            std::unique_lock lock(mutex_);
            if (stopping_) return workers_.size() - exited_;
            stopping_ = true;
            dropped.swap(tasks_);
            wakeUp_.notify_all();
            // A task that never returns (a read that hangs, say) must not
            // keep the process from ending.
            allExited_.wait_for(lock, limit, [this] { return exited_ == workers_.size(); });
            stillRunning = workers_.size() - exited_;
        }
        if (stillRunning == 0) {
            for (auto& worker : workers_) worker.join();
        }
        return stillRunning;
    }

    std::size_t count() const { return workers_.size(); }

  private:
    void work() {
        while (true) {
            BackgroundTasks::Task task;
            {
                std::unique_lock lock(mutex_);
                wakeUp_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (stopping_) {
                    ++exited_;
                    allExited_.notify_all();
                    return;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            runGuarded(task);
        }
    }

    static void runGuarded(const BackgroundTasks::Task& task) {
        try {
            task();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "background task failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "background task failed with an unknown exception\n");
        }
    }

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::condition_variable allExited_;
    std::deque<BackgroundTasks::Task> tasks_;
    bool stopping_ = false;
    std::size_t exited_ = 0;
    std::vector<std::thread> workers_;
};

// Never destroyed: without a shutdown (in tests) a worker may still be busy
// when the process exits, and must not find its queue gone.
WorkerPool& pool() {
    static WorkerPool* const instance =
        new WorkerPool(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8));
    return *instance;
}

}  // namespace

void BackgroundTasks::run(Task task) { pool().submit(std::move(task)); }

std::size_t BackgroundTasks::workerCount() { return pool().count(); }

std::size_t BackgroundTasks::shutdown(std::chrono::milliseconds limit) {
    return pool().shutDown(limit);
}

}  // namespace mirl::platform::dispatch
