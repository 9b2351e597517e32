/*
 * Probes a media source once on a worker thread and hands the resulting description to everyone
 * who asked for it. loadInfo() is the centre: the typed loaders wrap it, the first call starts
 * runProbe(), calls made meanwhile queue in waiting_, and later ones are answered from the stored
 * result. The free functions turn FFmpeg's stream data into plain values that outlive the source.
 * mutex_ guards the probe state, the queue and the list of workers, and queued handlers run after
 * it is released.
 */
#include "platform/media/asset.h"

#include <cctype>
#include <condition_variable>
#include <new>
#include <thread>

#include "platform/dispatch/thread_reaper.h"
#include "platform/media/ffmpeg_source.h"
#include "platform/media/language_names.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace mirl::platform::media {

namespace {

// Bitmap subtitles such as PGS or DVD are not listed, so describe() leaves their streams out of
// the tracks.
bool isTextCodec(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_MOV_TEXT:
        case AV_CODEC_ID_SUBRIP:
        case AV_CODEC_ID_SRT:
        case AV_CODEC_ID_WEBVTT:
        case AV_CODEC_ID_ASS:
        case AV_CODEC_ID_SSA:
        case AV_CODEC_ID_TEXT:
            return true;
        default:
            return false;
    }
}

// FFmpeg keeps the first character in the lowest byte; this reverses the four bytes. "avc1"
// arrives as 0x31637661 and leaves as 0x61766331, which reads in order from the top.
uint32_t bigEndianTag(uint32_t tag) {
    return ((tag & 0xff) << 24) | ((tag & 0xff00) << 8) | ((tag >> 8) & 0xff00) | (tag >> 24);
}

uint32_t fourCCFor(const AVCodecParameters* par) {
    if (par->codec_tag != 0) {
        // Only tags made of printable characters are four-character codes
        // (AVI and WAV carry numeric ids in the same field).
        const uint32_t be = bigEndianTag(par->codec_tag);
        if (fourCCString(be) != "unknown") return be;
    }
    // Without a usable tag, as is common outside MOV and MP4, the code is the one the MOV tables
    // give for the codec. 0 means that none was found.
    const AVCodecTag* const video[] = {avformat_get_mov_video_tags(), nullptr};
    const AVCodecTag* const audio[] = {avformat_get_mov_audio_tags(), nullptr};
    unsigned int tag = 0;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && av_codec_get_tag2(video, par->codec_id, &tag))
        return bigEndianTag(tag);
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && av_codec_get_tag2(audio, par->codec_id, &tag))
        return bigEndianTag(tag);
    if (par->codec_id == AV_CODEC_ID_MOV_TEXT) return 0x74783367;  // tx3g
    if (par->codec_id == AV_CODEC_ID_WEBVTT) return 0x77767474;    // wvtt
    return 0;
}

std::string metadataValue(AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(dict, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

AssetTrack describeStream(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    AssetTrack track;
    // Ids start at 1 and follow the stream index, not the place in info.tracks. If stream 1 of
    // three is skipped, the tracks have ids 1 and 3.
    track.trackId = stream->index + 1;
    track.codecName = avcodec_get_name(par->codec_id);
    track.codecFourCC = fourCCFor(par);
    track.languageCode = metadataValue(stream->metadata, "language");
    // "und" is the ISO 639 code for an undetermined language, treated here like a missing tag.
    if (track.languageCode == "und") track.languageCode.clear();
    track.title = metadataValue(stream->metadata, "title");
    if (track.title.empty()) track.title = metadataValue(stream->metadata, "handler_name");
    track.isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        track.mediaType = MediaType::video;
        double width = par->width;
        // Non-square pixels widen the picture: 720 stored columns at 16:15 are shown as 768. An
        // unset ratio leaves the stored width.
        if (par->sample_aspect_ratio.num > 0 && par->sample_aspect_ratio.den > 0)
            width = width * par->sample_aspect_ratio.num / par->sample_aspect_ratio.den;
        track.naturalSize = {width, static_cast<double>(par->height)};
        const auto* matrix = reinterpret_cast<const int32_t*>(
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
        if (matrix) {
            const double rotation = av_display_rotation_get(matrix);
            // FFmpeg gives the angle counterclockwise, hence the minus sign, and NaN for a matrix
            // that cannot be inverted, which the finite check drops.
            if (std::isfinite(rotation) && rotation != 0)
                track.preferredTransform = AffineTransform::rotation(-rotation);
        }
        // An attached picture is a single still, such as cover art, so it gets no frame rate.
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            AVRational rate = stream->avg_frame_rate;
            // The average rate is preferred; the stream's base rate serves only when the average
            // is unknown.
            if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0) track.nominalFrameRate = av_q2d(rate);
        }
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        track.mediaType = MediaType::audio;
        track.sampleRate = par->sample_rate;
        track.channelCount = par->ch_layout.nb_channels;
    } else {
        // describe() lets through only video, audio and text subtitles, so what remains here is
        // text.
        track.mediaType = MediaType::text;
    }
    return track;
}

MediaSelectionOption optionFor(const AssetTrack& track, int ordinal) {
    MediaSelectionOption option;
    option.trackId = track.trackId;
    option.mediaType = track.mediaType;
    option.codecName = track.codecName;
    if (!track.languageCode.empty())
        option.localeIdentifier = localeIdentifierForLanguage(track.languageCode);
    // describeStream() may have filled the title from handler_name, where muxers write generic
    // names such as "SoundHandler". These say nothing to a user, so the language is used instead,
    // and failing that a number: the second audio track becomes "Audio 2".
    if (!track.title.empty() && track.title.find("Handler") == std::string::npos &&
        track.title.find("handler") == std::string::npos) {
        option.displayName = track.title;
    } else if (!track.languageCode.empty()) {
        option.displayName = displayNameForLanguage(track.languageCode);
    } else {
        option.displayName = (track.mediaType == MediaType::audio ? "Audio " : "Subtitle ") +
                             std::to_string(ordinal);
    }
    return option;
}

std::optional<MediaSelectionGroup> groupFor(const std::vector<AssetTrack>& tracks,
                                            MediaCharacteristic characteristic) {
    const MediaType type =
        characteristic == MediaCharacteristic::audible ? MediaType::audio : MediaType::text;
    MediaSelectionGroup group;
    group.characteristic = characteristic;
    // Subtitles can be switched off, audio cannot.
    group.allowsEmptySelection = characteristic == MediaCharacteristic::legible;
    int ordinal = 0;
    for (const auto& track : tracks) {
        if (track.mediaType != type) continue;
        // The ordinal counts only tracks of this type, and counts titled ones too, so the number
        // matches the place in the list.
        group.options.push_back(optionFor(track, ++ordinal));
        // If several tracks are flagged as default, the first one wins.
        if (track.isDefault && !group.defaultOption) group.defaultOption = group.options.back();
    }
    // One audio stream is not a choice; one subtitle stream is (on or off).
    const size_t needed = characteristic == MediaCharacteristic::audible ? 2 : 1;
    if (group.options.size() < needed) return std::nullopt;
    // Audio needs a selection, so the first option stands in when no track is flagged. A subtitle
    // group may stay without a default.
    if (!group.defaultOption && characteristic == MediaCharacteristic::audible)
        group.defaultOption = group.options.front();
    return group;
}

AssetInfo describe(const AVFormatContext* format) {
    AssetInfo info;
    info.formatName = format->iformat ? format->iformat->name : "";
    // An unknown or non-positive duration is taken as a live stream. Otherwise FFmpeg counts in
    // AV_TIME_BASE units, a million to the second: 90500000 is 90.5 s.
    const bool live = format->duration == AV_NOPTS_VALUE || format->duration <= 0;
    info.duration = live ? MediaTime::indefinite() : MediaTime(format->duration, AV_TIME_BASE);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const auto type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO ||
            (type == AVMEDIA_TYPE_SUBTITLE && isTextCodec(stream->codecpar->codec_id))) {
            info.tracks.push_back(describeStream(stream));
        }
    }
    info.audibleGroup = groupFor(info.tracks, MediaCharacteristic::audible);
    info.legibleGroup = groupFor(info.tracks, MediaCharacteristic::legible);
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // moves on to the next. Keys are lowercased, so of two that differ only in case the later one
    // stays.
    while ((entry = av_dict_get(format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        std::string key = entry->key;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        info.metadata[key] = entry->value ? entry->value : "";
    }
    return info;
}

}  // namespace

std::vector<AssetTrack> AssetInfo::tracksOfType(MediaType type) const {
    std::vector<AssetTrack> result;
    for (const auto& track : tracks)
        if (track.mediaType == type) result.push_back(track);
    return result;
}

// The pointer leads into tracks and holds only while this AssetInfo lives and its list is
// unchanged. Null if no track has the id.
const AssetTrack* AssetInfo::track(int32_t trackId) const {
    for (const auto& track : tracks)
        if (track.trackId == trackId) return &track;
    return nullptr;
}

Asset::Asset(std::shared_ptr<const SourceOrigin> origin) : origin_(std::move(origin)) {}

std::shared_ptr<Asset> Asset::make(const std::string& url, AssetOptions options) {
    return std::shared_ptr<Asset>(new Asset(SourceOrigin::make(url, std::move(options))));
}

std::shared_ptr<Asset> Asset::makeWithResourceLoader(const std::string& url, AssetOptions options,
                                                     std::weak_ptr<ResourceLoaderDelegate> delegate,
                                                     Executor delegateExecutor) {
    return std::shared_ptr<Asset>(new Asset(SourceOrigin::make(
        url, std::move(options), std::move(delegate), std::move(delegateExecutor))));
}

std::shared_ptr<Asset> Asset::makeDescribed(const std::string& url, AssetInfo info,
                                            std::optional<MediaError> error) {
    // No descriptor is opened: the source only names the URL.
    auto origin = std::make_shared<SourceOrigin>();
    origin->url = url;
    origin->kind = SourceKind::customScheme;
    origin->refusal =
        MediaError(MediaError::Kind::unsupportedURL, "The asset has no bytes to read.");
    std::shared_ptr<Asset> asset(new Asset(std::move(origin)));
    asset->info_ = std::move(info);
    asset->error_ = std::move(error);
    // Marked as probed, the asset answers loads from the given info and error and never starts
    // runProbe().
    asset->probed_ = true;
    return asset;
}

const std::string& Asset::url() const { return origin_->url; }

const AssetOptions& Asset::options() const { return origin_->options; }

Asset::~Asset() {
    // Set before joining: runProbe() passes the address of this flag to the source it opens.
    cancelled_ = true;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        // The threads are taken out under the lock but joined without it, because a running probe
        // needs mutex_ to store its result and the join would otherwise never end.
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        // A handler may hold the last reference and drop it on its own
        // thread, which then touches nothing of the asset any more.
        if (worker.get_id() == std::this_thread::get_id())
            platform::dispatch::ThreadReaper::adopt(std::move(worker));
        else
            worker.join();
    }
}

// Throws std::system_error if no thread can be had, which loadInfo() handles. Finished threads
// stay in workers_ until the destructor collects them.
void Asset::startWorker(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    workers_.emplace_back(std::move(work));
}

// Touches no member once the handlers run: the last of them may destroy the
// asset.
void Asset::runProbe() {
    AssetInfo info;
    std::optional<MediaError> error;
    try {
        // The source lives only inside this try block and is closed before the handlers run, so
        // describe() must copy all it needs.
        auto source = FfmpegSource::open(origin_, true, &cancelled_);
        info = describe(source->context());
        if (info.tracksOfType(MediaType::video).empty() &&
            info.tracksOfType(MediaType::audio).empty())
            error = MediaError(MediaError::Kind::noPlayableStreams,
                               "The media has no audio or video stream.");
    } catch (const MediaError& e) {
        error = e;
    } catch (const std::bad_alloc&) {
        error = MediaError(MediaError::Kind::outOfResources,
                           MediaError::reason(MediaError::Kind::outOfResources));
    }
    std::vector<InfoHandler> waiting;
    {
        std::lock_guard lock(mutex_);
        // The result is stored and the queue emptied under one lock. A concurrent loadInfo() thus
        // either gets into the queue in time or sees probed_ set; none is left waiting. Errors are
        // kept as well, so a failed probe is not repeated.
        info_ = info;
        error_ = error;
        probed_ = true;
        probing_ = false;
        waiting.swap(waiting_);
    }
    // The handlers get the local copies, since the members may be gone after any one of them.
    for (auto& handler : waiting) handler(info, error);
}

// The decision is made under the lock, but thread starts and completions come after it is
// released, so a handler that runs on this thread can call the asset again.
void Asset::loadInfo(InfoHandler handler) {
    bool start = false;
    std::optional<std::pair<AssetInfo, std::optional<MediaError>>> loaded;
    {
        std::unique_lock lock(mutex_);
        if (!probed_) {
            waiting_.push_back(std::move(handler));
            // Only the call that finds no probe running starts one; the others just wait in the
            // queue.
            if (!probing_) probing_ = start = true;
        } else if (handler) {
            loaded.emplace(info_, error_);
        }
    }
    if (start) {
        try {
            startWorker([this] { runProbe(); });
        } catch (const std::system_error& error) {
            // The handlers then run on the caller's thread, including those queued by other
            // threads in the meantime.
            failProbe(MediaError::threadUnavailable(error, "loading the media"));
        }
    } else if (loaded) {
        // Already loaded: still asynchronous, like every other completion,
        // unless no thread can be had for it.
        std::function<void()> complete = [handler = std::move(handler),
                                          loaded = std::move(*loaded)] {
            handler(loaded.first, loaded.second);
        };
        try {
            // Passes a copy, so that `complete` can still be called here if the thread does not
            // start.
            startWorker(complete);
        } catch (const std::system_error&) {
            complete();
        }
    }
}

// Every load waiting for the probe fails; a later load probes again.
void Asset::failProbe(const MediaError& error) {
    std::vector<InfoHandler> waiting;
    {
        std::lock_guard lock(mutex_);
        probing_ = false;
        waiting.swap(waiting_);
    }
    for (auto& handler : waiting) handler(AssetInfo{}, error);
}

void Asset::loadDuration(Handler<MediaTime> handler) {
    loadInfo([handler = std::move(handler)](const AssetInfo& info,
                                            const std::optional<MediaError>& error) {
        if (error)
            handler(std::nullopt, error);
        else
            handler(info.duration, std::nullopt);
    });
}

void Asset::loadTracks(MediaType type, Handler<std::vector<AssetTrack>> handler) {
    loadInfo([type, handler = std::move(handler)](const AssetInfo& info,
                                                  const std::optional<MediaError>& error) {
        if (error)
            handler(std::nullopt, error);
        else
            handler(info.tracksOfType(type), std::nullopt);
    });
}

void Asset::loadMediaSelectionGroup(MediaCharacteristic characteristic,
                                    Handler<MediaSelectionGroup> handler) {
    loadInfo([characteristic, handler = std::move(handler)](
                 const AssetInfo& info, const std::optional<MediaError>& error) {
        if (error) return handler(std::nullopt, error);
        // A missing group is not an error: the handler then gets neither a group nor an error, as
        // for media with a single audio track.
        handler(
            characteristic == MediaCharacteristic::audible ? info.audibleGroup : info.legibleGroup,
            std::nullopt);
    });
}

void Asset::loadMetadata(Handler<std::map<std::string, std::string>> handler) {
    loadInfo([handler = std::move(handler)](const AssetInfo& info,
                                            const std::optional<MediaError>& error) {
        if (error)
            handler(std::nullopt, error);
        else
            handler(info.metadata, std::nullopt);
    });
}

// Does nothing before a probe has succeeded and never starts one. The handler runs with mutex_
// held, so it should be short and must not call methods that take the lock. The reference it gets
// is to the stored info itself, to be used only during the call.
void Asset::peekInfo(const std::function<void(const AssetInfo&)>& handler) {
    std::lock_guard lock(mutex_);
    if (probed_ && !error_) handler(info_);
}

std::pair<AssetInfo, std::optional<MediaError>> Asset::loadInfoSynchronously() {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::pair<AssetInfo, std::optional<MediaError>> result;
    // The lambda refers to locals of this function, which is sound because the function does not
    // return until it has run. m is not held during loadInfo(), so a handler that runs on this
    // very thread does not block; done is then already true at the wait.
    loadInfo([&](const AssetInfo& info, const std::optional<MediaError>& error) {
        std::lock_guard lock(m);
        result = {info, error};
        done = true;
        // Notifying under the lock keeps the waiter from returning and destroying cv while
        // notify_all() is still using it.
        cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
    return result;
}

}  // namespace mirl::platform::media
