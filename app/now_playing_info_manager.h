#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/now_playing_artwork_loader.h"
#include "app/now_playing_center.h"
#include "app/now_playing_target.h"
#include "foundation/logger.h"
#include "foundation/notification_center.h"

namespace mirl {

// Keeps the application's media-controls entry in step with the last
// active player: publishes its title, times, rate, state and artwork while
// it plays or is paused, moves the entry from file to file, withdraws it
// when the player stops, and switches the remote commands on and off with
// it. Main thread only.
//
// Artwork: the file's front cover (searched off the main thread), else the
// desktop's thumbnail of the file, else the seek bar's thumbnail at 60 s.
// Every result carries the ticket that was current when its work started
// and is dropped once the ticket has moved on.
class NowPlayingInfoManager {
  public:
    using TargetProvider = std::function<NowPlayingTarget&()>;

    // Ranked by preference.
    enum class ArtworkKind : std::uint8_t { none, oscThumbnail, qlThumbnail, frontCover };
    static std::string description(ArtworkKind kind);
    // True when `kind` ranks strictly below `other`.
    static bool need(ArtworkKind kind, ArtworkKind other) { return kind < other; }

    // Where the searches run; the answers arrive on the main queue. The
    // application uses the background workers; tests answer by hand.
    struct ArtworkSearches {
        std::function<void(const std::string& url, std::vector<NowPlayingArtworkTrack> tracks,
                           std::shared_ptr<std::atomic<bool>> cancelled,
                           std::function<void(NowPlayingArtworkLoadResult)> done)>
            frontCover;
        std::function<void(const std::string& url, std::function<void(std::optional<QImage>)> done)>
            desktopThumbnail;
        // Scaling and PNG-encoding a found picture takes tens of
        // milliseconds, too long for the main thread while a file starts.
        // Searches answered by hand may leave it out: the artwork is then
        // made at once. Once `cancelled` is set the render stops and `done`
        // is not called.
        std::function<void(QImage image, std::shared_ptr<std::atomic<bool>> cancelled,
                           std::function<void(std::shared_ptr<const NowPlayingArtwork>)> done)>
            render;
        static ArtworkSearches background();
    };

    static constexpr int artworkQLGenerationMaxRetries = 3;
    static constexpr double oscThumbnailPosition = 60.0;

    static NowPlayingInfoManager& shared();

    // Without a player nothing is ever published, and the artwork work
    // under way is stopped: nobody will see its result.
    void setTargetProvider(TargetProvider provider);
    void setCenter(NowPlayingCenter* center) { center_ = center; }

    // Refreshes the entry, or withdraws it. With titles the title fields
    // are written anew and the entry may move to another file.
    void updateInfo(bool withTitle);

    bool isActive() const { return isActive_; }
    const std::optional<std::string>& url() const { return url_; }
    ArtworkKind artworkKind() const { return artworkKind_; }

    // On a change of the player's track list: cover pictures the engine
    // reports late get a new artwork attempt.
    void trackListDidChange();

    // Forgets the entry and the artwork state; for tests.
    void resetForTesting(ArtworkSearches searches = ArtworkSearches::background());

  private:
    NowPlayingInfoManager();
    void withdraw();
    bool stillNeedsFrontCover() const { return need(artworkKind_, ArtworkKind::frontCover); }
    bool hasActivePlayer(const std::string& url);
    void discardArtwork(const std::string& url);
    void cancelArtworkWork();
    void updateArtwork(const NowPlayingTarget::Snapshot& player, const std::string& url);
    void artworkUpdateComplete();
    void frontCoverLoadCompleted(const std::string& url, int ticket,
                                 NowPlayingArtworkLoadResult result);
    void generateQLThumbnail(const std::string& url, int ticket);
    void qlThumbnailGenerationCompleted(const std::string& url, int ticket,
                                        std::optional<QImage> image);
    void useOSCThumbnail(const std::string& url);
    void foundArtwork(const std::string& url, const QImage& image, ArtworkKind kind);
    void installArtwork(std::shared_ptr<const NowPlayingArtwork> artwork);
    static void logArtworkLoadMessage(const NowPlayingArtworkLoadResult::Message& message);
    static void log(const std::string& message, Logger::Level level);
    static void log(const std::string& message, const std::string& url, Logger::Level level);

    TargetProvider target_;
    NowPlayingCenter* center_ = &NowPlayingCenter::defaultCenter();
    bool isActive_ = false;
    std::optional<std::string> url_;
    // The kind of media the title fields were last written for.
    std::optional<NowPlayingTarget::MediaKind> titledKind_;

    ArtworkSearches searches_ = ArtworkSearches::background();
    ArtworkKind artworkKind_ = ArtworkKind::none;
    std::size_t artworkLastTrackCount_ = 0;
    int artworkQLGenerationRetries_ = 0;
    int artworkTicket_ = 0;
    // Counts the pictures handed to the renderer; only the latest is shown.
    int artworkRenderTicket_ = 0;
    bool artworkUpdateInProgress_ = false;
    bool artworkUpdatePending_ = false;
    // Set to cancel the running front-cover search.
    std::shared_ptr<std::atomic<bool>> artworkLoadTask_;
    // Set to stop the latest render.
    std::shared_ptr<std::atomic<bool>> artworkRenderTask_;
    std::unique_ptr<NotificationObserverToken> trackListObserver_;
};

}  // namespace mirl
