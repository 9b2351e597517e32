#pragma once
// One player: the object behind one player window. It owns the playback
// state, the playback controller with its engine, the player window and the
// welcome window. Players are never freed; one whose media ended is reused
// for the next open request. Everything here runs on the main thread.

#include <any>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/playback_engine.h"
#include "foundation/event_controller.h"
#include "foundation/geometry_def.h"
#include "foundation/lock.h"
#include "foundation/logger.h"
#include "foundation/notification_center.h"
#include "key-bindings/input_config_registry.h"
#include "key-bindings/key_mapping.h"
#include "platform/dispatch/generation.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/dispatch/timer.h"
#include "player/background_file_task.h"
#include "player/latest_web_resolve_request.h"
#include "player/osd_message.h"
#include "player/playback_audio_device.h"
#include "player/playback_info.h"
#include "player/playback_player_core.h"
#include "player/player_playback.h"
#include "player/player_shell.h"
#include "player/player_web_browser.h"
#include "player/player_window.h"
#include "preferences/preference.h"
#include "subtitles/subtitle_auto_loader.h"
#include "subtitles/ticket_expired_error.h"

namespace mirl {

class PlayerCore final : public PlaybackInfo::Owner, public PlaybackPlayerCore {
  public:
    using Level = Logger::Level;

    // Work of a start that the first picture does not need: runs on the main
    // queue once the engine reports the started file's first picture, or
    // after firstPictureWaitLimit, or at the latest when the file fails or
    // the player stops; at once when no file is starting.
    void afterFirstPicture(std::function<void()> work);
    // The longest the start's background work waits for the first picture:
    // a start that never shows one must not hold it back for good.
    static constexpr std::chrono::milliseconds firstPictureWaitLimit{3000};

    enum class CurrentMediaIsAudioStatus { unknown, isAudio, notAudio };
    // The file loop mode.
    enum class LoopMode { off, file };

    // The background file task's ticket is no longer the current one; the
    // folder matcher raises the same error.
    using TicketExpiredError = mirl::TicketExpiredError;

    // The application around the players; set once at launch before the
    // first player is asked for.
    static void setShell(std::shared_ptr<PlayerShell> shell);
    static PlayerShell& shell();

    // The registry.
    static PlayerCore& active();
    static PlayerCore& lastActive();
    static void setLastActive(PlayerCore& player);
    static PlayerCore& activeOrNew();
    static PlayerCore& activeOrNewForMenuAction(bool isAlternative);
    static PlayerCore& newPlayerCore();
    static PlayerCore& firstPlayer();
    static std::vector<PlayerCore*> nonIdle();
    static std::vector<PlayerCore*> playerCores();
    // Forgets every player and the shell; for tests, each starting afresh.
    static void resetForTesting();
    // Destroys every player once the application's event loop has ended, so
    // their threads (media, thumbnails, cache writes) are joined before main
    // returns and the stores they use are torn down.
    static void destroyPlayers();

    // Reads the configured input configuration (the built-in one when it is
    // not found or cannot be read) and installs its bindings.
    static void loadKeyBindings(const InputConfigRegistry& configs);
    // Installs bindings without a section and those of "default"; a later
    // binding of a key replaces an earlier one in its place.
    static void setKeyBindings(const std::vector<KeyMapping>& keyMappings);
    // Normalized key -> installed binding.
    static const std::map<std::string, KeyMapping>& keyBindings();

    // Sets "http_proxy" from the preference (with the loopback addresses in
    // "no_proxy"); with the preference empty, or naming no proxy, the
    // environment stays as the desktop set it. Called once at launch, before any
    // other thread runs: the environment must not change under running threads.
    static void configureHTTPProxy();

    // Open flows. The counts: none when deferred behind the privacy gate or
    // nothing countable opened, 0 when nothing playable was found, else the
    // number of files handed to players.
    static std::optional<int> openURLs(const std::vector<MediaURL>& urls);
    std::optional<int> openURLs(const std::vector<MediaURL>& urls, bool shouldAutoLoad);
    void openURL(const MediaURL& url, bool shouldAutoLoad);
    // More files than this, each in a player of its own, open only once the
    // user has said so: every player is a window, an engine and their
    // threads, and every one of them plays.
    static constexpr std::size_t separatePlayersWithoutAsking = 5;
    // The players a confirmed list makes per main-queue turn, so the windows
    // already open stay responsive while the rest come.
    static constexpr std::size_t playersPerTurn = 2;
    // Opens the URL of `index` and returns its count; it picks the player.
    using OpenOne = std::function<std::optional<int>(std::size_t index, const MediaURL& url)>;
    // Opens each URL with `openOne`, in order. Past
    // separatePlayersWithoutAsking the user is asked first, and none (the
    // request waits for the answer) is returned: all of them open, a few
    // per main-queue turn, or only the first, or nothing. An answer given
    // once `stillWanted` says no, or after cancelPendingOpens, opens
    // nothing.
    static std::optional<int> openInSeparatePlayers(std::vector<MediaURL> urls, OpenOne openOne,
                                                    std::function<bool()> stillWanted = {});
    // Questions not yet answered and confirmed lists still opening open
    // nothing more; for the quit.
    static void cancelPendingOpens();
    void openURLString(const std::string& text);
    void openNetworkMedia(const MediaURL& video, const std::optional<std::string>& audioURL,
                          const std::optional<std::string>& referer,
                          const std::optional<std::string>& userAgent,
                          const std::optional<std::string>& subtitlePath,
                          const std::optional<std::string>& title);
    // A property the launch gave this player, after setting it. The players
    // a list of files is split into are given it too, and the opens that
    // would otherwise clear what an earlier hand-off left keep it
    // ("referrer" and "http-header-fields" for network opens,
    // "force-media-title" for every open).
    void keepRequestProperty(const std::string& name, const std::string& value);
    // Gives another player the properties the launch gave this one.
    void shareLaunchProperties(PlayerCore& other) const;
    // Typed or pasted text as a URL: "-" is standard input, a leading "/" a
    // file; only white space around the text is dropped.
    static std::optional<MediaURL> url(const std::string& fromOpenString);

    // Engine lifecycle.
    void startPlaybackEngine();
    void stop();
    void shutdown();
    // Called by the window once it has loaded: rendering is attached on the
    // next main-queue turn.
    void initVideo();
    // Tears the video view down, once the window has loaded.
    void uninitVideo();
    // Drops the window's temporary fast-forward speed.
    void endFastforwarding();
    // Writes the resume position of the open file and remembers the last
    // played file and position; nothing in privacy mode.
    void savePlaybackPosition();

    // Transport, through the controller's commands and properties.
    void togglePause(std::optional<bool> set = std::nullopt);
    void pause();
    void resume();
    void toggleMute(std::optional<bool> set = std::nullopt);
    void seek(double percent, bool forceExact);
    void seekRelative(double seconds, Preference::SeekOption option);
    void seekAbsolute(double seconds);
    void frameStep(bool backwards);
    void abLoop();
    LoopMode getLoopMode() const;
    void setLoopMode(LoopMode mode);
    void nextLoopMode();
    void toggleFileLoop();
    void setVolume(double volume, bool constrain);
    void setSpeed(double rate);

    // Audio, subtitle and video operations, through the controller's
    // commands and properties; none changes the player state.
    void setTrack(std::int64_t index, PlaybackTrack::TrackType forType);
    // Chooses the first subtitle track of the engine's list (the media's own
    // tracks first, then files), if there is one.
    void selectFirstSubtitleTrack();
    void loadExternalAudioFile(const MediaURL& url);
    // A refused file is reported by an alert, half a second late with delay.
    void loadExternalSubFile(const MediaURL& url, bool delay);
    void reloadAllSubs();
    void setAudioDelay(double seconds);
    void setSubDelay(double seconds, bool forPrimary);
    void setSubScale(double scale);
    void setSubPos(std::int64_t position, bool forPrimary);
    void setSubTextColor(const std::string& color);
    void setSubTextBorderColor(const std::string& color);
    void setSubTextBgColor(const std::string& color);
    void setSubTextSize(double size);
    void setSubTextBorderSize(double size);
    void setSubFont(const std::string& name);
    void chooseSubFont();
    void setSubEncoding(const std::string& code);
    void toggleSubVisibility(std::optional<bool> set = std::nullopt);
    void toggleSecondSubVisibility(std::optional<bool> set = std::nullopt);
    void toggleLiveCaptions();
    void setVideoAspect(const std::string& aspect);
    std::optional<GeometryDef> getGeometry() const;

    // Track information and media metadata.
    struct MusicMetadata {
        std::string title;
        std::string album;
        std::string artist;
        bool operator==(const MusicMetadata&) const = default;
    };
    // Rebuilds the audio, video and subtitle lists from the engine's tracks.
    void getTrackInfo();
    void getSelectedTracks();
    // (width, height) as shown on screen, rotation applied.
    std::pair<std::int64_t, std::int64_t> videoSizeForDisplay() const;
    std::string getMediaTitle(bool withExtension) const;
    MusicMetadata getMusicMetadata() const;
    CurrentMediaIsAudioStatus checkCurrentMediaIsAudio() const;
    void postNotification(const NotificationName& name);

    // Audio devices: the engine's list without the switched-off driver's.
    std::vector<PlaybackAudioDevice> getAudioDevices() const;
    void setAudioDevice(const std::string& name);

    // File lifecycle, as the controller reports it: started, loaded, any
    // number of restarts, then ended and idle.
    void fileStarted(const std::string& path) override;
    void fileLoaded() override;
    void firstPictureShown() override;
    void playbackRestarted() override;
    void fileEnded(bool dueToStop) override;
    void idleActiveChanged() override;
    void playbackHasShutdown() override;
    // Throws TicketExpiredError when a newer file has started.
    void checkTicket(std::int64_t ticket) const;

    int playerNumber() const override { return playerNumber_; }
    const std::optional<std::string>& label() const { return label_; }

    // Set at construction and read by the window; nothing changes them later.
    std::optional<std::string> userLabel;
    // The window's show-controls request does nothing.
    bool disableUI = false;
    // The window resizes to a new video size without animating.
    bool disableWindowAnimation = false;
    // The window shows this player's on-screen messages.
    bool displayOSD = true;
    // The window controller of this player: always its main window.
    PlayerWindow& currentController() { return *mainWindow_; }
    const Logger::Subsystem& subsystem();
    PlaybackInfo& info() { return info_; }
    const PlaybackInfo& info() const { return info_; }
    PlayerPlayback& playback() { return *playback_; }
    PlayerWindow& mainWindow() { return *mainWindow_; }
    PlayerWelcomeWindow& initialWindow() { return *initialWindow_; }
    EventController& events() override { return events_; }

    // What the controller reads and writes of the player.
    PlayerState state() const override { return info_.state(); }
    void setState(PlayerState state) override { info_.setState(state); }
    void setSeeking(bool seeking) override { info_.isSeeking = seeking; }
    std::optional<MediaURL> currentURL() const override { return info_.currentURL(); }
    bool isNetworkResource() const override { return info_.isNetworkResource; }
    void setMuted(bool muted) override { info_.isMuted = muted; }
    void setVolume(double percent) override { info_.volume = percent; }
    void setVideoDuration(double seconds) override { info_.videoDuration = VideoTime(seconds); }
    std::optional<std::string> pendingHandoffAudioURL() const override {
        return pendingHandoffAudioURL_;
    }
    void clearPendingHandoffAudioURL() override { pendingHandoffAudioURL_.reset(); }
    bool hasPendingBrowserHandoff() const override;
    PlaybackVideoView* videoView() override { return mainWindow_->videoView(); }
    bool isWindowFullScreen() const override { return mainWindow_->isFullScreen(); }
    bool windowPendingShow() const override { return mainWindow_->pendingShow(); }
    bool isFileLoopMode() const override;
    // Shows the new mode and tells the media controls.
    void loopFileChanged() override;

    // Property changes: the state model takes the value, windows and
    // panels are notified, a message shows it and the window follows.
    void audioDeviceListChanged() override;
    void vidChanged() override;
    void aidChanged() override;
    void sidChanged() override;
    void secondarySidChanged() override;
    void trackListChanged() override;
    void vfChanged() override;
    void afChanged() override;
    void mediaTitleChanged() override;
    void syncAbLoop() override;
    void fullscreenChanged() override;
    void pauseChanged(bool paused) override;
    void speedChanged(double speed) override;
    void subDelayChanged(double delay) override;
    void secondarySubDelayChanged(double delay) override;
    void subPosChanged(double position) override;
    void secondarySubPosChanged(double position) override;
    void audioDelayChanged(double seconds) override;
    void subScaleChanged(double scale) override;
    void subVisibilityChanged(bool visible, bool primary) override;
    void ontopChanged(bool onTop) override;
    void onVideoReconfig() override;
    void videoAspectChanged(const std::string& aspect) override;
    void notifyWindowVideoSizeChanged() override;
    void needReloadQuickSettingsView() override;
    // The window's EDR situation may have changed.
    void refreshEdrMode();
    void syncUI(PlaybackSyncUIOption option) override;
    void sendOSD(const PlaybackOSDMessage& message) override;
    bool backgroundTaskInUse() const { return backgroundFileTaskTracker.activeTicket.has_value(); }
    // The player's newest open request waits for the password of an
    // encrypted file: though idle, the player is taken.
    bool isUnlockingEncryptedMedia() const {
        return unlockRequestGeneration_ &&
               webPageResolveRequests.isCurrent(*unlockRequestGeneration_);
    }

    // A-B loop points over the controller's properties.
    double abLoopA() const;
    double abLoopB() const;
    void setAbLoopA(double seconds);
    void setAbLoopB(double seconds);
    bool isABLoopActive() const;

    void log(const std::string& message, Level level) const override;
    bool isLastActive() const override;
    void refreshNowPlaying() override;
    // Keeps the registry's players-by-URL up to date.
    void currentURLChanged(const std::optional<MediaURL>& previous) override;

    BackgroundFileTaskGate backgroundFileTaskGate;
    BackgroundFileTaskTracker backgroundFileTaskTracker;
    Atomic<std::uint64_t> thumbnailGeneration{0};
    bool receivedEndFileWhileLoading = false;
    CurrentMediaIsAudioStatus currentMediaIsAudio = CurrentMediaIsAudioStatus::unknown;
    bool triedUsingExactSeekForCurrentFile = false;
    bool useExactSeekForCurrentFile = true;

    // The open request that waits for a stop to finish.
    std::optional<MediaURL> pendingUrl;
    bool pendingAutoLoad = false;
    // A web hand-off's context, consumed when the player window opens.
    std::optional<std::string> pendingHandoffReferer;
    std::optional<std::string> pendingHandoffUserAgent;
    std::optional<std::string> pendingHandoffAudioURL_;
    std::optional<std::string> pendingHandoffSubtitlePath;
    std::optional<std::string> pendingHandoffTitle;
    // Request properties the launch gave, by name.
    std::map<std::string, std::string> keptRequestProperties_;
    std::vector<std::pair<std::string, std::string>> launchProperties_;

    platform::dispatch::SerialQueue& cacheWriteQueue() { return cacheWriteQueue_; }
    platform::dispatch::SerialQueue& thumbnailQueue() { return thumbnailQueue_; }

    // File lifecycle: the background task of the started file (folder
    // matching, then its matched subtitles) and the automatic subtitle
    // loader.
    std::optional<BackgroundFileTask> backgroundFileTask;
    // An automatic subtitle load waits or runs for this player.
    bool subtitleAutoLoadPending() const;

    // UI synchronisation and on-screen messages. The timer runs only while
    // the player is active and not paused, and plays network media or shows
    // its controls or a message.
    enum class SyncUIOption { time, playButton, volume };
    void refreshSyncUITimer();
    // The timer's tick.
    void syncUITime();
    void syncUI(SyncUIOption option);
    // One position refresh when no timer keeps it fresh.
    void syncPositionIfNeeded();
    // The single way to the window's on-screen messages: drops what the
    // state and the preferences do not allow. External messages pass during
    // file loading.
    void sendOSD(const OSDMessage& message, bool autoHide = true,
                 std::optional<float> forcedTimeout = std::nullopt,
                 const std::any& accessoryView = {}, const std::any& context = {},
                 bool external = false);
    std::optional<platform::dispatch::Timer> syncUITimer;

    // Seek-bar thumbnails, once per file: from the cache when it holds a
    // valid strip, else generated and then cached.
    void generateThumbnails();
    // Stops a strip being made, at once; a result still on its way is
    // dropped. For quitting, shutting down and replacing the file.
    void cancelThumbnailGeneration();

    // Protect and restore of the playing file. The checks answer false or
    // none rather than fail; a refused swap changes nothing.
    struct CurrentMediaRestorationToken {
        PlaybackEngine::CurrentEncryptedMediaRestorationToken engineToken;
        MediaURL encryptedURL;
        MediaURL restoredURL;
    };
    // The path with its links resolved and "." and ".." removed.
    static std::string localMediaKey(const MediaURL& url);
    bool canProtectCurrentMedia() const;
    bool canRestoreCurrentMedia() const;
    bool isCurrentLocalMedia(const MediaURL& url) const;
    bool canAdoptCurrentMediaForProtection(const MediaURL& url) const;
    std::shared_ptr<EncryptedMediaReader> authenticatedReaderForCurrentEncryptedMedia(
        const MediaURL& expectedURL) const;
    std::optional<CurrentMediaRestorationToken> stageCurrentMediaRestoration(
        const MediaURL& encryptedURL, const MediaURL& restoredURL);
    // Exactly one of these ends every staged restoration.
    bool rollbackCurrentMediaRestoration(const CurrentMediaRestorationToken& token);
    bool commitCurrentMediaRestoration(const CurrentMediaRestorationToken& token);
    bool adoptCurrentMediaAsEncrypted(const MediaURL& sourceURL, const MediaURL& encryptedURL,
                                      std::shared_ptr<EncryptedMediaReader> reader);

    // Web pages and password prompts: the generation of the newest open
    // request, so older resolutions and prompts give up.
    LatestWebResolveRequest webPageResolveRequests;
    // The request whose encrypted files are being unlocked; none once they
    // all are, or one was left locked.
    std::optional<std::uint64_t> unlockRequestGeneration_;
    static constexpr std::string_view webResolveUserAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 15_0) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Version/18.0 Safari/605.1.15";

    ~PlayerCore();
    PlayerCore(const PlayerCore&) = delete;
    PlayerCore& operator=(const PlayerCore&) = delete;

  private:
    explicit PlayerCore(int number);
    static PlayerCore& createPlayerCore();
    static PlayerCore* findIdlePlayerCore();
    static std::optional<KeyMapping> filterSectionBindings(const KeyMapping& binding);

    std::optional<int> openURLs(const std::vector<MediaURL>& urls, bool shouldAutoLoad,
                                bool allowPreparedEncryptedMedia);
    // The first URL in this player, every later one in a new or idle one.
    std::optional<int> openEachFromHere(const std::vector<MediaURL>& urls, bool shouldAutoLoad);
    // The player that is not idle and shows the URL, the first made if
    // several do; one lookup.
    static PlayerCore* playerShowing(const MediaURL& url);
    enum class ManyFilesAnswer { openAll, openFirst, cancel };
    static void askBeforeOpeningMany(std::size_t count,
                                     std::function<void(ManyFilesAnswer)> answered);
    static void openPaced(std::shared_ptr<const std::vector<MediaURL>> urls, std::size_t next,
                          OpenOne openOne, std::uint64_t ticket);
    // The URLs the media layer can play; each scheme of the others is
    // refused with one alert that names it.
    static std::vector<MediaURL> withoutUnplayableSchemes(const std::vector<MediaURL>& urls);
    void open(const std::optional<MediaURL>& url, bool shouldAutoLoad);
    void openMainWindow(const MediaURL& url, bool isNetwork);
    void applyHandoffContext(bool isNetwork);
    void finishBackgroundFileStart(const std::string& path, std::int64_t ticket);
    void resumePlaybackAfterLoadIfNeeded();
    bool shouldClosePlayerWindowOnIdle() const;
    // The name of the file that did not open and the engine's reason, for
    // the alert; empty when neither is known.
    std::string openFailureDetail() const;
    void handleFailedOpen(const std::string& detail);
    void writeLastUsedDate(const std::string& filePath);
    void stopBackgroundTask();
    // Plays on the configured output device; one the engine does not list
    // leaves this player on "auto".
    void applyConfiguredAudioDevice();
    void requestNewThumbnails(const MediaURL& url, std::uint64_t generation,
                              const std::string& filePath);
    void applyGeneratedThumbnails(const PlayerThumbnails::Strip& strip,
                                  const std::optional<std::string>& cacheName,
                                  const MediaURL& videoURL);
    bool isCurrentThumbnailRun(std::uint64_t generation, const std::string& filePath) const;
    // Web pages and encrypted files in the open flow. The list without the
    // URLs taken over as web pages; `routed` is set when one was.
    std::vector<MediaURL> routeWebPages(const std::vector<MediaURL>& urls,
                                        std::uint64_t requestGeneration, bool& routed);
    bool routeWebPageURL(const MediaURL& url, std::uint64_t requestGeneration);
    void handleResolvedWebSources(const std::vector<WebHandoffProbeSource>& sources,
                                  const MediaURL& pageURL);
    void openResolvedWebSource(const WebHandoffProbeSource& source, const MediaURL& pageURL,
                               const std::string& userAgent);
    void presentResolvedWebSourcePicker(const std::vector<WebHandoffProbeSource>& sources,
                                        const MediaURL& pageURL, const std::string& userAgent);
    // True when a password prompt was started for encrypted files among
    // them; the remaining list opens once every one is unlocked.
    bool unlockEncryptedMediaBeforeOpening(const std::vector<MediaURL>& files,
                                           const std::vector<MediaURL>& remaining,
                                           bool shouldAutoLoad, bool allowPreparedEncryptedMedia,
                                           std::uint64_t requestGeneration);
    void unlockEncryptedMedia(std::uint64_t requestGeneration, std::vector<MediaURL> locked,
                              std::size_t next, std::vector<MediaURL> remaining,
                              bool shouldAutoLoad);

    // Protect and restore.
    // A file URL with the container's extension, in any letter case.
    static bool isEncryptedFile(const MediaURL& url);
    bool isEligibleForProtectOrRestore() const;
    void finalizeCurrentMediaPathReplacement(const MediaURL& from, const MediaURL& to,
                                             bool regenerateThumbnails,
                                             const std::string& refreshSource);

    // Property changes.
    void sendTrackOSD(PlaybackTrack::TrackType type);
    // The window's full screen and on-top state as the controller last set
    // them; called when a file has loaded.
    void checkUnsyncedWindowOptions();

    // Runs the block on a later main-queue turn while the player is still
    // registered.
    void postToSelf(std::function<void(PlayerCore&)> block);
    void runWorkAfterFirstPicture();
    void syncPosition();
    double syncUITimerInterval() const;
    class SubtitleBridge;
    SubtitleBridge& subtitleBridge();
    void startBackgroundFileTask(const std::string& path, std::int64_t ticket);
    void loadMatchedSubtitles(const std::string& path, std::int64_t ticket);
    void scheduleSubtitleAutoLoad();
    void cancelSubtitleAutoLoad();
    static bool deferredForPrivacy(const std::vector<MediaURL>& urls);

    // From a file's start until its first picture (or the wait's end).
    bool awaitingFirstPicture_ = false;
    std::vector<std::function<void()>> afterFirstPicture_;
    // Each wait's time limit acts only on the work it was set for.
    platform::dispatch::Generation firstPictureWait_;

    const int playerNumber_;
    std::optional<std::string> label_;
    std::optional<Logger::Subsystem> subsystem_;
    EventController events_;
    PlaybackInfo info_;
    platform::dispatch::SerialQueue cacheWriteQueue_;
    platform::dispatch::SerialQueue thumbnailQueue_;
    std::unique_ptr<PlayerPlayback> playback_;
    std::unique_ptr<PlayerWindow> mainWindow_;
    std::unique_ptr<PlayerWelcomeWindow> initialWindow_;
    std::unique_ptr<PlayerThumbnails> thumbnails_;
    // Stops the running strip generation.
    std::optional<std::stop_source> thumbnailTask_;
    std::shared_ptr<SubtitleBridge> subtitleBridge_;
    std::shared_ptr<SubtitleAutoLoadClient> subtitleAutoLoadClient_;
    // The interval syncUITimer was started with.
    double syncUITimerInterval_ = 0;
};

}  // namespace mirl
