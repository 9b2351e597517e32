#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/playback_engine.h"
#include "engine/subtitle_overlay.h"
#include "live-captions/live_caption_engine.h"
#include "network-media/handoff_http_resource_loader.h"
#include "network-media/handoff_loopback_server.h"
#include "platform/dispatch/generation.h"
#include "platform/media/playback_activity.h"
#include "platform/media/player.h"
#include "platform/media/player_item.h"
#include "subtitles/subtitle_auto_loader.h"
#include "subtitles/subtitle_support.h"

namespace mirl {

class EncryptedMediaResourceLoader;
class LocalMPEGTSResourceLoader;

// The playback engine of one player window around one media-layer player:
// the generation-counted load pipeline, the observation of the current item,
// seeking, pausing and the rate. Main thread only; made with create() so
// that the work it queues can hold it weakly. Every asynchronous step
// carries the load generation it started with and does nothing once a newer
// load, reload or stop raised it.
class AVPlayerEngine final : public PlaybackEngine,
                             public LiveCaptionEngineDelegate,
                             public std::enable_shared_from_this<AVPlayerEngine> {
  public:
    static std::shared_ptr<AVPlayerEngine> create(
        platform::media::PlayerAudio audio = platform::media::PlayerAudio::automatic);
    // An engine around the given player (a test double, for instance).
    static std::shared_ptr<AVPlayerEngine> create(std::unique_ptr<platform::media::Player> player);
    ~AVPlayerEngine() override;
    AVPlayerEngine(const AVPlayerEngine&) = delete;
    AVPlayerEngine& operator=(const AVPlayerEngine&) = delete;

    platform::media::Player& avPlayer() { return *avPlayer_; }
    std::shared_ptr<platform::media::PlayerItem> currentItem() const { return currentItem_; }
    const std::optional<AVMediaSource>& currentMedia() const { return currentMedia_; }
    std::int64_t loadGeneration() const {
        return static_cast<std::int64_t>(loadGeneration_.current());
    }
    bool isSeeking() const { return isSeeking_; }
    bool userWantsPlayback() const override { return userWantsPlayback_; }
    bool isPaused() const { return isPausedFlag_; }

    // Starts the given item (none: the current one) when the user wants
    // playback and it is ready.
    void ensurePlaybackIfNeeded(const std::shared_ptr<platform::media::PlayerItem>& item);

    // The overlay external subtitles are drawn on. The engine starts with
    // one that draws nothing; the host with a video view puts its own in.
    void setExternalSubtitleOverlay(std::shared_ptr<SubtitleOverlay> overlay) override;
    SubtitleOverlay& externalSubtitleOverlay() { return *externalSubtitleOverlay_; }
    const std::optional<std::string>& activeExternalSubtitlePath() const {
        return activeExternalSubtitlePath_;
    }
    const std::vector<std::string>& externalSubtitlePaths() const { return externalSubtitlePaths_; }
    double videoFrameRate() const { return videoFrameRate_; }

    // The engine as a client of the automatic subtitle loader: active while
    // there is an item; the media's title and URL; attaching a found file
    // adds it and shows subtitles.
    bool subtitleAutoLoadIsActive() const { return currentItem_ != nullptr; }
    SubtitleMediaContext subtitleMediaContext() const;
    void subtitleAutoLoadAttach(const std::string& fileURL);

    // A track-list entry with the nine keys every entry has, in their order.
    static TrackEntry trackDict(std::int64_t id, const std::string& type, const std::string& title,
                                const std::string& lang, bool selected, bool external);

    // Loader choice and encrypted media.
    // A local file named .mp4, .m4v or .mov that holds an MPEG-2 transport
    // stream (the media layer would not read it as one by its name).
    static bool isMislabeledLocalMPEGTS(const MediaURL& url);
    // A URL for a media string: a path becomes a file URL, a text with
    // "://" is parsed (escaped once if it needs to be). None when no URL can
    // be made of it.
    static std::optional<MediaURL> makeURL(const std::string& path);
    // Files are told apart only by their resolved, standardised path.
    static std::string localMediaKey(const MediaURL& url);
    static std::string encryptedMediaKey(const MediaURL& url) { return localMediaKey(url); }
    const std::shared_ptr<EncryptedMediaResourceLoader>& encryptedMediaLoader() const {
        return encryptedMediaLoader_;
    }
    std::size_t localMPEGTSLoaderCount() const { return localMPEGTSLoaders_.size(); }
    // The options every asset of a load is made with, fixed when it starts.
    platform::media::AssetOptions makeAssetOptions() const;

    // PlaybackEngine.
    void setDelegate(std::weak_ptr<AVPlayerEngineDelegate> delegate) override;
    void load(const std::string& path, bool autoPlay, std::optional<bool> wantsPlayback,
              std::optional<std::string> handoffAudioURL) override;
    void load(const MediaURL& url, bool autoPlay, std::optional<bool> wantsPlayback,
              std::optional<std::string> handoffAudioURL) override;
    void attachExternalAudio(const std::string& url) override;
    std::optional<std::string> attachedAudioURL() const override { return attachedAudioURL_; }
    void stop() override;
    void shutdown() override;
    std::optional<std::string> currentPath() const override;
    std::optional<std::string> metadataValue(const std::string& key) const override;
    bool isIdle() const override { return isIdle_; }
    bool eofReached() const override { return eofReached_; }
    std::optional<std::string> loadFailureReason() const override { return loadFailureReason_; }

    void seek(double time, bool exact, std::function<void()> completion) override;
    void seek(double value, PlaybackSeekMode mode) override;
    using PlaybackEngine::seek;
    void frameStep(bool backward) override;
    void setPaused(bool paused) override;
    void setNextItemPaused(bool paused) override;
    bool isPausedFlag() const override { return isPausedFlag_; }
    float playbackRate() const override { return playbackRate_; }
    float rate() const override { return playbackRate_; }
    void setRate(float rate) override;
    void ensurePlaybackIfNeeded() override { ensurePlaybackIfNeeded(nullptr); }
    double currentTime() const override;
    double duration() const override;
    std::string loopFile() const override { return loopFile_; }
    void setLoopFile(const std::string& value) override { loopFile_ = value; }

    bool isMuted() const override { return avPlayer_->isMuted(); }
    void setMuted(bool muted) override;
    double audioDelay() const override { return avPlayer_->audioDelay(); }
    void setAudioDelay(double seconds) override { avPlayer_->setAudioDelay(seconds); }
    float volume() const override { return avPlayer_->volume(); }
    void setVolume(float volume) override;

    void toggleABLoop() override;
    void setABLoopA(double seconds) override;
    void setABLoopB(double seconds) override;
    double abLoopA() const override { return abLoopA_; }
    double abLoopB() const override { return abLoopB_; }
    std::int64_t abLoopState() const override { return abLoopState_; }

    std::vector<TrackEntry> trackList() const override { return trackList_; }
    void selectTrack(std::int64_t id, const std::string& type) override;
    void cycleTrack(const std::string& type, int direction) override;
    std::int64_t selectedVid() const override { return selectedVid_; }
    std::int64_t selectedAid() const override { return selectedAid_; }
    std::int64_t selectedSid() const override { return selectedSid_; }
    std::int64_t selectedSecondSid() const override { return selectedSecondSid_; }
    std::int64_t videoWidth() const override { return videoWidth_; }
    std::int64_t videoHeight() const override { return videoHeight_; }
    void setVideoAspectOverride(double aspect) override;
    double videoAspectOverride() const override { return avPlayer_->videoAspectOverride(); }
    std::int64_t videoDisplayWidth() const override;
    std::int64_t droppedFrameCount() const override;
    std::vector<std::map<std::string, std::any>> audioDevices() const override {
        return audioDevices_;
    }
    void setAudioDevice(const std::string& name) override;

    std::int32_t addExternalSubtitle(const std::string& path) override;
    void removeExternalSubtitle(const std::string& path) override;
    std::int32_t reloadExternalSubtitle(const std::string& path) override;
    bool stepSubtitle(std::int64_t by) override;
    bool seekToCurrentSubtitle() override;
    void setSubVisibility(bool visible) override;
    bool subVisible() const override { return subVisible_; }
    bool secondSubVisible() const override { return secondSubVisible_; }
    void setSecondSubVisible(bool visible) override { secondSubVisible_ = visible; }
    void setSubDelay(double seconds, bool forPrimary) override;
    void setSubPos(double position, bool forPrimary) override;
    double subDelay() const override { return subDelay_; }
    double secondarySubDelay() const override { return secondarySubDelay_; }
    double subPos() const override { return subPos_; }
    double secondarySubPos() const override { return secondarySubPos_; }
    double subScale() const override { return subScale_; }
    void setSubScale(double scale) override { subScale_ = scale; }
    SubtitleStyle subtitleStyle() const override { return subtitleStyle_; }
    void setSubtitleStyle(const SubtitleStyle& style) override;
    void setSubtitleEncoding(const std::string& encoding) override;
    void refreshExternalSubtitleOverlay(std::optional<CGRect> bounds) override;
    // The picture of media time `pictureTime` is about to be painted: the
    // overlay changes to its cue now, so that the text comes and goes with
    // the first picture whose time span holds the cue's start or end, and
    // not at the next heartbeat. Main thread.
    void pictureWillShow(double pictureTime);
    // Whether the overlay shows the cues of the media's chosen text track.
    bool showsEmbeddedSubtitles() const;
    // The time subtitles are shown for: the picture's on screen while the
    // pictures follow the clock, else the clock's.
    double subtitleTime() const;
    // What the overlay holds while it shows the media's own text track.
    static constexpr const char* embeddedSubtitleLabel = "embedded-subtitle";
    // Whether an external subtitle of a supported kind is active or known
    // (live captions give way to it).
    bool hasSupportedExternalSubtitle() const;

    std::int64_t cacheBufferingState() const override { return cacheBufferingState_; }
    std::int64_t cacheTimeSeconds() const override { return cacheTimeSeconds_; }
    bool pausedForCache() const override { return pausedForCache_; }
    std::map<std::string, std::any> demuxerCacheState() const override;

    std::optional<std::string> referrer() const override { return referrer_; }
    void setReferrer(std::optional<std::string> referrer) override {
        referrer_ = std::move(referrer);
    }
    std::optional<std::string> userAgent() const override { return userAgent_; }
    void setUserAgent(std::optional<std::string> agent) override { userAgent_ = std::move(agent); }
    std::map<std::string, std::string> httpHeaders() const override { return httpHeaders_; }
    void setHTTPHeader(const std::string& name, const std::string& value) override {
        httpHeaders_[name] = value;
    }
    void setForcedTitle(std::optional<std::string> title) override {
        forcedTitle_ = std::move(title);
    }
    void applyWebHandoff(std::optional<std::string> referer,
                         std::optional<std::string> userAgent) override;
    void clearWebHandoffContext() override;

    void prepareEncryptedMedia(std::shared_ptr<EncryptedMediaReader> reader,
                               const MediaURL& url) override;
    bool hasPreparedEncryptedMedia(const MediaURL& url) override;
    void clearPreparedEncryptedMediaReaders() override { preparedEncryptedMediaReaders_.clear(); }
    std::shared_ptr<EncryptedMediaReader> authenticatedReaderForCurrentEncryptedMedia(
        const MediaURL& expectedURL) const override;
    bool canAdoptCurrentLocalMedia(const MediaURL& expectedSourceURL) const override;
    bool adoptCurrentLocalMediaAsEncrypted(const MediaURL& expectedSourceURL,
                                           const MediaURL& encryptedURL,
                                           std::shared_ptr<EncryptedMediaReader> reader) override;
    std::optional<CurrentEncryptedMediaRestorationToken> stageCurrentEncryptedMediaRestoration(
        const MediaURL& expectedEncryptedURL, const MediaURL& restoredURL) override;
    bool rollbackCurrentEncryptedMediaRestoration(
        const CurrentEncryptedMediaRestorationToken& token) override;
    bool commitCurrentEncryptedMediaRestoration(
        const CurrentEncryptedMediaRestorationToken& token) override;
    bool isEncryptedMediaLoaded() const override;

    bool syncLiveCaptionsAfterLoad() override;
    void stopLiveCaptions() override;
    bool toggleLiveCaptions() override;

    // Web hand-off: the page's referer and user agent kept for the media.
    struct WebHandoffContext {
        std::string referer;
        std::string userAgent;
        bool operator==(const WebHandoffContext&) const = default;
    };
    static constexpr const char* defaultHandoffUserAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 15_0) AppleWebKit/605.1.15 (KHTML, like "
        "Gecko) Version/18.0 Safari/605.1.15";
    const std::optional<WebHandoffContext>& webHandoffContext() const { return webHandoffContext_; }
    // The request headers hand-off media is fetched with.
    std::map<std::string, std::string> handoffHTTPHeaders() const;
    // Whether requests must go through the loopback proxy to carry them.
    bool needsHandoffResourceLoader() const override;
    const std::optional<HandoffLoopbackServer::Session>& handoffLoopbackSession() const {
        return handoffLoopbackSession_;
    }

    // Live captions: the caption engine's results.
    bool liveCaptionActive() const { return liveCaptionActive_; }
    void liveCaptionEngine(LiveCaptionEngine& engine,
                           const std::vector<SubtitleSupport::Cue>& cues) override;
    void liveCaptionEngine(LiveCaptionEngine& engine,
                           const std::optional<std::string>& status) override;

    std::int64_t cacheForwardBytes() const { return cacheForwardBytes_; }

  private:
    using Ticket = platform::dispatch::Generation::Ticket;
    using ItemPtr = std::shared_ptr<platform::media::PlayerItem>;

    explicit AVPlayerEngine(std::unique_ptr<platform::media::Player> player);

    std::shared_ptr<AVPlayerEngineDelegate> delegate() const { return delegate_.lock(); }
    void announce(const std::string& name);

    // Load pipeline.
    void loadCurrentMedia(bool autoPlay, bool wantsPlayback);
    void finishLoad(const MediaURL& url, bool autoPlay, bool wantsPlayback, Ticket generation);
    void startSimpleLoad(const MediaURL& url, bool autoPlay, bool wantsPlayback, Ticket generation);
    void buildSimplePlayerItem(const MediaURL& url, Ticket generation,
                               std::function<void(ItemPtr)> done);
    std::shared_ptr<platform::media::Asset> makeURLAsset(const MediaURL& url, Ticket generation);
    void reportUnbuildableLoad(const MediaURL& url, Ticket generation);
    void applyLoadedItem(const ItemPtr& item, bool autoPlay, bool wantsPlayback, Ticket generation);
    void tearDownItemObservers();
    // Frames shown and dropped so far, at debug level (the benchmark reads it).
    void logFrameStatistics() const;
    void reloadCurrentItemKeepingPosition();

    // Loader choice and encrypted media.
    static bool fileLooksLikeMPEGTS(const std::filesystem::path& path);
    std::shared_ptr<EncryptedMediaReader> takeEncryptedMediaReader(const MediaURL& url);
    std::shared_ptr<platform::media::Asset> makeEncryptedMediaAsset(const MediaURL& url);
    std::shared_ptr<platform::media::Asset> makeLocalMPEGTSAsset(
        const MediaURL& url, platform::media::AssetOptions& options);
    void cancelMediaLoaders();
    void cancelReplacedEncryptedMediaLoaders();
    void dropEncryptedMediaOfNonEncryptedReload(const MediaURL& url);
    // True when the item is an encrypted container and its damage was told.
    bool reportDamagedEncryptedMedia(const ItemPtr& item, const platform::media::MediaError& error);

    // Track list and selection.
    void loadAssetMetadata(const std::shared_ptr<platform::media::Asset>& asset,
                           const ItemPtr& item, Ticket generation);
    void applyAssetMetadata(const platform::media::AssetInfo* info, const ItemPtr& item,
                            Ticket generation);
    TrackEntry externalSubtitleEntry(const std::string& path, std::int64_t id, bool selected) const;
    void markSelectedTrack(const std::string& type, std::int64_t id);
    static void addAudioFormat(TrackEntry& entry, const platform::media::AssetTrack& track);
    bool listsTrack(const std::string& type, std::int64_t id) const;
    // Makes each selection name a track of the current list (or none).
    void settleSelectedTracks();
    void applySubtitleSelection(const ItemPtr& item, std::int64_t id);
    void deselectLegible(const ItemPtr& item);
    void loadActiveSubtitleIntoOverlay(const std::string& path);
    std::optional<std::string> externalSubtitlePath(std::int64_t trackId) const;
    void syncExternalSubtitleTracks(const std::optional<std::string>& selectPath);
    std::optional<std::vector<SubtitleSupport::Cue>> activeSubtitleCues();
    // The cues of the chosen embedded text track due now, as the item
    // reports them.
    void showEmbeddedSubtitleCues(const ItemPtr& item, std::vector<SubtitleSupport::Cue> cues);
    void loadEmbeddedSubtitleCuesIntoOverlay();

    // Item observation.
    void observe(const ItemPtr& item, Ticket generation);
    void onMain(const ItemPtr& item, void (AVPlayerEngine::*reaction)(const ItemPtr&));
    void handleItemStatusChange(const ItemPtr& item);
    void handleFirstPicture(const ItemPtr& item);
    void handleItemFailed(const ItemPtr& item);
    void handleDurationChange(const ItemPtr& item);
    void handlePlaybackEnded(const ItemPtr& item);
    // At the end (not looping) the engine counts as paused.
    void standStillAtEnd();
    // A seek moves away from the end; playback goes on when only the end
    // had stopped it.
    void leaveEndOfItem();
    void seekItem(double time, bool exact, std::function<void()> completion);
    // Says so and returns true for a time past the data of a file cut short.
    bool refusesSeekPastData(double time);
    void handleFailedToPlayToEnd(const ItemPtr& item, const platform::media::MediaError& error);
    void handleBufferChange(const ItemPtr& item);
    void handleLikelyToKeepUp(const ItemPtr& item);
    void notifyLoadFileIfNeeded(const ItemPtr& item);
    void startPlaybackOrPreroll(bool play);
    void setupPeriodicObserver();
    void removePeriodicObserver();
    void heartbeat();
    void cacheDuration(const platform::media::MediaTime& time);
    void publishDurationIfNeeded();
    void updateVideoSize(const ItemPtr& item);
    void applyVideoSize(double width, double height);
    void updateCacheState(const ItemPtr& item);

    // Separate-audio composition.
    using AssetPtr = std::shared_ptr<platform::media::Asset>;
    using CompositionPtr = std::shared_ptr<platform::media::Composition>;
    void startComposedLoad(const MediaURL& url, bool autoPlay, bool wantsPlayback,
                           Ticket generation);
    void buildComposedPlayerItem(const MediaURL& videoURL, Ticket generation,
                                 std::function<void(ItemPtr)> done);
    // The item a reload puts in place: merged while separate audio is set.
    void buildReloadedItem(const MediaURL& url, Ticket generation,
                           std::function<void(ItemPtr)> done);
    void buildComposition(const AssetPtr& videoAsset, Ticket generation,
                          std::function<void(CompositionPtr)> done);
    void addSeparateAudio(const CompositionPtr& composition, const MediaURL& audioURL,
                          platform::media::MediaTime videoDuration, Ticket generation,
                          std::function<void(CompositionPtr)> done);
    // The asset the track list is read from: for a composition, its tracks.
    AssetPtr metadataAsset(const ItemPtr& item) const;
    // An asset for the URL, through the hand-off proxy when page headers
    // must go with its requests. Runs `done` on the main thread.
    void requestURLAsset(const MediaURL& url, Ticket generation,
                         std::function<void(AssetPtr)> done);

    // Web hand-off session. The callback gets a session, or an error, or
    // neither when the load went stale meanwhile.
    using SessionCallback = std::function<void(std::optional<HandoffLoopbackServer::Session>,
                                               std::optional<HandoffLoopbackError>)>;
    void makeHandoffAsset(const MediaURL& url, Ticket generation,
                          std::function<void(AssetPtr)> done);
    AssetPtr makeDirectHandoffAsset(const MediaURL& url, Ticket generation) const;
    void ensureHandoffLoopbackSession(std::map<std::string, std::string> headers, Ticket generation,
                                      SessionCallback callback);
    void releaseHandoffLoopbackSession();

    // A-B loop.
    void reconcileABLoopState();
    void refreshABLoopBoundaryObserver();
    void removeABLoopBoundaryObserver();

    // Live captions.
    void scheduleLiveCaptionsAfterPlaybackReady(const ItemPtr& item);
    void checkLiveCaptionReadiness(std::weak_ptr<platform::media::PlayerItem> item, int wakeUps);
    AssetPtr liveCaptionReadableAsset();
    void reportLiveCaptionsBlockedByExternalSubtitle();
    void setLiveCaptionSwitch(bool enabled);
    std::optional<LiveCaptionSeekToken> beginLiveCaptionSeek(double from, double to);
    void finishLiveCaptionSeek(const std::optional<LiveCaptionSeekToken>& token, bool finished,
                               double target, std::function<void()> then);

    std::weak_ptr<AVPlayerEngineDelegate> delegate_;
    std::unique_ptr<platform::media::Player> avPlayer_;
    ItemPtr currentItem_;
    std::optional<AVMediaSource> currentMedia_;
    bool isIdle_ = true;
    bool eofReached_ = false;
    // The end of the item paused the engine, the user did not.
    bool pausedAtEnd_ = false;
    // From the start of a load until its item is in the player.
    bool loadingItem_ = false;
    // Asked for while nothing was in the player yet: the next item starts
    // paused (true) or playing.
    std::optional<bool> pauseWishForLoad_;
    // Counts this engine as starting playback from a load until its item is
    // in place (whose pipeline then counts itself until its first picture):
    // background work of the start waits for it.
    platform::media::PlaybackActivity::Mark starting_;
    std::optional<std::string> loadFailureReason_;
    bool isSeeking_ = false;
    std::map<std::string, std::string> httpHeaders_;
    std::optional<std::string> referrer_;
    std::optional<std::string> userAgent_;
    std::optional<std::string> forcedTitle_;
    std::optional<WebHandoffContext> webHandoffContext_;
    platform::media::ObservationToken timeObserver_;
    std::vector<platform::media::ObservationToken> itemObservers_;
    platform::media::ObservationToken endObserver_;
    platform::media::ObservationToken failedObserver_;
    double abLoopA_ = 0;
    double abLoopB_ = 0;
    std::int64_t abLoopState_ = 0;
    std::string loopFile_ = "no";
    std::int64_t videoWidth_ = 0;
    std::int64_t videoHeight_ = 0;
    double cachedDuration_ = 0;
    std::vector<TrackEntry> trackList_;
    std::map<std::int64_t,
             std::pair<platform::media::MediaCharacteristic, platform::media::MediaSelectionOption>>
        selectionByTrackId_;
    std::optional<platform::media::MediaSelectionGroup> audibleGroup_;
    std::optional<platform::media::MediaSelectionGroup> legibleGroup_;
    std::vector<std::string> externalSubtitlePaths_;
    std::optional<std::string> activeExternalSubtitlePath_;
    std::shared_ptr<SubtitleOverlay> externalSubtitleOverlay_;
    std::map<std::string, std::vector<SubtitleSupport::Cue>> subtitleCuesCache_;
    std::vector<SubtitleSupport::Cue> embeddedSubtitleCues_;
    // Read once, when the engine is made; an engine around a given player
    // knows only "auto".
    static std::vector<std::map<std::string, std::any>> listAudioDevices(
        platform::media::PlayerAudio audio);
    std::vector<std::map<std::string, std::any>> audioDevices_{
        {{"name", std::string("auto")}, {"description", std::string("Auto")}}};
    std::int64_t selectedVid_ = 1;
    std::int64_t selectedAid_ = 1;
    std::int64_t selectedSid_ = 0;
    std::int64_t selectedSecondSid_ = 0;
    // The user chose no audio (the player is muted for it).
    bool noAudioChosen_ = false;
    // An audio or subtitle track was chosen before the media came in (a
    // launch option, a link's): the preferred languages give way to it.
    bool audioChosenBeforeLoad_ = false;
    bool subChosenBeforeLoad_ = false;
    bool subVisible_ = true;
    bool secondSubVisible_ = true;
    double subDelay_ = 0;
    double secondarySubDelay_ = 0;
    double subPos_ = 100;
    double secondarySubPos_ = 100;
    double subScale_ = 1;
    SubtitleStyle subtitleStyle_;
    // Empty: found from each file's bytes.
    std::string subtitleEncoding_;
    std::optional<std::string> attachedAudioURL_;
    // The container's tags, keys lower-cased.
    std::map<std::string, std::string> containerMetadata_;
    std::int64_t cacheForwardBytes_ = 0;
    std::int64_t cacheBackwardBytes_ = 0;
    std::int64_t cacheTimeSeconds_ = 0;
    std::int64_t cacheBufferingState_ = 0;
    bool pausedForCache_ = false;
    double videoFrameRate_ = 30.0;
    // The last instant of the span of the picture last handed to the view;
    // none before the item's first.
    std::optional<double> pictureSubtitleTime_;
    platform::dispatch::Generation loadGeneration_;
    platform::dispatch::Generation seekCompletionGate_;
    platform::dispatch::Generation videoSizeLoadTask_;
    // Raised whenever the current item's observers are torn down.
    platform::dispatch::Generation itemObservationGate_;
    bool loadFileNotified_ = false;
    // The current load's container properties (tracks, duration) are in.
    bool assetMetadataApplied_ = false;
    // The current load's first picture was reported (items rebuilt for the
    // same load report none again).
    bool firstPictureNotified_ = false;
    double lastReportedDuration_ = 0;
    std::optional<MediaURL> currentAssetURL_;
    float playbackRate_ = 1.0f;
    std::shared_ptr<EncryptedMediaReader> currentEncryptedMediaReader_;
    std::map<std::string, std::shared_ptr<EncryptedMediaReader>> preparedEncryptedMediaReaders_;
    // Hand-off media plays through the loopback proxy, so no load fills
    // this; a loader here is cancelled with the others and reports its speed.
    std::shared_ptr<HandoffHTTPResourceLoader> handoffLoader_;
    std::shared_ptr<EncryptedMediaResourceLoader> encryptedMediaLoader_;
    std::map<std::string, std::shared_ptr<LocalMPEGTSResourceLoader>> localMPEGTSLoaders_;
    platform::media::AssetOptions assetLoadOptions_;
    // Loaders whose assets may still be playing until the next item is in.
    std::vector<std::shared_ptr<EncryptedMediaResourceLoader>> replacedEncryptedMediaLoaders_;
    bool isPausedFlag_ = false;
    bool userWantsPlayback_ = true;

    // Web hand-off session, A-B loop observer, live captions.
    std::optional<HandoffLoopbackServer::Session> handoffLoopbackSession_;
    std::shared_ptr<HandoffLoopbackServer> handoffLoopbackServer_;
    platform::media::ObservationToken abLoopBoundaryObserver_;
    std::unique_ptr<LiveCaptionEngine> liveCaptionEngine_ = LiveCaptionEngine::make();
    bool liveCaptionActive_ = false;
};

}  // namespace mirl
