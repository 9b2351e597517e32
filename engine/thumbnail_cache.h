#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/thumbnail.h"
#include "foundation/logger.h"

namespace mirl {

// On-disk store of thumbnail strips, one file per video in the thumbnail
// folder, reused only while the video keeps the size and modification time it
// had when the strip was made.
//
// File layout (little-endian, no padding, no checksum, no trailer):
//   header, 17 bytes: u8 version (2), u64 video size, i64 video mtime (s)
//   records back to back until the end of the file:
//     i64 L = 8 + n, f64 realTime (finite, not negative), n bytes of JPEG
// Limits: 1…1000 records, 1…16 MiB per image, 17 B…256 MiB per file when
// read, decoded images 1…8192 pixels a side and at most 32 Mi pixels.
//
// Every operation holds one process-wide lock for its whole duration,
// including file I/O and JPEG coding; callers use it from background queues.
class ThumbnailCache {
  public:
    struct VideoMetadata {
        std::uint64_t size = 0;
        std::int64_t modificationTime = 0;
        bool operator==(const VideoMetadata&) const = default;
    };

    // What the cache uses of the rest of the application; tests replace it.
    struct Services {
        std::function<bool()> privacyMode;
        std::function<std::int64_t()> cacheLimitMebibytes;
        std::function<std::filesystem::path()> folder;
        std::function<std::int64_t()> folderSize;
        // Starts trimming the folder in the background and returns at once.
        std::function<void()> startTrimming;
        std::function<void()> invalidateFolderListing;
    };

    // True when a cache file of that name exists and its header matches the
    // video's current size and modification time. A file whose header cannot
    // be read is deleted.
    static bool fileIsCached(const std::string& name,
                             const std::optional<std::filesystem::path>& video);
    // The cached strip in ascending time order, or none; a file that fails
    // any check is deleted whole, never partly used.
    static std::optional<std::vector<Thumbnail>> read(const std::string& name);
    // Writes or atomically replaces the cache file. Writes nothing in privacy
    // mode or with a size limit of 0 or less; a failed write keeps the old file.
    static void write(const std::vector<Thumbnail>& thumbnails, const std::string& name,
                      const std::optional<std::filesystem::path>& video);
    static void remove(const std::string& name);
    // Deletes every cache file, including stray temporary files.
    static void clearThumbnailCache();

    // Replaces the services (null restores the application's own).
    static void setServices(std::optional<Services> services);

    using ImageEncoder =
        std::function<std::optional<std::vector<std::uint8_t>>(const platform::media::Image&)>;

  private:
    friend struct ThumbnailCacheTestAccess;

    static bool fileIsCachedLocked(const std::string& name,
                                   const std::optional<std::filesystem::path>& video);
    static void writeLocked(const std::vector<Thumbnail>& thumbnails, const std::string& name,
                            const std::optional<std::filesystem::path>& video);
    static void removeLocked(const std::string& name);
    static void clearThumbnailCacheLocked();
    static std::filesystem::path urlFor(const std::string& name);
    static std::optional<VideoMetadata> videoMetadata(
        const std::optional<std::filesystem::path>& video);
    static void deleteCacheFileLocked(const std::filesystem::path& url);
    static std::optional<std::vector<Thumbnail>> readCacheLocked(const std::filesystem::path& url);
    static bool writeCacheLocked(const std::vector<Thumbnail>& thumbnails,
                                 const VideoMetadata& metadata, const std::filesystem::path& url,
                                 const ImageEncoder& imageEncoder);
    static std::optional<std::vector<std::uint8_t>> encodeThumbnailImage(
        const platform::media::Image& image);
    static std::optional<platform::media::Image> decodeThumbnailImage(
        const std::vector<std::uint8_t>& data);
};

}  // namespace mirl
