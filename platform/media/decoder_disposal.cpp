/*
 * Frees FFmpeg decoders in the calling thread or, once the process is marked as ending, on one
 * background thread started at the first hand-over. The queue, the count in progress and the stop
 * flag are shared under one mutex. The final check either reports what is left or stops and joins
 * the thread, after which decoders are freed in the calling thread again.
 */
#include "platform/media/decoder_disposal.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/media/ffmpeg_decoder_disposal.h"

namespace mirl::platform::media {
namespace {

class Disposal {
  public:
    void begin() { ending_.store(true, std::memory_order_release); }

    void dispose(AVCodecContext*& decoder) {
        if (!decoder) return;
        if (!ending_.load(std::memory_order_acquire) || !handOver(decoder))
            avcodec_free_context(&decoder);
        decoder = nullptr;
    }

    std::size_t unfinishedAtEnd() {
        std::unique_lock lock(mutex_);
        // A decoder being freed has already left the queue, so it is counted separately; otherwise
        // the check could report zero in the middle of a free.
        const std::size_t unfinished = queue_.size() + freeing_;
        if (unfinished > 0 || !thread_.joinable()) return unfinished;
        stop_ = true;
        wake_.notify_one();
        // Joined with the mutex released: the thread needs it to wake and see stop_, so holding it
        // here would deadlock.
        std::thread thread = std::move(thread_);
        lock.unlock();
        thread.join();
        return 0;
    }

  private:
    // False when no thread can be had: the caller frees in place.
    bool handOver(AVCodecContext* decoder) {
        std::lock_guard lock(mutex_);
        if (stop_) return false;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread(&Disposal::run, this);
            } catch (const std::system_error&) {
                return false;
            }
        }
        queue_.push_back(decoder);
        wake_.notify_one();
        return true;
    }

    void run() {
        pthread_setname_np(pthread_self(), "mirl-disposal");
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            AVCodecContext* decoder = queue_.front();
            queue_.pop_front();
            ++freeing_;
            // Freeing can be slow, so it runs unlocked and hand-overs need not wait for it.
            lock.unlock();
            avcodec_free_context(&decoder);
            lock.lock();
            --freeing_;
        }
    }

    std::atomic<bool> ending_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<AVCodecContext*> queue_;
    std::size_t freeing_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// Never destroyed: a decoder may still be freed on its thread while the
// statics of a program that did not wait for it go.
Disposal& disposal() {
    static Disposal* const instance = new Disposal;
    return *instance;
}

}  // namespace

void DecoderDisposal::processIsEnding() { disposal().begin(); }

std::size_t DecoderDisposal::unfinishedAtEnd() { return disposal().unfinishedAtEnd(); }

void disposeDecoder(AVCodecContext*& decoder) { disposal().dispose(decoder); }

}  // namespace mirl::platform::media
