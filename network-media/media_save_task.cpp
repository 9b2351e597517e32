#include "network-media/media_save_task.h"

#include <cerrno>
#include <memory>
#include <system_error>

#include "foundation/localization.h"
#include "network-media/stream_download_error.h"
#include "platform/crypto/crypto.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// A full disk is a failure users can act on; it gets its own case.
std::exception_ptr normalised(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& failure) {
        if (failure.code() == std::errc::no_space_on_device) {
            return std::make_exception_ptr(
                StreamDownloadError(StreamDownloadError::Kind::insufficientDiskSpace));
        }
    } catch (...) {
    }
    return error;
}

}  // namespace

MediaSaveTask::~MediaSaveTask() { joinWorker(); }

std::string MediaSaveTask::describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return Localization::string("save.error.unknown", "An unknown error occurred.");
    }
}

bool MediaSaveTask::isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const StreamDownloadError& failure) {
        return failure.kind() == StreamDownloadError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

void MediaSaveTask::joinWorker() {
    abandoned_ = true;
    cancel_.cancel();
    if (worker_.joinable()) worker_.join();
}

MediaSaveTask::Job::~Job() { wipePassword(); }

void MediaSaveTask::Job::wipePassword() {
    if (password) platform::crypto::wipe(*password);
    password.reset();
}

void MediaSaveTask::start(const std::string& sourceURL, const std::filesystem::path& destination,
                          Headers headers, std::optional<std::string> password) {
    Job job{sourceURL, destination, std::move(headers), std::move(password)};
    if (password) platform::crypto::wipe(*password);
    if (worker_.joinable()) return;
    running_ = true;
    worker_ = std::thread([this, job]() mutable {
        std::exception_ptr failure;
        try {
            run(job);
        } catch (...) {
            failure = cancel_.isCancelled() ? std::make_exception_ptr(StreamDownloadError(
                                                  StreamDownloadError::Kind::cancelled))
                                            : normalised(std::current_exception());
        }
        // Past the handler, the exception is no longer in flight on this
        // thread: the reference handed to the main queue is the only one,
        // so the error is neither read there while this thread lets go of
        // it nor destroyed here.
        if (failure) {
            finish(std::move(failure));
        } else {
            // The file is in place: a cancel that came while it was being
            // named came too late, and saying otherwise would hide a file
            // the user has.
            finish(job.destination);
        }
    });
}

void MediaSaveTask::cancel() { cancel_.cancel(); }

void MediaSaveTask::throwIfCancelled() const {
    if (cancel_.isCancelled()) throw StreamDownloadError(StreamDownloadError::Kind::cancelled);
}

void MediaSaveTask::reportProgress(std::optional<double> fraction) {
    const auto now = std::chrono::steady_clock::now();
    const bool end = fraction && *fraction >= 1.0;
    if (!end && now - lastProgress_ < kProgressInterval) return;
    lastProgress_ = now;
    if (abandoned_ || !onProgress) return;
    MainQueue::post([callback = onProgress, fraction] { callback(fraction); });
}

void MediaSaveTask::finish(Result result) {
    running_ = false;
    if (abandoned_ || !onFinished) return;
    MainQueue::post([callback = onFinished, result = std::move(result)] { callback(result); });
}

}  // namespace mirl
