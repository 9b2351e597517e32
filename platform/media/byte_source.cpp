/*
 * Serves a demuxer's reads from a file, a piped standard input or a resource-loader delegate. Each
 * source keeps its own position, which a read advances only by the bytes it delivered. For the
 * loader, start() comes first to learn the length and byte-range support; read() then keeps one
 * data request open and replaces it once the position is no longer covered. Waits for the loader's
 * answers and data are cut into short polls, so that an interrupt or a stall can end them.
 */
#include "platform/media/byte_source.h"

#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

extern "C" {
#include <libavutil/error.h>
}

#include "platform/media/ffmpeg_source.h"
#include "platform/media/standard_input.h"

namespace mirl::platform::media {

namespace {
constexpr int64_t kRequestLength = 1 << 20;
constexpr auto kPoll = std::chrono::milliseconds(20);
}  // namespace

FileByteSource::FileByteSource(std::shared_ptr<const FileHandle> file)
    : file_(std::move(file)), size_(file_->size()) {}

int FileByteSource::read(uint8_t* buffer, int size) {
    for (;;) {
        // pread takes the offset as an argument and leaves the descriptor's own offset alone, so
        // sources sharing the descriptor do not disturb each other.
        const ssize_t n = ::pread(file_->fd(), buffer, static_cast<size_t>(size), position_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        // FFmpeg expects AVERROR_EOF from a read at the end, not 0.
        if (n == 0) return AVERROR_EOF;
        position_ += n;
        bytesRead_ += n;
        return static_cast<int>(n);
    }
}

bool FileByteSource::seek(int64_t position) {
    if (position < 0) return false;
    // A position past the end is accepted here; the next read then reports the end.
    position_ = position;
    return true;
}

StandardInputByteSource::StandardInputByteSource(std::shared_ptr<StandardInput> input,
                                                 std::function<bool()> interrupted)
    : input_(std::move(input)), interrupted_(std::move(interrupted)) {}

int StandardInputByteSource::read(uint8_t* buffer, int size) {
    std::optional<MediaError> failure;
    const int n = input_->read(position_, buffer, size, interrupted_, failure);
    // Replaced only by a newer failure, so a later successful read does not clear it.
    if (failure) lastError_ = std::move(failure);
    if (n > 0) {
        position_ += n;
        bytesRead_ += n;
    }
    return n;
}

bool StandardInputByteSource::seek(int64_t position) {
    // Ahead of what came in is fine: the next read waits for the pipe.
    if (position < 0 || position < input_->keptStart()) return false;
    position_ = position;
    return true;
}

// The origin is kept by reference and must outlive this source, destructor included, since
// withdrawing a request still uses it. The timeout is cut to whole milliseconds: 1.5 seconds
// becomes 1500.
LoaderByteSource::LoaderByteSource(const SourceOrigin& origin, std::function<bool()> interrupted)
    : origin_(origin),
      interrupted_(std::move(interrupted)),
      stallTimeout_(std::chrono::milliseconds(
          static_cast<int64_t>(origin.options.stallTimeoutSeconds * 1000))) {}

LoaderByteSource::~LoaderByteSource() { withdrawRequests(); }

// Offers the request to the delegate and waits for its yes or no. A delegate that no longer exists
// counts as a no. Without an executor the call runs on this thread under the loader lock.
bool LoaderByteSource::deliver(const std::shared_ptr<ResourceLoadingRequest>& request) {
    // Shared with the task, because an executor may run it after this method has given up waiting;
    // the late answer then still has a place to go. For the same reason the task captures copies
    // and not this object.
    auto accepted = std::make_shared<std::promise<bool>>();
    auto answer = accepted->get_future();
    std::weak_ptr<ResourceLoaderDelegate> loader = origin_.loader;
    auto ask = [loader, request, accepted, lock = origin_.loaderLock,
                inlineCall = !origin_.loaderExecutor] {
        bool ok = false;
        if (auto delegate = loader.lock()) {
            if (inlineCall) {
                std::lock_guard guard(*lock);
                ok = delegate->shouldWaitForLoadingOfRequestedResource(request);
            } else {
                ok = delegate->shouldWaitForLoadingOfRequestedResource(request);
            }
        }
        accepted->set_value(ok);
    };
    if (origin_.loaderExecutor) {
        origin_.loaderExecutor(ask);
    } else {
        ask();
    }
    const auto deadline = std::chrono::steady_clock::now() + stallTimeout_;
    // An inline call has already answered here, so the polling matters only for an executor.
    while (answer.wait_for(kPoll) != std::future_status::ready) {
        if (interrupted_() || std::chrono::steady_clock::now() > deadline) {
            request->cancel();
            return false;
        }
    }
    return answer.get();
}

void LoaderByteSource::withdraw(const std::shared_ptr<ResourceLoadingRequest>& request) {
    // Finished or already cancelled requests are left alone, so the delegate is not told twice
    // about the same one.
    if (!request || request->isFinished() || request->isCancelled()) return;
    request->cancel();
    std::weak_ptr<ResourceLoaderDelegate> loader = origin_.loader;
    auto tell = [loader, request, lock = origin_.loaderLock, inlineCall = !origin_.loaderExecutor] {
        auto delegate = loader.lock();
        if (!delegate) return;
        if (inlineCall) {
            std::lock_guard guard(*lock);
            delegate->didCancelLoadingRequest(request);
        } else {
            delegate->didCancelLoadingRequest(request);
        }
    };
    if (origin_.loaderExecutor) {
        origin_.loaderExecutor(tell);
    } else {
        tell();
    }
}

void LoaderByteSource::withdrawRequests() {
    withdraw(current_);
    current_.reset();
}

// Null covers a refusal, a timeout and an interrupt alike; callers check interrupted_() to tell
// the last one apart.
std::shared_ptr<ResourceLoadingRequest> LoaderByteSource::issue(
    bool information, std::optional<ResourceLoadingRequest::DataRequest> data) {
    auto request = std::make_shared<ResourceLoadingRequest>(information, data);
    if (!deliver(request)) return nullptr;
    return request;
}

// The loader's own words reach the user as they are: it knows what went
// wrong in terms of the resource it serves.
MediaError LoaderByteSource::loaderFailure(const MediaError& error) {
    MediaError failure(MediaError::Kind::resourceLoader, error.description());
    failure.withUnderlying(error);
    return failure;
}

int LoaderByteSource::fail(MediaError error, int averror) {
    lastError_ = std::move(error);
    return averror;
}

void LoaderByteSource::start() {
    auto request = issue(true, std::nullopt);
    if (!request) {
        if (interrupted_())
            throw MediaError(MediaError::Kind::cancelled, "The operation was cancelled.");
        throw MediaError(MediaError::Kind::resourceLoader,
                         "The resource loader did not accept the request.");
    }
    const auto deadline = std::chrono::steady_clock::now() + stallTimeout_;
    uint8_t none = 0;
    while (!request->isFinished()) {
        // Asks for zero bytes, so nothing is consumed while the loop waits for the information
        // request to finish.
        request->take(0, &none, 0, kPoll);
        if (interrupted_()) {
            withdraw(request);
            throw MediaError(MediaError::Kind::cancelled, "The operation was cancelled.");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            withdraw(request);
            throw MediaError(MediaError::Kind::networkFailure,
                             "The resource loader stopped answering.", ETIMEDOUT);
        }
    }
    if (auto error = request->error()) throw loaderFailure(*error);
    // Without content information the length stays -1 and byte ranges stay off, which makes the
    // source report itself as not seekable.
    if (auto info = request->contentInformation()) {
        length_ = info->contentLength;
        byteRange_ = info->byteRangeAccessSupported;
        contentType_ = info->contentType;
    }
}

int LoaderByteSource::read(uint8_t* buffer, int size) {
    if (length_ >= 0 && position_ >= length_) return AVERROR_EOF;
    // Each call returns with its first bytes, so the stall time is measured per read and not over
    // the whole transfer.
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        if (interrupted_()) return AVERROR_EXIT;
        if (!current_ || !current_->covers(position_)) {
            if (current_ && current_->isFinished() && !current_->isCancelled()) {
                if (auto error = current_->error()) {
                    return fail(loaderFailure(*error), AVERROR(EIO));
                }
                // A request that ended short of what was asked marks the end.
                const auto& data = current_->dataRequest();
                const int64_t end = data->requestedOffset + data->requestedLength;
                if (data->requestsAllDataToEndOfResource || current_->currentOffset() < end) {
                    // A position below the request's current offset was reached by seeking back,
                    // so it needs a new request and is not the end. If 1048576 bytes were asked
                    // from 0 and the request finished after 300000, a read at 300000 ends the
                    // stream, while one at 1000 asks again.
                    if (position_ >= current_->currentOffset()) return AVERROR_EOF;
                }
            }
            // Cancels a request that is still running elsewhere in the resource; for a finished or
            // absent one this does nothing.
            withdraw(current_);
            ResourceLoadingRequest::DataRequest data;
            data.requestedOffset = position_;
            if (byteRange_) {
                // Asking for at least 1 MiB lets many small reads share a request. With a length
                // of 1500000, the request at 1048576 is trimmed to the remaining 451424 bytes.
                data.requestedLength = std::max<int64_t>(kRequestLength, size);
                if (length_ >= 0)
                    data.requestedLength = std::min(data.requestedLength, length_ - position_);
            } else {
                data.requestsAllDataToEndOfResource = true;
                data.requestedLength = length_ >= 0 ? length_ - position_ : INT32_MAX;
            }
            current_ = issue(false, data);
            if (!current_) {
                if (interrupted_()) return AVERROR_EXIT;
                return fail(MediaError(MediaError::Kind::resourceLoader,
                                       "The resource loader did not accept the request."),
                            AVERROR(EIO));
            }
        }
        const size_t n = current_->take(position_, buffer, static_cast<size_t>(size), kPoll);
        if (n > 0) {
            position_ += static_cast<int64_t>(n);
            bytesRead_ += static_cast<int64_t>(n);
            return static_cast<int>(n);
        }
        // Goes round at once instead of waiting out the stall time: when the position is no longer
        // covered, the checks above turn the finished request into an error, the end or a new
        // request.
        if (current_->isFinished()) continue;
        if (std::chrono::steady_clock::now() - lastProgress > stallTimeout_) {
            withdrawRequests();
            return fail(MediaError(MediaError::Kind::networkFailure,
                                   "The resource loader stopped answering.", ETIMEDOUT),
                        AVERROR(ETIMEDOUT));
        }
    }
}

// Only moves the position; the next read decides whether the open request still covers it. The
// exact length is allowed and reads as the end. Without byte ranges the source can stay where it
// is or restart from 0.
bool LoaderByteSource::seek(int64_t position) {
    if (position < 0 || (length_ >= 0 && position > length_)) return false;
    if (position != position_ && !byteRange_ && position != 0) return false;
    position_ = position;
    return true;
}

}  // namespace mirl::platform::media
