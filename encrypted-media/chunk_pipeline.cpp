/*
 * Workers claim chunk numbers in ascending order under a mutex, run the work unlocked and record
 * the outcome in a ring of slots. The calling thread takes the slots in order, reports each chunk
 * as finished and releases it, which lets a worker start the chunk one window later. With one
 * worker or a single chunk, everything runs on the calling thread instead. ChunkTurns has its own
 * lock and is independent of the ring; work running on several threads can use it to put one step
 * in chunk order.
 */
#include "encrypted-media/chunk_pipeline.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dispatch/start_threads.h"

namespace mirl {

namespace {

// Zero means no override, so storing 0 brings the computed default back.
std::atomic<unsigned> workerOverride{0};

// The outcome of one chunk, in an entry shared by chunks a window apart: with a window of 8,
// chunks 3 and 11 both use slot 3.
struct Slot {
    bool done = false;
    std::exception_ptr error;
};

class Pipeline {
  public:
    Pipeline(std::uint64_t count, unsigned workers, const ChunkPipeline::Work& work)
        : count_(count), window_(ChunkPipeline::window(workers)), slots_(window_), work_(work) {
        // Fewer workers than asked still do every chunk, only slower.
        const auto failure = platform::dispatch::startThreads(
            threads_, workers, [this](std::size_t w) { runWorker(static_cast<unsigned>(w)); });
        if (threads_.empty() && failure) throw *failure;
    }

    ~Pipeline() {
        {
            // Set under the lock so that a worker about to sleep cannot miss the wake-up. Joining
            // here is what makes a failure leave run only after the workers have stopped.
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    // Waits for chunk `index`; rethrows its failure.
    void take(std::uint64_t index) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[index % window_];
        changed_.wait(lock, [&] { return slot.done; });
        std::exception_ptr error = std::exchange(slot.error, nullptr);
        // The slot is cleared before release lets the next chunk use it; a leftover flag would
        // report that chunk as done too early.
        slot.done = false;
        if (!error) return;
        stopping_ = true;
        lock.unlock();
        changed_.notify_all();
        std::rethrow_exception(error);
    }

    // Frees the slot of chunk `index` for chunk index + window.
    void release(std::uint64_t index) {
        {
            std::lock_guard guard(mutex_);
            // With a window of 8, releasing chunk 0 sets this to 1, and chunk 8 may start because
            // 8 < 1 + 8.
            consumed_ = index + 1;
        }
        changed_.notify_all();
    }

  private:
    void runWorker(unsigned worker) {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(
                lock, [&] { return stopping_ || next_ >= count_ || next_ < consumed_ + window_; });
            if (stopping_ || next_ >= count_) return;
            const std::uint64_t index = next_++;
            lock.unlock();
            std::exception_ptr error;
            try {
                work_(index, worker);
            } catch (...) {
                // An exception leaving a thread's function would end the process, so it is carried
                // to the calling thread in the slot.
                error = std::current_exception();
            }
            lock.lock();
            Slot& slot = slots_[index % window_];
            slot.done = true;
            slot.error = error;
            changed_.notify_all();
        }
    }

    const std::uint64_t count_;
    const std::uint64_t window_;
    std::vector<Slot> slots_;
    const ChunkPipeline::Work& work_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t next_ = 0;
    std::uint64_t consumed_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

void ChunkPipeline::run(std::uint64_t count, unsigned workers, const Work& work,
                        const Finished& finished) {
    if (workers <= 1 || count <= 1) {
        for (std::uint64_t index = 0; index < count; ++index) {
            work(index, 0);
            finished(index);
        }
        return;
    }
    // Extra workers would find no chunk: 3 chunks with 4 workers asked start 3 threads.
    Pipeline pipeline(count, static_cast<unsigned>(std::min<std::uint64_t>(workers, count)), work);
    for (std::uint64_t index = 0; index < count; ++index) {
        pipeline.take(index);
        finished(index);
        pipeline.release(index);
    }
}

unsigned ChunkPipeline::defaultWorkerCount() {
    if (const unsigned chosen = workerOverride.load()) return chosen;
    // The cores this process may run on (taskset, cgroups), not all of them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // May be 0 when unknown; the clamp below turns that into 1.
    unsigned cores = std::thread::hardware_concurrency();
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    // The chunks' writes take turns (the kernel writes one file a piece at a
    // time anyway), and two or three workers seal as fast as one writes:
    // beyond four, workers only wait for their turn, and their wake-ups and
    // the caches they share cost more processor time than they save.
    return std::clamp(cores, 1u, 4u);
}

void ChunkPipeline::setDefaultWorkerCount(unsigned workers) { workerOverride.store(workers); }

// Every chunk has to come through here or be reported to fail; otherwise next_ stops at it and
// later chunks wait forever.
void ChunkTurns::inTurn(std::uint64_t index, const std::function<void()>& step) {
    {
        std::unique_lock lock(mutex_);
        if (!mayGo(index)) {
            Waiter waiter{index, {}};
            waiting_.push_back(&waiter);
            waiter.turn.wait(lock, [&] { return mayGo(index); });
            // The waiter lives on this stack frame, so its pointer must leave the list before the
            // block ends.
            std::erase(waiting_, &waiter);
        }
        // The wait also ends on an earlier failure: after chunk 2 fails, chunk 3 throws here while
        // chunk 1 still gets its turn.
        if (firstFailed_ < index) throw std::runtime_error("an earlier chunk failed");
    }
    try {
        step();
    } catch (...) {
        fail(index);
        throw;
    }
    std::lock_guard lock(mutex_);
    ++next_;
    for (Waiter* waiter : waiting_) {
        if (waiter->index == next_) waiter->turn.notify_one();
    }
}

void ChunkTurns::fail(std::uint64_t index) {
    std::lock_guard lock(mutex_);
    // Failures can arrive out of order; 5 followed by 3 leaves 3.
    firstFailed_ = std::min(firstFailed_, index);
    for (Waiter* waiter : waiting_) waiter->turn.notify_one();
}

}  // namespace mirl
