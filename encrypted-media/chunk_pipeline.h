#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace mirl {

// Runs one independent step per chunk on several threads while the calling
// thread sees the chunks finish strictly in order. Whole-file encryption and
// decryption use it: every chunk has its own nonce and position, so the bytes
// on disk are the same whatever the number of workers. Memory stays bounded
// because no more than a small window of chunks runs ahead of the oldest one
// not yet finished.
class ChunkPipeline {
  public:
    using Work = std::function<void(std::uint64_t index, unsigned worker)>;
    using Finished = std::function<void(std::uint64_t index)>;

    // Calls work(i, w) for every i in [0, count) with w < workers, and
    // finished(i) on the calling thread in ascending order once work(i) is
    // done. The first failure in index order (of work or finished) stops the
    // pipeline and is rethrown after every worker has stopped; nothing is
    // reported as finished after it.
    //
    // At most window(workers) chunks are in flight: chunk i is not started
    // before finished(i - window) has returned, so callers can keep one
    // buffer per i % window and hand it from work to finished.
    static void run(std::uint64_t count, unsigned workers, const Work& work,
                    const Finished& finished);
    static unsigned window(unsigned workers) { return workers <= 1 ? 1 : 2 * workers; }

    // The number of workers whole-file operations use: the cores this process
    // may run on, at most 4, unless overridden (benchmarks and tests compare counts).
    static unsigned defaultWorkerCount();
    static void setDefaultWorkerCount(unsigned workers);
};

// Lets the workers of a pipeline do one step in chunk order: each worker
// writes the chunk it has just sealed or opened while the chunk is still in
// its own processor's cache, and waits (asleep) for its turn instead of
// handing the chunk to another thread that would read it back from memory.
class ChunkTurns {
  public:
    // Runs `step` for chunk `index` once the steps of every earlier chunk
    // have run. Throws when an earlier chunk failed (the pipeline reports
    // that earlier failure, the first in chunk order, not this one).
    void inTurn(std::uint64_t index, const std::function<void()>& step);
    // Chunk `index` failed before or during its step: no later chunk gets a
    // turn; earlier ones still do.
    void fail(std::uint64_t index);

  private:
    // A worker asleep until its chunk's turn, woken alone when the turn
    // comes: waking every waiter at each step made all but one of them
    // go back to sleep, a wasted switch of threads per chunk and worker.
    struct Waiter {
        std::uint64_t index;
        std::condition_variable turn;
    };
    bool mayGo(std::uint64_t index) const { return firstFailed_ < index || next_ == index; }

    std::mutex mutex_;
    std::vector<Waiter*> waiting_;
    std::uint64_t next_ = 0;
    std::uint64_t firstFailed_ = UINT64_MAX;
};

}  // namespace mirl
