/*
 * Hands the bytes of one request from the thread that answers it to the thread that reads them.
 * respond() appends to a buffer, take() removes from its front, and bufferStart_ is the resource
 * offset of the first byte still held. One mutex guards the changing state, and changed_ wakes a
 * waiting reader. Finishing and cancelling exclude each other: whichever comes first stays.
 */
#include "platform/media/resource_loading_request.h"

#include <algorithm>
#include <cstring>

namespace mirl::platform::media {

ResourceLoadingRequest::ResourceLoadingRequest(bool wantsContentInformation,
                                               std::optional<DataRequest> data)
    : wantsInformation_(wantsContentInformation), data_(data) {
    if (data_) bufferStart_ = data_->requestedOffset;
}

void ResourceLoadingRequest::setContentInformation(const ContentInformation& info) {
    std::lock_guard lock(mutex_);
    if (finished_ || cancelled_) return;
    information_ = info;
}

int64_t ResourceLoadingRequest::currentOffset() const {
    std::lock_guard lock(mutex_);
    // received_ counts all bytes delivered, including those already taken: a request from 1000
    // with 300 received reports 1300.
    return (data_ ? data_->requestedOffset : 0) + received_;
}

void ResourceLoadingRequest::respond(const uint8_t* bytes, size_t count) {
    {
        std::lock_guard lock(mutex_);
        if (finished_ || cancelled_ || !data_ || count == 0) return;
        buffer_.insert(buffer_.end(), bytes, bytes + count);
        received_ += static_cast<int64_t>(count);
    }
    changed_.notify_all();
}

void ResourceLoadingRequest::finishLoading() {
    {
        std::lock_guard lock(mutex_);
        if (finished_ || cancelled_) return;
        finished_ = true;
    }
    changed_.notify_all();
}

void ResourceLoadingRequest::finishLoading(const MediaError& error) {
    {
        std::lock_guard lock(mutex_);
        if (finished_ || cancelled_) return;
        finished_ = true;
        error_ = error;
    }
    changed_.notify_all();
}

bool ResourceLoadingRequest::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

bool ResourceLoadingRequest::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void ResourceLoadingRequest::cancel() {
    {
        std::lock_guard lock(mutex_);
        // A finished request keeps its buffer, so the reader can still drain it.
        if (finished_) return;
        cancelled_ = true;
        buffer_.clear();
    }
    changed_.notify_all();
}

std::optional<ResourceLoadingRequest::ContentInformation>
ResourceLoadingRequest::contentInformation() const {
    std::lock_guard lock(mutex_);
    return information_;
}

std::optional<MediaError> ResourceLoadingRequest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Tells whether take() can still serve an offset. Bytes before bufferStart_ are gone; while
// loading goes on, any later offset inside the range may yet arrive. Once finished, only held
// bytes count: with 50 held from 100, 149 is covered and 150 is not.
bool ResourceLoadingRequest::covers(int64_t offset) const {
    std::lock_guard lock(mutex_);
    if (!data_ || cancelled_ || offset < bufferStart_) return false;
    const int64_t end = data_->requestsAllDataToEndOfResource
                            ? INT64_MAX
                            : data_->requestedOffset + data_->requestedLength;
    if (offset >= end) return false;
    // Far ahead of what has arrived: a new request is quicker.
    const int64_t arrived = bufferStart_ + static_cast<int64_t>(buffer_.size());
    return !finished_ || offset < arrived;
}

size_t ResourceLoadingRequest::take(int64_t offset, uint8_t* out, size_t count,
                                    std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    auto available = [&] { return bufferStart_ + static_cast<int64_t>(buffer_.size()) > offset; };
    // A single wait without a condition, so wakeUp() can end it early. A result of 0 therefore
    // means no bytes this time, not the end of the data.
    if (!available() && !finished_ && !cancelled_) changed_.wait_for(lock, wait);
    if (cancelled_ || offset < bufferStart_ || !available()) return 0;
    const size_t skip = static_cast<size_t>(offset - bufferStart_);
    const size_t n = std::min(count, buffer_.size() - skip);
    std::memcpy(out, buffer_.data() + skip, n);
    // Skipped bytes are dropped along with the copied ones. With 50 bytes held from 100, taking 20
    // at 110 removes 30 and leaves 20 from 130, so reading cannot go back.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(skip + n));
    bufferStart_ = offset + static_cast<int64_t>(n);
    return n;
}

void ResourceLoadingRequest::wakeUp() { changed_.notify_all(); }

}  // namespace mirl::platform::media
