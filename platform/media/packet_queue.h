#pragma once
// Internal: a queue of demuxed packets of one stream, tagged with the seek
// serial they belong to. Bounded by its producer, which checks bytes() and
// seconds() before reading more.
extern "C" {
#include <libavcodec/packet.h>
}

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace mirl::platform::media {

struct QueuedPacket {
    AVPacket* packet = nullptr;  // null marks the end of the stream
    int serial = 0;
    double seconds = 0;
};

class PacketQueue {
  public:
    ~PacketQueue();
    // Takes ownership of the packet.
    void push(AVPacket* packet, int serial, double seconds);
    void pushEnd(int serial);
    // Waits up to `wait`; false when nothing came. The caller owns the packet.
    bool pop(QueuedPacket& out, std::chrono::milliseconds wait);
    void clear();
    void wake();
    size_t bytes() const;
    double seconds() const;
    bool empty() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<QueuedPacket> packets_;
    size_t bytes_ = 0;
    double seconds_ = 0;
};

}  // namespace mirl::platform::media
