/*
 * Moves thumbnail work off the calling thread and brings results back through the main queue.
 * Reading and generating run on one queue, writing and removing on the other, so a long generation
 * does not hold up cache writes. The volume and cache checks instead answer directly on the
 * caller's thread. No queued job touches this object: each carries copies of what it needs.
 */
#include "player/engine_thumbnails.h"

#include <sys/vfs.h>

#include <memory>

#include "engine/thumbnail_cache.h"
#include "engine/thumbnail_strip_generator.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

using platform::dispatch::MainQueue;

// Has three answers: false for a listed network type, true for a type not listed, and nothing when
// the path cannot be examined or its type does not tell.
std::optional<bool> EngineThumbnails::volumeIsLocal(const std::string& filePath) {
    struct statfs info {};
    if (::statfs(filePath.c_str(), &info) != 0) return std::nullopt;
    // Network file systems by their magic numbers; FUSE says nothing about
    // where its files live.
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x73757245:  // Coda
        case 0x5346414F:  // AFS
        case 0x564C:      // NCP
        case 0x01021997:  // 9P
        case 0x19830326:  // Ceph
            return false;
        case 0x65735546:  // FUSE
            return std::nullopt;
        default:
            return true;
    }
}

bool EngineThumbnails::fileIsCached(const std::string& name, const std::string& videoPath) {
    return ThumbnailCache::fileIsCached(name, std::filesystem::path(videoPath));
}

void EngineThumbnails::read(const std::string& name,
                            std::function<void(std::optional<Strip>)> completion) {
    thumbnailQueue_.async([name, completion = std::move(completion)] {
        // The strip sits behind a shared pointer so that the const lambda below can still move it
        // out; captured by value it would be copied.
        auto strip = std::make_shared<std::optional<Strip>>(ThumbnailCache::read(name));
        MainQueue::post([strip, completion] { completion(std::move(*strip)); });
    });
}

void EngineThumbnails::generate(const std::string& url, int thumbWidth,
                                std::function<void(double)> onProgress,
                                std::function<void(std::optional<Strip>)> completion,
                                std::stop_token stop) {
    thumbnailQueue_.async([=] {
        const auto report = [onProgress](double fraction) {
            MainQueue::post([onProgress, fraction] { onProgress(fraction); });
        };
        auto strip = std::make_shared<std::optional<Strip>>(
            ThumbnailStripGenerator::generate(url, thumbWidth, report, stop));
        // Posted after generate returns, so progress posted during it is queued ahead of the
        // result.
        MainQueue::post([strip, completion] { completion(std::move(*strip)); });
    });
}

void EngineThumbnails::write(const Strip& strip, const std::string& name,
                             const std::string& videoPath) {
    cacheWriteQueue_.async([strip, name, videoPath] {
        ThumbnailCache::write(strip, name, std::filesystem::path(videoPath));
    });
}

void EngineThumbnails::remove(const std::string& name) {
    // Behind any write still queued for the name, so the removal sticks.
    cacheWriteQueue_.async([name] { ThumbnailCache::remove(name); });
}

}  // namespace mirl
