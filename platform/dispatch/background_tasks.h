#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/outcome.h"

namespace mirl::platform::dispatch {

// A shared pool of worker threads for long work (file scans, decoding,
// hashing). Results come back to the main queue; see continuation.h for how
// the receiving side guards against its owner having gone or moved on.
class BackgroundTasks {
  public:
    using Task = std::function<void()>;

    // Runs `task` on a worker thread.
    static void run(Task task);

    // Runs `work` on a worker thread, then `done(Outcome<R>)` on the main
    // queue, where R is what `work` returns (std::monostate for void).
    template <typename Work, typename Done>
    static void run(Work work, Done done) {
        using Raw = std::invoke_result_t<Work>;
        using R = std::conditional_t<std::is_void_v<Raw>, std::monostate, Raw>;
        run(Task([work = std::move(work), done = std::move(done)]() mutable {
            auto outcome = std::make_shared<Outcome<R>>(capture<R>(work));
            MainQueue::post(
                [done = std::move(done), outcome]() mutable { done(std::move(*outcome)); });
        }));
    }

    static std::size_t workerCount();

    // For the end of main: drops the work that has not started, waits up to
    // `limit` for the tasks running and joins the workers. Work run later is
    // dropped. Returns how many tasks were still running at the limit: their
    // workers are left to end with the process, so a caller that gets more
    // than none must leave without destroying statics (std::_Exit), which
    // those tasks may still use.
    static std::size_t shutdown(std::chrono::milliseconds limit = std::chrono::seconds(10));

  private:
    template <typename R, typename Work>
    static Outcome<R> capture(Work& work) {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
                work();
                return Outcome<R>::success(std::monostate{});
            } else {
                return Outcome<R>::success(work());
            }
        } catch (...) {
            return Outcome<R>::failure(std::current_exception());
        }
    }
};

}  // namespace mirl::platform::dispatch
