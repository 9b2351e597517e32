/*
 * Turns load, seek, pause and track requests into calls on one media::Player and reports back to a
 * weakly held delegate. A load runs in stages: loadCurrentMedia resets the state and posts
 * finishLoad, an item is built, applyLoadedItem installs and observes it, and applyAssetMetadata
 * builds the track list. The file is announced once its metadata is applied and its item is ready.
 * Callbacks from the media layer are queued to the main queue with tickets, so results of an
 * earlier load, seek or observation are dropped. Subtitle files, embedded text and live captions
 * share one overlay.
 */
#include "engine/av_player_engine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <utility>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "engine/av_player_engine_support.h"
#include "engine/media_url_text.h"
#include "engine/track_language_choice.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/string_extensions.h"
#include "foundation/video_time.h"
#include "network-media/http_status_text.h"
#include "platform/dispatch/continuation.h"
#include "platform/dispatch/main_queue.h"
#include "platform/media/decoder_threads.h"
#include "platform/media/replay_gain.h"
#include "platform/media/stream_variant_choice.h"
#include "preferences/preference.h"

namespace mirl {

using platform::dispatch::MainQueue;
using platform::dispatch::whileAlive;
namespace media = platform::media;

using engine_support::engineLog;
using engine_support::pathOf;

namespace {

// Looks for the marker anywhere in the lower-cased text, so a match in the query counts as well as
// one at the end of the path: both "list.M3U8?x=1" and a URL that carries the MIME type as a
// parameter are treated as HLS. finishLoad uses this to decide whether separate audio can be
// composed.
bool isHLSURL(const MediaURL& url) {
    const std::string text = lowercased(url.absoluteString());
    return text.find(".m3u8") != std::string::npos ||
           text.find("application/vnd.apple.mpegurl") != std::string::npos;
}

// A URL text stays as given; a path gets a leading "~" expanded.
std::string normalizedSubtitlePath(const std::string& path) {
    if (path.find("://") != std::string::npos) return path;
    // Expands just "~" and "~/...". With HOME set to /home/u, "~/a.srt" becomes /home/u/a.srt,
    // while "~other/a.srt" stays as given, and so does the whole path when HOME is not set.
    if (const char* home = std::getenv("HOME"); home && (path == "~" || path.starts_with("~/"))) {
        return std::string(home) + path.substr(1);
    }
    return path;
}

}  // namespace

// ---- creation

std::shared_ptr<AVPlayerEngine> AVPlayerEngine::create(media::PlayerAudio audio) {
    // This overload also fills audioDevices_, for the same kind of audio the player was made with.
    // The overload that takes a finished player does not touch the list.
    auto engine = create(std::make_unique<media::Player>(audio));
    engine->audioDevices_ = listAudioDevices(audio);
    return engine;
}

std::shared_ptr<AVPlayerEngine> AVPlayerEngine::create(std::unique_ptr<media::Player> player) {
    // The engine has to be owned by a shared_ptr from the start: its queued callbacks hold
    // weak_from_this() and are dropped when that cannot be locked.
    return std::shared_ptr<AVPlayerEngine>(new AVPlayerEngine(std::move(player)));
}

AVPlayerEngine::AVPlayerEngine(std::unique_ptr<media::Player> player)
    : avPlayer_(std::move(player)), externalSubtitleOverlay_(std::make_shared<SubtitleOverlay>()) {}

void AVPlayerEngine::setExternalSubtitleOverlay(std::shared_ptr<SubtitleOverlay> overlay) {
    // A null overlay is replaced by a fresh one, because the other methods dereference
    // externalSubtitleOverlay_ without a check. Style and encoding are copied over here since they
    // may have been set before this overlay arrived; delay and position follow with the next load
    // or refresh.
    externalSubtitleOverlay_ = overlay ? std::move(overlay) : std::make_shared<SubtitleOverlay>();
    externalSubtitleOverlay_->style = subtitleStyle_;
    externalSubtitleOverlay_->encoding = subtitleEncoding_;
}

AVPlayerEngine::~AVPlayerEngine() {
    // By now weak_from_this() can no longer be locked, so reactions still waiting in the main
    // queue do nothing. The loaders and the loopback session are let go on whichever thread drops
    // the last reference; the explicit teardown of the observers below is kept to the main thread.
    cancelMediaLoaders();
    releaseHandoffLoopbackSession();
    if (!MainQueue::isMainThread()) {
        Logger::log("AVPlayerEngine deinit on background thread", Logger::Level::warning);
        return;
    }
    tearDownItemObservers();
    removePeriodicObserver();
}

void AVPlayerEngine::setDelegate(std::weak_ptr<AVPlayerEngineDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void AVPlayerEngine::announce(const std::string& name) {
    // The delegate is locked anew for each announcement, so it may go away between two of them. A
    // name stands for a property the listener then reads back, which is why callers change the
    // state first and announce afterwards.
    if (auto d = delegate()) d->enginePropertyChanged(name);
}

std::optional<std::string> AVPlayerEngine::metadataValue(const std::string& key) const {
    // The lookup uses a lower-cased key, so it finds just the entries stored in lower case. The
    // cast to unsigned char matters: std::tolower is undefined for negative char values, which
    // bytes of UTF-8 text can be. An entry with an empty value is reported as absent.
    std::string lowered = key;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found = containerMetadata_.find(lowered);
    if (found == containerMetadata_.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

std::optional<std::string> AVPlayerEngine::currentPath() const {
    if (!currentMedia_) return std::nullopt;
    return currentMedia_->path;
}

// ---- load pipeline

void AVPlayerEngine::load(const std::string& path, bool autoPlay, std::optional<bool> wantsPlayback,
                          std::optional<std::string> handoffAudioURL) {
    // No URL is stored here, so loadCurrentMedia parses the path itself. The overload below keeps
    // the URL it was given and derives the path from it for currentPath() and the start
    // announcement.
    currentMedia_ = AVMediaSource{path, std::nullopt};
    externalSubtitlePaths_.clear();
    attachedAudioURL_ = std::move(handoffAudioURL);
    // wantsPlayback follows autoPlay unless the caller separates them. With autoPlay false and
    // wantsPlayback true, the item goes in paused, but ensurePlaybackIfNeeded starts it as soon as
    // it is ready to play.
    loadCurrentMedia(autoPlay, wantsPlayback.value_or(autoPlay));
}

void AVPlayerEngine::load(const MediaURL& url, bool autoPlay, std::optional<bool> wantsPlayback,
                          std::optional<std::string> handoffAudioURL) {
    currentMedia_ = AVMediaSource{pathOf(url), url};
    externalSubtitlePaths_.clear();
    attachedAudioURL_ = std::move(handoffAudioURL);
    loadCurrentMedia(autoPlay, wantsPlayback.value_or(autoPlay));
}

void AVPlayerEngine::loadCurrentMedia(bool autoPlay, bool wantsPlayback) {
    MainQueue::assertMainThread("AVPlayerEngine load");
    if (!currentMedia_) return;
    // A seek still under way on the old item will find its ticket stale and return before it
    // clears isSeeking_ or runs its completion, so the flag has to be reset by hand here.
    seekCompletionGate_.invalidate();
    isSeeking_ = false;
    isIdle_ = false;
    eofReached_ = false;
    pictureSubtitleTime_.reset();
    pausedAtEnd_ = false;
    // Before the start is announced: work its listeners start at once must
    // already find playback starting.
    starting_.set(true);
    if (auto d = delegate()) d->engineDidStartFile(currentMedia_->path);

    tearDownItemObservers();
    // The previous item plays on until the new one is in; its heartbeat
    // and A-B loop would report on it as if it were the new file.
    removePeriodicObserver();
    releaseHandoffLoopbackSession();
    cancelMediaLoaders();

    const auto url = currentMedia_->url ? currentMedia_->url : makeURL(currentMedia_->path);
    // The delegate has already heard engineDidStartFile, so an unusable address must be answered
    // with engineDidEndFile. stop() then clears starting_, which was set above, and returns the
    // engine to idle.
    if (!url) {
        engineLog("invalid URL input characters=" + std::to_string(currentMedia_->path.size()),
                  Logger::Level::error);
        if (auto d = delegate()) d->engineDidEndFile(false);
        stop();
        return;
    }
    // Taken once, here on the main thread. makeURLAsset copies these options when the posted
    // stages of the load get that far.
    assetLoadOptions_ = makeAssetOptions();
    // The Codec pane's thread count (0: chosen by the stream) reaches the
    // video decoder this file opens.
    media::setRequestedVideoDecoderThreads(
        static_cast<int>(Preference::integer(Preference::Key::videoThreads)));
    // And the Network pane's highest resolution, to a stream of variants.
    media::setHighestStreamHeight(
        static_cast<int>(Preference::integer(Preference::Key::networkStreamMaxHeight)));
    // And the Video/Audio pane's ReplayGain, to the file's sound.
    using Mode = media::ReplayGainSettings::Mode;
    // 1 selects track gain and 2 album gain. Any other stored number falls through to off.
    const auto gainMode = Preference::integer(Preference::Key::replayGain);
    media::setReplayGainSettings({
        .mode = gainMode == 1   ? Mode::track
                : gainMode == 2 ? Mode::album
                                : Mode::off,
        .preampDecibels = Preference::doubleValue(Preference::Key::replayGainPreamp),
        .preventClipping = Preference::boolValue(Preference::Key::replayGainClip),
        .fallbackDecibels = Preference::doubleValue(Preference::Key::replayGainFallback),
    });
    currentAssetURL_ = url;
    // Opens the period in which setNextItemPaused records a wish instead of ignoring it.
    // applyLoadedItem closes it and applies the wish.
    loadingItem_ = true;

    // Taking the next ticket makes those of earlier loads and reloads stale. Each later stage
    // carries this one and compares it before it touches the engine, so a slow answer for an older
    // file cannot replace a newer one.
    const Ticket generation = loadGeneration_.next();
    videoSizeLoadTask_.invalidate();
    // These flags let the load and the first picture be announced once per file, so they must fall
    // back for each new one. Resetting lastReportedDuration_ matters as well: a second file of the
    // same length as the first would otherwise differ by less than the threshold in
    // publishDurationIfNeeded and its duration would not be announced.
    loadFileNotified_ = false;
    assetMetadataApplied_ = false;
    firstPictureNotified_ = false;
    loadFailureReason_.reset();
    lastReportedDuration_ = 0;
    cachedDuration_ = 0;

    // Posting lets load() return before an item is built. If the caller loads another file in the
    // same turn, this ticket is stale by the time the block runs and finishLoad returns at once.
    MainQueue::post(whileAlive(
        weak_from_this(), [url = *url, autoPlay, wantsPlayback, generation](AVPlayerEngine& self) {
            self.finishLoad(url, autoPlay, wantsPlayback, generation);
        }));
}

void AVPlayerEngine::finishLoad(const MediaURL& url, bool autoPlay, bool wantsPlayback,
                                Ticket generation) {
    if (!loadGeneration_.isCurrent(generation)) return;
    // Separate audio is joined to the video just for sources that are not HLS. An HLS source is
    // played without it: the branch below forgets the audio address, tells the delegate that
    // composing failed and goes on with the simple load.
    if (attachedAudioURL_ && !isHLSURL(url)) {
        startComposedLoad(url, autoPlay, wantsPlayback, generation);
        return;
    }
    if (attachedAudioURL_) {
        engineLog(
            "skipping separate audio merge for HLS " + Logger::privacySafeURL(url.absoluteString()),
            Logger::Level::warning);
        attachedAudioURL_.reset();
        if (auto d = delegate()) d->engineHandoffAudioComposeFailed();
    }
    MainQueue::post(whileAlive(weak_from_this(),
                               [url, autoPlay, wantsPlayback, generation](AVPlayerEngine& self) {
                                   if (!self.loadGeneration_.isCurrent(generation)) return;
                                   self.startSimpleLoad(url, autoPlay, wantsPlayback, generation);
                               }));
}

void AVPlayerEngine::startSimpleLoad(const MediaURL& url, bool autoPlay, bool wantsPlayback,
                                     Ticket generation) {
    if (!loadGeneration_.isCurrent(generation)) return;
    // A null item means nothing could be built. It is passed to reportUnbuildableLoad before the
    // ticket is compared, because that method makes the same comparison itself and stays silent
    // for an outdated load.
    buildSimplePlayerItem(url, generation,
                          whileAlive(weak_from_this(), [url, autoPlay, wantsPlayback, generation](
                                                           AVPlayerEngine& self, ItemPtr item) {
                              if (!item) {
                                  self.reportUnbuildableLoad(url, generation);
                                  return;
                              }
                              if (!self.loadGeneration_.isCurrent(generation)) return;
                              self.applyLoadedItem(item, autoPlay, wantsPlayback, generation);
                          }));
}

void AVPlayerEngine::buildSimplePlayerItem(const MediaURL& url, Ticket generation,
                                           std::function<void(ItemPtr)> done) {
    requestURLAsset(url, generation, [done = std::move(done)](AssetPtr asset) {
        // A null asset travels on as a null item, so the caller has a single failure case to
        // handle.
        done(asset ? media::PlayerItem::make(std::move(asset)) : nullptr);
    });
}

std::shared_ptr<media::Asset> AVPlayerEngine::makeURLAsset(const MediaURL& url, Ticket generation) {
    // An outdated load gets no asset, which spares opening a file whose item would be thrown away
    // later.
    if (!loadGeneration_.isCurrent(generation)) return nullptr;
    if (isFileURL(url) && EncryptedMediaFormat::isEncryptedFileURL(pathOf(url))) {
        return makeEncryptedMediaAsset(url);
    }
    auto options = assetLoadOptions_;
    // The order of attempts matters. Encrypted files have been handled above; a mislabelled local
    // MPEG-TS file gets an asset of its own kind, and if that cannot be made, the file is opened
    // in the ordinary way below. Local files are passed as a plain path, other sources as the full
    // URL text.
    if (isMislabeledLocalMPEGTS(url)) {
        if (auto asset = makeLocalMPEGTSAsset(url, options)) return asset;
    }
    return media::Asset::make(isFileURL(url) ? pathOf(url) : url.absoluteString(), options);
}

void AVPlayerEngine::reportUnbuildableLoad(const MediaURL& url, Ticket generation) {
    if (!loadGeneration_.isCurrent(generation)) return;
    // A load that ends without anything to play must not leave the player
    // waiting: it is reported like a failed item.
    starting_.set(false);
    engineLog("no playable item for " + Logger::privacySafeURL(url.absoluteString()),
              Logger::Level::error);
    if (auto d = delegate()) {
        d->engineSubtitleStatus("Playback failed: the media could not be opened.");
        d->engineDidEndFile(false);
    }
}

void AVPlayerEngine::applyLoadedItem(const ItemPtr& item, bool autoPlay, bool wantsPlayback,
                                     Ticket generation) {
    if (!loadGeneration_.isCurrent(generation)) return;
    // A pause or play asked for before the item was in (a launch option, a
    // link's) is what the user wants of it.
    if (std::exchange(loadingItem_, false) && pauseWishForLoad_) {
        // For a first load with autoPlay true and a recorded pause, both values become false and
        // the file stays paused. During a reload loadingItem_ is already false, so the caller's
        // values stand and a leftover wish is merely cleared below.
        autoPlay = wantsPlayback = !*pauseWishForLoad_;
    }
    pauseWishForLoad_.reset();
    // The old item's observers go before it is replaced. What it still reports while it is being
    // let go is then not taken for news about the new item.
    tearDownItemObservers();
    cancelReplacedEncryptedMediaLoaders();
    currentItem_ = item;
    avPlayer_->replaceCurrentItem(item);
    starting_.set(false);
    // Checked again because a load begun during the calls above would make the observers, flags
    // and metadata below describe an item that is already outdated.
    if (!loadGeneration_.isCurrent(generation)) return;
    observe(item, generation);
    isPausedFlag_ = !autoPlay;
    userWantsPlayback_ = wantsPlayback;
    // The player waits to avoid stalls for local files, and also when no URL is known. For network
    // media the waiting is switched off, and handleLikelyToKeepUp starts playback again if it came
    // to rest.
    avPlayer_->setAutomaticallyWaitsToMinimizeStalling(!currentAssetURL_ ||
                                                       isFileURL(*currentAssetURL_));
    startPlaybackOrPreroll(autoPlay);
    refreshExternalSubtitleOverlay(std::nullopt);
    loadAssetMetadata(metadataAsset(item), item, generation);
}

void AVPlayerEngine::tearDownItemObservers() {
    // Two things are needed to silence an old item. Invalidating the gate drops reactions and time
    // ticks that are already queued on the main queue, and invalidating the observers stops new
    // ones from being queued. The cues kept from the old item's text track go too, or they could
    // be loaded into the overlay over the new picture.
    itemObservationGate_.invalidate();
    for (auto& observer : itemObservers_) observer->invalidate();
    itemObservers_.clear();
    if (endObserver_) endObserver_->invalidate();
    endObserver_.reset();
    if (failedObserver_) failedObserver_->invalidate();
    failedObserver_.reset();
    embeddedSubtitleCues_.clear();
}

void AVPlayerEngine::attachExternalAudio(const std::string& url) {
    attachedAudioURL_ = url;
    reloadCurrentItemKeepingPosition();
}

void AVPlayerEngine::reloadCurrentItemKeepingPosition() {
    if (!currentAssetURL_) return;
    // Address, position and play state are read now, while the old item is still in the player. By
    // the time the rebuilt item arrives, the player's clock no longer tells where the user was.
    const MediaURL url = *currentAssetURL_;
    const double position = currentTime();
    const bool wasPlaying = !isPausedFlag_;
    const Ticket generation = loadGeneration_.next();
    videoSizeLoadTask_.invalidate();
    MainQueue::post(whileAlive(weak_from_this(), [url, position, wasPlaying,
                                                  generation](AVPlayerEngine& self) {
        if (!self.loadGeneration_.isCurrent(generation)) return;
        auto reloaded = whileAlive(self.weak_from_this(), [url, position, wasPlaying, generation](
                                                              AVPlayerEngine& self, ItemPtr item) {
            // If no item could be built, this callback just returns, and the current item stays in
            // the player with its observers in place.
            if (!item || !self.loadGeneration_.isCurrent(generation)) return;
            // wasPlaying is passed for both values so that a paused file stays paused. With
            // wantsPlayback left true, ensurePlaybackIfNeeded would start it once the new item is
            // ready.
            self.applyLoadedItem(item, wasPlaying, wasPlaying, generation);
            self.dropEncryptedMediaOfNonEncryptedReload(url);
            // The same place in the same media: a file that stood at its
            // end still does.
            if (self.loadGeneration_.isCurrent(generation)) self.seekItem(position, true, nullptr);
        });
        self.buildReloadedItem(url, generation, std::move(reloaded));
    }));
}

void AVPlayerEngine::stop() {
    // Goes first, so that stages of a load which are still queued find their ticket stale and
    // cannot install an item after the engine went idle. The media, the list of external subtitles
    // and the chosen track ids survive a stop: the ids carry over to the next file, where
    // settleSelectedTracks reconciles them with its tracks, and shutdown() drops the other two.
    loadGeneration_.invalidate();
    pictureSubtitleTime_.reset();
    seekCompletionGate_.invalidate();
    isSeeking_ = false;
    videoSizeLoadTask_.invalidate();
    loadFileNotified_ = false;
    assetMetadataApplied_ = false;
    firstPictureNotified_ = false;
    lastReportedDuration_ = 0;
    cachedDuration_ = 0;
    subtitleCuesCache_.clear();
    activeExternalSubtitlePath_.reset();
    stopLiveCaptions();
    externalSubtitleOverlay_->clear();
    starting_.set(false);
    avPlayer_->pause();
    avPlayer_->replaceCurrentItem(nullptr);
    // currentItem_ is still set at this point, so the statistics are logged just when something
    // had been loaded.
    if (currentItem_) logFrameStatistics();
    tearDownItemObservers();
    removePeriodicObserver();
    releaseHandoffLoopbackSession();
    cancelMediaLoaders();
    preparedEncryptedMediaReaders_.clear();
    currentItem_.reset();
    currentAssetURL_.reset();
    loadingItem_ = false;
    pauseWishForLoad_.reset();
    // From here on heartbeat(), pictureWillShow() and ensurePlaybackIfNeeded() return early. The
    // pause flag below is false while idle, since nothing is being held.
    isIdle_ = true;
    isPausedFlag_ = false;
    userWantsPlayback_ = false;
    eofReached_ = false;
    pausedAtEnd_ = false;
    videoWidth_ = videoHeight_ = 0;
    trackList_.clear();
    containerMetadata_.clear();
    selectionByTrackId_.clear();
    audibleGroup_.reset();
    legibleGroup_.reset();
    cacheForwardBytes_ = cacheBackwardBytes_ = cacheTimeSeconds_ = cacheBufferingState_ = 0;
    pausedForCache_ = false;
    // Announced last, so a listener that reads other properties in response finds the cleared
    // state.
    announce("idle-active");
}

std::int64_t AVPlayerEngine::droppedFrameCount() const {
    const auto stats = avPlayer_->statistics();
    // Counts frames dropped before they were presented together with those replaced before they
    // were shown: 3 of the first and 2 of the second give 5.
    return stats.framesDropped + stats.framesNotShown;
}

void AVPlayerEngine::logFrameStatistics() const {
    const auto stats = avPlayer_->statistics();
    engineLog("Frames since start: " + std::to_string(stats.framesPresented) + " presented, " +
                  std::to_string(stats.framesDropped) + " dropped, " +
                  std::to_string(stats.framesNotShown) + " replaced before they were shown",
              Logger::Level::debug);
}

void AVPlayerEngine::shutdown() {
    // stop() needs the delegate and the player as they were and announces the idle state. What
    // outlives a stop is cleared afterwards, and the delegate hears of the shutdown last.
    stop();
    currentMedia_.reset();
    preparedEncryptedMediaReaders_.clear();
    externalSubtitlePaths_.clear();
    attachedAudioURL_.reset();
    removePeriodicObserver();
    if (auto d = delegate()) d->engineDidShutdown();
}

// ---- asset metadata and track list

TrackEntry AVPlayerEngine::trackDict(std::int64_t id, const std::string& type,
                                     const std::string& title, const std::string& lang,
                                     bool selected, bool external) {
    // Readers take these values out with std::any_cast, which matches the exact type. "type" must
    // therefore hold a std::string, "id" a 64-bit integer and the flags a bool: a string literal
    // stored as "type" would read back as null and the entry would be skipped. Several readers
    // also use at("type") and at("id"), which throw when the key is missing, so new entries should
    // be made through this method.
    return {{"id", id},       {"type", type},         {"default", false},     {"forced", false},
            {"image", false}, {"selected", selected}, {"external", external}, {"title", title},
            {"lang", lang}};
}

TrackEntry AVPlayerEngine::externalSubtitleEntry(const std::string& path, std::int64_t id,
                                                 bool selected) const {
    const std::filesystem::path file(path);
    // "/s/Movie.en.VTT" gets the title "Movie.en" and the codec "webvtt": the extension loses its
    // dot and its capitals before the comparison. Extensions other than vtt and webvtt are listed
    // as "subrip".
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto entry = trackDict(id, "sub", file.stem().string(), "und", selected, true);
    entry["external-filename"] = path;
    entry["codec"] = std::string(ext == "vtt" || ext == "webvtt" ? "webvtt" : "subrip");
    return entry;
}

void AVPlayerEngine::loadAssetMetadata(const std::shared_ptr<media::Asset>& asset,
                                       const ItemPtr& item, Ticket generation) {
    if (!loadGeneration_.isCurrent(generation)) return;
    // Emptied before the pass begins, so that ids of the previous track list cannot be selected on
    // the new item while its own tracks are still being read.
    trackList_.clear();
    selectionByTrackId_.clear();
    audibleGroup_.reset();
    legibleGroup_.reset();
    if (!asset) {
        // Without an asset the pass is skipped but its second half still runs. It lists the
        // external subtitles and sets assetMetadataApplied_, without which the file would not be
        // announced as loaded.
        applyAssetMetadata(nullptr, item, generation);
        return;
    }
    // The layer learns every property in one pass over the container, so
    // one query stands for the duration, track and group loads; a failed
    // pass counts as every property absent.
    asset->loadInfo(
        [weak = weak_from_this(), weakItem = std::weak_ptr(item), generation](
            const media::AssetInfo& info, const std::optional<media::MediaError>& error) {
            // Copied because info is a reference the callback was handed, while the posted block
            // runs after the callback has returned. On an error the optional stays empty, and
            // applyAssetMetadata then receives null.
            std::optional<media::AssetInfo> loaded;
            if (!error) loaded = info;
            MainQueue::post([weak, weakItem, generation, loaded = std::move(loaded)] {
                auto self = weak.lock();
                auto strong = weakItem.lock();
                if (!self || !strong) return;
                self->applyAssetMetadata(loaded ? &*loaded : nullptr, strong, generation);
            });
        });
}

void AVPlayerEngine::applyAssetMetadata(const media::AssetInfo* info, const ItemPtr& item,
                                        Ticket generation) {
    if (!loadGeneration_.isCurrent(generation)) return;
    // The list is built anew below, external files included: a file added
    // while the pass ran is already in it.
    trackList_.clear();
    selectionByTrackId_.clear();
    containerMetadata_ = info ? info->metadata : std::map<std::string, std::string>{};
    if (info && info->duration.isNumeric()) {
        cacheDuration(info->duration);
        publishDurationIfNeeded();
        announce("time-pos");
    }

    // One counter numbers all kinds of tracks, in the order video, audio, embedded subtitles,
    // external files. One video, two audio tracks, one text track and one file get the ids 1, 2
    // and 3, 4, and 5. Since numbering begins at 1, id 0 is free to mean that no track is chosen.
    std::int64_t id = 1;
    const auto videoTracks =
        info ? info->tracksOfType(media::MediaType::video) : std::vector<media::AssetTrack>{};
    std::vector<double> videoRates;
    for (const auto& track : videoTracks) {
        // A rate that is not finite becomes 0, which stands for unknown and leaves videoFrameRate_
        // as it was. With several video tracks the last positive rate wins; frameStep and
        // pictureWillShow work with it.
        const double rate = std::isfinite(track.nominalFrameRate) ? track.nominalFrameRate : 0;
        if (rate > 0) videoFrameRate_ = rate;
        // A turned track can come out with swapped and negative sides, for example -1080 by 1920,
        // so absolute values are taken. The limit of 1e9 keeps the conversion to an integer
        // defined; larger or non-finite sides are listed as 0.
        const auto size = track.preferredTransform.apply(track.naturalSize);
        const double absW = std::abs(size.width), absH = std::abs(size.height);
        const auto w = std::isfinite(absW) && absW < 1e9 ? static_cast<std::int64_t>(absW) : 0;
        const auto h = std::isfinite(absH) && absH < 1e9 ? static_cast<std::int64_t>(absH) : 0;
        // Used just while no size is known, so the first track with a usable size decides.
        // Invalidating the task drops an answer to an earlier question from updateVideoSize that
        // is still on its way.
        if (videoWidth_ == 0 && videoHeight_ == 0 && w >= 1 && h >= 1) {
            videoSizeLoadTask_.invalidate();
            applyVideoSize(size.width, size.height);
        }
        videoRates.push_back(rate);
        const auto& language = track.languageCode;
        auto entry = trackDict(id, "video", language, language.empty() ? "und" : language,
                               id == selectedVid_, false);
        entry["demux-w"] = w;
        entry["demux-h"] = h;
        entry["codec"] = media::fourCCString(track.codecFourCC);
        if (rate > 0) entry["demux-fps"] = rate;
        // With two or more video tracks none is marked switchable. This matches selectTrack, which
        // records such a choice but gives the player nothing to switch.
        entry["switchable"] = videoTracks.size() < 2;
        trackList_.push_back(std::move(entry));
        ++id;
    }

    if (info && info->audibleGroup) {
        audibleGroup_ = info->audibleGroup;
        for (const auto& option : audibleGroup_->options) {
            auto entry =
                trackDict(id, "audio", option.displayName, option.localeIdentifier.value_or("und"),
                          id == selectedAid_, false);
            if (const auto* track = info->track(option.trackId)) addAudioFormat(entry, *track);
            trackList_.push_back(std::move(entry));
            // Ties the id in the list to the option the item understands. selectTrack and the
            // restoring code below look the id up here; an audio track listed without a rendition
            // group has no record, and choosing it just marks it in the list.
            selectionByTrackId_[id] = {media::MediaCharacteristic::audible, option};
            ++id;
        }
    } else if (info) {
        // No choice of audio renditions: the tracks are listed, but such
        // audio cannot be switched.
        for (const auto& track : info->tracksOfType(media::MediaType::audio)) {
            const auto& language = track.languageCode;
            auto entry = trackDict(id, "audio", language, language.empty() ? "und" : language,
                                   id == selectedAid_, false);
            entry["codec"] = media::fourCCString(track.codecFourCC);
            addAudioFormat(entry, track);
            trackList_.push_back(std::move(entry));
            ++id;
        }
    }

    if (info && info->legibleGroup) {
        legibleGroup_ = info->legibleGroup;
        for (const auto& option : legibleGroup_->options) {
            auto entry =
                trackDict(id, "sub", option.displayName, option.localeIdentifier.value_or("und"),
                          id == selectedSid_ && !activeExternalSubtitlePath_, false);
            entry["codec"] = std::string("subrip");
            trackList_.push_back(std::move(entry));
            selectionByTrackId_[id] = {media::MediaCharacteristic::legible, option};
            ++id;
        }
    }

    for (const auto& path : externalSubtitlePaths_) {
        // While a subtitle file is active, the selected entry is found by its path. Its id depends
        // on how many tracks this media has and may differ from the one it had before.
        const bool selected =
            activeExternalSubtitlePath_ ? path == *activeExternalSubtitlePath_ : id == selectedSid_;
        trackList_.push_back(externalSubtitleEntry(path, id, selected));
        ++id;
    }

    // Album art: a still picture beside audio.
    const bool hasAudio =
        std::any_of(trackList_.begin(), trackList_.end(), [](const TrackEntry& e) {
            const auto* type = std::any_cast<std::string>(&e.at("type"));
            return type && *type == "audio";
        });
    // The rates were collected in the order in which the video entries were pushed, so k moves
    // through both side by side. A rate of at most 0.1 counts as a still picture, and so does an
    // unknown rate, stored as 0: beside audio, 25 is a film and 0 is a cover. This must come
    // before settleSelectedTracks, which reads "albumart" to prefer a moving picture.
    if (hasAudio && !videoRates.empty()) {
        std::size_t k = 0;
        for (auto& entry : trackList_) {
            const auto* type = std::any_cast<std::string>(&entry.at("type"));
            if (!type || *type != "video") continue;
            if (k >= videoRates.size()) break;
            const bool still = videoRates[k++] <= 0.1;
            entry["albumart"] = still;
            if (still) entry["image"] = true;
        }
    }

    // The announcements above can lead a listener to start another load, in which case the
    // selection below would be made for the wrong media.
    if (!loadGeneration_.isCurrent(generation)) return;
    settleSelectedTracks();

    // Put the remembered subtitle choice back into effect on the new item.
    if (activeExternalSubtitlePath_) {
        for (const auto& entry : trackList_) {
            const auto found = entry.find("external-filename");
            if (found == entry.end()) continue;
            const auto* name = std::any_cast<std::string>(&found->second);
            if (!name || *name != *activeExternalSubtitlePath_) continue;
            const auto entryId = nodeValueAsInt(entry.at("id"));
            if (entryId != 0) {
                selectedSid_ = entryId;
                markSelectedTrack("sub", entryId);
            }
            break;
        }
    }
    // If no file is active yet, the chosen id may still name one of the external entries, for
    // instance when it was chosen before the media was in. externalSubtitlePath then turns the id
    // into the path that becomes active.
    const auto path = activeExternalSubtitlePath_ ? activeExternalSubtitlePath_
                                                  : externalSubtitlePath(selectedSid_);
    if (path) {
        activeExternalSubtitlePath_ = path;
        loadActiveSubtitleIntoOverlay(*path);
        deselectLegible(item);
    } else if (selectedSid_ != 0) {
        applySubtitleSelection(item, selectedSid_);
    }

    if (selectedAid_ != 0 && audibleGroup_) {
        // An id without a record, or no rendition group at all, leaves the audio the item picked
        // by itself.
        const auto record = selectionByTrackId_.find(selectedAid_);
        if (record != selectionByTrackId_.end()) {
            item->selectMediaOption(record->second.second, media::MediaCharacteristic::audible);
        }
    }

    if (!loadGeneration_.isCurrent(generation)) return;
    // Must be set before notifyLoadFileIfNeeded, which waits for it. If the item became ready
    // during the metadata pass, that call announces the file; otherwise handleItemStatusChange
    // does so when the item gets ready.
    assetMetadataApplied_ = true;
    announce("track-list");
    if (activeExternalSubtitlePath_) announce("sid");
    publishDurationIfNeeded();
    notifyLoadFileIfNeeded(item);
}

void AVPlayerEngine::addAudioFormat(TrackEntry& entry, const media::AssetTrack& track) {
    // Values of 0 are left out, so a missing key means the format is unknown.
    if (track.channelCount > 0) entry["demux-channel-count"] = std::int64_t{track.channelCount};
    if (track.sampleRate > 0) entry["demux-samplerate"] = std::int64_t{track.sampleRate};
}

bool AVPlayerEngine::listsTrack(const std::string& type, std::int64_t id) const {
    return std::any_of(trackList_.begin(), trackList_.end(), [&](const TrackEntry& entry) {
        // Ids in the list begin at 1, so the answer for id 0 is false. settleSelectedTracks has to
        // treat a deliberate choice of no track separately for that reason.
        const auto* entryType = std::any_cast<std::string>(&entry.at("type"));
        return entryType && *entryType == type && nodeValueAsInt(entry.at("id")) == id;
    });
}

void AVPlayerEngine::settleSelectedTracks() {
    // The choices a media starts with are the last media's. One that names
    // none of this media's tracks would be shown as chosen while something
    // else plays: it becomes what this media plays instead.
    std::int64_t firstVideo = 0, pictureVideo = 0, firstAudio = 0, defaultAudio = 0;
    for (const auto& entry : trackList_) {
        const auto* type = std::any_cast<std::string>(&entry.at("type"));
        if (!type) continue;
        const auto id = nodeValueAsInt(entry.at("id"));
        // Two candidates are kept: the first video track, and the first that is not a still. For a
        // cover as track 1 and a film as track 2, the film is preferred; a song with nothing but a
        // cover falls back to the cover.
        if (*type == "video") {
            if (firstVideo == 0) firstVideo = id;
            const auto art = entry.find("albumart");
            const auto* still = art == entry.end() ? nullptr : std::any_cast<bool>(&art->second);
            if (pictureVideo == 0 && !(still && *still)) pictureVideo = id;
        } else if (*type == "audio" && firstAudio == 0) {
            firstAudio = id;
        }
    }
    // The group names its default as an option, not as an id, so the records are searched for an
    // equal one to find the id the list shows.
    if (audibleGroup_ && audibleGroup_->defaultOption) {
        for (const auto& [id, record] : selectionByTrackId_) {
            if (record.first == media::MediaCharacteristic::audible &&
                record.second == *audibleGroup_->defaultOption) {
                defaultAudio = id;
            }
        }
    }
    // Video plays whichever picture the media has; the choice is the
    // player's only for show.
    if (!listsTrack("video", selectedVid_)) selectedVid_ = pictureVideo ? pictureVideo : firstVideo;
    // An id of 0 is not in the list, yet it is kept when the user chose to have no audio. Without
    // that clause each new file would show an audio track as selected again.
    if (!listsTrack("audio", selectedAid_) && !(selectedAid_ == 0 && noAudioChosen_)) {
        selectedAid_ = defaultAudio ? defaultAudio : firstAudio;
    }
    // An unlisted subtitle choice turns into 0, no subtitles, and not into the first track as it
    // does for audio. An active subtitle file is exempt, because applyAssetMetadata finds its
    // entry by path afterwards.
    if (!activeExternalSubtitlePath_ && selectedSid_ != 0 && !listsTrack("sub", selectedSid_)) {
        selectedSid_ = 0;
    }
    // The Codec and Subtitles panes' languages pick this media's tracks,
    // unless a choice for it came before it did.
    if (!std::exchange(audioChosenBeforeLoad_, false) && !noAudioChosen_) {
        // The exchange in the condition above has just cleared audioChosenBeforeLoad_, so a choice
        // made ahead of a file holds off the preferred language for that one file. noAudioChosen_
        // lasts until a track is chosen.
        if (const auto id = trackInPreferredLanguage(
                trackList_, "audio",
                Preference::string(Preference::Key::audioLanguage).value_or(""))) {
            selectedAid_ = *id;
        }
    }
    // The exchange stands first so that it runs, and clears the flag, even when an active subtitle
    // file decides the rest of the condition.
    if (!std::exchange(subChosenBeforeLoad_, false) && !activeExternalSubtitlePath_) {
        if (const auto id = trackInPreferredLanguage(
                trackList_, "sub", Preference::string(Preference::Key::subLang).value_or(""))) {
            selectedSid_ = *id;
        }
    }
    markSelectedTrack("video", selectedVid_);
    markSelectedTrack("audio", selectedAid_);
    // With an active file the marking is left to applyAssetMetadata, which knows the entry by its
    // path and sets selectedSid_ to match.
    if (!activeExternalSubtitlePath_) markSelectedTrack("sub", selectedSid_);
}

void AVPlayerEngine::loadActiveSubtitleIntoOverlay(const std::string& path) {
    externalSubtitleOverlay_->delay = subDelay_;
    externalSubtitleOverlay_->verticalPosition = subPos_;
    externalSubtitleOverlay_->load(path, std::nullopt, false);
}

void AVPlayerEngine::deselectLegible(const ItemPtr& item) {
    if (item && legibleGroup_)
        item->selectMediaOption(std::nullopt, media::MediaCharacteristic::legible);
}

std::optional<std::string> AVPlayerEngine::externalSubtitlePath(std::int64_t trackId) const {
    // Tells external subtitles from embedded ones by id: "external-filename" is a key that
    // externalSubtitleEntry sets and trackDict does not. An embedded or unknown id gives an empty
    // result, and callers then turn to the item's own text options.
    if (trackId == 0) return std::nullopt;
    for (const auto& entry : trackList_) {
        const auto found = entry.find("external-filename");
        if (found == entry.end() || nodeValueAsInt(entry.at("id")) != trackId) continue;
        if (const auto* name = std::any_cast<std::string>(&found->second)) return *name;
    }
    return std::nullopt;
}

// ---- track selection

void AVPlayerEngine::markSelectedTrack(const std::string& type, std::int64_t id) {
    for (auto& entry : trackList_) {
        const auto found = entry.find("type");
        if (found == entry.end()) continue;
        const auto* entryType = std::any_cast<std::string>(&found->second);
        if (!entryType || *entryType != type) continue;
        // Rewrites the flag on each entry of the type, so the previous choice is cleared in the
        // same pass. An id of 0 matches no entry and leaves none selected.
        entry["selected"] = nodeValueAsInt(entry["id"]) == id;
    }
}

void AVPlayerEngine::applySubtitleSelection(const ItemPtr& item, std::int64_t id) {
    if (!item) return;
    // Hidden subtitles and id 0 both switch the item's text option off. A positive id without a
    // record, such as that of an external file, leaves the option as it is.
    if (subVisible_ && id != 0) {
        const auto record = selectionByTrackId_.find(id);
        if (legibleGroup_ && record != selectionByTrackId_.end()) {
            item->selectMediaOption(record->second.second, media::MediaCharacteristic::legible);
        }
    } else {
        deselectLegible(item);
    }
}

void AVPlayerEngine::selectTrack(std::int64_t id, const std::string& type) {
    if (!currentItem_) {
        // Chosen before the media is in (a launch option, a link's): the
        // media's track list takes the choice when it comes.
        if (type == "video" || type == "vid") selectedVid_ = id;
        if (type == "audio" || type == "aid") {
            selectedAid_ = id;
            audioChosenBeforeLoad_ = true;
        }
        if (type == "sub" || type == "sid") {
            selectedSid_ = id;
            subChosenBeforeLoad_ = true;
        }
        return;
    }
    // Each kind is accepted under two names, that of the track type and that of the property
    // announced afterwards.
    if (type == "video" || type == "vid") {
        const auto videos =
            std::count_if(trackList_.begin(), trackList_.end(), [](const TrackEntry& e) {
                const auto found = e.find("type");
                const auto* t =
                    found == e.end() ? nullptr : std::any_cast<std::string>(&found->second);
                return t && *t == "video";
            });
        // The choice is recorded and marked below in either case. The log line notes that the
        // player goes on with the picture it has.
        if (videos >= 2 && id != 0 && id != selectedVid_) {
            engineLog("video track switching is not supported", Logger::Level::verbose);
        }
        selectedVid_ = id;
        markSelectedTrack("video", id);
        announce("vid");
    } else if (type == "audio" || type == "aid") {
        selectedAid_ = id;
        // Remembered apart from the id, because an id of 0 alone does not tell a wish for silence
        // from a choice not made yet. settleSelectedTracks reads it when the next track list
        // arrives.
        noAudioChosen_ = id == 0;
        if (id != 0) {
            const auto record = selectionByTrackId_.find(id);
            if (audibleGroup_ && record != selectionByTrackId_.end()) {
                currentItem_->selectMediaOption(record->second.second,
                                                media::MediaCharacteristic::audible);
            }
        } else {
            // A rendition group always keeps one audio option: no audio is
            // a muted player.
            avPlayer_->setMuted(true);
        }
        markSelectedTrack("audio", id);
        announce("aid");
    } else if (type == "sub" || type == "sid") {
        // A subtitle file and the media's own text exclude each other. Choosing a file deselects
        // the embedded option and loads the overlay; choosing an embedded track, or 0, forgets the
        // active file and empties the overlay before the item is asked.
        selectedSid_ = id;
        if (const auto path = externalSubtitlePath(id)) {
            activeExternalSubtitlePath_ = path;
            deselectLegible(currentItem_);
            if (subVisible_) {
                loadActiveSubtitleIntoOverlay(*path);
            } else {
                externalSubtitleOverlay_->clear();
            }
        } else {
            activeExternalSubtitlePath_.reset();
            externalSubtitleOverlay_->clear();
            applySubtitleSelection(currentItem_, id);
        }
        markSelectedTrack("sub", id);
        announce("sid");
    } else if (type == "secondSub") {
        // Recorded and announced, with no effect on the overlay, which shows the primary
        // subtitles.
        selectedSecondSid_ = id;
        announce("secondary-sid");
    }
    // Sent after the property of the changed kind, because the selected flags inside the list have
    // changed as well.
    announce("track-list");
}

void AVPlayerEngine::cycleTrack(const std::string& type, int direction) {
    if (type != "sub" && type != "audio") return;
    std::vector<std::int64_t> ids;
    for (const auto& entry : trackList_) {
        const auto found = entry.find("type");
        const auto* t = found == entry.end() ? nullptr : std::any_cast<std::string>(&found->second);
        if (t && *t == type) ids.push_back(nodeValueAsInt(entry.at("id")));
    }
    // Nothing to cycle through: no choice is made (and no division by an
    // empty count).
    if (ids.empty()) return;
    const std::int64_t current = type == "sub" ? selectedSid_ : selectedAid_;
    const auto at = std::find(ids.begin(), ids.end(), current);
    const auto n = static_cast<std::int64_t>(ids.size());
    // A current choice that is not listed, such as subtitles being off, counts as the first
    // position. Off is not a stop of the cycle: with ids 5 and 6, the calls go back and forth
    // between the two.
    const std::int64_t i = at == ids.end() ? 0 : at - ids.begin();
    // Only the sign counts: one call moves by one track.
    const std::int64_t step = direction < 0 ? -1 : 1;
    // Adding n after the first remainder keeps the index in range when stepping back from the
    // first track, since the remainder of a negative number is not positive in C++. With three
    // tracks, position 0 and step -1: -1 % 3 is -1, plus 3 is 2, the last track.
    const std::int64_t j = ((i + step) % n + n) % n;
    selectTrack(ids[static_cast<std::size_t>(j)], type == "sub" ? "sid" : "aid");
}

// ---- external subtitles

std::int32_t AVPlayerEngine::addExternalSubtitle(const std::string& path) {
    // The normalized form is what the list stores and compares. removeExternalSubtitle and
    // reloadExternalSubtitle normalize in the same way, so a file added as "~/a.srt" is found
    // again under its full path as well. Both refusals below return -1 before any state is
    // changed.
    const std::string p = normalizedSubtitlePath(path);
    if (SubtitleSupport::isRejectedAssFormat(p)) {
        engineLog("ASS/SSA subtitles are not supported; use SRT or VTT", Logger::Level::warning);
        return -1;
    }
    if (!SubtitleSupport::isSupportedExternalSubtitle(p)) {
        engineLog("unsupported external subtitle format: " + Logger::privacySafeURL(p),
                  Logger::Level::warning);
        return -1;
    }
    // A file added a second time keeps its one place in the list, but it still becomes the active
    // one and its cached cues are dropped, so it is parsed again.
    if (std::find(externalSubtitlePaths_.begin(), externalSubtitlePaths_.end(), p) ==
        externalSubtitlePaths_.end()) {
        externalSubtitlePaths_.push_back(p);
    }
    activeExternalSubtitlePath_ = p;
    subtitleCuesCache_.clear();
    // A subtitle file the user chose replaces running live captions.
    stopLiveCaptions();
    syncExternalSubtitleTracks(p);
    return 0;
}

void AVPlayerEngine::syncExternalSubtitleTracks(const std::optional<std::string>& selectPath) {
    // Removes just the entries whose type is "sub" and whose "external" flag is true; embedded
    // text tracks keep their ids.
    std::erase_if(trackList_, [](const TrackEntry& e) {
        const auto type = e.find("type");
        const auto external = e.find("external");
        const auto* t = type == e.end() ? nullptr : std::any_cast<std::string>(&type->second);
        const auto* x = external == e.end() ? nullptr : std::any_cast<bool>(&external->second);
        return t && *t == "sub" && x && *x;
    });
    // External entries are renumbered after every other entry, so their ids
    // never collide with those of the media's own tracks.
    std::int64_t m = 0;
    for (const auto& entry : trackList_) m = std::max(m, nodeValueAsInt(entry.at("id")));
    for (const auto& path : externalSubtitlePaths_) {
        // With media tracks 1 to 3, two files become 4 and 5. On an empty list they begin at 1.
        trackList_.push_back(externalSubtitleEntry(path, ++m, selectPath && path == *selectPath));
    }
    // The caller may name the file to select. Without one, the active file is selected again,
    // because its entry was just rebuilt and may carry another number than selectedSid_.
    const auto target = selectPath ? selectPath : activeExternalSubtitlePath_;
    if (!target) {
        announce("track-list");
        return;
    }
    activeExternalSubtitlePath_ = target;
    std::int64_t id = 0;
    for (const auto& entry : trackList_) {
        const auto found = entry.find("external-filename");
        if (found == entry.end()) continue;
        const auto* name = std::any_cast<std::string>(&found->second);
        if (!name || *name != *target) continue;
        id = nodeValueAsInt(entry.at("id"));
        break;
    }
    // The path is not among the external files, so no id can be selected. The list itself has
    // changed all the same and is announced.
    if (id == 0) {
        announce("track-list");
        return;
    }
    selectedSid_ = id;
    markSelectedTrack("sub", id);
    if (subVisible_) {
        externalSubtitleOverlay_->setVisible(true);
        loadActiveSubtitleIntoOverlay(*target);
        refreshExternalSubtitleOverlay(std::nullopt);
    } else {
        externalSubtitleOverlay_->clear();
    }
    // The embedded text option is switched off whether or not subtitles are visible, or the item
    // would go on delivering its own cues beside the file.
    deselectLegible(currentItem_);
    announce("track-list");
    announce("sid");
}

void AVPlayerEngine::removeExternalSubtitle(const std::string& path) {
    const std::string p = normalizedSubtitlePath(path);
    std::erase(externalSubtitlePaths_, p);
    // An empty optional compares unequal to any string, so this is also right when no file is
    // active.
    if (activeExternalSubtitlePath_ == p) {
        activeExternalSubtitlePath_.reset();
        externalSubtitleOverlay_->clear();
        // Live captions may start again now that no file blocks them.
        (void)syncLiveCaptionsAfterLoad();
    }
    // The reload's metadata pass announces the list without the file.
    reloadCurrentItemKeepingPosition();
}

std::int32_t AVPlayerEngine::reloadExternalSubtitle(const std::string& path) {
    const std::string p = normalizedSubtitlePath(path);
    if (std::find(externalSubtitlePaths_.begin(), externalSubtitlePaths_.end(), p) ==
        externalSubtitlePaths_.end()) {
        return -1;
    }
    // Removing and adding it again would renumber it after the others: the
    // id the caller holds would then name another file.
    subtitleCuesCache_.clear();
    // The overlay is loaded again just when this file is the one on screen. For another file in
    // the list, dropping the cached cues above is all that happens, and the call still succeeds. A
    // file that was not added before gives -1.
    if (activeExternalSubtitlePath_ == p && subVisible_ && currentItem_) {
        loadActiveSubtitleIntoOverlay(p);
        refreshExternalSubtitleOverlay(std::nullopt);
    }
    return 0;
}

bool AVPlayerEngine::hasSupportedExternalSubtitle() const {
    if (activeExternalSubtitlePath_ &&
        SubtitleSupport::isSupportedExternalSubtitle(*activeExternalSubtitlePath_)) {
        return true;
    }
    return std::any_of(
        externalSubtitlePaths_.begin(), externalSubtitlePaths_.end(),
        [](const std::string& p) { return SubtitleSupport::isSupportedExternalSubtitle(p); });
}

void AVPlayerEngine::setSubVisibility(bool visible) {
    // Kept even without an item. applySubtitleSelection and refreshExternalSubtitleOverlay read it
    // when the next media arrives.
    subVisible_ = visible;
    if (!currentItem_) return;
    externalSubtitleOverlay_->setVisible(visible);
    if (!visible) {
        deselectLegible(currentItem_);
        externalSubtitleOverlay_->clear();
    } else if (activeExternalSubtitlePath_) {
        // The overlay was emptied when subtitles were hidden, so the file has to be loaded again
        // and not merely made visible.
        loadActiveSubtitleIntoOverlay(*activeExternalSubtitlePath_);
        deselectLegible(currentItem_);
    } else if (selectedSid_ != 0) {
        applySubtitleSelection(currentItem_, selectedSid_);
    }
}

void AVPlayerEngine::setSubDelay(double seconds, bool forPrimary) {
    (forPrimary ? subDelay_ : secondarySubDelay_) = seconds;
    // The media's own text track is timed by the player, a file's cues here.
    if (forPrimary) avPlayer_->setSubtitleDelay(seconds);
    // Cached cues are filed under path and delay, since the delay is passed to the parser. Entries
    // for the old delay would just pile up as the user adjusts it.
    subtitleCuesCache_.clear();
    // The one overlay takes whichever delay was set last.
    externalSubtitleOverlay_->delay = seconds;
    if (activeExternalSubtitlePath_) {
        externalSubtitleOverlay_->load(*activeExternalSubtitlePath_, std::nullopt, true);
    }
    announce(forPrimary ? "sub-delay" : "secondary-sub-delay");
}

void AVPlayerEngine::setSubPos(double position, bool forPrimary) {
    if (forPrimary) {
        subPos_ = position;
        externalSubtitleOverlay_->verticalPosition = position;
        // A new position replaces the one the user dragged the text to.
        externalSubtitleOverlay_->resetUserPosition();
        // Paused, no tick would move the text shown.
        refreshExternalSubtitleOverlay(std::nullopt);
    } else {
        secondarySubPos_ = position;
    }
    announce(forPrimary ? "sub-pos" : "secondary-sub-pos");
}

void AVPlayerEngine::setSubtitleEncoding(const std::string& encoding) {
    subtitleEncoding_ = encoding == "auto" ? std::string() : encoding;
    // Sets the encoding for later loads of the overlay; a file already loaded is not read again
    // here.
    externalSubtitleOverlay_->encoding = subtitleEncoding_;
}

void AVPlayerEngine::setSubtitleStyle(const SubtitleStyle& style) {
    subtitleStyle_ = style;
    externalSubtitleOverlay_->style = style;
    refreshExternalSubtitleOverlay(std::nullopt);
}

bool AVPlayerEngine::showsEmbeddedSubtitles() const {
    // A subtitle file and live captions each take the overlay for
    // themselves; the media's own text track shows only without them.
    return subVisible_ && currentItem_ && !activeExternalSubtitlePath_ && !liveCaptionActive_ &&
           currentItem_->selectedMediaOption(media::MediaCharacteristic::legible).has_value();
}

void AVPlayerEngine::showEmbeddedSubtitleCues(const ItemPtr& item,
                                              std::vector<SubtitleSupport::Cue> cues) {
    // Cues belong to the item they were read from, so those of a replaced item are ignored.
    if (item != currentItem_) return;
    // Stored even while a subtitle file or live captions hold the overlay; the next line loads
    // them just when embedded text may be shown.
    embeddedSubtitleCues_ = std::move(cues);
    loadEmbeddedSubtitleCuesIntoOverlay();
}

void AVPlayerEngine::loadEmbeddedSubtitleCuesIntoOverlay() {
    if (!showsEmbeddedSubtitles()) return;
    externalSubtitleOverlay_->liveCaptionMode = false;
    externalSubtitleOverlay_->load(embeddedSubtitleCues_, embeddedSubtitleLabel);
    refreshExternalSubtitleOverlay(std::nullopt);
}

void AVPlayerEngine::refreshExternalSubtitleOverlay(std::optional<CGRect> bounds) {
    // Clears the overlay unless one of three sources may use it: an active file, live captions, or
    // the item's selected text track. Hidden subtitles clear it as well, except while captions
    // run.
    if (!subVisible_ ||
        (!activeExternalSubtitlePath_ && !liveCaptionActive_ && !showsEmbeddedSubtitles())) {
        // Running captions keep the overlay for themselves.
        if (!liveCaptionActive_) externalSubtitleOverlay_->clear();
        return;
    }
    auto& overlay = *externalSubtitleOverlay_;
    overlay.setVisible(true);
    // The current settings are copied in on each refresh, so a change of delay, position, scale or
    // style shows up with the next one, whichever method made it.
    overlay.delay = subDelay_;
    overlay.verticalPosition = subPos_;
    overlay.scale = subScale_;
    overlay.style = subtitleStyle_;
    const auto area = bounds ? bounds : overlay.hostBounds();
    // Without a view, or before it has a size, there is nowhere to lay out text. The settings
    // above are stored all the same, and a later refresh draws with them.
    if (area && area->size.width > 0 && area->size.height > 0)
        overlay.update(subtitleTime(), *area);
}

double AVPlayerEngine::subtitleTime() const {
    const double now = currentTime();
    // Far from the clock the picture is a stale one: a seek has not landed
    // yet, or the view no longer receives pictures.
    constexpr double followsTheClock = 0.5;
    // With the clock at 10.0 and the last picture at 10.04, the cues follow the picture. After a
    // jump to 60 that picture is 50 seconds off, so the clock is used until a new one arrives.
    if (pictureSubtitleTime_ && std::fabs(*pictureSubtitleTime_ - now) < followsTheClock)
        return *pictureSubtitleTime_;
    return now;
}

void AVPlayerEngine::pictureWillShow(double pictureTime) {
    if (isIdle_ || !std::isfinite(pictureTime)) return;
    // A picture stands for its whole span: a cue that starts within it is
    // on it. Just short of the span's end, so that the next picture's own
    // time is not reached.
    const double span = videoFrameRate_ > 0 ? 1 / videoFrameRate_ : 0;
    // At 25 frames per second a picture at 10.00 lasts 0.04 s, which gives 10.03996. A cue
    // starting at 10.03 appears with this picture, and one starting at 10.04 waits for the next.
    // With an unknown frame rate the span is 0 and the picture's own time is used.
    pictureSubtitleTime_ = pictureTime + span * 0.999;
    // Runs for each picture, so the overlay is laid out again just when the cue to show changes.
    if (externalSubtitleOverlay_->showsAnotherCueAt(*pictureSubtitleTime_))
        refreshExternalSubtitleOverlay(std::nullopt);
}

std::optional<std::vector<SubtitleSupport::Cue>> AVPlayerEngine::activeSubtitleCues() {
    const auto path = activeExternalSubtitlePath_ ? activeExternalSubtitlePath_
                                                  : externalSubtitlePath(selectedSid_);
    // Embedded tracks have no path. Stepping between cues and seeking to the current one are
    // therefore available for subtitle files alone.
    if (!path) return std::nullopt;
    std::ostringstream key;
    key << *path << "|" << subDelay_;
    if (const auto cached = subtitleCuesCache_.find(key.str());
        cached != subtitleCuesCache_.end()) {
        return cached->second;
    }
    // The reader takes paths and file URLs alike; a path has its "~" expanded.
    auto cues = SubtitleSupport::parseSubtitleFile(normalizedSubtitlePath(*path), subDelay_);
    // An empty result is not cached, so a file that could not be read or held no cues is tried
    // again on the next call.
    if (cues.empty()) return std::nullopt;
    subtitleCuesCache_[key.str()] = cues;
    return cues;
}

bool AVPlayerEngine::stepSubtitle(std::int64_t by) {
    // Just the sign of the argument matters: -3 moves back by one cue, like -1.
    if (by == 0) return false;
    const auto cues = activeSubtitleCues();
    if (!cues || cues->empty()) return false;
    // The margin keeps a step from landing on the cue that starts now.
    const double t = currentTime();
    const SubtitleSupport::Cue* target = nullptr;
    // Both scans rely on the cues being sorted by start time. With cues at 10, 14 and 18 and the
    // clock at 14.01, stepping back skips 14, which is within the margin, and finds 10; stepping
    // forward finds 18.
    if (by < 0) {
        for (auto it = cues->rbegin(); it != cues->rend(); ++it) {
            if (it->start < t - 0.03) {
                target = &*it;
                break;
            }
        }
    } else {
        for (const auto& cue : *cues) {
            if (cue.start > t + 0.03) {
                target = &cue;
                break;
            }
        }
    }
    if (!target) return false;
    // target points into cues, a local copy, so its start must be read before this method returns.
    seek(target->start, true, nullptr);
    return true;
}

bool AVPlayerEngine::seekToCurrentSubtitle() {
    const auto cues = activeSubtitleCues();
    if (!cues) return false;
    // Between two cues there is no active one. The method then returns false and leaves the
    // position alone.
    const auto* cue = SubtitleSupport::activeCue(*cues, currentTime());
    if (!cue) return false;
    seek(cue->start, true, nullptr);
    return true;
}

SubtitleMediaContext AVPlayerEngine::subtitleMediaContext() const {
    SubtitleMediaContext context;
    // A forced title wins over the file name without its extension. With neither, the title keeps
    // its default.
    if (forcedTitle_) {
        context.title = *forcedTitle_;
    } else if (currentAssetURL_) {
        context.title = std::filesystem::path(pathOf(*currentAssetURL_)).stem().string();
    }
    if (currentAssetURL_) context.url = currentAssetURL_->absoluteString();
    return context;
}

void AVPlayerEngine::subtitleAutoLoadAttach(const std::string& fileURL) {
    const MediaURL url{fileURL};
    // Accepts a file URL or a plain path. The existence check needs the path form.
    const std::string path = url.isFileURL() ? url.path() : fileURL;
    std::error_code error;
    // The overload with an error code does not throw. A path that cannot be examined gives false
    // and is handled like a missing file.
    if (!std::filesystem::exists(path, error)) {
        static const auto subsystem = Logger::makeSubsystem("subtitle");
        Logger::log("Subtitle attach skipped; file missing: " + Logger::privacySafeURL(fileURL),
                    Logger::Level::warning, subsystem);
        return;
    }
    if (addExternalSubtitle(path) < 0) return;
    subVisible_ = true;
    refreshExternalSubtitleOverlay(std::nullopt);
}

// ---- item observation

void AVPlayerEngine::onMain(const ItemPtr& item, void (AVPlayerEngine::*reaction)(const ItemPtr&)) {
    MainQueue::post(whileAlive(weak_from_this(),
                               [weakItem = std::weak_ptr(item), reaction](AVPlayerEngine& self) {
                                   // The item is held weakly while queued, so a waiting reaction
                                   // does not keep a replaced item alive. No observation ticket is
                                   // compared here, unlike in observe(), so a reaction queued this
                                   // way has to check the item itself where that matters.
                                   if (auto strong = weakItem.lock()) (self.*reaction)(strong);
                               }));
}

void AVPlayerEngine::observe(const ItemPtr& item, Ticket generation) {
    if (!loadGeneration_.isCurrent(generation)) return;
    // Handlers run on the layer's threads: each only queues its reaction,
    // which acts on the item it observed. A reaction still queued when the
    // observers are torn down (a newer load started) is dropped: an old
    // item that became ready meanwhile must not be announced as the new
    // file.
    const Ticket observation = itemObservationGate_.next();
    // Builds two nested blocks: the outer one runs on the layer's thread and touches no engine
    // state, and the inner one runs on the main queue and checks engine, item and ticket. Holding
    // the item weakly also avoids a cycle, since the item keeps the observer that keeps this
    // block.
    const auto queue = [weak = weak_from_this(), weakItem = std::weak_ptr(item),
                        observation](void (AVPlayerEngine::*reaction)(const ItemPtr&)) {
        return [weak, weakItem, reaction, observation] {
            MainQueue::post([weak, weakItem, reaction, observation] {
                auto self = weak.lock();
                auto strong = weakItem.lock();
                if (self && strong && self->itemObservationGate_.isCurrent(observation))
                    ((*self).*reaction)(strong);
            });
        };
    };
    itemObservers_.push_back(item->observe(media::PlayerItemProperty::status,
                                           queue(&AVPlayerEngine::handleItemStatusChange), true));
    // Handles a status the item reached before it was observed, without waiting for the queue. If
    // the same status is reported again, loadFileNotified_ keeps the file from being announced
    // twice.
    handleItemStatusChange(item);
    itemObservers_.push_back(item->observe(media::PlayerItemProperty::readyForDisplay,
                                           queue(&AVPlayerEngine::handleFirstPicture), true));
    itemObservers_.push_back(item->observe(media::PlayerItemProperty::playbackBufferEmpty,
                                           queue(&AVPlayerEngine::handleBufferChange)));
    itemObservers_.push_back(item->observe(media::PlayerItemProperty::playbackLikelyToKeepUp,
                                           queue(&AVPlayerEngine::handleLikelyToKeepUp)));
    itemObservers_.push_back(item->observe(media::PlayerItemProperty::loadedTimeRanges,
                                           queue(&AVPlayerEngine::handleBufferChange)));
    itemObservers_.push_back(item->observe(media::PlayerItemProperty::duration,
                                           queue(&AVPlayerEngine::handleDurationChange), true));
    auto ended = queue(&AVPlayerEngine::handlePlaybackEnded);
    endObserver_ = item->onDidPlayToEnd([ended] { ended(); });
    failedObserver_ =
        item->onFailedToPlayToEnd([weak = weak_from_this(), weakItem = std::weak_ptr(item),
                                   observation](const media::MediaError& error) {
            MainQueue::post([weak, weakItem, error, observation] {
                auto self = weak.lock();
                auto strong = weakItem.lock();
                if (self && strong && self->itemObservationGate_.isCurrent(observation))
                    self->handleFailedToPlayToEnd(strong, error);
            });
        });
    itemObservers_.push_back(
        item->onSubtitleCues([weak = weak_from_this(), weakItem = std::weak_ptr(item),
                              observation](const std::vector<media::SubtitleCue>& due) {
            // Converted on the calling thread because due is a reference to the layer's data,
            // while the posted block runs later. The block is mutable so that the cues can be
            // moved out of it.
            std::vector<SubtitleSupport::Cue> cues;
            cues.reserve(due.size());
            for (const auto& cue : due)
                cues.push_back({cue.start.seconds(), cue.end.seconds(), cue.text});
            MainQueue::post([weak, weakItem, observation, cues = std::move(cues)]() mutable {
                auto self = weak.lock();
                auto strong = weakItem.lock();
                if (self && strong && self->itemObservationGate_.isCurrent(observation))
                    self->showEmbeddedSubtitleCues(strong, std::move(cues));
            });
        }));
    // Comes after the observation ticket was taken, because the time observer reads the gate's
    // current ticket and its ticks are dropped together with the reactions above.
    setupPeriodicObserver();
}

void AVPlayerEngine::handleItemStatusChange(const ItemPtr& item) {
    switch (item->status()) {
        case media::PlayerItemStatus::readyToPlay:
            ensurePlaybackIfNeeded(item);
            // On the first ready status the file is announced if its metadata is in; otherwise the
            // call does nothing and applyAssetMetadata announces it later. Playback is checked a
            // second time because listeners of the announcement may have changed whether it is
            // wanted.
            if (!loadFileNotified_) {
                notifyLoadFileIfNeeded(item);
                ensurePlaybackIfNeeded(item);
                return;
            }
            updateVideoSize(item);
            publishDurationIfNeeded();
            if (auto d = delegate()) d->engineReadyToPlayAfterLoad();
            return;
        case media::PlayerItemStatus::failed:
            handleItemFailed(item);
            return;
        case media::PlayerItemStatus::unknown:
            return;
    }
}

namespace {

// The reason the user reads; an HTTP status says which refusal it was (the
// status itself goes to the log).
std::string failureReason(const media::MediaError& error) {
    if (error.kind() == media::MediaError::Kind::httpStatus && error.httpStatus()) {
        return HttpStatusText::reason(*error.httpStatus());
    }
    return error.reason();
}

}  // namespace

void AVPlayerEngine::handleItemFailed(const ItemPtr& item) {
    // A failure of an item that has been replaced says nothing about the file now loading.
    if (item != currentItem_) return;
    const auto error = item->error();
    const std::string message = error ? error->description() : "unknown";
    std::string details = "unknown";
    // The log gets the error's domain and code, those of its underlying error and an HTTP status
    // if there is one. URLs, the referer and the audio address pass through privacySafeURL first.
    if (error) {
        details = "domain=" + error->domain() + " code=" + std::to_string(error->code());
        if (const auto* underlying = error->underlying()) {
            details +=
                " underlying=" + underlying->domain() + "/" + std::to_string(underlying->code());
        }
        if (const auto status = error->httpStatus()) details += " http=" + std::to_string(*status);
    }
    const auto referer = webHandoffContext_ ? webHandoffContext_->referer : referrer_;
    Logger::log("AVPlayerItem failed: " + details + " url=" +
                    Logger::privacySafeURL(currentAssetURL_
                                               ? std::optional(currentAssetURL_->absoluteString())
                                               : std::nullopt) +
                    " referer=" + Logger::privacySafeURL(referer) +
                    " audio=" + Logger::privacySafeURL(attachedAudioURL_),
                Logger::Level::error);
    // Stored before the delegate is called, so it can be read in response to engineDidEndFile.
    // stop() leaves it in place, and the next load clears it.
    if (error) loadFailureReason_ = failureReason(*error);
    if (auto d = delegate()) {
        d->engineSubtitleStatus("Playback failed: " + message);
        d->engineDidEndFile(false);
    }
    // The delegate may already have stopped the engine while handling the end of the file.
    // Stopping again would announce the idle state twice.
    if (!isIdle_) stop();
}

void AVPlayerEngine::handleDurationChange(const ItemPtr& item) {
    const auto time = item->duration();
    // An item that does not know its length reports a time that is not numeric. The cached value
    // is then kept and nothing is announced.
    if (!time.isNumeric()) return;
    cacheDuration(time);
    announce("duration");
    announce("time-pos");
}

void AVPlayerEngine::handleBufferChange(const ItemPtr& item) { updateCacheState(item); }

void AVPlayerEngine::handleLikelyToKeepUp(const ItemPtr& item) {
    // Enough data has arrived to go on. If the user wants playback and the player's rate is 0, it
    // is started here.
    ensurePlaybackIfNeeded(item);
    updateCacheState(item);
}

void AVPlayerEngine::handleFailedToPlayToEnd(const ItemPtr& item, const media::MediaError& error) {
    if (item != currentItem_) return;
    // What was read has been shown: the player stands there, and a seek or
    // play from here goes on as after the end.
    eofReached_ = true;
    // The general message is sent just when this call returns false, so the user does not read two
    // explanations for one failure.
    if (!reportDamagedEncryptedMedia(item, error)) {
        if (auto d = delegate())
            d->engineSubtitleStatus("Playback failed: " + failureReason(error));
    }
    standStillAtEnd();
    if (auto d = delegate()) d->engineDidEndFile(false);
}

void AVPlayerEngine::handlePlaybackEnded(const ItemPtr& item) {
    if (item != currentItem_) return;
    eofReached_ = true;
    if (loopFile_ == "inf" || loopFile_ == "yes") {
        // A looping file goes back to the start without engineDidEndFile, so listeners do not move
        // on to another file. A seek to 0 is not subject to the refusal in refusesSeekPastData,
        // and leaveEndOfItem, called by seek, clears eofReached_ again.
        seek(0, true, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->avPlayer_->playImmediately(self->playbackRate_);
        });
        return;
    }
    standStillAtEnd();
    if (auto d = delegate()) d->engineDidEndFile(false);
}

void AVPlayerEngine::standStillAtEnd() {
    // The media stopped moving by itself: the engine says so, so that the
    // player, its controls and the media controls stop showing it playing.
    if (isPausedFlag_) return;
    isPausedFlag_ = true;
    userWantsPlayback_ = false;
    // Marks a pause made by the end of the media. A file the user had already paused returns above
    // and does not get the mark, so a later seek leaves it paused.
    pausedAtEnd_ = true;
    announce("pause");
}

void AVPlayerEngine::leaveEndOfItem() {
    // With eofReached_ cleared, the next play continues from the present position instead of
    // starting over in setPaused.
    eofReached_ = false;
    if (!std::exchange(pausedAtEnd_, false)) return;
    // Only the end held playback, not the user: from the new place it plays
    // on.
    isPausedFlag_ = false;
    userWantsPlayback_ = true;
    avPlayer_->playImmediately(playbackRate_);
    announce("pause");
}

void AVPlayerEngine::handleFirstPicture(const ItemPtr& item) {
    // The property is observed together with its first value, which may still be false, so the
    // item is asked again before the picture is announced.
    if (firstPictureNotified_ || item != currentItem_ || !item->isReadyForDisplay()) return;
    firstPictureNotified_ = true;
    if (auto d = delegate()) d->engineDidShowFirstPicture();
}

void AVPlayerEngine::notifyLoadFileIfNeeded(const ItemPtr& item) {
    // Loaded means its tracks are known too: what the listeners do first
    // (add the subtitles found beside it, choose tracks) needs the ids the
    // list will keep. The item can be ready before the properties' pass.
    if (loadFileNotified_ || !assetMetadataApplied_ ||
        item->status() != media::PlayerItemStatus::readyToPlay) {
        return;
    }
    // Set before the delegate is called: listeners add subtitles and choose tracks in response,
    // and a further status report in between must not announce the file again.
    loadFileNotified_ = true;
    // The size is settled before engineDidLoadFile, so a listener that lays out its window in
    // response finds it if the item already knows it.
    updateVideoSize(item);
    if (auto d = delegate()) d->engineDidLoadFile();
    publishDurationIfNeeded();
    announce("pause");
    announce("time-pos");
    scheduleLiveCaptionsAfterPlaybackReady(item);
}

// Called from several events that arrive in no fixed order: the item getting ready, more data
// being buffered. Each condition has to hold at the time of the call, and once the rate is no
// longer 0 further calls do nothing, so repeating it is fine.
void AVPlayerEngine::ensurePlaybackIfNeeded(const ItemPtr& given) {
    if (isIdle_) {
        engineLog("ensurePlayback skipped (idle)", Logger::Level::debug);
        return;
    }
    if (!userWantsPlayback_) {
        engineLog("ensurePlayback skipped (userWantsPlayback=false)", Logger::Level::debug);
        return;
    }
    const ItemPtr item = given ? given : currentItem_;
    if (!item) {
        engineLog("ensurePlayback skipped (no item)", Logger::Level::debug);
        return;
    }
    if (item->status() != media::PlayerItemStatus::readyToPlay) {
        engineLog("ensurePlayback waiting (status=" +
                      std::to_string(static_cast<int>(item->status())) + ")",
                  Logger::Level::debug);
        return;
    }
    if (avPlayer_->rate() != 0) return;
    isPausedFlag_ = false;
    engineLog("starting playback now that item is ready to play", Logger::Level::debug);
    avPlayer_->playImmediately(playbackRate_);
}

void AVPlayerEngine::startPlaybackOrPreroll(bool play) {
    // The player is started in both cases. A file that is to stay paused is stopped again at once,
    // which leaves the rate at 0, and ensurePlaybackIfNeeded can still start it later if playback
    // is wanted.
    avPlayer_->playImmediately(playbackRate_);
    if (!play) avPlayer_->pause();
}

void AVPlayerEngine::setupPeriodicObserver() {
    // Removing the old observer first keeps one heartbeat per engine. Without this, installing a
    // new item would add another set of ticks.
    removePeriodicObserver();
    // Ticks still queued when the item's observers go are dropped with them.
    const Ticket observation = itemObservationGate_.current();
    // 150 units at 600 per second make 0.25 s, so cache state, subtitles and position are brought
    // up to date about four times a second while the media plays.
    timeObserver_ = avPlayer_->addPeriodicTimeObserver(
        media::MediaTime(150, 600), [weak = weak_from_this(), observation](media::MediaTime) {
            MainQueue::post([weak, observation] {
                auto self = weak.lock();
                if (self && self->itemObservationGate_.isCurrent(observation)) self->heartbeat();
            });
        });
}

void AVPlayerEngine::removePeriodicObserver() {
    if (timeObserver_) timeObserver_->invalidate();
    timeObserver_.reset();
    // The A-B loop's boundary observer is tied to the same player and item, so it goes along with
    // the heartbeat.
    removeABLoopBoundaryObserver();
}

void AVPlayerEngine::heartbeat() {
    if (isIdle_) return;
    if (currentItem_) updateCacheState(currentItem_);
    // Some items learn their length late or correct it as they read on. Asking on each tick picks
    // that up, and the threshold in publishDurationIfNeeded keeps unchanged values quiet.
    publishDurationIfNeeded();
    refreshExternalSubtitleOverlay(std::nullopt);
    announce("time-pos");
}

void AVPlayerEngine::cacheDuration(const media::MediaTime& time) {
    if (!time.isNumeric()) return;
    const double seconds = time.seconds();
    // Zero and infinite lengths are not stored, so a length that is already known is not
    // overwritten by one that says nothing.
    if (seconds > 0 && std::isfinite(seconds)) cachedDuration_ = seconds;
}

double AVPlayerEngine::duration() const {
    if (currentItem_) {
        // The item's own value comes first, as it may be newer. The cached one, filled from the
        // metadata pass or an earlier report, bridges the time in which the item has none; 0 means
        // that no length is known.
        const auto time = currentItem_->duration();
        if (time.isNumeric() && time.seconds() > 0 && std::isfinite(time.seconds())) {
            return time.seconds();
        }
    }
    return cachedDuration_;
}

void AVPlayerEngine::publishDurationIfNeeded() {
    const double d = duration();
    // Small corrections are not announced: from 120.000 to 120.005 nothing is sent, and 120.020 is
    // reported. The comparison is with the last value sent, so slow growth is announced once it
    // adds up.
    if (d > 0 && std::abs(d - lastReportedDuration_) > 0.01) {
        lastReportedDuration_ = d;
        announce("duration");
    }
}

void AVPlayerEngine::updateVideoSize(const ItemPtr& item) {
    const auto size = item->presentationSize();
    // A ticket is taken even if the size is known at once. An answer to an earlier question that
    // is still on its way then finds itself outdated and cannot overwrite the item's own size.
    const Ticket task = videoSizeLoadTask_.next();
    if (size.width > 0 && size.height > 0) {
        applyVideoSize(size.width, size.height);
        return;
    }
    // No picture size yet: ask the asset's first video track. The answer
    // counts only for this load, this item and the latest such question.
    auto asset = item->asset();
    if (!asset) return;
    const Ticket generation = loadGeneration_.current();
    asset->loadTracks(
        media::MediaType::video,
        [weak = weak_from_this(), weakItem = std::weak_ptr(item), generation, task](
            std::optional<std::vector<media::AssetTrack>> tracks,
            std::optional<media::MediaError> error) {
            MainQueue::post([weak, weakItem, generation, task, tracks, error] {
                auto self = weak.lock();
                auto strong = weakItem.lock();
                if (!self || !strong || !self->videoSizeLoadTask_.isCurrent(task)) {
                    return;
                }
                // A cancelled lookup is not worth a log line. Other errors are logged, and the
                // check for tracks below ends the attempt.
                if (error && !error->isCancellation()) {
                    engineLog("video size load failed domain=" + error->domain() +
                                  " code=" + std::to_string(error->code()),
                              Logger::Level::verbose);
                }
                if (!tracks || tracks->empty()) return;
                if (!self->loadGeneration_.isCurrent(generation) || self->currentItem_ != strong) {
                    return;
                }
                const auto& track = tracks->front();
                const auto shown = track.preferredTransform.apply(track.naturalSize);
                self->applyVideoSize(shown.width, shown.height);
            });
        });
}

void AVPlayerEngine::applyVideoSize(double width, double height) {
    // Sizes without an integer form are not sizes of real media.
    if (!std::isfinite(width) || !std::isfinite(height) || std::abs(width) > 1e9 ||
        std::abs(height) > 1e9) {
        return;
    }
    const auto w = static_cast<std::int64_t>(std::abs(width));
    const auto h = static_cast<std::int64_t>(std::abs(height));
    // An unchanged size is not announced again, so the callers can report it as often as they
    // learn it. A size whose whole part is 0 on either side is ignored.
    if (w <= 0 || h <= 0 || (w == videoWidth_ && h == videoHeight_)) return;
    videoWidth_ = w;
    videoHeight_ = h;
    announce("width");
    announce("dwidth");
}

void AVPlayerEngine::setVideoAspectOverride(double aspect) {
    // The player's value is read before and after instead of being compared with the argument, so
    // a value the player turns into the one it already had causes no announcement.
    const double before = avPlayer_->videoAspectOverride();
    avPlayer_->setVideoAspectOverride(aspect);
    if (avPlayer_->videoAspectOverride() != before) announce("dwidth");
}

std::int64_t AVPlayerEngine::videoDisplayWidth() const {
    const double aspect = avPlayer_->videoAspectOverride();
    // The height is kept and the width follows the chosen aspect: 1080 lines at 1.5 give 1620. An
    // aspect of 0 or less means no override, and the stored width is returned.
    if (aspect <= 0 || videoHeight_ <= 0) return videoWidth_;
    return std::max<std::int64_t>(1, std::llround(static_cast<double>(videoHeight_) * aspect));
}

// ---- seeking, stepping, pause and rate

double AVPlayerEngine::currentTime() const {
    const auto time = avPlayer_->currentTime();
    return time.isNumeric() ? time.seconds() : 0;
}

void AVPlayerEngine::seek(double time, bool exact, std::function<void()> completion) {
    // A refused seek changes nothing: the position, the pause state and the mark for the end stay,
    // and completion is not called.
    if (refusesSeekPastData(time)) return;
    // A seek leaves the end: the position is the new one, no longer the end.
    seekItem(time, exact, std::move(completion));
    // Comes after seekItem, so the player has its new target before playback is resumed. Resuming
    // first would start it at the end it is meant to leave.
    leaveEndOfItem();
}

bool AVPlayerEngine::refusesSeekPastData(double time) {
    // Written as a negated comparison so that NaN passes as well: seekItem turns it into 0, which
    // needs no refusal.
    if (!currentItem_ || !(time > 0)) return false;
    const auto ranges = currentItem_->seekableTimeRanges();
    const auto duration = currentItem_->duration();
    if (ranges.empty() || !duration.isNumeric()) return false;
    const double end = ranges.back().end().seconds();
    // For a length of 3600 s with data up to 1200, a seek to 900 goes ahead and one to 1800 is
    // refused. When the data reaches the full length, nothing is refused here, not even a time
    // past the end, which is left to the player. The last range is taken as the one that reaches
    // furthest.
    if (end >= duration.seconds() || time <= end) return false;
    // Past the data of a file cut short there is nothing to show: landing
    // there would stand the picture still at its last frame with a clock
    // that says otherwise.
    Logger::log("Seek to " + std::to_string(time) + " s refused: the data ends at " +
                    std::to_string(end) + " s",
                Logger::Level::warning);
    if (auto d = delegate())
        d->engineSubtitleStatus("Cannot seek past " + VideoTime(end).stringRepresentation() +
                                ": the rest of the file is missing.");
    return true;
}

void AVPlayerEngine::seekItem(double time, bool exact, std::function<void()> completion) {
    // Each seek makes the ones before it outdated. When several follow quickly, as while dragging
    // a slider, just the newest clears isSeeking_, reports the restart and runs its completion;
    // the completions of the others are not called.
    const Ticket token = seekCompletionGate_.next();
    isSeeking_ = true;
    if (auto d = delegate()) d->engineDidSeek();
    // Read before the player is asked to move: it decides the direction below and tells the live
    // captions where the jump began.
    const double from = currentTime();
    double target = std::isnan(time) || time < 0 ? 0 : time;
    // A time too far to be expressed (an infinite value) would reach the
    // player as no time at all and land at the start; past the end is the
    // end.
    if (!media::MediaTime::fromSeconds(target).isValid()) target = duration();
    const auto captionToken = beginLiveCaptionSeek(from, target);
    // A keyframe seek shows the keyframe it reaches, the nearest one on the
    // far side of the target in the seek's direction: nothing is decoded
    // forward to come closer, and the picture always moves the way asked.
    const bool forward = target > from;
    const auto unbounded = media::MediaTime::indefinite();
    // With keyframes at 12 and 18, a keyframe seek to 15 lands on 18 when coming from 10 and on 12
    // when coming from 20. An exact seek has zero tolerance on both sides. A target equal to the
    // present position counts as backward.
    const auto before = exact || forward ? media::MediaTime::zero() : unbounded;
    const auto after = exact || !forward ? media::MediaTime::zero() : unbounded;
    auto restart = [weak = weak_from_this(), token, completion = std::move(completion)] {
        auto self = weak.lock();
        // The captions' wait may have let a newer seek in.
        if (!self || !self->seekCompletionGate_.isCurrent(token)) return;
        self->isSeeking_ = false;
        if (auto d = self->delegate()) d->engineDidPlaybackRestart();
        if (completion) completion();
    };
    avPlayer_->seek(media::MediaTime::fromSeconds(target), before, after,
                    [weak = weak_from_this(), token, captionToken, target,
                     restart = std::move(restart)](bool finished) {
                        // The player's callback moves to the main queue before it reads the gate.
                        // The restart is handed to finishLiveCaptionSeek and not run here, so live
                        // captions can settle first.
                        MainQueue::post([weak, token, captionToken, target, finished, restart] {
                            auto self = weak.lock();
                            if (!self || !self->seekCompletionGate_.isCurrent(token)) return;
                            self->finishLiveCaptionSeek(captionToken, finished, target, restart);
                        });
                    });
}

void AVPlayerEngine::seek(double value, PlaybackSeekMode mode) {
    double target = 0;
    // A percentage takes precedence over the absolute flag. 25 percent of 200 s is 50 s; while the
    // length is unknown it counts as 0, and so does the target.
    if (mode.percent) {
        target = value / 100 * duration();
    } else if (mode.absolute) {
        target = value;
    } else {
        target = currentTime() + value;
    }
    // NaN needs its own test because std::max(NaN, 0.0) returns NaN. A relative step of -10 from
    // second 4 gives -6, which becomes 0.
    seek(std::isnan(target) ? 0 : std::max(target, 0.0), mode.exact, nullptr);
}

void AVPlayerEngine::frameStep(bool backward) {
    // One frame exactly: a keyframe seek would land on a keyframe.
    const double fps = videoFrameRate_ > 0 ? videoFrameRate_ : 30;
    seek(backward ? -1 / fps : 1 / fps, PlaybackSeekMode{.exact = true});
}

void AVPlayerEngine::setNextItemPaused(bool paused) {
    // Records a wish just while no item is in or one is on its way; applyLoadedItem applies it.
    // Once an item is in place the call has no effect, and setPaused is the way to change its
    // state.
    if (isIdle_ || loadingItem_) pauseWishForLoad_ = paused;
}

void AVPlayerEngine::setPaused(bool paused) {
    // The user's own decision replaces the pause made by the end of the media. After a pause at
    // the end, a seek then leaves the file paused instead of resuming it.
    pausedAtEnd_ = false;
    isPausedFlag_ = paused;
    userWantsPlayback_ = !paused;
    if (paused) {
        avPlayer_->pause();
    } else if (eofReached_) {
        // Play at the end starts over. pausedAtEnd_ is already false, so leaveEndOfItem just
        // clears eofReached_, and playback begins in the completion, when the seek to 0 has
        // landed, instead of at the old position.
        seek(0, true, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->avPlayer_->playImmediately(self->playbackRate_);
        });
    } else {
        avPlayer_->playImmediately(playbackRate_);
    }
    announce("pause");
}

void AVPlayerEngine::setRate(float rate) {
    if (rate == 0) {
        // Rate 0 is a pause the player can see; the rate to resume at stays.
        setPaused(true);
        return;
    }
    // The rate is held at 0.01 or above, so a negative value becomes 0.01. NaN is tested apart
    // because std::max would pass it through. While paused the rate is just stored, and the next
    // start uses it.
    playbackRate_ = std::isnan(rate) ? 0.01f : std::max(rate, 0.01f);
    if (isPausedFlag_) return;
    avPlayer_->playImmediately(playbackRate_);
}

void AVPlayerEngine::setMuted(bool muted) { avPlayer_->setMuted(muted); }

void AVPlayerEngine::setVolume(float volume) { avPlayer_->setVolume(volume); }

}  // namespace mirl
