/*
 * Stores a video's seek-bar previews in one binary file per name and reads them back sorted by
 * time. Operations on the files take one process-wide lock and then call the Locked helpers, which
 * expect it to be held. A file is a header with the format version and the video's size and
 * modification time, followed by records of length, time and JPEG bytes. fileIsCached compares the
 * header with the video, while read returns the pictures without that comparison, so callers ask
 * fileIsCached first if the video may have changed. Files that fail validation are deleted.
 */
#include "engine/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "foundation/cache_manager.h"
#include "foundation/lock.h"
#include "foundation/utility_directories.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/files/pending_file.h"
#include "platform/media/image_codec.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::media::Image;

// Raise this whenever the layout changes: readMetadata accepts just this value, and files with
// another one are deleted.
constexpr std::uint8_t kFormatVersion = 2;
// One byte of version, eight of video size and eight of modification time: 1 + 8 + 8 = 17.
constexpr std::int64_t kHeaderSize = 17;
// Checked on both sides, so the writer refuses a count that the reader would reject.
constexpr std::size_t kMaxRecords = 1000;
constexpr std::uint64_t kMaxImageBytes = 16'777'216;
constexpr std::int64_t kMaxFileSize = 268'435'456;
constexpr int kMaxImageSide = 8192;
// Tighter than the side limit alone: 8192 x 8192 is 67,108,864 pixels and is refused, while 8192 x
// 4096 is exactly 33,554,432 and passes.
constexpr std::int64_t kMaxImagePixels = 33'554'432;
constexpr double kJpegQuality = 0.75;
const char* const kPosixDomain = "NSPOSIXErrorDomain";

// Numbers are written and read as their bytes in memory, with no swapping, so the host's byte
// order is the file's.
static_assert(std::endian::native == std::endian::little, "the cache file is little-endian");

// Not reentrant: no operation calls a public one.
Lock& cacheLock() {
    // Built on first use, so it is ready even for a call made during static initialization.
    static Lock lock;
    return lock;
}

// Empty means the application's own services apply. setServices changes it under the cache lock.
std::optional<ThumbnailCache::Services>& overriddenServices() {
    static std::optional<ThumbnailCache::Services> services;
    return services;
}

ThumbnailCache::Services applicationServices();

// Returns a reference to the override if one is set, otherwise to the application's set, which is
// built once. A reference to the override is good only until setServices replaces it.
const ThumbnailCache::Services& services() {
    static const ThumbnailCache::Services application = applicationServices();
    return overriddenServices() ? *overriddenServices() : application;
}

void log(const std::string& message, Logger::Level level) {
    static const Logger::Subsystem subsystem = Logger::makeSubsystem("thumbcache", {"photo.stack"});
    Logger::log(message, level, subsystem);
}

// For example, error 28 gives "domain=NSPOSIXErrorDomain code=28".
std::string errnoDetails(int error) {
    return std::string("domain=") + kPosixDomain + " code=" + std::to_string(error);
}

// Sequential reads at the current offset; a read returns a value only when
// every byte of it was present, like the reads of a file handle.
class CacheFileReader {
  public:
    // Takes ownership of the descriptor and closes it on destruction. Copying is deleted because
    // two readers would close the same descriptor.
    explicit CacheFileReader(int fd) : fd_(fd) {}
    ~CacheFileReader() { ::close(fd_); }
    CacheFileReader(const CacheFileReader&) = delete;
    CacheFileReader& operator=(const CacheFileReader&) = delete;

    // Returns the file's size and leaves the position at the end, so a caller has to seek back
    // before reading.
    std::optional<std::int64_t> seekToEnd() {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) return std::nullopt;
        offset_ = end;
        return end;
    }
    bool seek(std::int64_t offset) {
        if (::lseek(fd_, offset, SEEK_SET) < 0) return false;
        offset_ = offset;
        return true;
    }
    std::int64_t offset() const { return offset_; }

    // Loops because a read may deliver fewer bytes than asked for, and repeats one interrupted by
    // a signal. End of file or an error gives false, with the offset still advanced by the bytes
    // that did arrive.
    bool readBytes(void* out, std::size_t count) {
        auto* bytes = static_cast<std::uint8_t*>(out);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::read(fd_, bytes + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        offset_ += static_cast<std::int64_t>(done);
        return done == count;
    }
    template <typename T>
    std::optional<T> read() {
        // The bytes are copied straight into the value, so T has to be a plain number whose width
        // matches the field in the file.
        T value{};
        if (!readBytes(&value, sizeof value)) return std::nullopt;
        return value;
    }

  private:
    int fd_;
    std::int64_t offset_ = 0;
};

// Expects the position at the start of the file and leaves it at the first record. The version is
// tested before the other fields, since their layout depends on it.
std::optional<ThumbnailCache::VideoMetadata> readMetadata(CacheFileReader& file) {
    const auto version = file.read<std::uint8_t>();
    if (!version || *version != kFormatVersion) return std::nullopt;
    const auto size = file.read<std::uint64_t>();
    if (!size) return std::nullopt;
    const auto modificationTime = file.read<std::int64_t>();
    if (!modificationTime) return std::nullopt;
    return ThumbnailCache::VideoMetadata{*size, *modificationTime};
}

std::unique_ptr<CacheFileReader> openForReading(const fs::path& url) {
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<CacheFileReader>(fd);
}

// Writes whole buffers, retrying short writes; returns 0 or the errno.
int writeAll(int fd, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

template <typename T>
void append(std::vector<std::uint8_t>& buffer, T value) {
    // The type of the argument decides how many bytes go into the file, so callers pass
    // fixed-width types that match the reader's.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    buffer.insert(buffer.end(), bytes, bytes + sizeof value);
}

std::vector<Thumbnail> sortedByTime(std::vector<Thumbnail> thumbnails) {
    // Stable, so pictures with the same time keep the order they came in.
    std::stable_sort(
        thumbnails.begin(), thumbnails.end(),
        [](const Thumbnail& a, const Thumbnail& b) { return a.realTime < b.realTime; });
    return thumbnails;
}

ThumbnailCache::Services applicationServices() {
    ThumbnailCache::Services app;
    app.privacyMode = [] { return Preference::boolValue(Preference::Key::incognitoMode); };
    app.cacheLimitMebibytes = [] {
        return Preference::integer(Preference::Key::maxThumbnailPreviewCacheSize);
    };
    app.folder = [] { return Utility::thumbnailCacheURL(); };
    app.folderSize = [] { return CacheManager::thumbnailCacheManager().getCacheSize(); };
    // The manager trims on the calling thread; the write must not wait for it.
    app.startTrimming = [] {
        platform::dispatch::BackgroundTasks::run(
            [] { CacheManager::thumbnailCacheManager().clearOldCache(); });
    };
    app.invalidateFolderListing = [] { CacheManager::thumbnailCacheManager().invalidate(); };
    return app;
}

}  // namespace

// Takes the lock so that the services are not swapped in the middle of a cache operation. Passing
// nullopt brings the application's own back.
void ThumbnailCache::setServices(std::optional<Services> replacement) {
    cacheLock().withLock([&] { overriddenServices() = std::move(replacement); });
}

fs::path ThumbnailCache::urlFor(const std::string& name) { return services().folder() / name; }

std::optional<ThumbnailCache::VideoMetadata> ThumbnailCache::videoMetadata(
    const std::optional<fs::path>& video) {
    if (!video) return std::nullopt;
    struct stat info {};
    if (::stat(video->c_str(), &info) != 0) return std::nullopt;
    // Whole seconds are kept, cut toward zero: a time of 12.9 s becomes 12, and -1.5 s becomes -1.
    // Reader and writer both get the value here, so the same file compares equal.
    const double seconds =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return VideoMetadata{static_cast<std::uint64_t>(info.st_size),
                         static_cast<std::int64_t>(std::trunc(seconds))};
}

bool ThumbnailCache::fileIsCached(const std::string& name, const std::optional<fs::path>& video) {
    return cacheLock().withLock([&] { return fileIsCachedLocked(name, video); });
}

bool ThumbnailCache::fileIsCachedLocked(const std::string& name,
                                        const std::optional<fs::path>& video) {
    // The video is looked at first: without its size and time there is nothing to compare, and the
    // cache file stays untouched.
    const auto metadata = videoMetadata(video);
    if (!metadata) {
        log("Cannot get video file attributes", Logger::Level::error);
        return false;
    }
    const fs::path url = urlFor(name);
    std::error_code ignored;
    if (!fs::exists(url, ignored)) return false;
    auto file = openForReading(url);
    if (!file) return false;
    const auto cached = readMetadata(*file);
    // Unreadable metadata costs the file its place on disk. Metadata that is valid but belongs to
    // another state of the video just gives false below, and the file stays until it is
    // overwritten or removed.
    if (!cached) {
        log("Invalid thumbnail cache metadata; deleting cache", Logger::Level::warning);
        // Closes the descriptor before the file is deleted.
        file.reset();
        deleteCacheFileLocked(url);
        return false;
    }
    return *cached == *metadata;
}

std::optional<std::vector<Thumbnail>> ThumbnailCache::read(const std::string& name) {
    return cacheLock().withLock([&] {
        auto result = readCacheLocked(urlFor(name));
        // A failed read may have deleted the file, so the folder listing is no longer reliable.
        if (!result) services().invalidateFolderListing();
        return result;
    });
}

void ThumbnailCache::write(const std::vector<Thumbnail>& thumbnails, const std::string& name,
                           const std::optional<fs::path>& video) {
    cacheLock().withLock([&] { writeLocked(thumbnails, name, video); });
}

void ThumbnailCache::writeLocked(const std::vector<Thumbnail>& thumbnails, const std::string& name,
                                 const std::optional<fs::path>& video) {
    const Services& app = services();
    if (app.privacyMode()) {
        log("Skipping thumbnail cache write (privacy mode)", Logger::Level::debug);
        return;
    }
    log("Writing thumbnail cache...", Logger::Level::debug);
    // The preference counts mebibytes and the folder size is compared in bytes: a setting of 500
    // gives 524,288,000. Zero or a negative setting turns writing off.
    const std::int64_t limit = app.cacheLimitMebibytes() * 1'048'576;
    if (limit <= 0) return;
    // Trimming is only started here; this write goes ahead even when the folder is over its limit.
    if (limit < app.folderSize()) app.startTrimming();
    const auto metadata = videoMetadata(video);
    if (!metadata) {
        log("Cannot get video file attributes", Logger::Level::error);
        return;
    }
    // The null encoder selects encodeThumbnailImage. The listing is refreshed only after a
    // successful commit, since a failed write puts no new file in the folder.
    if (writeCacheLocked(thumbnails, *metadata, urlFor(name), nullptr)) {
        app.invalidateFolderListing();
        log("Finished writing thumbnail cache.", Logger::Level::debug);
    }
}

void ThumbnailCache::remove(const std::string& name) {
    cacheLock().withLock([&] { removeLocked(name); });
}

void ThumbnailCache::removeLocked(const std::string& name) {
    const fs::path url = urlFor(name);
    std::error_code error;
    // A name without a file is not an error and leaves the listing as it is.
    if (!fs::exists(url, error)) return;
    if (fs::remove(url, error)) {
        services().invalidateFolderListing();
    } else {
        log("Failed to remove thumbnail cache domain=" + std::string(kPosixDomain) +
                " code=" + std::to_string(error.value()),
            Logger::Level::warning);
    }
}

void ThumbnailCache::clearThumbnailCache() {
    cacheLock().withLock([&] { clearThumbnailCacheLocked(); });
}

void ThumbnailCache::clearThumbnailCacheLocked() {
    const fs::path folder = services().folder();
    std::error_code error;
    if (fs::exists(folder, error)) {
        fs::remove_all(folder, error);
        if (error) {
            log("Failed to clear thumbnail cache domain=" + std::string(kPosixDomain) +
                    " code=" + std::to_string(error.value()),
                Logger::Level::error);
        }
    }
    // The folder is put back after removal, and the listing is dropped even if removal failed,
    // because some files may already be gone.
    Utility::createDirIfNotExist(folder);
    services().invalidateFolderListing();
}

// Failure to delete is ignored, as the caller already treats the file as not cached.
void ThumbnailCache::deleteCacheFileLocked(const fs::path& url) {
    std::error_code ignored;
    fs::remove(url, ignored);
    services().invalidateFolderListing();
}

// Checks the file's size, header and records in turn and gives up on the first fault, so the
// caller gets the complete set or nothing. Lengths are checked against the bytes left before
// memory is sized from them, which keeps a damaged length from causing a huge allocation.
std::optional<std::vector<Thumbnail>> ThumbnailCache::readCacheLocked(const fs::path& url) {
    log("Reading thumbnail cache...", Logger::Level::debug);
    auto file = openForReading(url);
    if (!file) {
        log("Cannot open thumbnail cache", Logger::Level::error);
        return std::nullopt;
    }
    // Closes and deletes the file, then returns nullopt. The reader is gone afterwards, so each
    // use has to return at once.
    const auto reject = [&](const char* reason) -> std::optional<std::vector<Thumbnail>> {
        log(std::string("Invalid thumbnail cache (") + reason + "); deleting cache",
            Logger::Level::warning);
        file.reset();
        std::error_code ignored;
        fs::remove(url, ignored);
        return std::nullopt;
    };

    const auto fileSize = file->seekToEnd();
    // A file of exactly 17 bytes passes here with a header and no records, and is turned away as
    // empty after the loop.
    if (!fileSize || *fileSize < kHeaderSize || *fileSize > kMaxFileSize) {
        return reject("invalid file size");
    }
    if (!file->seek(0) || !readMetadata(*file)) return reject("unsupported or truncated metadata");

    std::vector<Thumbnail> thumbnails;
    thumbnails.reserve(101);
    std::vector<std::uint8_t> imageBytes;
    while (file->offset() < *fileSize) {
        if (thumbnails.size() >= kMaxRecords) return reject("too many records");
        // The smallest record is 17 bytes: 8 of length, 8 of time and at least one of image.
        if (*fileSize - file->offset() < 17) return reject("invalid record header");
        const auto length = file->read<std::int64_t>();
        // The length counts the time and the image but not itself. A 5,000-byte JPEG is stored
        // with length 5,008.
        if (!length || *length < 8) return reject("invalid record header");
        if (*fileSize - file->offset() < *length) return reject("record exceeds file bounds");
        // One comparison checks both ends. Length 8 means no image; 8 - 9 is -1, which becomes a
        // huge unsigned value and is rejected. The largest image gives 16,777,224 - 9 =
        // 16,777,215, just under the limit.
        if (static_cast<std::uint64_t>(*length - 9) >= kMaxImageBytes) {
            return reject("invalid record payload");
        }
        const auto realTime = file->read<double>();
        if (!realTime || !std::isfinite(*realTime) || *realTime < 0) {
            return reject("invalid record payload");
        }
        // Eight bytes of the length were the time just read; the rest is the image. The buffer is
        // reused from record to record.
        imageBytes.resize(static_cast<std::size_t>(*length - 8));
        if (!file->readBytes(imageBytes.data(), imageBytes.size())) {
            return reject("invalid image data");
        }
        auto image = decodeThumbnailImage(imageBytes);
        if (!image) return reject("invalid image data");
        thumbnails.push_back(Thumbnail{*realTime, std::move(*image)});
    }
    if (thumbnails.empty()) return reject("empty cache");
    thumbnails = sortedByTime(std::move(thumbnails));
    log("Finished reading thumbnail cache, " + std::to_string(thumbnails.size()) + " in total",
        Logger::Level::debug);
    return thumbnails;
}

// Builds the whole file under a pending name and commits it last, so an early return leaves the
// file at url as it was. An encoder passed in replaces the built-in JPEG encoding.
bool ThumbnailCache::writeCacheLocked(const std::vector<Thumbnail>& thumbnails,
                                      const VideoMetadata& metadata, const fs::path& url,
                                      const ImageEncoder& imageEncoder) {
    if (thumbnails.empty() || thumbnails.size() > kMaxRecords) {
        log("Refusing to write invalid thumbnail count " + std::to_string(thumbnails.size()),
            Logger::Level::error);
        return false;
    }
    const fs::path folder = url.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        log("Cannot create thumbnail cache directory " + errnoDetails(error.value()),
            Logger::Level::error);
        return false;
    }
    // Unnamed until the commit, so a crash mid-write leaves nothing behind.
    std::optional<platform::files::PendingFile> file;
    try {
        file.emplace(url, 0644);
    } catch (const std::system_error&) {
        log("Cannot create temporary thumbnail cache file", Logger::Level::error);
        return false;
    }
    const int fd = file->descriptor();
    const auto failCommit = [&](int errorCode) {
        log("Cannot commit thumbnail cache " + errnoDetails(errorCode), Logger::Level::error);
        return false;
    };

    std::vector<std::uint8_t> buffer;
    append(buffer, kFormatVersion);
    append(buffer, metadata.size);
    append(buffer, metadata.modificationTime);
    // Sorted here as well as on reading, so the records lie in time order on disk.
    for (const Thumbnail& thumbnail : sortedByTime(thumbnails)) {
        // One bad time abandons the whole write, since the reader would reject and delete a file
        // containing it.
        if (!std::isfinite(thumbnail.realTime) || thumbnail.realTime < 0) {
            log("Cannot cache thumbnail with invalid timestamp", Logger::Level::error);
            return false;
        }
        const auto jpeg = imageEncoder ? imageEncoder(thumbnail.cgImage)
                                       : encodeThumbnailImage(thumbnail.cgImage);
        if (!jpeg || jpeg->empty() || jpeg->size() > kMaxImageBytes) {
            log("Cannot generate bounded jpeg data", Logger::Level::error);
            return false;
        }
        // Cast to the signed 64-bit type the reader expects; the added 8 covers the time that
        // follows.
        append(buffer, static_cast<std::int64_t>(jpeg->size() + 8));
        append(buffer, thumbnail.realTime);
        buffer.insert(buffer.end(), jpeg->begin(), jpeg->end());
        // Written out whenever 1 MiB or more has gathered, so memory holds about that much plus
        // one picture rather than the whole file.
        if (buffer.size() >= (1u << 20)) {
            if (const int rc = writeAll(fd, buffer.data(), buffer.size())) return failCommit(rc);
            buffer.clear();
        }
    }
    // Writes what is left since the last flush. An empty buffer is fine, as writeAll then returns
    // 0 without writing.
    if (const int rc = writeAll(fd, buffer.data(), buffer.size())) return failCommit(rc);

    // An existing file is replaced in one step; a new one is linked in only
    // while the name is still free, so a concurrent writer is never clobbered.
    const bool exists = fs::exists(url, error);
    try {
        file->commit(exists ? platform::files::CommitMode::replacing
                            : platform::files::CommitMode::exclusive);
    } catch (const std::system_error& failure) {
        return failCommit(failure.code().value());
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ThumbnailCache::encodeThumbnailImage(const Image& image) {
    return platform::media::ImageCodec::encodeJpeg(image, kJpegQuality);
}

std::optional<Image> ThumbnailCache::decodeThumbnailImage(const std::vector<std::uint8_t>& data) {
    // The size is taken from the JPEG data before decoding, so an oversized picture is refused
    // before its pixels are unpacked. The product is computed in 64 bits.
    const auto size = platform::media::ImageCodec::jpegPixelSize(data);
    if (!size || size->width < 1 || size->width > kMaxImageSide || size->height < 1 ||
        size->height > kMaxImageSide ||
        static_cast<std::int64_t>(size->width) * size->height > kMaxImagePixels) {
        return std::nullopt;
    }
    return platform::media::ImageCodec::decodeJpeg(data);
}

}  // namespace mirl
