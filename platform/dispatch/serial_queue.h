#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace mirl::platform::dispatch {

// Work that must not overlap, run one closure at a time in posting order on a
// thread of its own. Destroying the queue runs what is already queued, then
// joins the thread.
class SerialQueue {
  public:
    using Task = std::function<void()>;

    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    void async(Task task);

    // Runs `work` on the queue and waits for its result; an exception it
    // throws is rethrown here. Called from the queue's own thread it runs
    // inline instead of waiting for itself.
    template <typename F>
    auto sync(F&& work) -> std::invoke_result_t<F> {
        if (isCurrent()) return work();
        std::packaged_task<std::invoke_result_t<F>()> job(std::forward<F>(work));
        auto result = job.get_future();
        async([&job] { job(); });
        return result.get();
    }

    bool isCurrent() const;

  private:
    void drain();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace mirl::platform::dispatch
