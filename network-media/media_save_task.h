#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "platform/dispatch/cancel_token.h"

namespace mirl {

// One running save of a network stream to a file. The work runs on a
// thread the task owns; onProgress and onFinished run on the main queue.
// A cancelled save finishes with StreamDownloadError::Kind::cancelled, and
// no save that did not succeed leaves a file behind.
class MediaSaveTask {
  public:
    using Headers = std::map<std::string, std::string>;
    // The saved file, or why there is none.
    using Result = std::variant<std::filesystem::path, std::exception_ptr>;

    // Fraction done, 0...1; none while the total is unknown. At most every
    // 0.1 s.
    std::function<void(std::optional<double>)> onProgress;
    std::function<void(Result)> onFinished;

    // Cancels and waits for the work; onFinished is not called after that.
    virtual ~MediaSaveTask();
    MediaSaveTask(const MediaSaveTask&) = delete;
    MediaSaveTask& operator=(const MediaSaveTask&) = delete;

    // What a failed save tells the user.
    static std::string describe(const std::exception_ptr& error);
    // The save ended because it was cancelled.
    static bool isCancellation(const std::exception_ptr& error);

    bool isRunning() const { return running_; }
    // Once per task. With a password the file is an encrypted container;
    // plaintext never reaches the disk, and the task's copies of the
    // password are wiped once the keys exist. A file at the destination is
    // replaced when the save succeeds.
    void start(const std::string& sourceURL, const std::filesystem::path& destination,
               Headers headers, std::optional<std::string> password);
    void cancel();

  protected:
    MediaSaveTask() = default;

    struct Job {
        std::string sourceURL;
        std::filesystem::path destination;
        Headers headers;
        std::optional<std::string> password;
        // Every copy wipes its password when it goes (a Job is copied,
        // never moved, so no moved-from remnant escapes).
        ~Job();
        // Once the keys of an encrypted save exist, the password has
        // served its purpose.
        void wipePassword();
    };
    // The save itself, on the task's thread; it wipes the job's password
    // as soon as it holds the keys. Throws StreamDownloadError, HLSError
    // or std::system_error.
    virtual void run(Job& job) = 0;

    // Cancels and waits for the work, dropping its callbacks. A subclass
    // calls it first in its destructor, as the work uses its members.
    void joinWorker();
    const platform::dispatch::CancelToken& cancelToken() const { return cancel_; }
    // Throws StreamDownloadError::cancelled once cancel() was called.
    void throwIfCancelled() const;
    // Forwards to onProgress on the main queue, at most every 0.1 s (the
    // end, 1.0, always).
    void reportProgress(std::optional<double> fraction);

  private:
    void finish(Result result);

    platform::dispatch::CancelToken cancel_;
    std::atomic<bool> running_{false};
    std::atomic<bool> abandoned_{false};
    std::chrono::steady_clock::time_point lastProgress_{};
    std::thread worker_;
};

}  // namespace mirl
