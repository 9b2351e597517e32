#pragma once

// The playback-history store: the list of played media, newest first, kept
// in "history.plist". All file work and every change to the list run on one
// serial background queue, so recording and erasing never make the caller
// wait for the disk. Nothing is recorded while privacy mode is on or
// history recording is off.

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/lock.h"
#include "foundation/logger.h"
#include "foundation/notification_center.h"
#include "platform/dispatch/serial_queue.h"
#include "welcome-privacy-history/playback_history.h"

namespace mirl {

class HistoryController {
  public:
    struct DataWriter {
        std::function<void(std::string_view bytes, const std::filesystem::path& url)> write;
        // Writes a temporary file and renames it over the target.
        static DataWriter fileSystem();
    };
    // The whole file at the URL; throws when it cannot be read.
    using DataLoader = std::function<std::string(const std::filesystem::path& url)>;
    static std::string readWholeFile(const std::filesystem::path& url);

    // What the store reads from the rest of the application. `standard()`
    // reads the preferences, the resume-position files, the memory figures
    // and posts on the default notification centre.
    struct Environment {
        std::function<bool()> incognitoMode;
        std::function<bool()> recordPlaybackHistory;
        PlaybackHistory::ResumeProgressLookup resumeProgress;
        std::function<void(const std::string& label)> logMemoryUsage;
        std::shared_ptr<NotificationCenter> center;
        static Environment standard();
    };

    // The process's store over the application's history file.
    static HistoryController& shared();

    // Queues the initial read and returns at once; every later operation
    // queues behind it.
    explicit HistoryController(std::filesystem::path plistFileURL,
                               DataWriter dataWriter = DataWriter::fileSystem(),
                               DataLoader dataLoader = readWholeFile,
                               Environment environment = Environment::standard());
    // Runs the work still queued, then returns.
    ~HistoryController();
    HistoryController(const HistoryController&) = delete;
    HistoryController& operator=(const HistoryController&) = delete;

    // A copy of the list; empty until the initial read has finished.
    std::vector<PlaybackHistory> history() const;
    // Operations started and not yet through their queue work.
    int tasksOutstanding() const;

    // Records that `url` (URL text, or an absolute path) was played.
    void add(const std::string& url, double duration);
    // Moves the record of `oldURL` over to `newURL`, keeping its place.
    void replace(const std::string& oldURL, const std::string& newURL, double duration);

    // The continuations below run once, on the store's queue after its work
    // (or at once on this thread for an empty set); callers that touch the
    // user interface post to the main queue themselves.

    // Removes every record whose identity is in the set; passes whether the
    // file was written.
    void remove(const std::set<std::string>& resumeStateIDs, std::function<void(bool)> completion);
    // Empties the list and deletes the file (true) or writes the empty list.
    void removeAll(bool deleteBackingFile, std::function<void()> completion = {});
    // The number of records, after all work queued before it.
    void loadedHistoryCount(std::function<void(int)> completion);

  private:
    void read();
    bool save(bool postUpdateNotification);
    void beginTask();
    void finishTask();
    void log(const std::string& message, Logger::Level level) const;
    void post(const NotificationName& name) const;
    void keepFileAside(const std::string* bytes);
    void deleteKeptAsideFiles();
    bool isKeptAsideName(const std::filesystem::path& name) const;

    mutable Atomic<std::vector<PlaybackHistory>> historyState_;
    Atomic<int> outstandingTaskCount_{0};
    const std::filesystem::path plistURL_;
    const DataWriter dataWriter_;
    const DataLoader dataLoader_;
    const Environment environment_;
    // Set on the queue when an unreadable file could not be moved out of the
    // way: saving would then destroy it, so saves are refused.
    bool fileMustNotBeReplaced_ = false;
    // Last, so that it is destroyed first, while the work it runs can still
    // use everything above.
    platform::dispatch::SerialQueue queue_;
};

}  // namespace mirl
