#pragma once
// Internal to platform/media (FFmpeg types are allowed here, never in the
// public headers): what an asset was made from, and how any reader of the
// asset (player item, image generator, asset reader, probe) opens its own
// AVFormatContext on it. Every open gets its own demuxer and its own I/O
// state, so readers never disturb each other.
extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/media/asset_options.h"
#include "platform/media/media_error.h"
#include "platform/media/media_types.h"
#include "platform/media/resource_loader_delegate.h"

namespace mirl::platform::media {

// Standard input is the pipe of "stdin:-"; standard input redirected from a
// file is read as that local file.
enum class SourceKind { localFile, network, customScheme, standardInput };

class StandardInput;

// An open descriptor of a local file. Opened once when the asset is made, so
// the asset keeps reading that file after its path is renamed or unlinked.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }
    int64_t size() const;

  private:
    int fd_;
};

struct SourceOrigin {
    std::string url;
    SourceKind kind = SourceKind::localFile;
    AssetOptions options;
    // Local files.
    std::string path;
    std::shared_ptr<const FileHandle> file;
    // Standard input that is a pipe.
    std::shared_ptr<StandardInput> standardInput;
    // Custom-scheme URLs: the delegate is not owned.
    std::weak_ptr<ResourceLoaderDelegate> loader;
    Executor loaderExecutor;
    // Serialises delegate calls when there is no executor.
    std::shared_ptr<std::mutex> loaderLock = std::make_shared<std::mutex>();
    // Set when the URL is refused or the file cannot be opened: every load
    // and every open fails with it.
    std::optional<MediaError> refusal;

    // Protocols FFmpeg may open for this source, decided before anything
    // reaches FFmpeg: local files "file" only; network sources the HTTP
    // family (HLS segments and keys included) and never "file"; custom
    // schemes and standard input nothing at all (their bytes come from the
    // delegate or the pipe only).
    std::string protocolWhitelist() const;

    // Classifies the URL and, for a local file, opens it. "stdin:-" (or "-")
    // names the process's standard input. Never throws: a refused URL is recorded
    // in `refusal`.
    static std::shared_ptr<const SourceOrigin> make(
        const std::string& url, AssetOptions options,
        std::weak_ptr<ResourceLoaderDelegate> loader = {}, Executor loaderExecutor = {});
};

class ByteSource;

class FfmpegSource {
  public:
    // Opens the container and, unless told not to, reads the stream
    // parameters. Throws MediaError (kind cancelled when interrupted).
    // `cancel`, when given, interrupts the open and every later read once it
    // becomes true (it must outlive the source).
    static std::unique_ptr<FfmpegSource> open(std::shared_ptr<const SourceOrigin> origin,
                                              bool findStreamInfo = true,
                                              const std::atomic<bool>* cancel = nullptr);
    ~FfmpegSource();
    FfmpegSource(const FfmpegSource&) = delete;
    FfmpegSource& operator=(const FfmpegSource&) = delete;

    AVFormatContext* context() const { return format_; }
    const SourceOrigin& origin() const { return *origin_; }

    // From any thread: every blocking read returns AVERROR_EXIT until
    // clearInterrupt().
    void interrupt();
    void clearInterrupt();
    bool isInterrupted() const;
    // Custom schemes: withdraws the outstanding resource-loader requests
    // (reported to the delegate as cancelled). Called on seeks.
    void withdrawRequests();

    // Bytes that came in through this source so far.
    int64_t bytesRead() const;
    // Turns a failing FFmpeg call into the error to report, preferring the
    // cause the I/O layer saw (a resource-loader error, an HTTP status).
    MediaError errorFor(int averror, const std::string& what) const;

  private:
    FfmpegSource() = default;
    static int interruptCallback(void* opaque);
    void startLoadDeadline(double seconds);
    bool loadTimedOut() const;
    // Opens a network source's bytes and names their format; throws when
    // they match none well enough to be taken for media.
    const AVInputFormat* probeNetworkInput(const std::string& url, AVDictionary* options);
    // The demuxer's opening of a nested address (an HLS variant, segment or
    // key); while loading, a playlist opened again and again is a loop.
    static int openNested(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                          AVDictionary** options);
    // Counts a playlist opened while loading; false when it loops or the
    // playlists never end.
    bool admitPlaylist(const std::string& url);

    std::shared_ptr<const SourceOrigin> origin_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    // A network source's own connection, opened to probe it.
    AVIOContext* networkIO_ = nullptr;
    // Until the source is open; later reads have only the stall timeout.
    std::atomic<std::chrono::steady_clock::time_point> loadDeadline_{
        std::chrono::steady_clock::time_point::max()};
    std::unique_ptr<ByteSource> bytes_;
    int (*defaultOpenNested_)(AVFormatContext*, AVIOContext**, const char*, int,
                              AVDictionary**) = nullptr;
    // Playlists opened while loading, by address; touched only by the
    // demuxer on the thread that opens the source.
    std::map<std::string, int> playlistOpens_;
    int playlistOpenCount_ = 0;
    std::optional<MediaError::Kind> playlistFault_;
    std::atomic<bool> interrupted_{false};
    const std::atomic<bool>* cancel_ = nullptr;
};

// The demuxer a MIME type forces ("video/mp2t" → mpegts), or null.
const AVInputFormat* inputFormatForMIMEType(const std::string& mime);

}  // namespace mirl::platform::media
