/*
 * Hands demuxed packets from one thread to another under a mutex, keeping totals of bytes and
 * seconds that a producer can poll. pop() passes the packet on to the caller, while clear() frees
 * what is still queued.
 */
#include "platform/media/packet_queue.h"

namespace mirl::platform::media {

PacketQueue::~PacketQueue() { clear(); }

void PacketQueue::push(AVPacket* packet, int serial, double seconds) {
    {
        std::lock_guard lock(mutex_);
        bytes_ += static_cast<size_t>(packet->size);
        seconds_ += seconds;
        packets_.push_back({packet, serial, seconds});
    }
    cv_.notify_all();
}

void PacketQueue::pushEnd(int serial) {
    {
        std::lock_guard lock(mutex_);
        packets_.push_back({nullptr, serial, 0});
    }
    cv_.notify_all();
}

bool PacketQueue::pop(QueuedPacket& out, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // A single wait without a predicate: wake() can end it with the queue still empty, and the
    // next check then returns false.
    if (packets_.empty()) cv_.wait_for(lock, wait);
    if (packets_.empty()) return false;
    out = packets_.front();
    packets_.pop_front();
    if (out.packet) {
        bytes_ -= static_cast<size_t>(out.packet->size);
        seconds_ -= out.seconds;
    }
    // Rounding in the added and subtracted seconds could otherwise leave a tiny sum behind in an
    // empty queue.
    if (packets_.empty()) bytes_ = 0, seconds_ = 0;
    return true;
}

void PacketQueue::clear() {
    std::lock_guard lock(mutex_);
    for (auto& queued : packets_) av_packet_free(&queued.packet);
    packets_.clear();
    bytes_ = 0;
    seconds_ = 0;
}

void PacketQueue::wake() { cv_.notify_all(); }

size_t PacketQueue::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

double PacketQueue::seconds() const {
    std::lock_guard lock(mutex_);
    return seconds_;
}

bool PacketQueue::empty() const {
    std::lock_guard lock(mutex_);
    return packets_.empty();
}

}  // namespace mirl::platform::media
