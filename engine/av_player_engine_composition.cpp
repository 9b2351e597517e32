// Video and a separate audio stream merged into one item, as web pages
// often serve them.
#include "engine/av_player_engine.h"
#include "engine/av_player_engine_support.h"
#include "platform/dispatch/continuation.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace media = platform::media;
using engine_support::engineLog;
using platform::dispatch::MainQueue;
using platform::dispatch::whileAlive;

namespace {

// Builds one player item from a video and a separate audio stream in a chain of asynchronous
// steps: fetch the video asset, read its properties, insert its tracks into a composition, then do
// the same for the audio. Each step hands its result to a callback, where null means that the
// merge failed or its load went stale. The first load and the reload share this chain but treat
// failure differently: one starts the video alone, the other keeps the current item. The load's
// ticket and the attached audio URL are the shared state, and a stale result must not change that
// URL.
void logCompositionFailure(const media::MediaError& error) {
    Logger::log("AVPlayerEngine composition failed domain=" + error.domain() +
                    " code=" + std::to_string(error.code()),
                Logger::Level::error);
}

// The result serves as an insertion length, so neither a non-numeric nor an indefinite time will
// do. An unusable video duration ends the merge, while an unusable audio duration is replaced by
// the video's.
bool isUsableDuration(const media::MediaTime& time) {
    return time.isNumeric() && !time.isIndefinite();
}

// Loads the asset's properties and hands them to `then` on the main queue
// while the engine lives; a failed load is logged and ends the merge.
template <typename Then>
void loadInfoOnMain(const std::shared_ptr<media::Asset>& asset,
                    std::weak_ptr<AVPlayerEngine> engine,
                    std::function<void(std::shared_ptr<media::Composition>)> fail, Then then) {
    asset->loadInfo(
        [engine = std::move(engine), fail = std::move(fail), then = std::move(then)](
            const media::AssetInfo& info, const std::optional<media::MediaError>& error) mutable {
            // The task may run after this callback has returned, so it takes copies of the info
            // and error, which arrive as references.
            MainQueue::post([engine, fail, then, info, error]() mutable {
                auto self = engine.lock();
                // With the engine gone, neither `fail` nor `then` runs, so the chain ends here
                // without an answer.
                if (!self) return;
                if (error) {
                    logCompositionFailure(*error);
                    fail(nullptr);
                    return;
                }
                then(*self, info);
            });
        });
}

}  // namespace

// Null covers any failure in the chain, including one in the video itself, and each leads to a
// simple load of the same URL under the same ticket.
void AVPlayerEngine::startComposedLoad(const MediaURL& url, bool autoPlay, bool wantsPlayback,
                                       Ticket generation) {
    buildComposedPlayerItem(url, generation,
                            whileAlive(weak_from_this(), [url, autoPlay, wantsPlayback, generation](
                                                             AVPlayerEngine& self, ItemPtr item) {
                                // This comes before anything is touched: a late result of an older
                                // load would otherwise clear the audio URL of the newer one.
                                if (!self.loadGeneration_.isCurrent(generation)) return;
                                if (item) {
                                    self.applyLoadedItem(item, autoPlay, wantsPlayback, generation);
                                    return;
                                }
                                engineLog("DASH compose failed for " +
                                              Logger::privacySafeURL(url.absoluteString()) +
                                              "; playing video-only",
                                          Logger::Level::warning);
                                // Cleared so that a later buildReloadedItem takes the simple path
                                // instead of trying the failed merge again.
                                self.attachedAudioURL_.reset();
                                // Told before the simple load starts, so the owner hears of the
                                // lost audio ahead of that load's own events.
                                if (auto d = self.delegate()) d->engineHandoffAudioComposeFailed();
                                self.startSimpleLoad(url, autoPlay, wantsPlayback, generation);
                            }));
}

void AVPlayerEngine::buildReloadedItem(const MediaURL& url, Ticket generation,
                                       std::function<void(ItemPtr)> done) {
    if (!attachedAudioURL_) {
        buildSimplePlayerItem(url, generation, std::move(done));
        return;
    }
    buildComposedPlayerItem(
        url, generation,
        [weak = weak_from_this(), url, generation, done = std::move(done)](ItemPtr item) {
            auto self = weak.lock();
            // A null item also comes back when the ticket has gone stale. Only a failure of the
            // current load may drop the audio URL and be reported.
            if (self && !item && self->loadGeneration_.isCurrent(generation)) {
                // Audio added to a playing file that cannot be merged is
                // reported; the file plays on as it was.
                engineLog("separate audio could not be merged for " +
                              Logger::privacySafeURL(url.absoluteString()) +
                              "; keeping the current item",
                          Logger::Level::warning);
                self->attachedAudioURL_.reset();
                if (auto d = self->delegate()) d->engineHandoffAudioComposeFailed();
            }
            // Passed on in every case, also when null, stale or without an engine, so the receiver
            // has to cope with a null item.
            done(std::move(item));
        });
}

// The callback may run before this method returns, because requestURLAsset answers directly when
// no proxy is needed.
void AVPlayerEngine::buildComposedPlayerItem(const MediaURL& videoURL, Ticket generation,
                                             std::function<void(ItemPtr)> done) {
    requestURLAsset(
        videoURL, generation,
        [weak = weak_from_this(), generation, done = std::move(done)](AssetPtr video) {
            auto self = weak.lock();
            if (!self || !video) {
                done(nullptr);
                return;
            }
            self->buildComposition(video, generation, [done](CompositionPtr composition) {
                done(composition ? media::PlayerItem::make(std::move(composition)) : nullptr);
            });
        });
}

void AVPlayerEngine::buildComposition(const AssetPtr& videoAsset, Ticket generation,
                                      std::function<void(CompositionPtr)> done) {
    // Fetching the asset through the proxy can take time, so the load may have been replaced by
    // now. The caller still gets its null answer.
    if (!loadGeneration_.isCurrent(generation)) {
        done(nullptr);
        return;
    }
    // `done` is passed twice: as the failure callback, which gets null, and inside the
    // continuation, which gets the result.
    loadInfoOnMain(
        videoAsset, weak_from_this(), done,
        [videoAsset, generation, done](AVPlayerEngine& self, const media::AssetInfo& info) {
            const auto videoDuration = info.duration;
            // Checked even if the file turns out to have no video track, as this length is also
            // the fallback for the audio.
            if (!isUsableDuration(videoDuration)) {
                done(nullptr);
                return;
            }
            auto composition = media::Composition::make();
            // Inserting a track can throw a MediaError. It is turned into a null result here so
            // that it doesn't escape into the main queue.
            try {
                const auto videoTracks = info.tracksOfType(media::MediaType::video);
                // Without a video track the merge goes on with audio alone.
                if (!videoTracks.empty()) {
                    composition->insertVideoTrack(videoAsset, videoTracks.front(), videoDuration);
                }
                // Read only now, after the video's properties have arrived. Text that makes no URL
                // counts as no separate audio and is not a failure.
                const auto audioURL =
                    self.attachedAudioURL_ ? makeURL(*self.attachedAudioURL_) : std::nullopt;
                if (audioURL) {
                    self.addSeparateAudio(composition, *audioURL, videoDuration, generation, done);
                    // `done` now belongs to addSeparateAudio; going on to the end would call it a
                    // second time.
                    return;
                }
                // No usable separate audio: the video file's own sound.
                const auto ownAudio = info.tracksOfType(media::MediaType::audio);
                if (!ownAudio.empty()) {
                    composition->insertAudioTrack(videoAsset, ownAudio.front(), videoDuration);
                }
            } catch (const media::MediaError& error) {
                logCompositionFailure(error);
                done(nullptr);
                return;
            }
            done(composition);
        });
}

// Adds the sound to the composition that already holds the picture and passes that same object on.
// Its insertion runs in a later main queue task, outside the caller's try block, and so needs its
// own.
void AVPlayerEngine::addSeparateAudio(const CompositionPtr& composition, const MediaURL& audioURL,
                                      media::MediaTime videoDuration, Ticket generation,
                                      std::function<void(CompositionPtr)> done) {
    // The audio takes the same road as the video (the same proxy session).
    requestURLAsset(audioURL, generation,
                    [weak = weak_from_this(), composition, videoDuration,
                     done = std::move(done)](AssetPtr audio) {
                        auto self = weak.lock();
                        if (!self || !audio) {
                            done(nullptr);
                            return;
                        }
                        loadInfoOnMain(
                            audio, weak, done,
                            [audio, composition, videoDuration, done](
                                AVPlayerEngine&, const media::AssetInfo& info) {
                                const auto tracks = info.tracksOfType(media::MediaType::audio);
                                // A stream without sound counts as success: the composition goes
                                // on unchanged, no failure is reported and the audio URL stays
                                // attached.
                                if (tracks.empty()) {
                                    done(composition);
                                    return;
                                }
                                // A stream of unknown length plays as long as the video.
                                const auto span =
                                    isUsableDuration(info.duration) ? info.duration : videoDuration;
                                try {
                                    // With a 4 s video, a 3 s audio stream is inserted for 3 s, a
                                    // 10 s one for 10 s, and one of unknown length for 4 s.
                                    composition->insertAudioTrack(audio, tracks.front(), span);
                                } catch (const media::MediaError& error) {
                                    logCompositionFailure(error);
                                    // The composition is given up although its picture was
                                    // inserted; the callers decide what plays instead.
                                    done(nullptr);
                                    return;
                                }
                                done(composition);
                            });
                    });
}

// A plain item answers with its own asset and a null item with null. For a merged item a
// descriptive asset is put together from the sources of its segments.
AVPlayerEngine::AssetPtr AVPlayerEngine::metadataAsset(const ItemPtr& item) const {
    const auto composition = item ? item->composition() : nullptr;
    if (!composition) return item ? item->asset() : nullptr;
    // The composition's tracks are the ones inserted, from either asset.
    media::AssetInfo info;
    // Taken from the whole composition, since either stream may be the longer: 4 s of video with
    // 10 s of audio gives 10 s.
    info.duration = composition->duration();
    const auto addTrack = [&info](const std::optional<media::Composition::Segment>& segment,
                                  bool describesMedia) {
        if (!segment || !segment->asset) return;
        // The callback writes to the local `info`, so this relies on peekInfo calling it before
        // returning. Matching by track id leaves out the source's tracks that were not inserted.
        segment->asset->peekInfo([&](const media::AssetInfo& source) {
            if (const auto* track = source.track(segment->trackId)) info.tracks.push_back(*track);
            if (describesMedia) {
                info.metadata = source.metadata;
                info.formatName = source.formatName;
            }
        });
    };
    // Video goes first, which puts its track ahead of the audio in the list. Metadata and format
    // name come from one source only: the audio supplies them just when there is no video.
    addTrack(composition->video(), true);
    addTrack(composition->audio(), !composition->video());
    const auto& named = composition->video() ? composition->video() : composition->audio();
    return media::Asset::makeDescribed(named ? named->asset->url() : std::string(), info);
}

}  // namespace mirl
