#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/lock.h"

namespace mirl {

// Keeps one cache folder within a size budget: answers the bytes its files
// take and deletes the least recently accessed ones on request. It never
// writes files; its owner tells it when the folder changed.
class CacheManager {
  public:
    // One file of the folder with what the listing read of it.
    struct Entry {
        std::filesystem::path url;
        std::optional<int64_t> fileSize;
        std::optional<std::chrono::system_clock::time_point> accessDate;
    };
    using Contents = std::vector<Entry>;
    using BytesToDeleteProvider = std::function<int64_t()>;
    // The folder's entries; none when it cannot be listed.
    using ContentsLoader = std::function<std::optional<Contents>(const std::filesystem::path&)>;

    // Without a provider: half the "maxThumbnailPreviewCacheSize" limit
    // (megabytes) in bytes. Without a loader: the regular files directly in
    // the folder, hidden ones skipped, with their sizes and access dates.
    explicit CacheManager(std::filesystem::path cacheURL, BytesToDeleteProvider provider = {},
                          ContentsLoader loader = {});
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    // The one manager of the thumbnail cache folder.
    static CacheManager& thumbnailCacheManager();

    // Total bytes of the folder's files; 0 when it cannot be listed. Lists
    // the folder at most once between invalidations.
    int64_t getCacheSize();
    // Marks the listing stale.
    void invalidate();
    // One clean-up on the calling thread: deletes the least recently
    // accessed files until the provider's byte count is freed. Returns at
    // once when another clean-up is running.
    void clearOldCache();

    const std::filesystem::path& cacheURL() const { return cacheURL_; }

    static std::optional<Contents> defaultContents(const std::filesystem::path& folder);

  private:
    struct State {
        uint64_t generation = 0;
        std::optional<std::pair<uint64_t, Contents>> cachedContents;
        bool isJobRunning = false;
    };

    std::optional<Contents> cacheFolderContents();

    const std::filesystem::path cacheURL_;
    const BytesToDeleteProvider bytesToDeleteProvider_;
    const ContentsLoader contentsLoader_;
    Atomic<State> state_;
};

}  // namespace mirl
