#include "subtitles/subtitle_auto_loader.h"

#include <sys/stat.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/logger.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/timer.h"
#include "subtitles/directory_listing.h"
#include "subtitles/local_subtitle_matcher.h"
#include "subtitles/subtitle_log.h"

namespace mirl {

namespace {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::MainQueue;
using platform::dispatch::Outcome;
using platform::dispatch::Timer;

const SubtitleLog& loaderLog() {
    static const SubtitleLog log("subtitle");
    return log;
}

// One pending task. The id tells a task's own entry from a newer one that
// replaced it under the same client.
struct Task {
    std::uint64_t id = 0;
    Timer sleep;
};

std::unordered_map<const SubtitleAutoLoadClient*, Task>& taskTable() {
    static std::unordered_map<const SubtitleAutoLoadClient*, Task> table;
    return table;
}

std::uint64_t nextTaskID() {
    static std::uint64_t last = 0;
    return ++last;
}

bool isOwnEntry(const SubtitleAutoLoadClient* key, std::uint64_t id) {
    const auto entry = taskTable().find(key);
    return entry != taskTable().end() && entry->second.id == id;
}

// An ending task removes the entry only while it is still its own, so a
// newer task for the same client stays cancellable.
void endTask(const SubtitleAutoLoadClient* key, std::uint64_t id) {
    if (isOwnEntry(key, id)) taskTable().erase(key);
}

bool fileExists(const std::string& url) {
    const std::optional<std::string> path = DirectoryListing::localPath(url);
    struct stat status {};
    return path && ::stat(path->c_str(), &status) == 0;
}

void safeAttach(const std::string& url, SubtitleAutoLoadClient& client) {
    if (fileExists(url)) {
        client.subtitleAutoLoadAttach(url);
        return;
    }
    loaderLog().warning(
        [&] { return "Subtitle attach skipped; file missing: " + SubtitleLog::safeURL(url); });
}

// Runs on the main thread once the delay has passed. Listing folders can
// stall on a slow disk or network mount, so the matching runs on a worker
// and the attach comes back to the main thread only while the task is
// still the client's own and the client still plays.
void run(const std::weak_ptr<SubtitleAutoLoadClient>& weakClient, const SubtitleAutoLoadClient* key,
         std::uint64_t id) {
    const std::shared_ptr<SubtitleAutoLoadClient> client = weakClient.lock();
    if (!client || !client->subtitleAutoLoadIsActive()) return endTask(key, id);
    const SubtitleMediaContext context = client->subtitleMediaContext();
    if (!context.url || !DirectoryListing::localPath(*context.url)) return endTask(key, id);
    const LocalSubtitleMatcher::Settings settings = LocalSubtitleMatcher::currentSettings();
    BackgroundTasks::run(
        [url = *context.url, settings] {
            return LocalSubtitleMatcher::matchedSubtitles(url, settings);
        },
        [weakClient, key, id](Outcome<std::vector<std::string>> outcome) {
            if (!isOwnEntry(key, id)) return;  // cancelled while matching
            endTask(key, id);
            const std::shared_ptr<SubtitleAutoLoadClient> client = weakClient.lock();
            if (!client || !client->subtitleAutoLoadIsActive() || !outcome.succeeded()) return;
            const std::vector<std::string>& matches = outcome.value();
            if (matches.empty()) return;
            safeAttach(matches.front(), *client);
            Logger::log(
                [&] {
                    return "Auto local subtitle loaded: " + SubtitleLog::safeURL(matches.front());
                },
                Logger::Level::verbose);
        });
}

}  // namespace

void SubtitleAutoLoader::scheduleIfNeeded(const std::shared_ptr<SubtitleAutoLoadClient>& client) {
    if (!client) return;
    if (!client->subtitleAutoLoadIsActive()) return;
    if (!client->subtitleAutoLoadHasVideo()) return;
    if (client->subtitleAutoLoadHasExternalSubtitle()) return;
    schedule(client);
}

void SubtitleAutoLoader::schedule(const std::shared_ptr<SubtitleAutoLoadClient>& client) {
    MainQueue::assertMainThread("SubtitleAutoLoader::schedule");
    const SubtitleAutoLoadClient* key = client.get();
    cancel(key);
    const std::uint64_t id = nextTaskID();
    std::weak_ptr<SubtitleAutoLoadClient> weakClient = client;
    Task& task = taskTable()[key];
    task.id = id;
    task.sleep = Timer::oneShot(kDelay, [weakClient, key, id] { run(weakClient, key, id); });
}

void SubtitleAutoLoader::cancel(const SubtitleAutoLoadClient* client) {
    MainQueue::assertMainThread("SubtitleAutoLoader::cancel");
    const auto entry = taskTable().find(client);
    if (entry == taskTable().end()) return;
    entry->second.sleep.cancel();
    taskTable().erase(entry);
}

bool SubtitleAutoLoader::hasPendingTask(const SubtitleAutoLoadClient* client) {
    return taskTable().contains(client);
}

}  // namespace mirl
