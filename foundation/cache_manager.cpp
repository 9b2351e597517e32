/*
 * Lists a cache folder, adds up its file sizes and deletes the files with the oldest access dates.
 * The size query and the clean-up share one stored listing, which is valid only for the generation
 * it was read in. Invalidating or finishing a clean-up raises the generation, so the next query
 * lists the folder again. The lock covers only this bookkeeping; listing and deleting run outside
 * it.
 */
#include "foundation/cache_manager.h"

#include <sys/stat.h>

#include <algorithm>

#include "foundation/settings_access.h"
#include "foundation/utility_directories.h"

namespace mirl {

namespace fs = std::filesystem;

namespace {

int64_t halfThumbnailCacheLimit() {
    // 524288 is half of 1048576, so a limit of 500 gives 262144000 bytes.
    return settings_access::integerSetting("maxThumbnailPreviewCacheSize", 500) * 524288;
}

}  // namespace

CacheManager::CacheManager(fs::path cacheURL, BytesToDeleteProvider provider, ContentsLoader loader)
    : cacheURL_(std::move(cacheURL)),
      bytesToDeleteProvider_(provider ? std::move(provider) : halfThumbnailCacheLimit),
      contentsLoader_(loader ? std::move(loader) : defaultContents) {}

CacheManager& CacheManager::thumbnailCacheManager() {
    // Allocated and never deleted, so the reference stays valid for code that runs during static
    // destruction.
    static CacheManager& manager = *new CacheManager(Utility::thumbnailCacheURL());
    return manager;
}

std::optional<CacheManager::Contents> CacheManager::defaultContents(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) return std::nullopt;
    Contents contents;
    for (const auto& item : listing) {
        if (item.path().filename().string().starts_with(".")) continue;
        struct stat info {};
        // stat follows links, so a link to a regular file is kept. An item that cannot be read,
        // such as a dangling link, also passes and is listed without size or date.
        if (::stat(item.path().c_str(), &info) == 0 && !S_ISREG(info.st_mode)) continue;
        Entry entry{item.path(), std::nullopt, std::nullopt};
        if (::stat(item.path().c_str(), &info) == 0) {
            entry.fileSize = static_cast<int64_t>(info.st_size);
            entry.accessDate = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(info.st_atim.tv_sec) +
                    std::chrono::nanoseconds(info.st_atim.tv_nsec)));
        }
        contents.push_back(std::move(entry));
    }
    return contents;
}

std::optional<CacheManager::Contents> CacheManager::cacheFolderContents() {
    while (true) {
        auto [generation, stored] = state_.withLock([](State& state) {
            std::optional<Contents> current;
            if (state.cachedContents && state.cachedContents->first == state.generation) {
                current = state.cachedContents->second;
            }
            return std::make_pair(state.generation, std::move(current));
        });
        if (stored) return stored;
        // Runs without the lock, so a slow folder does not hold up other callers and a loader may
        // call back into the manager. A failed listing is not stored, so the next call tries
        // again.
        auto loaded = contentsLoader_(cacheURL_);
        if (!loaded) return std::nullopt;
        // Structured bindings are named into the lambda by init-capture:
        // clang before 16 cannot capture them directly.
        bool kept = state_.withLock([&, generation = generation](State& state) {
            // If the listing began in generation 4 and an invalidation made it 5, the result may
            // miss a change and must not be stored.
            if (state.generation != generation) return false;
            state.cachedContents = std::make_pair(generation, *loaded);
            return true;
        });
        // Otherwise the folder was invalidated meanwhile: list it again.
        if (kept) return loaded;
    }
}

int64_t CacheManager::getCacheSize() {
    auto contents = cacheFolderContents();
    if (!contents) return 0;
    int64_t total = 0;
    for (const auto& entry : *contents) total += entry.fileSize.value_or(0);
    return total;
}

void CacheManager::invalidate() {
    state_.withLock([](State& state) {
        ++state.generation;
        state.cachedContents.reset();
    });
}

void CacheManager::clearOldCache() {
    // Testing and setting the flag under one lock lets only one of several simultaneous callers
    // start.
    bool started = state_.withLock([](State& state) {
        if (state.isJobRunning) return false;
        state.isJobRunning = true;
        return true;
    });
    if (!started) return;
    int64_t target = bytesToDeleteProvider_();
    // A target below 1 skips the listing and the deletion, but the closing step still drops the
    // stored listing.
    if (target >= 1) {
        if (auto contents = cacheFolderContents()) {
            Contents sorted = *contents;
            std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
                // Unreadable dates count as the most distant past.
                if (!a.accessDate) return b.accessDate.has_value();
                if (!b.accessDate) return false;
                return *a.accessDate < *b.accessDate;
            });
            int64_t freed = 0;
            for (const auto& entry : sorted) {
                int64_t size = entry.fileSize.value_or(0);
                // Checked before each removal, so the last file may overshoot the target but no
                // further file is touched.
                if (freed >= target) break;
                std::error_code error;
                // A file that is already gone gives false without an error; neither that nor a
                // failure counts as freed bytes.
                if (fs::remove(entry.url, error) && !error) freed += size;
            }
        }
    }
    state_.withLock([](State& state) {
        state.isJobRunning = false;
        // Raising the generation also rejects a listing that another thread began before the
        // deletions ended.
        ++state.generation;
        state.cachedContents.reset();
    });
}

}  // namespace mirl
