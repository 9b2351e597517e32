/*
 * Stores resume positions as files in the watch-later folder, with a single lock around each file
 * operation. A write passes the privacy check, prunes the folder and then puts the new file in
 * place; a read loads the whole file and hands its text to the installed parser. Parser and clock
 * have their own atomics, so installing them doesn't wait for a file operation. Without a parser
 * no read gives a position.
 */
#include "foundation/utility_resume_positions.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "foundation/lock.h"
#include "foundation/logger.h"
#include "foundation/settings_access.h"
#include "foundation/string_extensions.h"
#include "foundation/utility_directories.h"
#include "platform/files/file_operations.h"

namespace mirl::Utility {

namespace fs = std::filesystem;

namespace {

constexpr double kMaximumAge = 7776000;  // 90 days
// Pruning runs before the new file is written, so the folder may hold 501 files afterwards.
constexpr size_t kMaximumCount = 500;

struct Store {
    Lock lock;
    Atomic<ResumeStartParser> parser;
    Atomic<std::function<double()>> clock;
};

Store& store() {
    static Store& instance = *new Store();
    return instance;
}

double now() {
    auto clock = store().clock.get();
    if (clock) return clock();
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

// Content-modification time in seconds since 1970; 0 when unreadable.
double modificationTime(const fs::path& path) {
    // stat follows links, so a dangling link fails here and gets the time 0.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
}

// The caller holds the store's lock.
void pruneWatchLaterConfigsUnlocked() {
    std::error_code error;
    // A folder that can't be listed is left unpruned, without failing the write that asked for it.
    fs::directory_iterator listing(watchLaterURL(), error);
    if (error) return;
    double current = now();
    std::vector<std::pair<fs::path, double>> kept;
    for (const auto& entry : listing) {
        // Hidden files are neither removed by age nor counted toward the limit.
        if (entry.path().filename().string().starts_with(".")) continue;
        std::error_code ignored;
        if (entry.is_directory(ignored)) continue;
        double modified = modificationTime(entry.path());
        // The comparison is strict: a file aged exactly 7776000 seconds stays, one aged 7776001
        // goes. An unreadable time (0) is exempt here but still counts below.
        if (modified > 0 && current - modified > kMaximumAge) {
            fs::remove(entry.path(), ignored);
        } else {
            kept.emplace_back(entry.path(), modified);
        }
    }
    // This early return also keeps the unsigned subtraction below from wrapping.
    if (kept.size() <= kMaximumCount) return;
    // Oldest first, with unreadable times (0) ahead of all real dates. With 600 files kept, the
    // first 600 - 500 = 100 are removed.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (size_t i = 0; i < kept.size() - kMaximumCount; ++i) {
        std::error_code ignored;
        fs::remove(kept[i].first, ignored);
    }
}

}  // namespace

std::string mirlResumeMd5(std::string_view path) { return md5(path); }

bool writeWatchLaterConfig(std::string_view content, const std::string& named) {
    return store().lock.withLock([&] {
        // Comes before the pruning, so privacy mode leaves the existing files alone as well.
        if (settings_access::boolSetting("incognitoMode", true)) return false;
        pruneWatchLaterConfigsUnlocked();
        platform::files::writeFileAtomically(watchLaterURL() / named, content);
        return true;
    });
}

void deleteWatchLaterConfig(const std::string& named) {
    store().lock.withLock([&] {
        fs::path file = watchLaterURL() / named;
        std::error_code error;
        // symlink_status looks at the link itself, so a dangling link is still found and removed.
        if (fs::symlink_status(file, error).type() == fs::file_type::not_found) return;
        // remove answers false without an error when the file vanished in the meantime; that
        // counts as success.
        if (!fs::remove(file, error) && error) throw std::system_error(error);
    });
}

void clearWatchLaterConfigs() {
    store().lock.withLock([&] {
        std::error_code error;
        if (fs::exists(watchLaterURL(), error)) {
            fs::remove_all(watchLaterURL(), error);
            if (error) {
                Logger::log("Failed to clear resume positions domain=POSIX code=" +
                                std::to_string(error.value()),
                            Logger::Level::error);
            }
        }
        // Runs after a failed removal too.
        createDirIfNotExist(watchLaterURL());
    });
}

std::optional<VideoTime> playbackProgressFromWatchLater(const std::string& name) {
    return store().lock.withLock([&]() -> std::optional<VideoTime> {
        std::ifstream file(watchLaterURL() / name, std::ios::binary);
        if (!file) return std::nullopt;
        std::stringstream content;
        content << file.rdbuf();
        if (file.bad()) return std::nullopt;
        // For an empty file the copy above sets just the fail bit of the string stream; the text
        // is then empty and goes to the parser like any other.
        std::string text = content.str();
        auto parser = store().parser.get();
        if (!parser) {
            Logger::log("Cannot read resume file " + name + ": no reader installed",
                        Logger::Level::error);
            return std::nullopt;
        }
        std::optional<double> seconds;
        // Text that isn't valid UTF-8 never reaches the parser and is treated as malformed.
        if (isValidUTF8(text)) seconds = parser(text);
        if (!seconds) {
            Logger::log("Skipped malformed resume file " + name, Logger::Level::warning);
            return std::nullopt;
        }
        // A stored 0 is well formed but means no position, so it isn't logged.
        if (*seconds > 0) return VideoTime(*seconds);
        return std::nullopt;
    });
}

void setResumeStartParser(ResumeStartParser parser) { store().parser.set(std::move(parser)); }

void setWatchLaterClockForTesting(std::function<double()> clock) {
    store().clock.set(std::move(clock));
}

}  // namespace mirl::Utility
