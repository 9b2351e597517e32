#pragma once
// A media resource: a local file, an HTTP(S)/HLS URL, or a custom-scheme URL
// whose bytes come only from a resource-loader delegate. Properties load
// asynchronously and may fail; handlers run once, on a thread of the layer
// (post them to the main queue). Thread-safe.
//
// The asset owns the threads its loads run on: destroying it cancels a load
// in progress (its handlers get the cancellation error) and waits for them,
// so none outlives it; destroyed by a handler on one of them, it hands that
// one to the ThreadReaper. Keep the asset alive while its answer is wanted.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/asset_options.h"
#include "platform/media/asset_track.h"
#include "platform/media/media_error.h"
#include "platform/media/media_selection_group.h"
#include "platform/media/media_time.h"
#include "platform/media/resource_loader_delegate.h"

namespace mirl::platform::media {

struct SourceOrigin;

// Everything one pass over the container learns.
struct AssetInfo {
    // Indefinite for live streams.
    MediaTime duration;
    std::vector<AssetTrack> tracks;
    std::optional<MediaSelectionGroup> audibleGroup;
    std::optional<MediaSelectionGroup> legibleGroup;
    // Container metadata ("title", "artist", ...), keys lower-cased.
    std::map<std::string, std::string> metadata;
    // Demuxer short name ("mov,mp4,m4a,3gp,3g2,mj2", "hls", "mpegts").
    std::string formatName;

    std::vector<AssetTrack> tracksOfType(MediaType type) const;
    const AssetTrack* track(int32_t trackId) const;
};

class Asset : public std::enable_shared_from_this<Asset> {
  public:
    ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    // A URL text ("file:///…", "https://…") or a plain path; "stdin:-" and
    // "-" are the process's standard input. An unknown scheme gives an asset
    // whose every load fails with unsupportedURL.
    static std::shared_ptr<Asset> make(const std::string& url, AssetOptions options = {});
    // A custom-scheme asset. The delegate is held weakly (its owner keeps it
    // alive while the asset may read) and is called through the executor
    // when one is given.
    static std::shared_ptr<Asset> makeWithResourceLoader(
        const std::string& url, AssetOptions options,
        std::weak_ptr<ResourceLoaderDelegate> delegate, Executor delegateExecutor = {});

    // An asset whose properties are already known (or whose load failed):
    // its loads complete with them and nothing is opened. For previews and
    // for tests of the layer's users.
    static std::shared_ptr<Asset> makeDescribed(const std::string& url, AssetInfo info,
                                                std::optional<MediaError> error = std::nullopt);

    const std::string& url() const;
    const AssetOptions& options() const;

    template <typename T>
    using Handler = std::function<void(std::optional<T> value, std::optional<MediaError> error)>;

    using InfoHandler = std::function<void(const AssetInfo&, const std::optional<MediaError>&)>;
    // All properties at once (the other loads share its single pass).
    void loadInfo(InfoHandler handler);
    void loadDuration(Handler<MediaTime> handler);
    void loadTracks(MediaType type, Handler<std::vector<AssetTrack>> handler);
    // No group (value absent, no error) when the asset has fewer than one
    // option for the characteristic.
    void loadMediaSelectionGroup(MediaCharacteristic characteristic,
                                 Handler<MediaSelectionGroup> handler);
    void loadMetadata(Handler<std::map<std::string, std::string>> handler);

    // Blocks the calling thread until the properties are loaded. For tools
    // and tests; never on the main thread of the application.
    std::pair<AssetInfo, std::optional<MediaError>> loadInfoSynchronously();

    // Calls the handler with the properties when they are loaded already
    // (successfully); otherwise does nothing. Never starts a load.
    void peekInfo(const std::function<void(const AssetInfo&)>& handler);

    // Internal to the layer: how readers open their own demuxer.
    std::shared_ptr<const SourceOrigin> sourceOrigin() const { return origin_; }

  private:
    explicit Asset(std::shared_ptr<const SourceOrigin> origin);
    void runProbe();
    void failProbe(const MediaError& error);
    // Throws std::system_error when no thread can be started.
    void startWorker(std::function<void()> work);

    std::shared_ptr<const SourceOrigin> origin_;
    std::mutex mutex_;
    bool probing_ = false;
    bool probed_ = false;
    AssetInfo info_;
    std::optional<MediaError> error_;
    std::vector<InfoHandler> waiting_;
    std::atomic<bool> cancelled_{false};
    // Every thread a load started, finished or not; joined on destruction.
    std::vector<std::thread> workers_;
};

}  // namespace mirl::platform::media
