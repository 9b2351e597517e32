/*
 * Holds the playback history in memory and keeps its file in step. The constructor queues the
 * read, and changes are queued behind it, so the code depends on the queue running jobs one at a
 * time and in order. A change edits the list under its lock, saves the whole list and then posts
 * notifications. A file that cannot be fully read is first kept under another name; if that fails,
 * a flag blocks saving until the file has been deleted.
 */
#include "welcome-privacy-history/history_controller.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/memory_usage.h"
#include "foundation/notification_names.h"
#include "foundation/utility_directories.h"
#include "foundation/utility_resume_positions.h"
#include "platform/files/file_operations.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/history_archive.h"
#include "welcome-privacy-history/keyed_archive_error.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

const Logger::Subsystem& historySubsystem() {
    static const Logger::Subsystem subsystem = Logger::makeSubsystem("history", {"clock"});
    return subsystem;
}

// The domain and code of a failure, as the log lines name them.
std::string domainAndCode(std::exception_ptr error) {
    auto text = [](const std::string& domain, long long code) {
        return " domain=" + domain + " code=" + std::to_string(code);
    };
    // Rethrowing lets the handlers sort the failure by type. A missing file, for example, gives "
    // domain=generic code=2". File system errors derive from std::system_error and land in the
    // first handler.
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        return text(e.code().category().name(), e.code().value());
    } catch (const KeyedArchiveError& e) {
        return text(KeyedArchiveError::domain, e.numericCode());
    } catch (const std::bad_alloc&) {
        // bad_alloc carries no code, so the usual one for lack of memory is given.
        return text("memory", ENOMEM);
    } catch (...) {
        return text("unknown", 0);
    }
}

}  // namespace

// The settings are functions, not values, so a preference changed later is seen at the next call.
HistoryController::Environment HistoryController::Environment::standard() {
    Environment environment;
    environment.incognitoMode = [] {
        return Preference::boolValue(Preference::Key::incognitoMode);
    };
    environment.recordPlaybackHistory = [] {
        return Preference::boolValue(Preference::Key::recordPlaybackHistory);
    };
    environment.resumeProgress = [](const std::string& md5) {
        return Utility::playbackProgressFromWatchLater(md5);
    };
    environment.logMemoryUsage = [](const std::string& label) {
        MemoryUsage::shared().logUsage(label);
    };
    environment.center = NotificationCenter::defaultCenter();
    return environment;
}

// Built at the first call, which also queues the reading of the file.
HistoryController& HistoryController::shared() {
    static HistoryController store(Utility::playbackHistoryURL());
    return store;
}

// A writer reports failure by throwing; save() turns that into a false result.
HistoryController::DataWriter HistoryController::DataWriter::fileSystem() {
    return {[](std::string_view bytes, const fs::path& url) {
        platform::files::writeFileAtomically(url, bytes);
    }};
}

std::string HistoryController::readWholeFile(const fs::path& url) {
    std::error_code ignored;
    // Opening a folder as a stream can succeed on Linux, so folders are refused before the open.
    if (fs::is_directory(url, ignored)) throw std::system_error(EISDIR, std::generic_category());
    std::ifstream in(url, std::ios::binary);
    // The stream need not set errno, so a general input error stands in when it is zero.
    if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::system_error(EIO, std::generic_category());
    return bytes;
}

HistoryController::HistoryController(fs::path plistFileURL, DataWriter dataWriter,
                                     DataLoader dataLoader, Environment environment)
    : plistURL_(std::move(plistFileURL)),
      dataWriter_(std::move(dataWriter)),
      dataLoader_(std::move(dataLoader)),
      environment_(std::move(environment)),
      queue_("MirlHistoryController") {
    // Queued before a caller can have the object, so the read comes ahead of any change. Otherwise
    // the loaded list would overwrite an entry added earlier. The job uses this, so the controller
    // must outlive it.
    queue_.async([this] { read(); });
}

HistoryController::~HistoryController() = default;

// The caller gets a list of its own, which later changes do not alter.
std::vector<PlaybackHistory> HistoryController::history() const { return historyState_.get(); }

int HistoryController::tasksOutstanding() const { return outstandingTaskCount_.get(); }

void HistoryController::log(const std::string& message, Logger::Level level) const {
    Logger::log(message, level, historySubsystem());
}

void HistoryController::post(const NotificationName& name) const {
    if (environment_.center) environment_.center->post(name);
}

// Called before the job is queued, so the count includes waiting jobs as well as the running one.
// It must be matched by one finishTask() at the end of the job, even when the job does nothing.
void HistoryController::beginTask() {
    outstandingTaskCount_.withLock([](int& count) { ++count; });
}

void HistoryController::finishTask() {
    // Lowering and reading the count under one lock gives the number as this task left it; with
    // two steps another thread could change it in between.
    int remaining = outstandingTaskCount_.withLock([](int& count) { return --count; });
    if (remaining != 0)
        log("History tasks outstanding: " + std::to_string(remaining), Logger::Level::debug);
    post(notification_names::mirlHistoryTaskFinished());
}

void HistoryController::read() {
    std::error_code existsError;
    // A failed check counts as "exists". Taken as absent, the file would leave an empty history
    // that the next save writes over it; this way loading fails and the file is kept aside.
    bool exists = fs::exists(plistURL_, existsError) || existsError;
    if (!exists) {
        post(notification_names::mirlHistoryUpdated());
        return;
    }
    if (environment_.logMemoryUsage) environment_.logMemoryUsage("before reading history");

    std::string bytes;
    // Tells the last handler how far things got: true means the bytes are complete and can be
    // copied, false means the file itself has to be moved.
    bool loaded = false;
    try {
        bytes = dataLoader_(plistURL_);
        loaded = true;
        HistoryArchive::Decoded decoded =
            HistoryArchive::decode(bytes, environment_.resumeProgress);
        for (std::size_t position : decoded.skippedPositions) {
            log("Skipped unreadable playback history entry at position " + std::to_string(position),
                Logger::Level::warning);
        }
        // The next save drops the skipped entries: keep the file as it was.
        if (!decoded.skippedPositions.empty()) keepFileAside(&bytes);
        // Counted before the move, which leaves the source list with unspecified content.
        std::size_t count = decoded.records.size();
        historyState_.set(std::move(decoded.records));
        log("Read " + std::to_string(count) + " playback history entries", Logger::Level::debug);
        if (environment_.logMemoryUsage) environment_.logMemoryUsage("after reading history");
    } catch (const HistoryArchiveError&) {
        log("Unable to convert object read from playback history file to [PlaybackHistory]",
            Logger::Level::error);
        keepFileAside(&bytes);
    } catch (...) {
        log("Failed to read playback history " + Logger::privacySafeURL(plistURL_) +
                domainAndCode(std::current_exception()),
            Logger::Level::error);
        keepFileAside(loaded ? &bytes : nullptr);
    }
    // Posted after failure too, so listeners learn that loading has ended.
    post(notification_names::mirlHistoryUpdated());
}

// For history.plist the prefix is "history-unreadable-", so "history-unreadable-500.plist" matches
// and "history.plist" does not. The names must stay in step with those made by keepFileAside(), or
// deleting the history would leave copies behind.
bool HistoryController::isKeptAsideName(const fs::path& name) const {
    std::string prefix = plistURL_.stem().string() + "-unreadable-";
    std::string text = name.string();
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
           name.extension() == plistURL_.extension();
}

// Saves the history file under a name of its own before the store replaces
// it, so that entries this program cannot read are never destroyed by it.
// With the bytes at hand a copy is written (the file stays where it is);
// otherwise the file itself is moved aside.
void HistoryController::keepFileAside(const std::string* bytes) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    fs::path folder = plistURL_.parent_path();
    // The first try has no suffix; files kept within the same second get -1, -2 and so on up to
    // -99.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = plistURL_.stem().string() + "-unreadable-" + std::to_string(seconds) +
                           (attempt ? "-" + std::to_string(attempt) : "") +
                           plistURL_.extension().string();
        fs::path aside = folder / name;
        std::error_code ignored;
        if (fs::exists(aside, ignored)) continue;
        try {
            if (bytes) {
                platform::files::writeFileAtomically(aside, *bytes);
            } else {
                platform::files::renameExclusive(plistURL_, aside);
            }
            log("Kept the unreadable playback history file aside as " +
                    Logger::privacySafeURL(aside),
                Logger::Level::warning);
            return;
        } catch (const std::system_error& e) {
            // The name can be taken between the check above and this write or move, so the next
            // one is tried. Another kind of error would likely repeat, and ends the loop.
            if (e.code() == std::errc::file_exists) continue;
            log("Failed to keep the unreadable playback history aside" +
                    domainAndCode(std::current_exception()),
                Logger::Level::error);
            break;
        }
    }
    // Reached when no name worked, as success returns from inside the loop. From here save()
    // refuses to write.
    fileMustNotBeReplaced_ = true;
}

void HistoryController::deleteKeptAsideFiles() {
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(plistURL_.parent_path(), error)) {
        if (!isKeptAsideName(entry.path().filename())) continue;
        std::error_code removeError;
        fs::remove_all(entry.path(), removeError);
        // A failure is logged and the loop goes on to the remaining files.
        if (removeError) {
            log("Failed to delete playback history " + Logger::privacySafeURL(entry.path()) +
                    domainAndCode(std::make_exception_ptr(std::system_error(removeError))),
                Logger::Level::error);
        }
    }
}

bool HistoryController::save(bool postUpdateNotification) {
    // The lock is held through encoding and writing, so the file matches one state of the list.
    // Callers therefore finish their own withLock before they call this.
    bool saved = historyState_.withLock([&](std::vector<PlaybackHistory>& list) {
        if (fileMustNotBeReplaced_) {
            log("Not saving playback history: the unreadable file " +
                    Logger::privacySafeURL(plistURL_) + " could not be kept aside",
                Logger::Level::error);
            // The list in memory keeps its changes; they are just not on disk.
            return false;
        }
        try {
            log("Saving " + std::to_string(list.size()) + " playback history entries",
                Logger::Level::debug);
            std::string bytes = HistoryArchive::encode(list);
            dataWriter_.write(bytes, plistURL_);
            log("Saved " + std::to_string(list.size()) + " playback history entries",
                Logger::Level::debug);
            return true;
        } catch (...) {
            log("Failed to save playback history " + Logger::privacySafeURL(plistURL_) +
                    domainAndCode(std::current_exception()),
                Logger::Level::error);
            return false;
        }
    });
    // Posted after the lock is released, so a listener can ask for the history from its handler.
    if (saved && postUpdateNotification) post(notification_names::mirlHistoryUpdated());
    return saved;
}

void HistoryController::add(const std::string& url, double duration) {
    if (environment_.incognitoMode()) return;
    if (!environment_.recordPlaybackHistory()) return;
    beginTask();
    queue_.async([this, url, duration] {
        // Asked again because incognito mode may have been turned on while the job waited. The
        // recording preference is checked just once, at the call.
        if (!environment_.incognitoMode()) {
            PlaybackHistory record(url, duration);
            historyState_.withLock([&](std::vector<PlaybackHistory>& list) {
                auto same =
                    std::find_if(list.begin(), list.end(), [&](const PlaybackHistory& entry) {
                        return entry.resumeStateMd5() == record.resumeStateMd5();
                    });
                // The old entry goes and the new one leads the list, so playing B again turns A,
                // B, C into B, A, C.
                if (same != list.end()) list.erase(same);
                list.insert(list.begin(), std::move(record));
            });
            save(true);
        }
        finishTask();
    });
}

// Puts the new entry in the old one's place: replacing B by D in A, B, C gives A, D, C. If the old
// entry is not found, the new one goes to the front.
void HistoryController::replace(const std::string& oldURL, const std::string& newURL,
                                double duration) {
    if (environment_.incognitoMode()) return;
    if (!environment_.recordPlaybackHistory()) return;
    beginTask();
    queue_.async([this, oldURL, newURL, duration] {
        if (!environment_.incognitoMode()) {
            std::string oldID = PlaybackHistory::identity(oldURL);
            std::string newID = PlaybackHistory::identity(newURL);
            PlaybackHistory record(newURL, duration);
            historyState_.withLock([&](std::vector<PlaybackHistory>& list) {
                auto old = std::find_if(
                    list.begin(), list.end(),
                    [&](const PlaybackHistory& entry) { return entry.resumeStateMd5() == oldID; });
                std::size_t index =
                    old == list.end() ? 0 : static_cast<std::size_t>(old - list.begin());
                // Both identities are removed, so the new medium does not appear twice if it was
                // already listed.
                std::erase_if(list, [&](const PlaybackHistory& entry) {
                    return entry.resumeStateMd5() == oldID || entry.resumeStateMd5() == newID;
                });
                // Two removals can leave the index past the end. Replacing C by A in A, B, C gives
                // index 2, but just B is left, so A goes in at 1.
                index = std::min(index, list.size());
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(record));
            });
            save(true);
        }
        finishTask();
    });
}

void HistoryController::remove(const std::set<std::string>& resumeStateIDs,
                               std::function<void(bool)> completion) {
    // Nothing to remove: the completion runs at once on the caller's thread, without a save or a
    // notification. In the other case it runs on the queue.
    if (resumeStateIDs.empty()) {
        if (completion) completion(true);
        return;
    }
    beginTask();
    queue_.async([this, resumeStateIDs, completion = std::move(completion)] {
        historyState_.withLock([&](std::vector<PlaybackHistory>& list) {
            log("Removing " + std::to_string(resumeStateIDs.size()) + " playback history entries",
                Logger::Level::debug);
            std::erase_if(list, [&](const PlaybackHistory& entry) {
                return resumeStateIDs.count(entry.resumeStateMd5()) != 0;
            });
        });
        // save() is told not to notify, because the update is posted below whether or not the
        // write succeeded.
        bool saved = save(false);
        finishTask();
        post(notification_names::mirlHistoryUpdated());
        if (completion) completion(saved);
    });
}

// Unlike add() and replace(), neither removal asks for the incognito or recording preference, so
// history can be cleared in any mode.
void HistoryController::removeAll(bool deleteBackingFile, std::function<void()> completion) {
    beginTask();
    queue_.async([this, deleteBackingFile, completion = std::move(completion)] {
        historyState_.withLock([](std::vector<PlaybackHistory>& list) { list.clear(); });
        if (deleteBackingFile) {
            // Files kept aside hold history too.
            deleteKeptAsideFiles();
            std::error_code error;
            bool exists = fs::exists(plistURL_, error) || error;
            // The removal overwrites the error left by the check, so the test below concerns the
            // removal alone.
            if (exists) fs::remove(plistURL_, error);
            if (error) {
                log("Failed to delete playback history " + Logger::privacySafeURL(plistURL_) +
                        domainAndCode(std::make_exception_ptr(std::system_error(error))),
                    Logger::Level::error);
                // The file could not be deleted, so the empty list is written over it instead,
                // unless saving is blocked.
                save(false);
            } else {
                // The file that had to be preserved is gone, so saving is allowed again.
                fileMustNotBeReplaced_ = false;
                log("Deleted playback history file", Logger::Level::debug);
            }
        } else {
            save(false);
        }
        finishTask();
        post(notification_names::mirlHistoryUpdated());
        if (completion) completion();
    });
}

// Runs behind the jobs already queued, so the count reflects the initial read and earlier changes.
// It is not counted as a task and posts nothing.
void HistoryController::loadedHistoryCount(std::function<void(int)> completion) {
    queue_.async([this, completion = std::move(completion)] {
        int count = historyState_.withLock(
            [](std::vector<PlaybackHistory>& list) { return static_cast<int>(list.size()); });
        if (completion) completion(count);
    });
}

}  // namespace mirl
