/*
 * Plays one item with four threads: one reads packets into two queues, one decodes video and
 * converts pictures ahead, one decodes audio and writes it out, and one shows the frames due and
 * publishes state. The audio thread pulls the shared clock onto the sound being heard, and the
 * presenter shows pictures by that clock. A seek raises the serial in request_; packets and frames
 * carry the serial they were read for, and stale ones are dropped, so no thread has to stop.
 * Teardown sets flags, wakes the threads and joins them before freeing the decoders.
 */
#include "platform/media/playback_pipeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/media/address_space.h"
#include "platform/media/audio_output.h"
#include "platform/media/decoder_threads.h"
#include "platform/media/ffmpeg_decoder_disposal.h"
#include "platform/media/ffmpeg_source.h"
#include "platform/media/frame_converter.h"
#include "platform/media/media_log.h"
#include "platform/media/packet_queue.h"
#include "platform/media/playback_activity.h"
#include "platform/media/playback_clock.h"
#include "platform/media/replay_gain.h"
#include "platform/media/stream_variant_choice.h"
#include "platform/media/subtitle_text.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/replaygain.h>
#include <libswresample/swresample.h>
}

namespace mirl::platform::media {

namespace {

using namespace std::chrono_literals;

// 24u << 20 is 25,165,824 bytes, counted over the video and audio queues together. The cap also
// stops the reading of audio whose packets give no duration and whose queue therefore stays at
// zero seconds.
constexpr size_t kMaxQueuedBytes = 24u << 20;
constexpr double kQueueFullSeconds = 6.0;
// Well below kQueueFullSeconds, so playback may start long before reading pauses.
constexpr double kLikelyToKeepUpSeconds = 1.0;
// Frames decoded ahead, each with its picture for the screen already made.
// Each costs a decoded frame and a window-sized picture (10 MB at 1080p),
// but while the presenter is held up the decoder gets no further than
// this: with fewer, a sink that takes four frame times to show a picture
// leaves the decoder behind for good.
constexpr size_t kMaxDecodedFrames = 4;
// Screen pictures alive at once: one per queued frame, the one a sink shows,
// and the one the window may still be painting.
constexpr size_t kScreenPictures = kMaxDecodedFrames + 2;
constexpr std::chrono::seconds kBehindFor{1};
// Half a millisecond of slack for comparing times that come from different time bases: a picture
// at 9.9998 s counts as being at a target of 10 s.
constexpr double kEpsilon = 0.0005;
// Streams often stop a little before the duration their container gives;
// only an end further from it than this is taken for missing data.
constexpr double kEarlyEndMargin = 1.0;
constexpr int kOutputChannels = 2;

// A missing timestamp becomes NaN, which callers have to test with isfinite() before using the
// result. For example, 180000 in a time base of 1/90000 gives 2.0.
double seconds(int64_t ts, AVRational tb) {
    return ts == AV_NOPTS_VALUE ? NAN : static_cast<double>(ts) * av_q2d(tb);
}

// One opened source and the part it plays. A plain asset makes one input that serves both video
// and audio; a composition makes one for each of its segments. The ended flag sits behind a
// pointer because an atomic cannot be moved, while inputs are moved into the vector.
struct Input {
    std::shared_ptr<Asset> asset;
    std::unique_ptr<FfmpegSource> source;
    bool useVideo = false;
    bool useAudio = false;
    // The container's own start time. It is subtracted from timestamps so that the media begins at
    // 0, and added back when seeking.
    double startOffset = 0;
    // Composition segments end here (seconds); infinity for plain assets.
    double limit = INFINITY;
    // Written by the demuxing thread, read by the presenter.
    std::unique_ptr<std::atomic<bool>> ended = std::make_unique<std::atomic<bool>>(false);
    // The latest packet time read since the last seek. Minus infinity makes an input that has
    // given nothing yet the next one to be read.
    double lastTime = -INFINITY;
};

// A frame's picture for the screen at the size a sink asked for (0 × 0:
// the video's own size).
struct ScreenPicture {
    std::pair<int, int> size;
    std::shared_ptr<const VideoImage> image;
};

// There is no destructor to free the AVFrame: whoever takes an entry out of the queue must free
// the frame or hand it on.
struct DecodedFrame {
    AVFrame* frame = nullptr;  // null marks the end of the stream
    double pts = 0;
    double duration = 0;
    int serial = 0;
    // Made as the frame was decoded, for the sizes the sinks had then.
    std::vector<ScreenPicture> pictures;
};

// What the threads need to know of the seek in progress. The infinite default tolerances accept a
// picture at any distance from the target.
struct SeekRequest {
    int serial = 0;
    double target = 0;
    double toleranceBefore = INFINITY;
    double toleranceAfter = INFINITY;
    // False just for the start, where the source already stands at its beginning; no picture is
    // then passed over and currentTime() reads the clock.
    bool moveDemuxer = false;
    std::function<void(bool)> completion;

    bool exact() const { return toleranceBefore == 0 && toleranceAfter == 0; }
    // Any picture at or after the target will do: the demuxer may start
    // from the next keyframe instead of the one before.
    bool landsForward() const {
        // Tolerances of 0 before and infinity after land forward. With 0 and 0, or infinity and
        // infinity, the demuxer starts from the keyframe before the target.
        return std::isfinite(toleranceBefore) && !std::isfinite(toleranceAfter);
    }
};

double framesPerSecondOf(const AVStream* stream) {
    // The average rate is preferred. Either rate may be unset as 0/0 or 0/1, and dividing by it is
    // avoided by the test; 0 is returned when neither is known.
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) return av_q2d(rate);
    }
    return 0;
}

// The pictures a playing video holds beside those of its decoder's threads:
// the references, the queue to the screen, the converted copy.
constexpr int kPicturesBesideDecoderThreads = 16;

// Threads 0: the decoder's own choice (no frame threads).
AVCodecContext* openDecoder(const AVStream* stream, int threads = 0) {
    // Returns null when no decoder exists or opening fails, with the context already freed;
    // otherwise the caller owns the context.
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    // avcodec_parameters_to_context() does not carry the stream's time base over, so the decoder
    // is told here which unit the packet timestamps are in.
    ctx->pkt_timebase = stream->time_base;
    if (threads > 0) {
        ctx->thread_count = threads;
        ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// atempo takes factors in [0.5, 100]; smaller rates chain several.
std::string tempoChain(double rate) {
    // A rate of 0.2 takes two rounds, 0.2 to 0.4 to 0.8, and gives
    // atempo=0.5,atempo=0.5,atempo=0.800000, whose product is 0.2 again. The rate must be above
    // zero, as doubling zero never reaches 0.5; the presenter passes just positive rates to the
    // clock this comes from.
    std::string chain;
    while (rate < 0.5) {
        chain += "atempo=0.5,";
        rate /= 0.5;
    }
    char last[64];
    std::snprintf(last, sizeof last, "atempo=%.6f", rate);
    return chain + last;
}

}  // namespace

class PlaybackPipeline::Impl {
  public:
    Impl(std::shared_ptr<PlayerItem::State> item, Player::Context* player)
        : item_(std::move(item)), player_(player) {
        // The start is handled as a seek to 0 with serial 1. The demuxing loop begins with serial
        // 0, so its first pass notices the difference, and landSeek() later completes the start as
        // it does a seek.
        request_.serial = 1;
        request_.target = 0;
        seekPending_ = true;
        settling_.set(true);
        try {
            demuxThread_ = startThread(&Impl::runDemux);
        } catch (const std::system_error& error) {
            // The item is marked as failed but the object stays valid: the destructor joins just
            // the threads that are joinable.
            fail(MediaError::threadUnavailable(error, "starting playback"));
        }
    }

    ~Impl() {
        // The waiting seek's callback is taken out now and answered with false at the very end,
        // once no thread is left and no lock is held.
        std::function<void(bool)> completion;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            completion = std::move(request_.completion);
            request_.completion = nullptr;
        }
        // Every source was opened with this flag, so it also reaches one that
        // is still opening (inputs_ may be growing on the demuxing thread).
        cancelled_ = true;
        audioAbort_ = true;
        wakeAll();
        // The demuxing thread must be joined first, because it is the one that assigns the other
        // three thread members. After this join they no longer change, and testing them with
        // joinable() is no race.
        if (demuxThread_.joinable()) demuxThread_.join();
        if (videoThread_.joinable()) videoThread_.join();
        if (audioThread_.joinable()) audioThread_.join();
        if (presentThread_.joinable()) presentThread_.join();
        {
            // The callback captures this, and the item is shared and can outlive the pipeline.
            // Clearing it under the item's lock keeps a later change of selection from calling
            // into a destroyed object.
            std::lock_guard lock(item_->mutex);
            item_->selectionChanged = nullptr;
        }
        // From here on no thread uses the frames or decoders, so they can be freed, including the
        // audio decoders retired by a change of track.
        clearFrames();
        disposeDecoder(videoDecoder_);
        disposeDecoder(audioDecoder_);
        for (auto* ctx : retiredDecoders_) disposeDecoder(ctx);
        for (auto& [index, ctx] : textDecoders_) disposeDecoder(ctx);
        if (completion) completion(false);
    }

    void seek(double target, double before, double after, std::function<void(bool)> completion) {
        std::function<void(bool)> superseded;
        {
            std::lock_guard lock(mutex_);
            // Just one seek can be pending. The callback of the one replaced is answered with
            // false after the lock is released, so it may itself start another seek without
            // deadlocking.
            superseded = std::move(request_.completion);
            // The new serial is what makes the other threads treat queued packets and frames as
            // stale. It has to change under the same lock as the target and tolerances, so that
            // nobody pairs the new serial with the old target.
            request_.serial += 1;
            // NaN and infinity become 0, as do negative times: a target of -3 seeks to the start.
            request_.target = std::max(0.0, std::isfinite(target) ? target : 0.0);
            request_.toleranceBefore = before;
            request_.toleranceAfter = after;
            request_.moveDemuxer = true;
            request_.completion = std::move(completion);
            seekPending_ = true;
            settling_.set(true);
            // Lets playback run again after the end had been reached, and lets handleEnd() report
            // the next end.
            ended_ = false;
        }
        // Gets the audio thread out of a blocking write, so it sees the new serial without first
        // playing what it has left.
        audioAbort_ = true;
        wakeAll();
        if (superseded) superseded(false);
    }

    void settingsChanged() {
        // Interrupts the write in progress so that the audio thread looks at the player's settings
        // again; the presenter reads them anew on each pass.
        audioAbort_ = true;
        wakeAll();
    }

    double currentTime() const {
        std::lock_guard lock(mutex_);
        // Until the seek lands the clock still shows the old position. Answering with the target
        // keeps a progress bar from jumping back between the request and the first picture.
        if (seekPending_ && request_.moveDemuxer) return request_.target;
        return clock_.time();
    }

  private:
    // ---- helpers shared by the threads -------------------------------------------------

    void wakeAll() {
        // These notifications are sent without holding the mutexes, so one can arrive just before
        // a thread goes to sleep. The waits on them are timed at 20 ms or less, which bounds the
        // delay this can cause.
        videoPackets_.wake();
        audioPackets_.wake();
        framesChanged_.notify_all();
        stateChanged_.notify_all();
    }

    bool stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Takes mutex_ itself, so the caller must not hold it. pushFrame() calls it with framesMutex_
    // held, which fixes the order of the two locks: framesMutex_ first, mutex_ second.
    int currentSerial() const {
        std::lock_guard lock(mutex_);
        return request_.serial;
    }

    // A thread of the pipeline; memory that cannot be had on it fails the
    // item instead of ending the process.
    std::thread startThread(void (Impl::*body)()) {
        // Just std::bad_alloc is caught around the body, so a body has to deal with a MediaError
        // itself.
        return std::thread([this, body] {
            try {
                (this->*body)();
            } catch (const std::bad_alloc&) {
                failForLackOfMemory();
            }
        });
    }

    // Reporting the failure needs memory too (the log line, the note to the
    // observers): where even that cannot be had, the error made when the
    // pipeline started is moved into the item, which needs none, so the
    // process still is not ended by the exception.
    void failForLackOfMemory() {
        try {
            fail(MediaError(MediaError::Kind::outOfResources,
                            MediaError::reason(MediaError::Kind::outOfResources)));
            return;
        } catch (const std::bad_alloc&) {
        }
        // Several threads can run out of memory at the same time; the exchange lets one of them
        // through, so the prepared error is moved out a single time.
        if (outOfMemoryReported_.exchange(true)) return;
        {
            std::lock_guard lock(item_->mutex);
            item_->status = PlayerItemStatus::failed;
            item_->error = std::move(outOfMemory_);
        }
        // The status is already set at this point, so a note that cannot be sent for want of
        // memory is dropped.
        try {
            item_->notify(PlayerItemProperty::status);
        } catch (const std::bad_alloc&) {
        }
    }

    void fail(const MediaError& error) {
        logMedia(MediaLogLevel::error,
                 "item failed: " + error.description() + " domain=" + error.domain() +
                     " code=" + std::to_string(error.code()) + " url=" + itemURL());
        {
            // The lock ends before notify(), since an observer that locks the item to read the
            // error would otherwise deadlock. The threads are not stopped here; that is left to
            // the destructor.
            std::lock_guard lock(item_->mutex);
            item_->status = PlayerItemStatus::failed;
            item_->error = error;
        }
        item_->notify(PlayerItemProperty::status);
    }

    std::string itemURL() const {
        // A composition is named by the asset of its video segment; without one the URL is logged
        // as empty.
        auto asset = item_->asset ? item_->asset
                                  : (item_->composition && item_->composition->video()
                                         ? item_->composition->video()->asset
                                         : nullptr);
        return loggableURL(asset ? asset->url() : "");
    }

    void clearFrames() {
        std::lock_guard lock(framesMutex_);
        for (auto& f : frames_) av_frame_free(&f.frame);
        frames_.clear();
    }

    // ---- opening ----------------------------------------------------------------------

    std::unique_ptr<FfmpegSource> openSource(const std::shared_ptr<Asset>& asset) {
        // The cancel flag reaches a source that is still opening, so the
        // pipeline can be torn down while a server stalls.
        return FfmpegSource::open(asset->sourceOrigin(), true, &cancelled_);
    }

    bool open() {
        // Works in two stages, because the choosers work out an input's index from its address in
        // inputs_: the vector has to be complete before they run, and it does not grow afterwards.
        // A false result means the failure was already reported, or that opening was cancelled.
        try {
            if (item_->composition) {
                const auto& video = item_->composition->video();
                const auto& audio = item_->composition->audio();
                // Each segment is read from its own source, up to its own length.
                const auto addSegment = [this](const auto& segment, bool isVideo) {
                    Input input;
                    input.asset = segment.asset;
                    input.source = openSource(segment.asset);
                    input.useVideo = isVideo;
                    input.useAudio = !isVideo;
                    // The end of the segment in its own source's time. route() and the audio
                    // thread drop what lies at or past it.
                    input.limit = segment.duration.seconds();
                    inputs_.push_back(std::move(input));
                };
                if (video) addSegment(*video, true);
                if (audio) addSegment(*audio, false);
                if (inputs_.empty())
                    throw MediaError(MediaError::Kind::noPlayableStreams,
                                     "The composition has no tracks.");
            } else {
                Input input;
                input.asset = item_->asset;
                input.source = openSource(item_->asset);
                input.useVideo = input.useAudio = true;
                inputs_.push_back(std::move(input));
            }
        } catch (const MediaError& error) {
            // A cancellation comes from the pipeline being torn down and must not mark the item as
            // failed.
            if (!error.isCancellation()) fail(error);
            return false;
        }
        try {
            for (auto& input : inputs_) {
                AVFormatContext* fmt = input.source->context();
                // The container's start time counts microseconds: 1400000 gives an offset of 1.4
                // s, and a packet stamped 1.4 s then plays at 0.
                input.startOffset = fmt->start_time != AV_NOPTS_VALUE
                                        ? seconds(fmt->start_time, AV_TIME_BASE_Q)
                                        : 0;
                if (input.useVideo) chooseVideo(input);
                if (input.useAudio) chooseAudio(input, std::nullopt);
                if (input.useVideo) chooseText(input);
            }
        } catch (const MediaError& error) {
            fail(error);
            return false;
        }
        // One stream that can be decoded is enough, so a file whose video cannot be decoded still
        // plays its sound.
        if (videoStream_ < 0 && audioStream_ < 0) {
            fail(MediaError(MediaError::Kind::noPlayableStreams,
                            "The media has no playable audio or video stream."));
            return false;
        }
        // The description has to come first: it sets durationSeconds_, against which the end found
        // in the index is compared.
        describeItem();
        noteDataEndFromIndex();
        return true;
    }

    // A file cut short (a download or a copy that stopped) keeps an index
    // that points past its data: what lies before the first sample not wholly
    // on disk is all that can be played or sought to.
    void noteDataEndFromIndex() {
        double end = INFINITY;
        for (auto& input : inputs_) {
            AVFormatContext* fmt = input.source->context();
            // A source without an I/O context or of unknown size gives a value of zero or less and
            // is skipped, as there is nothing to hold its index against.
            const int64_t size = fmt->pb ? avio_size(fmt->pb) : -1;
            if (size <= 0) continue;
            const int index = static_cast<int>(&input - inputs_.data());
            for (const int stream : {index == videoInput_ ? videoStream_ : -1,
                                     index == audioInput_ ? audioStream_.load() : -1}) {
                if (stream < 0) continue;
                AVStream* s = fmt->streams[stream];
                const int entries = avformat_index_get_entries_count(s);
                for (int i = 0; i < entries; ++i) {
                    const AVIndexEntry* entry = avformat_index_get_entry(s, i);
                    // With a size of 1000 bytes, an entry at 700 of 200 bytes is whole, while one
                    // at 900 of 200 bytes needs 1100 and is not. The time of the first such entry
                    // is the end for its stream, and the earliest end over the streams counts.
                    if (entry->pos + entry->size <= size) continue;
                    const double t = seconds(entry->timestamp, s->time_base) - input.startOffset;
                    if (std::isfinite(t)) end = std::min(end, std::max(0.0, t));
                    break;
                }
            }
        }
        if (std::isfinite(end) && end < durationSeconds_) noteDataEnd(end);
    }

    void noteDataEnd(double end) {
        // The end can just move earlier. It starts at infinity, so the first finite value is taken
        // and a later one counts when it is smaller.
        if (end >= dataEnd_.load()) return;
        dataEnd_ = end;
        logMedia(MediaLogLevel::warning,
                 "the file is cut short: its data ends at " + std::to_string(end) + " s of " +
                     std::to_string(durationSeconds_) + " s url=" + itemURL());
        std::lock_guard lock(item_->mutex);
        item_->playableEnd = end;
    }

    // The end of what a demuxer read came before the duration its header
    // gives: the rest of the file is missing.
    bool endedEarly(const Input& input) const {
        // Once the data is known to be cut short, an end of file is early by definition. Otherwise
        // the margin decides: with a duration of 60 s, a last packet at 58.5 s is early, since
        // 59.5 is below 60, and one at 59.2 s is not. Compositions are left out, because their
        // duration is not that of a single source.
        if (std::isfinite(dataEnd_.load())) return true;
        if (item_->composition) return false;
        const AVFormatContext* fmt = input.source->context();
        // Only a duration the header states; one estimated from the bit rate
        // or the timestamps says nothing about missing data.
        return fmt->duration_estimation_method == AVFMT_DURATION_FROM_STREAM &&
               std::isfinite(input.lastTime) && input.lastTime + kEarlyEndMargin < durationSeconds_;
    }

    void failAtTheEnd(int serial, const MediaError& error) {
        // The error is kept, not reported, because what was read still has to play. handleEnd()
        // picks it up when the serial matches, so a seek made in the meantime leaves it behind.
        std::lock_guard lock(mutex_);
        failedSerial_ = serial;
        pendingFailure_ = error;
    }

    void chooseVideo(Input& input) {
        AVFormatContext* fmt = input.source->context();
        int best = -1;
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            const AVStream* s = fmt->streams[i];
            if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
            if (best < 0 || !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                // An attached picture such as an album cover is taken just until a real video
                // stream turns up, and the first real one is kept. With a cover, video A and video
                // B in that order, A is chosen.
                if (best >= 0 && !(fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
                    continue;
                best = static_cast<int>(i);
            }
        }
        if (best < 0) return;
        // The variants of an HLS master playlist each bring their picture:
        // the one of the height the user allows plays.
        if (std::string_view(fmt->iformat->name) == "hls") {
            // Two lists in step: the position chosen among the heights is looked up in the
            // candidates to get back to a stream index.
            std::vector<int> candidates, heights;
            for (unsigned i = 0; i < fmt->nb_streams; ++i) {
                const AVStream* s = fmt->streams[i];
                if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
                    (s->disposition & AV_DISPOSITION_ATTACHED_PIC))
                    continue;
                candidates.push_back(static_cast<int>(i));
                heights.push_back(s->codecpar->height);
            }
            if (candidates.size() > 1)
                best = candidates[chooseStreamVariant(heights, highestStreamHeight())];
        }
        const AVStream* stream = fmt->streams[best];
        const AVCodecParameters* par = stream->codecpar;
        // A requested thread count takes precedence over the one worked out from picture size,
        // frame rate and processors. Either is then limited by the memory the decoded pictures
        // would take, and 0 means that they do not fit.
        const int requested = requestedVideoDecoderThreads();
        const int threads = decoderThreadsWithin(
            requested > 0 ? requested
                          : decoderThreadsFor(par->width, par->height, framesPerSecondOf(stream),
                                              av_cpu_count()),
            decodedPictureBytes(par->width, par->height, par->format),
            kPicturesBesideDecoderThreads, addressSpaceLeft());
        if (threads == 0) {
            // A cover picture that does not fit leaves the sound to play.
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return;
            const auto kind = MediaError::Kind::outOfResources;
            throw MediaError(kind, MediaError::reason(kind));
        }
        videoDecoder_ = openDecoder(stream, threads);
        // Without a decoder the video fields keep their initial values, so the media is treated as
        // having no video and its sound can still play.
        if (!videoDecoder_) return;
        videoInput_ = static_cast<int>(&input - inputs_.data());
        videoStream_ = best;
        videoTimeBase_ = fmt->streams[best]->time_base;
        stillImage_ = (fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        const auto* matrix = reinterpret_cast<const int32_t*>(
            av_stream_get_side_data(fmt->streams[best], AV_PKT_DATA_DISPLAYMATRIX, nullptr));
        int turns = 0;
        if (matrix) {
            // FFmpeg gives the angle counterclockwise in degrees, hence the minus sign, and NaN
            // for a matrix it cannot read an angle from, which then counts as no turn.
            const double rotation = av_display_rotation_get(matrix);
            if (std::isfinite(rotation))
                turns = quarterTurnsFor(AffineTransform::rotation(-rotation));
        }
        converter_ = std::make_unique<FrameConverter>(turns, kScreenPictures);
        converterTurns_ = turns;
        // Falls back to 25 frames per second, or 0.04 s a frame, when the stream gives no rate.
        // The value stands in for missing packet durations and for frames without a timestamp.
        AVRational rate = fmt->streams[best]->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = fmt->streams[best]->r_frame_rate;
        frameDuration_ = (rate.num > 0 && rate.den > 0) ? 1.0 / av_q2d(rate) : 1.0 / 25;
    }

    // Opens the decoder of the selected audible option (or the best audio
    // stream). Returns false when the stream cannot be decoded.
    bool chooseAudio(Input& input, std::optional<int32_t> trackId) {
        AVFormatContext* fmt = input.source->context();
        int index = -1;
        // The track asked for comes first, then the one selected on the item, then a stream
        // flagged as default, and last the one FFmpeg rates best.
        if (!trackId) {
            std::lock_guard lock(item_->mutex);
            if (item_->audible) trackId = item_->audible->trackId;
        }
        // Track ids are stream indexes plus one, so id 3 means stream 2. An id that is out of
        // range or belongs to a stream of another type is passed over, and the defaults below
        // apply.
        if (trackId && *trackId >= 1 && static_cast<unsigned>(*trackId - 1) < fmt->nb_streams &&
            fmt->streams[*trackId - 1]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            index = *trackId - 1;
        }
        if (index < 0) {
            for (unsigned i = 0; i < fmt->nb_streams && index < 0; ++i)
                if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                    (fmt->streams[i]->disposition & AV_DISPOSITION_DEFAULT))
                    index = static_cast<int>(i);
            if (index < 0) index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        }
        if (index < 0) return false;
        AVCodecContext* decoder = openDecoder(fmt->streams[index]);
        // Returning here leaves the previous decoder and stream in use, so a switch to a track
        // that cannot be decoded changes nothing.
        if (!decoder) return false;
        replayGain_.store(static_cast<float>(
            replayGainFactor(replayGainSettings(), replayGainTagsOf(fmt->streams[index]))));
        // Decoder and time base must change together, because the audio thread copies both under
        // this lock. A new decoder with the old time base would put its samples at the wrong time.
        std::lock_guard lock(audioDecoderMutex_);
        // The audio thread may still be inside the old decoder; it is freed
        // with the pipeline.
        if (audioDecoder_) retiredDecoders_.push_back(audioDecoder_);
        audioDecoder_ = decoder;
        if (audioInput_ < 0) audioInput_ = static_cast<int>(&input - inputs_.data());
        audioStream_.store(index);
        audioTimeBase_ = fmt->streams[index]->time_base;
        return true;
    }

    void chooseText(Input& input) {
        AVFormatContext* fmt = input.source->context();
        // A decoder is opened for each subtitle stream that has one, not just for the selected
        // one. Their cues are gathered while reading, so a newly selected language already has the
        // cues read so far.
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            const AVStream* s = fmt->streams[i];
            if (s->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
            if (AVCodecContext* ctx = openDecoder(s)) textDecoders_[static_cast<int>(i)] = ctx;
        }
    }

    void describeItem() {
        MediaTime duration;
        if (item_->composition) {
            duration = item_->composition->duration();
        } else {
            AVFormatContext* fmt = inputs_[0].source->context();
            duration = (fmt->duration == AV_NOPTS_VALUE || fmt->duration <= 0)
                           ? MediaTime::indefinite()
                           : MediaTime(fmt->duration, AV_TIME_BASE);
        }
        // Infinity stands for an unknown duration. Taking the smaller of a time and the duration
        // then leaves the time as it is, and the check for running past the duration does not
        // trigger.
        durationSeconds_ = duration.isNumeric() ? duration.seconds() : INFINITY;
        Size size;
        if (videoStream_ >= 0) {
            const AVStream* s = inputs_[videoInput_].source->context()->streams[videoStream_];
            // Non-square pixels are stretched to the width they are shown at: 720 × 576 with a
            // ratio of 64:45 gives 720 × 64 / 45 = 1024, so 1024 × 576.
            double w = s->codecpar->width;
            if (s->codecpar->sample_aspect_ratio.num > 0 &&
                s->codecpar->sample_aspect_ratio.den > 0)
                w = w * s->codecpar->sample_aspect_ratio.num / s->codecpar->sample_aspect_ratio.den;
            // An odd number of quarter turns swaps the sides: a 1920 × 1080 stream filmed upright
            // is described as 1080 × 1920.
            size = (converterTurns_ & 1) ? Size{static_cast<double>(s->codecpar->height), w}
                                         : Size{w, static_cast<double>(s->codecpar->height)};
        }
        bool seekable = true;
        for (auto& input : inputs_) {
            AVFormatContext* fmt = input.source->context();
            if (!fmt->pb ? false : !(fmt->pb->seekable & AVIO_SEEKABLE_NORMAL)) {
                seekable = std::string(fmt->iformat->name) == "hls";
            }
        }
        {
            std::lock_guard lock(item_->mutex);
            item_->duration = duration;
            item_->presentationSize = size;
            // Without a finite duration the item is reported as not seekable, whatever its source
            // can do.
            item_->seekable = seekable && std::isfinite(durationSeconds_);
            item_->log.uri = inputs_[0].asset ? inputs_[0].asset->url() : "";
            if (!item_->audible && audioStream_ >= 0 && !item_->composition) {
                // Record the option now playing so selectedMediaOption answers it.
                if (auto group = audibleGroup()) {
                    for (const auto& option : group->options)
                        if (option.trackId == audioStream_ + 1) item_->audible = option;
                }
            }
            item_->selectionChanged = [this](MediaCharacteristic c) { selectionChanged(c); };
        }
        // Sent once the item's lock is released, so that observers may lock the item to read the
        // new values.
        item_->notify(PlayerItemProperty::duration);
        item_->notify(PlayerItemProperty::presentationSize);
    }

    std::optional<MediaSelectionGroup> audibleGroup() {
        // The probe of the asset has usually run already (the engine loads
        // its properties); do not start one here.
        if (!item_->asset) return std::nullopt;
        std::optional<MediaSelectionGroup> group;
        item_->asset->peekInfo([&](const AssetInfo& info) { group = info.audibleGroup; });
        return group;
    }

    void selectionChanged(MediaCharacteristic characteristic) {
        if (characteristic == MediaCharacteristic::legible) {
            // Nothing has to be read again for a subtitle change. The presenter looks up the cues
            // of the selected track on its next pass.
            cuesDirty_ = true;
            return;
        }
        {
            // The caller may be on any thread, while opening a decoder and seeking the source
            // belong to the demuxing thread. So just a request is left here, which demuxLoop()
            // picks up.
            std::lock_guard lock(mutex_);
            audioSwitchRequested_ = true;
        }
        wakeAll();
    }

    // ---- demuxing ---------------------------------------------------------------------

    void runDemux() {
        const bool opened = open();
        // Nothing is reported here: a failure was already reported where it was found, and a
        // teardown needs no report.
        if (!opened || stopping() || !firstPacketsReadable()) return;
        {
            std::lock_guard lock(item_->mutex);
            item_->status = PlayerItemStatus::readyToPlay;
        }
        item_->notify(PlayerItemProperty::status);
        // Threads started before a failure end with the pipeline, which
        // stops them and joins them.
        try {
            // The streams, decoders and time bases were set up on this thread. Starting the other
            // threads after that lets them read the fields without a lock, and shows which threads
            // are needed at all.
            if (videoStream_ >= 0) videoThread_ = startThread(&Impl::runVideo);
            if (audioStream_ >= 0) audioThread_ = startThread(&Impl::runAudio);
            presentThread_ = startThread(&Impl::runPresenter);
        } catch (const std::system_error& error) {
            fail(MediaError::threadUnavailable(error, "starting playback"));
            return;
        }
        demuxLoop();
    }

    // A source that cannot seek and opens but cannot give its first packet
    // cannot be played; saying so now is a failed load instead of an item
    // that is ready and never shows a picture. The common case: an MP4 whose
    // index comes after its data, from a server without byte ranges —
    // reading the index took the reader past the data, with no way back.
    // The first packet is read from a second opening of the source, so the
    // one that plays is left as it is. (HLS seeks by segment, not by byte.)
    bool firstPacketsReadable() {
        for (auto& input : inputs_) {
            AVFormatContext* fmt = input.source->context();
            const bool seekable = !fmt->pb || (fmt->pb->seekable & AVIO_SEEKABLE_NORMAL) ||
                                  std::string(fmt->iformat->name) == "hls";
            if (seekable) continue;
            std::optional<MediaError> failure;
            try {
                const auto trial = openSource(input.asset);
                AVPacket* packet = av_packet_alloc();
                // Starting from EAGAIN makes the loop read at least once unless the pipeline is
                // stopping. It goes on for as long as the source merely has no packet yet.
                int rc = AVERROR(EAGAIN);
                while (rc == AVERROR(EAGAIN) && !stopping())
                    rc = av_read_frame(trial->context(), packet);
                av_packet_free(&packet);
                // An end of file is let through, as it says nothing about going back in the
                // source. A teardown during the read is not a failure either.
                if (rc < 0 && rc != AVERROR_EOF && !stopping()) {
                    const MediaError error = trial->errorFor(rc, "reading the first packet");
                    if (!error.isCancellation()) {
                        // A source that knows why it cannot go back says so.
                        const auto kind = MediaError::Kind::unseekableSource;
                        failure = error.kind() == kind
                                      ? error
                                      : MediaError(kind, MediaError::reason(kind), error.code());
                    }
                }
            } catch (const MediaError& error) {
                if (!error.isCancellation()) failure = error;
            }
            if (failure) {
                fail(*failure);
                return false;
            }
        }
        return true;
    }

    bool queuesFull() const {
        // The byte cap goes first, since it applies even when one of the streams is still short of
        // packets.
        const size_t bytes = videoPackets_.bytes() + audioPackets_.bytes();
        if (bytes >= kMaxQueuedBytes) return true;
        // A stream that is absent or has ended counts as full, so that the other one alone
        // decides. With 7 s of video and 3 s of audio reading goes on; with no video and 6 s of
        // audio it pauses.
        const bool videoFull =
            videoStream_ < 0 || videoPackets_.seconds() >= kQueueFullSeconds || videoEnded();
        const bool audioFull =
            audioStream_ < 0 || audioPackets_.seconds() >= kQueueFullSeconds || audioEnded();
        // Streams without packet durations: count packets instead.
        return videoFull && audioFull;
    }

    bool videoEnded() const { return videoInput_ >= 0 && inputs_[videoInput_].ended->load(); }
    bool audioEnded() const { return audioInput_ >= 0 && inputs_[audioInput_].ended->load(); }

    void performSeek(const SeekRequest& request) {
        for (auto& input : inputs_) {
            input.source->withdrawRequests();
            AVFormatContext* fmt = input.source->context();
            // A target past a segment's end is brought back to its end, then moved into the
            // source's own time. A target of 10 s with an offset of 1.4 s becomes 11400000
            // microseconds.
            const double target = std::min(request.target, input.limit) + input.startOffset;
            const int64_t ts = saturatedInt64(target * AV_TIME_BASE);
            // Normally the source goes to a point at or before the target, because the decoder
            // needs a keyframe to work forward from. A seek that may land late takes a point at or
            // after it and saves decoding the pictures in between.
            int rc = request.landsForward() ? avformat_seek_file(fmt, -1, ts, ts, INT64_MAX, 0)
                                            : avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0);
            // When nothing lies in the range wanted, a position on either side of the target is
            // accepted.
            if (rc < 0) rc = avformat_seek_file(fmt, -1, INT64_MIN, ts, INT64_MAX, 0);
            // Clearing the flag lets nextInput() read an input again that had run to its end
            // before the seek.
            input.ended->store(false);
            input.lastTime = -INFINITY;
        }
        loadedEnd_ = request.target;
    }

    void switchAudio(int serialAtSwitch) {
        // Re-read from the current position so the new language is heard now.
        (void)serialAtSwitch;
        std::optional<int32_t> track;
        {
            std::lock_guard lock(item_->mutex);
            if (item_->audible) track = item_->audible->trackId;
        }
        // Choosing the track that is already playing returns here, so it causes no break in the
        // sound.
        if (audioInput_ < 0 || !track || *track - 1 == audioStream_) return;
        // The decoder is replaced before the serial goes up, so the first packets of the new
        // serial meet the new decoder.
        if (!chooseAudio(inputs_[audioInput_], track)) return;
        const double now = clock_.time();
        SeekRequest internal;
        {
            std::lock_guard lock(mutex_);
            // The change of track works as an exact seek to the current position. The higher
            // serial throws away queued packets of the old language, and zero tolerances make
            // playback go on where it was.
            request_.serial += 1;
            request_.target = now;
            request_.toleranceBefore = 0;
            request_.toleranceAfter = 0;
            request_.moveDemuxer = true;
            internalSeek_ = true;
            seekPending_ = true;
            settling_.set(true);
        }
        audioAbort_ = true;
        wakeAll();
    }

    void demuxLoop() {
        // Request serials begin at 1, so the first pass takes the branch for a new serial even
        // without a seek.
        int demuxSerial = 0;
        AVPacket* packet = av_packet_alloc();
        bool reportedFailure = false;
        while (!stopping()) {
            SeekRequest request;
            bool switchAudioNow = false;
            {
                std::lock_guard lock(mutex_);
                // Copied field by field without the callback, which has to stay in request_ for
                // landSeek() to answer.
                request.serial = request_.serial;
                request.target = request_.target;
                request.toleranceBefore = request_.toleranceBefore;
                request.toleranceAfter = request_.toleranceAfter;
                request.moveDemuxer = request_.moveDemuxer;
                switchAudioNow = audioSwitchRequested_;
                audioSwitchRequested_ = false;
            }
            if (switchAudioNow) {
                switchAudio(demuxSerial);
                // Starting over makes the next pass see the serial that the switch has raised,
                // before another packet is read.
                continue;
            }
            if (request.serial != demuxSerial) {
                // This thread is the one that fills the queues, so after clearing them no packet
                // of the old position can get in. The local serial changes once the source has
                // moved, and a seek that arrives in between shows up as yet another serial on the
                // next pass.
                videoPackets_.clear();
                audioPackets_.clear();
                if (request.moveDemuxer) performSeek(request);
                demuxSerial = request.serial;
                reportedFailure = false;
                videoPackets_.wake();
                audioPackets_.wake();
            }
            if (queuesFull()) {
                std::unique_lock lock(mutex_);
                // Taking a packet out of a queue does not signal this condition, so the wait is
                // short and the queues are measured again after it.
                stateChanged_.wait_for(lock, 10ms);
                continue;
            }
            Input* input = nextInput();
            // No input is left to read, but the thread stays: a seek clears the ended flags and
            // gives it work again.
            if (!input) {
                std::unique_lock lock(mutex_);
                stateChanged_.wait_for(lock, 20ms);
                continue;
            }
            const int rc = av_read_frame(input->source->context(), packet);
            if (rc == AVERROR(EAGAIN)) continue;
            if (rc < 0) {
                if (stopping() || rc == AVERROR_EXIT) break;
                // One failure is noted for each serial. The flag is cleared when a new serial is
                // taken up, so a read that fails again after a seek is noted again.
                if (!reportedFailure && !input->source->isInterrupted())
                    reportedFailure = noteReadEnd(*input, rc, demuxSerial);
                // The end is marked after an error as well. The decoders then give out the
                // pictures and samples they still hold, and playback reaches the point where the
                // stored failure is reported.
                endInput(*input, demuxSerial);
                continue;
            }
            route(*input, packet, demuxSerial);
        }
        av_packet_free(&packet);
    }

    // A read error, or the end of the data before the duration, ends
    // playback as a failure once what was read has been shown. True when it
    // was such a failure.
    bool noteReadEnd(Input& input, int rc, int serial) {
        // Three outcomes: a normal end of file is no failure, an early one is reported as missing
        // data, and any other read error is reported as the source describes it. Once the data is
        // known to be cut short, other errors count as missing data too.
        if (rc == AVERROR_EOF && !endedEarly(input)) return false;
        if (rc == AVERROR_EOF || std::isfinite(dataEnd_.load())) {
            // The last packet time read is the best measure of where the data ends. If nothing was
            // read since the seek it is minus infinity and is not used.
            if (std::isfinite(input.lastTime)) noteDataEnd(input.lastTime);
            const MediaError error(MediaError::Kind::unrecognizedFormat,
                                   "The data ends before the duration the file gives.");
            logMedia(MediaLogLevel::warning,
                     "playback cannot reach the end: " + error.description() + " url=" + itemURL());
            failAtTheEnd(serial, error);
            return true;
        }
        const MediaError error = input.source->errorFor(rc, "reading");
        if (error.isCancellation()) return false;
        logMedia(MediaLogLevel::warning,
                 "playback cannot reach the end: " + error.description() + " url=" + itemURL());
        failAtTheEnd(serial, error);
        return true;
    }

    Input* nextInput() {
        Input* best = nullptr;
        for (auto& input : inputs_) {
            if (input.ended->load()) continue;
            // The input that is furthest behind is read next, which keeps video and audio of
            // separate sources in step. With video read to 5.2 s and audio to 4.8 s, audio is
            // next.
            if (!best || input.lastTime < best->lastTime) best = &input;
        }
        return best;
    }

    void endInput(Input& input, int serial) {
        input.ended->store(true);
        const int index = static_cast<int>(&input - inputs_.data());
        // Both tests can hold: in a plain asset the same input feeds video and audio, and each
        // queue then gets its own end marker.
        if (index == videoInput_) videoPackets_.pushEnd(serial);
        if (index == audioInput_) audioPackets_.pushEnd(serial);
    }

    void route(Input& input, AVPacket* packet, int serial) {
        const int index = static_cast<int>(&input - inputs_.data());
        AVStream* stream = input.source->context()->streams[packet->stream_index];
        // The decoding time stands in for a missing presentation time. A packet with neither has
        // NaN here: it is still queued, but moves neither lastTime nor the loaded range.
        double t =
            seconds(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, stream->time_base);
        if (std::isfinite(t)) t -= input.startOffset;
        const double duration =
            packet->duration > 0 ? seconds(packet->duration, stream->time_base) : 0;
        if (std::isfinite(t)) {
            input.lastTime = std::max(input.lastTime, t);
            // For a segment limited to 30 s, a packet at 30.0 s ends the input just as the end of
            // the file would. The packet is released, and nextInput() passes the input over from
            // then on.
            if (t >= input.limit) {
                av_packet_unref(packet);
                endInput(input, serial);
                return;
            }
            loadedEnd_ = std::max(loadedEnd_.load(), t + duration);
        }
        if (index == videoInput_ && packet->stream_index == videoStream_) {
            // The queue gets a reference of its own, which it or the decoding thread frees. The
            // unref at the end of this method releases the reader's packet, which is used again
            // for the next read.
            videoPackets_.push(av_packet_clone(packet), serial,
                               duration > 0 ? duration : frameDuration_);
        } else if (index == audioInput_ && packet->stream_index == audioStream_) {
            audioPackets_.push(av_packet_clone(packet), serial, duration);
        } else if (index == videoInput_ && textDecoders_.count(packet->stream_index)) {
            decodeText(packet, stream, input.startOffset);
        }
        av_packet_unref(packet);
    }

    void decodeText(AVPacket* packet, AVStream* stream, double offset) {
        AVCodecContext* ctx = textDecoders_[packet->stream_index];
        AVSubtitle subtitle{};
        int got = 0;
        if (avcodec_decode_subtitle2(ctx, &subtitle, &got, packet) < 0 || !got) return;
        const double pts = seconds(packet->pts, stream->time_base) - offset;
        if (std::isfinite(pts)) {
            double start = pts + subtitle.start_display_time / 1000.0;
            // The cue's own end time is used when it is later than its start and set. Otherwise
            // the packet's duration decides, or 3 s if there is none: a cue at 10 s ends at 12.5 s
            // with an end time of 2500 ms, and at 13 s with neither.
            double end =
                subtitle.end_display_time > subtitle.start_display_time &&
                        subtitle.end_display_time != UINT32_MAX
                    ? pts + subtitle.end_display_time / 1000.0
                    : pts + (packet->duration > 0 ? seconds(packet->duration, stream->time_base)
                                                  : 3.0);
            std::string text;
            for (unsigned i = 0; i < subtitle.num_rects; ++i) {
                const AVSubtitleRect* rect = subtitle.rects[i];
                std::string line = rect->ass    ? plainTextFromASS(rect->ass)
                                   : rect->text ? rect->text
                                                : "";
                if (line.empty()) continue;
                if (!text.empty()) text += "\n";
                text += line;
            }
            if (!text.empty()) {
                SubtitleCue cue{MediaTime::fromSeconds(start, 1000),
                                MediaTime::fromSeconds(end, 1000), text};
                std::lock_guard lock(item_->mutex);
                // The key is the stream index plus one, the same numbering as the track ids by
                // which updateCues() looks them up.
                auto& cues = item_->cues[packet->stream_index + 1];
                // After a seek back the same packets are read again, and without this test their
                // cues would be shown twice. Cues from an earlier part arrive after later ones in
                // that case, hence the sorting by start time.
                if (std::find(cues.begin(), cues.end(), cue) == cues.end()) {
                    cues.push_back(cue);
                    std::sort(cues.begin(), cues.end(),
                              [](const auto& a, const auto& b) { return a.start < b.start; });
                }
            }
        }
        avsubtitle_free(&subtitle);
    }

    // ---- video decoding ---------------------------------------------------------------

    // The time below which decoded pictures of a seek are passed over; for
    // an exact seek also its target (NaN otherwise).
    double thresholdFor(int serial, bool& stale, double& exactTarget) const {
        std::lock_guard lock(mutex_);
        stale = serial != request_.serial;
        // NaN compares false with everything, so a caller that tests for a picture past the exact
        // target does nothing for an inexact seek.
        exactTarget = NAN;
        // At the start there is nothing to pass over, so the very first picture and sample count,
        // whatever their time.
        if (!request_.moveDemuxer) return -INFINITY;
        if (request_.exact()) exactTarget = request_.target;
        // An infinite tolerance becomes a billion seconds, which lets every real timestamp through
        // while the arithmetic stays finite.
        const double before =
            std::isfinite(request_.toleranceBefore) ? request_.toleranceBefore : 1e9;
        // An exact seek to 10 s gives 9.9995 s. With 2 s of tolerance before the target it is
        // 7.9995 s.
        return request_.target - before - kEpsilon;
    }

    void pushFrame(DecodedFrame frame) {
        std::unique_lock lock(framesMutex_);
        // Pictures of an older seek are never shown; make room.
        std::erase_if(frames_, [&](DecodedFrame& f) {
            if (f.serial == frame.serial) return false;
            av_frame_free(&f.frame);
            return true;
        });
        // Asked again after each wait, because a seek or a teardown can make the frame useless
        // while this thread waits for room.
        const auto unwanted = [&] { return stopping() || frame.serial != currentSerial(); };
        // This wait is what holds the decoder back. It stops taking packets, the packet queue
        // fills, and the demuxer pauses in turn.
        while (frames_.size() >= kMaxDecodedFrames && !unwanted())
            framesChanged_.wait_for(lock, 20ms);
        if (frame.frame && !unwanted()) {
            // Converting takes much of a frame's time on a busy machine:
            // done here, ahead of the frame's time, it delays no picture.
            // Only once the frame has its place, so that no converted
            // picture waits for one. This thread alone adds frames: the
            // place stays free.
            lock.unlock();
            prepareForScreen(frame);
            lock.lock();
        }
        // The lock was open during the conversion, so a seek may have come in. This method owns
        // the frame until it is queued and has to free it here.
        if (unwanted()) {
            av_frame_free(&frame.frame);
            return;
        }
        frames_.push_back(std::move(frame));
        lock.unlock();
        framesChanged_.notify_all();
    }

    void runVideo() {
        AVFrame* frame = av_frame_alloc();
        AVFrame* candidate = nullptr;  // the last frame before the seek threshold
        int decoderSerial = 0;
        bool emitted = false;
        while (!stopping()) {
            QueuedPacket queued;
            if (!videoPackets_.pop(queued, 20ms)) continue;
            // References from the old position would spoil the first pictures after a seek, so the
            // decoder is emptied before it gets a packet of the new serial. The kept candidate
            // belongs to the old position too.
            if (queued.serial != decoderSerial) {
                avcodec_flush_buffers(videoDecoder_);
                decoderSerial = queued.serial;
                emitted = false;
                av_frame_free(&candidate);
            }
            bool stale = false;
            double exactTarget = NAN;
            const double threshold = thresholdFor(queued.serial, stale, exactTarget);
            if (stale) {
                av_packet_free(&queued.packet);
                continue;
            }
            // A null packet from the end marker tells the decoder to give out the pictures it
            // still holds. The result can be ignored: the loop below takes out what is ready after
            // each packet, and a damaged packet is simply passed over.
            int rc = avcodec_send_packet(videoDecoder_, queued.packet);
            av_packet_free(&queued.packet);
            (void)rc;
            for (;;) {
                rc = avcodec_receive_frame(videoDecoder_, frame);
                if (rc < 0) break;
                double pts = seconds(frame->best_effort_timestamp, videoTimeBase_);
                // A frame without a timestamp follows the previous one by one frame duration.
                // lastVideoPts_ holds the time before the start offset is taken off, so both
                // sources of pts are in the same terms when it is subtracted below.
                if (!std::isfinite(pts)) pts = lastVideoPts_ + frameDuration_;
                pts -= inputs_[videoInput_].startOffset;
                lastVideoPts_ = pts + inputs_[videoInput_].startOffset;
                const double duration = frame->pkt_duration > 0
                                            ? seconds(frame->pkt_duration, videoTimeBase_)
                                            : frameDuration_;
                // Pictures before the threshold still have to be decoded, because later ones refer
                // to them, but the latest is merely kept. A still image is exempt, since its
                // single picture may lie before any target and would otherwise not be shown.
                if (pts < threshold && !stillImage_) {
                    av_frame_free(&candidate);
                    candidate = av_frame_clone(frame);
                    candidatePts_ = pts;
                    candidateDuration_ = duration;
                    av_frame_unref(frame);
                    continue;
                }
                // An exact seek between two pictures shows the one on screen
                // at the target: the one before, whose time span holds it.
                if (!emitted && candidate && pts > exactTarget + kEpsilon) {
                    // For an exact seek to 10.00 s with pictures at 9.98 and 10.02, the first lies
                    // below the threshold and is kept, and the second is past 10.0005. The kept
                    // one is queued first, so landSeek() shows it. A picture at exactly 10.00 is
                    // used itself.
                    pushFrame({candidate, candidatePts_, candidateDuration_, queued.serial, {}});
                    candidate = nullptr;
                }
                // The pointer is null if the candidate was handed over above, which makes this
                // free a no-op.
                av_frame_free(&candidate);
                pushFrame({av_frame_clone(frame), pts, duration, queued.serial, {}});
                emitted = true;
                av_frame_unref(frame);
            }
            if (!queued.packet && rc == AVERROR_EOF) {
                // A seek past the last frame shows the last frame.
                if (!emitted && candidate) {
                    // The picture kept last is the last of the file here, as no later one reached
                    // the threshold.
                    pushFrame({candidate, candidatePts_, frameDuration_, queued.serial, {}});
                    candidate = nullptr;
                }
                // The marker travels in the same queue as the pictures, so the presenter meets it
                // after the last of them.
                pushFrame({nullptr, 0, 0, queued.serial, {}});
                // A drained decoder refuses packets until it is flushed.
                avcodec_flush_buffers(videoDecoder_);
            }
        }
        av_frame_free(&candidate);
        av_frame_free(&frame);
    }

    // ---- audio ------------------------------------------------------------------------

    struct AudioChain {
        SwrContext* swr = nullptr;
        AVFilterGraph* graph = nullptr;
        AVFilterContext* source = nullptr;
        AVFilterContext* sink = nullptr;
        double rate = 1;
        // Media time where the tempo filter's output began, and how much it
        // has put out since: its output lags its input by its window.
        double tempoStart = NAN;
        int64_t tempoFrames = 0;
        // The format the resampler was built for, which resample() compares with each frame; -1
        // matches no real format.
        int inRate = 0, inFormat = -1;
        AVChannelLayout inLayout{};
        ~AudioChain() { reset(); }
        void reset() {
            // The tempo's counters can stay as they are: with no graph left, a rate other than 1
            // makes runAudio() call buildTempo(), which sets them anew.
            swr_free(&swr);
            avfilter_graph_free(&graph);
            source = sink = nullptr;
            av_channel_layout_uninit(&inLayout);
            inFormat = -1;
        }
    };

    bool buildTempo(AudioChain& chain, double rate) {
        avfilter_graph_free(&chain.graph);
        chain.source = chain.sink = nullptr;
        chain.rate = rate;
        // NaN tells the audio thread to take the start of the next frame as the point from which
        // output is counted.
        chain.tempoStart = NAN;
        chain.tempoFrames = 0;
        // At normal speed there is no graph, and applyTempo() then leaves the samples untouched.
        if (std::fabs(rate - 1.0) < 1e-6) return true;
        chain.graph = avfilter_graph_alloc();
        char args[256];
        std::snprintf(args, sizeof args,
                      "sample_rate=%d:sample_fmt=flt:channel_layout=stereo:time_base=1/%d",
                      outputRate_, outputRate_);
        if (avfilter_graph_create_filter(&chain.source, avfilter_get_by_name("abuffer"), "in", args,
                                         nullptr, chain.graph) < 0 ||
            avfilter_graph_create_filter(&chain.sink, avfilter_get_by_name("abuffersink"), "out",
                                         nullptr, nullptr, chain.graph) < 0)
            return false;
        // The names are seen from outside the parsed chain: our source is the open output that
        // feeds the chain's input, labelled in, and our sink is the open input that takes what
        // comes out of it.
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = chain.source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = chain.sink;
        const std::string description = tempoChain(rate);
        const int rc =
            avfilter_graph_parse_ptr(chain.graph, description.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (rc < 0 || avfilter_graph_config(chain.graph, nullptr) < 0) {
            avfilter_graph_free(&chain.graph);
            chain.source = chain.sink = nullptr;
            return false;
        }
        return true;
    }

    // Converts a decoded frame to interleaved float stereo at the output rate.
    bool resample(AudioChain& chain, const AVFrame* frame, std::vector<float>& out) {
        // Sample rate, format and layout can change in the middle of a stream. A change in any of
        // them needs a new resampler, while equal frames go on using the old one and its history.
        if (!chain.swr || chain.inRate != frame->sample_rate || chain.inFormat != frame->format ||
            av_channel_layout_compare(&chain.inLayout, &frame->ch_layout) != 0) {
            swr_free(&chain.swr);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            AVChannelLayout input{};
            av_channel_layout_copy(&input, &frame->ch_layout);
            // Some files give just a number of channels. FFmpeg's usual layout for that number is
            // assumed then, such as 5.1 for six channels.
            if (input.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&input, input.nb_channels);
            const int rc = swr_alloc_set_opts2(&chain.swr, &stereo, AV_SAMPLE_FMT_FLT, outputRate_,
                                               &input, static_cast<AVSampleFormat>(frame->format),
                                               frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&input);
            if (rc < 0 || swr_init(chain.swr) < 0) {
                swr_free(&chain.swr);
                return false;
            }
            chain.inRate = frame->sample_rate;
            chain.inFormat = frame->format;
            av_channel_layout_uninit(&chain.inLayout);
            // The frame's own layout is remembered, not the one assumed above. Otherwise a stream
            // without a channel order would differ from it on every frame and rebuild the
            // resampler each time.
            av_channel_layout_copy(&chain.inLayout, &frame->ch_layout);
        }
        // An upper bound that includes what the resampler holds back. The buffer is sized for it
        // and then cut to the count really produced; each frame takes two floats.
        const int capacity = swr_get_out_samples(chain.swr, frame->nb_samples);
        out.resize(static_cast<size_t>(std::max(capacity, 0)) * kOutputChannels);
        auto* data = reinterpret_cast<uint8_t*>(out.data());
        const int n =
            swr_convert(chain.swr, &data, capacity,
                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (n < 0) return false;
        out.resize(static_cast<size_t>(n) * kOutputChannels);
        return true;
    }

    void applyTempo(AudioChain& chain, std::vector<float>& samples) {
        if (!chain.graph) return;
        AVFrame* in = av_frame_alloc();
        in->format = AV_SAMPLE_FMT_FLT;
        in->sample_rate = outputRate_;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&in->ch_layout, &stereo);
        in->nb_samples = static_cast<int>(samples.size() / kOutputChannels);
        // Counted in samples, which matches the time base of one over the output rate given to the
        // filter's source.
        in->pts = tempoPts_;
        tempoPts_ += in->nb_samples;
        av_frame_get_buffer(in, 0);
        std::memcpy(in->data[0], samples.data(), samples.size() * sizeof(float));
        // The vector is emptied and filled again with whatever the filter gives out. It can stay
        // empty at first, while the filter is still collecting its window.
        samples.clear();
        if (av_buffersrc_add_frame(chain.source, in) >= 0) {
            AVFrame* out = av_frame_alloc();
            while (av_buffersink_get_frame(chain.sink, out) >= 0) {
                const auto* data = reinterpret_cast<const float*>(out->data[0]);
                samples.insert(samples.end(), data,
                               data + static_cast<size_t>(out->nb_samples) * kOutputChannels);
                av_frame_unref(out);
            }
            av_frame_free(&out);
        }
        av_frame_free(&in);
    }

    bool shouldRun() const { return clock_.isRunning(); }

    // Writes samples whose first one plays at media time `start`, blocking
    // while paused. Returns false when a seek or teardown interrupted it.
    bool writeAudio(const std::vector<float>& samples, double start, double mediaSeconds,
                    int serial) {
        size_t frames = samples.size() / kOutputChannels;
        size_t done = 0;
        while (done < frames) {
            if (stopping() || serial != currentSerial()) return false;
            // A newly chosen device takes over between two slices.
            if (player_->outputDeviceGeneration.load() != outputDeviceGeneration_) openOutput();
            // While paused the remaining samples are kept, and the loop keeps checking for a seek,
            // a teardown or a new device. Playback then goes on with the very next sample.
            if (!shouldRun()) {
                output_->setPaused(true);
                std::unique_lock lock(mutex_);
                stateChanged_.wait_for(lock, 10ms);
                continue;
            }
            output_->setPaused(false);
            // The flag is shared by all the reasons to interrupt a write, so it is cleared before
            // the next one. The reasons themselves are checked at the top of the loop.
            audioAbort_ = false;
            const size_t n =
                output_->write(samples.data() + done * kOutputChannels, frames - done, audioAbort_);
            // An interrupted write may take fewer frames than it was offered; the next round
            // continues behind those that were taken.
            done += n;
            const double rate = clock_.rate();
            // Written samples are not yet heard, so the queue of the device is taken off. With
            // start 10 s, 480 of 960 frames of a 0.02 s block written and 4800 frames queued at
            // 48000 Hz, the time heard is 10 + 0.01 - 0.1 = 9.91 s. At rate 2 the same queue holds
            // 0.2 s of media.
            const double heard =
                start + mediaSeconds * static_cast<double>(done) / static_cast<double>(frames) -
                static_cast<double>(output_->queuedFrames()) / outputRate_ * rate;
            clock_.syncTo(heard);
        }
        return true;
    }

    // Opens the output on the player's chosen device.
    void openOutput() {
        std::string device;
        {
            std::lock_guard lock(player_->outputNameMutex);
            device = player_->outputDevice;
            // Read under the same lock as the name. A change made after this raises the generation
            // again, and writeAudio() opens the output once more.
            outputDeviceGeneration_ = player_->outputDeviceGeneration.load();
        }
        // The old output is closed before the new one is opened, so the two do not exist side by
        // side.
        output_.reset();
        output_ = AudioOutput::create(player_->outputMode(), outputRate_, kOutputChannels, device);
        {
            std::lock_guard lock(player_->outputNameMutex);
            player_->outputName = output_->name();
        }
        if (player_->outputMode() == AudioOutputMode::automatic && output_->name() == "null")
            logMedia(MediaLogLevel::debug,
                     "no sound server answered; audio goes to the null output");
    }

    void runAudio() {
        outputRate_ = 48000;
        openOutput();
        AudioChain chain;
        AVFrame* frame = av_frame_alloc();
        std::vector<float> samples;
        int decoderSerial = 0;
        double nextPts = 0;
        AVCodecContext* decoder = nullptr;
        AVRational timeBase{1, 1};
        while (!stopping()) {
            QueuedPacket queued;
            if (!audioPackets_.pop(queued, 20ms)) continue;
            {
                // The demuxing thread can swap the decoder at any time. The copy stays valid
                // through this pass even then, as a replaced decoder is kept until the pipeline
                // goes.
                std::lock_guard lock(audioDecoderMutex_);
                decoder = audioDecoder_;
                timeBase = audioTimeBase_;
            }
            // On a new serial the decoder, the device's queue and the filters are emptied
            // together, so no sound from the old position is heard after a seek. The decoder was
            // fetched just before, so after a change of track this acts on the new one.
            if (queued.serial != decoderSerial) {
                avcodec_flush_buffers(decoder);
                output_->flush();
                chain.reset();
                tempoPts_ = 0;
                decoderSerial = queued.serial;
            }
            bool stale = false;
            double exactTarget = NAN;
            const double threshold = thresholdFor(queued.serial, stale, exactTarget);
            if (stale) {
                av_packet_free(&queued.packet);
                continue;
            }
            const bool endOfStream = queued.packet == nullptr;
            avcodec_send_packet(decoder, queued.packet);
            av_packet_free(&queued.packet);
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                double pts = seconds(frame->best_effort_timestamp, timeBase);
                // A frame without a timestamp begins where the previous one ended.
                pts = std::isfinite(pts) ? pts - inputs_[audioInput_].startOffset : nextPts;
                if (frame->sample_rate <= 0) {
                    av_frame_unref(frame);
                    continue;
                }
                const double frameSeconds =
                    static_cast<double>(frame->nb_samples) / frame->sample_rate;
                nextPts = pts + frameSeconds;
                // Passes over frames that end before the seek target and those that begin at or
                // past a segment's limit. A frame that straddles the target is kept and trimmed
                // below.
                if (pts + frameSeconds <= threshold + kEpsilon ||
                    pts >= inputs_[audioInput_].limit) {
                    av_frame_unref(frame);
                    continue;
                }
                if (!resample(chain, frame, samples)) {
                    av_frame_unref(frame);
                    continue;
                }
                double start = pts;
                // With a threshold of 9.9995 s and a frame at 9.99 s, 0.0095 s or about 456 sample
                // frames are cut at 48000 Hz, which makes 912 floats. The count is made whole
                // before it is multiplied by the channels, so left and right are not swapped.
                if (pts < threshold) {
                    // Trim the samples before an exact seek target.
                    const auto skip =
                        static_cast<size_t>((threshold - pts) * outputRate_) * kOutputChannels;
                    samples.erase(samples.begin(),
                                  samples.begin() +
                                      static_cast<std::ptrdiff_t>(std::min(skip, samples.size())));
                    start = threshold;
                }
                av_frame_unref(frame);
                // Has to come before the write. Without video, landSeek() waits for this note, the
                // clock does not start until the seek has landed, and writeAudio() blocks until
                // the clock runs.
                primeAudio(queued.serial, start);
                const double rate = clock_.rate();
                // The second condition covers a graph that was cleared by a seek while the rate
                // stayed the same.
                if (std::fabs(chain.rate - rate) > 1e-6 ||
                    (!chain.graph && std::fabs(rate - 1) > 1e-6))
                    buildTempo(chain, rate);
                double mediaSeconds =
                    static_cast<double>(samples.size() / kOutputChannels) / outputRate_;
                if (chain.graph) {
                    if (std::isnan(chain.tempoStart)) chain.tempoStart = start;
                    applyTempo(chain, samples);
                    const auto frames = static_cast<int64_t>(samples.size() / kOutputChannels);
                    // The time is worked out from what the filter has put out, not from the frame
                    // that went in. With a start of 10 s at rate 2, after 48000 output frames at
                    // 48000 Hz the next sample is at 10 + 48000 × 2 / 48000 = 12 s.
                    start = chain.tempoStart +
                            static_cast<double>(chain.tempoFrames) * chain.rate / outputRate_;
                    mediaSeconds = static_cast<double>(frames) * chain.rate / outputRate_;
                    chain.tempoFrames += frames;
                }
                // The file's own level, as its ReplayGain tags set it.
                if (const float gain = replayGain_.load(); gain != 1.0f)
                    for (float& sample : samples) sample *= gain;
                // The tap hears the media at full level: captions must not
                // depend on the volume or mute the viewer chose.
                if (auto tap = item_->audioTap())
                    tap->pushInterleaved(samples.data(), samples.size() / kOutputChannels,
                                         kOutputChannels, outputRate_);
                applyVolume(samples);
                // After an interruption the frames still in the decoder are left there. They are
                // flushed when the first packet of the new serial arrives.
                if (!writeAudio(samples, start, mediaSeconds, queued.serial)) break;
            }
            if (endOfStream) {
                // A seek behind the last sample gives no frame at all. This lets it land all the
                // same, and does nothing if sound of this serial was already noted.
                primeAudio(queued.serial, nextPts);
                avcodec_flush_buffers(decoder);
                // The end is reached once the device has played it out.
                while (!stopping() && queued.serial == currentSerial() &&
                       output_->queuedFrames() > outputRate_ / 100) {
                    // The loop ends at 480 queued frames, which is 10 ms at 48000 Hz, or as soon
                    // as a seek or teardown makes the wait pointless.
                    std::unique_lock lock(mutex_);
                    stateChanged_.wait_for(lock, 5ms);
                }
                // The serial is stored in place of a flag, so a seek needs no reset: the end of an
                // older serial does not match the current one in reachedEnd().
                std::lock_guard lock(mutex_);
                audioEndSerial_ = queued.serial;
            }
        }
        av_frame_free(&frame);
    }

    static ReplayGainTags replayGainTagsOf(const AVStream* stream) {
        ReplayGainTags tags;
        size_t size = 0;
        const auto* data = reinterpret_cast<const AVReplayGain*>(
            av_stream_get_side_data(stream, AV_PKT_DATA_REPLAYGAIN, &size));
        // Side data shorter than the structure is not read, and tags left unset mean that the file
        // says nothing.
        if (!data || size < sizeof(AVReplayGain)) return tags;
        // Gains in units of 1/100000 dB, peaks of 100000 for full scale.
        if (data->track_gain != INT32_MIN) tags.trackGain = data->track_gain / 100000.0;
        // INT32_MIN marks a gain that is not known, and 0 a peak that is not known. A stored gain
        // of -650000 becomes -6.5 dB.
        if (data->album_gain != INT32_MIN) tags.albumGain = data->album_gain / 100000.0;
        if (data->track_peak != 0) tags.trackPeak = data->track_peak / 100000.0;
        if (data->album_peak != 0) tags.albumPeak = data->album_peak / 100000.0;
        return tags;
    }

    void applyVolume(std::vector<float>& samples) {
        // Muting wins over the volume, and a volume above 1 is cut to 1, so samples are not
        // amplified here.
        const float gain =
            player_->muted.load() ? 0.0f : std::clamp(player_->volume.load(), 0.0f, 1.0f);
        if (gain == 1.0f) return;
        for (float& s : samples) s *= gain;
    }

    void primeAudio(int serial, double pts) {
        std::lock_guard lock(mutex_);
        // Just the first sound of a serial is noted, since that is where the seek landed; later
        // frames must not move it.
        if (audioPrimedSerial_ != serial) {
            audioPrimedSerial_ = serial;
            audioPrimedPts_ = pts;
            stateChanged_.notify_all();
        }
    }

    // ---- presentation -----------------------------------------------------------------

    // The size of the picture a sink wants of the frame: the video's aspect
    // fitted in the sink, or 0 × 0 for the video's own size.
    std::pair<int, int> pictureSizeFor(const VideoSink& sink, const AVFrame* frame) const {
        const Size size = sink.pixelSize();
        // A sink that has no size yet gets the picture in the video's own size.
        if (size.width <= 0 || size.height <= 0) return {0, 0};
        Size shown = converter_->displaySize(frame);
        // The override keeps the height and changes the width: 1920 × 1080 with an aspect of 4:3
        // is treated as 1440 × 1080.
        if (const double aspect = player_->videoAspectOverride.load(); aspect > 0)
            shown.width = shown.height * aspect;
        // A 1920 × 1080 video in a 1000 × 1000 sink fits as 1000 × 562.5, rounded to 1000 × 563.
        // At least one pixel a side is kept, since a size of 0 × 0 has a meaning of its own.
        const Rect fit = aspectFitRect(shown, {0, 0, size.width, size.height});
        return {std::max(1, static_cast<int>(std::lround(fit.width))),
                std::max(1, static_cast<int>(std::lround(fit.height)))};
    }

    // The frame's picture of that size, converted now unless it was before.
    std::shared_ptr<const VideoImage> pictureOf(DecodedFrame& frame, std::pair<int, int> size) {
        // Sinks that ask for the same size share one picture. The list needs no lock, because a
        // frame belongs to one thread at a time: the decoding thread before it is queued, the
        // presenter after it is taken out.
        for (const auto& made : frame.pictures)
            if (made.size == size) return made.image;
        std::shared_ptr<VideoImage> converted;
        {
            // Both of those threads can convert at the same moment, each its own frame, but they
            // share one converter.
            std::lock_guard lock(converterMutex_);
            converted = converter_->convert(frame.frame, size.first, size.second);
        }
        if (!converted) return nullptr;
        converted->time = MediaTime::fromSeconds(frame.pts, 90000);
        frame.pictures.push_back({size, converted});
        return converted;
    }

    void prepareForScreen(DecodedFrame& frame) {
        for (const auto& sink : player_->sinksSnapshot())
            pictureOf(frame, pictureSizeFor(*sink, frame.frame));
    }

    // A sink resized since the frame was decoded gets a picture of its new
    // size, converted now.
    void present(DecodedFrame& frame) {
        for (const auto& sink : player_->sinksSnapshot())
            if (auto image = pictureOf(frame, pictureSizeFor(*sink, frame.frame)))
                sink->present(std::move(image));
        player_->framesPresented += 1;
    }

    // Picks the frame due at time t, dropping the late ones. Returns true
    // while frames of this serial remain (or may come).
    void presentDue(double t, int serial, bool force) {
        std::unique_lock lock(framesMutex_);
        // Frames of another serial come from before a seek and are freed without counting as
        // dropped.
        while (!frames_.empty() && frames_.front().serial != serial) {
            av_frame_free(&frames_.front().frame);
            frames_.pop_front();
        }
        std::optional<DecodedFrame> due;
        while (!frames_.empty() && frames_.front().frame &&
               (force || frames_.front().pts <= t + 0.002)) {
            // With frames at 0.92, 0.96, 1.00 and 1.04 s and a time of 1.00, the first two are
            // dropped, the third is shown and the last waits. Frames up to 2 ms early are taken,
            // since the next pass might come too late for them.
            if (due) {
                av_frame_free(&due->frame);
                player_->framesDropped += 1;
            }
            due = std::move(frames_.front());
            frames_.pop_front();
            // A landing seek shows the first picture alone, whatever its time. The ones behind it
            // are for playback.
            if (force) break;
        }
        // The end marker is left in the queue, where reachedEnd() looks for it, and where it keeps
        // framesEmpty() from reporting a lack of pictures.
        if (!frames_.empty() && !frames_.front().frame) videoDrainedSerial_ = serial;
        // Showing a picture can include a conversion, so the lock is released first and the
        // decoder can already fill the places that became free.
        lock.unlock();
        framesChanged_.notify_all();
        if (due) {
            present(*due);
            av_frame_free(&due->frame);
        }
    }

    bool firstFrameReady(int serial, double& pts, bool& endOfVideo) {
        std::lock_guard lock(framesMutex_);
        for (auto& f : frames_) {
            if (f.serial != serial) continue;
            // A marker before any picture means that the seek found nothing to show. That counts
            // as ready too, or the seek would not complete.
            if (!f.frame) {
                endOfVideo = true;
                return true;
            }
            pts = f.pts;
            return true;
        }
        return false;
    }

    // Completes the pending seek once its first picture (or sound) is ready.
    void landSeek() {
        SeekRequest request;
        {
            // The request is copied so that the lock is free during the checks below; its serial
            // is compared again before anything is changed.
            std::lock_guard lock(mutex_);
            if (!seekPending_) return;
            request.serial = request_.serial;
            request.target = request_.target;
            request.toleranceBefore = request_.toleranceBefore;
            request.toleranceAfter = request_.toleranceAfter;
            request.moveDemuxer = request_.moveDemuxer;
        }
        double landed = request.target;
        bool ready = false;
        // When there is video its first picture decides and the sound is not waited for. The note
        // left by primeAudio() counts for media without video.
        if (videoStream_ >= 0) {
            double pts = 0;
            bool endOfVideo = false;
            if (firstFrameReady(request.serial, pts, endOfVideo)) {
                ready = true;
                if (!endOfVideo)
                    landed = pts;
                else
                    landed = std::min(request.target, durationSeconds_);
            }
        } else {
            std::lock_guard lock(mutex_);
            if (audioPrimedSerial_ == request.serial) {
                ready = true;
                landed = audioPrimedPts_;
            }
        }
        if (!ready) return;
        const bool exact = request.exact();
        // An exact seek to 10 s that shows the picture of 9.98 s still sets the clock to 10 s, the
        // time asked for. The start takes its target of 0 in the same way, even if the first
        // picture is a little later.
        if (exact || !request.moveDemuxer) landed = std::max(request.target, 0.0);
        // A picture earlier than the tolerance allows is the last one of a file sought past its
        // end. With a target of 80 s, 1 s of tolerance, the last picture at 58 s and a duration of
        // 60 s, this gives 80, which the next step limits to 60.
        if (videoStream_ >= 0 && !exact && landed < request.target - request.toleranceBefore)
            landed = request.target;
        if (std::isfinite(durationSeconds_)) landed = std::min(landed, durationSeconds_);
        std::function<void(bool)> completion;
        {
            std::lock_guard lock(mutex_);
            // A newer seek has come in meanwhile. It has already taken the callback and lands by
            // itself on a later pass.
            if (request_.serial != request.serial) return;
            seekPending_ = false;
            settling_.set(false);
            internalSeek_ = false;
            completion = std::move(request_.completion);
            request_.completion = nullptr;
            presentSerial_ = request.serial;
            // Set in the same locked step that ends the pending state, so currentTime() goes from
            // the target straight to the landing point and does not show the old time in between.
            clock_.set(landed);
            loadedStart_ = landed;
        }
        // Shown without asking the clock, so that a seek made while paused also changes the
        // picture.
        if (videoStream_ >= 0) presentDue(landed, request.serial, true);
        player_->tick(landed, landed, false);
        // The start's own landing is the first; later ones change nothing.
        item_->update(&PlayerItem::State::readyForDisplay, true,
                      PlayerItemProperty::readyForDisplay);
        // Called with no lock held and after the picture was given to the sinks, so the callback
        // may seek again.
        if (completion) completion(true);
    }

    bool likelyToKeepUp() const {
        const bool videoOk =
            videoStream_ < 0 || videoEnded() || videoPackets_.seconds() >= kLikelyToKeepUpSeconds;
        const bool audioOk =
            audioStream_ < 0 || audioEnded() || audioPackets_.seconds() >= kLikelyToKeepUpSeconds;
        // Full queues count as enough in any case. Packets without durations can reach the byte
        // cap with less than a second on record, and waiting for more would then not end.
        return (videoOk && audioOk) || queuesFull();
    }

    void updateBufferState() {
        const bool full = queuesFull();
        const bool likely = likelyToKeepUp();
        const bool empty =
            videoPackets_.empty() && audioPackets_.empty() && !videoEnded() && !audioEnded();
        item_->update(&PlayerItem::State::bufferFull, full, PlayerItemProperty::playbackBufferFull);
        item_->update(&PlayerItem::State::likelyToKeepUp, likely,
                      PlayerItemProperty::playbackLikelyToKeepUp);
        item_->update(&PlayerItem::State::bufferEmpty, empty,
                      PlayerItemProperty::playbackBufferEmpty);
        bool changed = false;
        {
            std::lock_guard lock(item_->mutex);
            const double end = std::min(loadedEnd_.load(), durationSeconds_);
            // Changes of the loaded end below 0.05 s are passed over, so observers are not called
            // for each packet read.
            if (std::fabs(item_->loadedEnd - end) > 0.05 || item_->loadedStart != loadedStart_) {
                item_->loadedEnd = end;
                item_->loadedStart = loadedStart_;
                changed = true;
            }
            int64_t bytes = 0;
            for (auto& input : inputs_) bytes += input.source->bytesRead();
            item_->log.numberOfBytesTransferred = bytes;
            item_->log.numberOfStalls = stalls_;
        }
        if (changed) item_->notify(PlayerItemProperty::loadedTimeRanges);
    }

    void updateCues(double t) {
        std::vector<SubtitleCue> current;
        bool changed = false;
        // The cues go out on the delayed clock, so whoever shows them looks
        // them up at the playback time, as it does a subtitle file's.
        const double delay = player_->subtitleDelay.load();
        {
            std::lock_guard lock(item_->mutex);
            if (item_->legible) {
                // A cue from 10 to 12 s with a delay of 0.5 s is current from 10.5 up to, but not
                // including, 12.5 s. Several can be current at once.
                auto it = item_->cues.find(item_->legible->trackId);
                if (it != item_->cues.end())
                    for (const auto& cue : it->second)
                        if (cue.start.seconds() + delay <= t && t < cue.end.seconds() + delay)
                            current.push_back(delayed(cue, delay));
            }
            if (current != item_->currentCues || cuesDirty_.exchange(false)) {
                changed = current != item_->currentCues;
                item_->currentCues = current;
            }
        }
        // Handlers are called on real changes, including the change to an empty list, which is how
        // they learn to take the last cue away. The item's lock is already released here.
        if (changed) item_->cueHandlers.call(current);
    }

    static SubtitleCue delayed(const SubtitleCue& cue, double delay) {
        if (delay == 0) return cue;
        return {MediaTime::fromSeconds(cue.start.seconds() + delay, 1000),
                MediaTime::fromSeconds(cue.end.seconds() + delay, 1000), cue.text};
    }

    bool reachedEnd(int serial) {
        // A stream that does not exist counts as done. Video is done when its end marker has moved
        // to the front of the queue, so the pictures before it have been taken.
        bool videoDone = videoStream_ < 0;
        if (!videoDone) {
            std::lock_guard lock(framesMutex_);
            videoDone = videoDrainedSerial_ == serial && !frames_.empty() && !frames_.front().frame;
        }
        bool audioDone = audioStream_ < 0;
        if (!audioDone) {
            std::lock_guard lock(mutex_);
            audioDone = audioEndSerial_ == serial;
        }
        return videoDone && audioDone;
    }

    void runPresenter() {
        double lastTick = 0;
        // Set a second back so that the first pass already publishes the buffer state.
        auto lastBufferUpdate = std::chrono::steady_clock::now() - 1s;
        bool wasRunning = false;
        while (!stopping()) {
            // Landing comes first in the pass and does not depend on the rate, so a seek completes
            // while paused as well.
            landSeek();
            int serial;
            bool pending, ended;
            {
                std::lock_guard lock(mutex_);
                serial = presentSerial_;
                pending = seekPending_;
                ended = ended_;
            }
            float wanted;
            bool waits;
            {
                std::lock_guard lock(player_->mutex);
                wanted = player_->rate;
                waits = player_->waitsToMinimizeStalling;
            }
            const bool buffered = likelyToKeepUp();
            bool stalled = false;
            // A stall means that the clock ran into a gap: both packet queues and the frame queue
            // are empty although neither stream has ended.
            if (wasRunning && !ended && videoPackets_.empty() && audioPackets_.empty() &&
                !videoEnded() && !audioEnded() && framesEmpty()) {
                stalled = true;
            }
            // The wait for a filled buffer applies to the start alone. Once running, playback goes
            // on with less than that until it stalls, pauses, seeks or ends.
            const bool run =
                wanted > 0 && !pending && !ended && !stalled && (wasRunning || !waits || buffered);
            if (run != clock_.isRunning() || (run && clock_.rate() != wanted)) {
                // A pause sets the wanted rate to 0, but the clock keeps its last positive rate
                // and is stopped separately. The audio thread builds its tempo filter from this
                // rate and needs it above zero.
                clock_.setRate(wanted > 0 ? wanted : clock_.rate());
                clock_.setRunning(run);
                // The audio thread may be inside a write made for the old rate or running state;
                // this brings it back to look at the clock again.
                audioAbort_ = true;
                stateChanged_.notify_all();
                if (!run && !pending) player_->tick(clock_.time(), clock_.time(), false);
            }
            // Counted on the change into a stall, so one long gap is one stall.
            if (stalled && !lastStalled_) ++stalls_;
            lastStalled_ = stalled;
            // Remembers through a stall that playback was running. It resumes as soon as something
            // arrives, without waiting for the buffer to fill as at the start.
            wasRunning = run || (wasRunning && stalled);
            player_->setTimeControl(run ? TimeControlStatus::playing
                                    : (wanted > 0 && !ended)
                                        ? TimeControlStatus::waitingToPlayAtSpecifiedRate
                                        : TimeControlStatus::paused);
            const double t = clock_.time();
            const bool presents = !pending && run && videoStream_ >= 0;
            const int64_t droppedBefore = player_->framesDropped;
            // Delayed sound: the picture of a moment shows that much before
            // its sound is heard.
            if (presents) presentDue(t + player_->audioDelay.load(), serial, false);
            // Late means that this pass dropped a frame, or that no decoded frame is left while
            // more video is to come. A still image has no further frames, so it does not count.
            noteTimeliness(
                presents && !stillImage_ &&
                (player_->framesDropped > droppedBefore || (framesEmpty() && !videoEnded())));
            if (!pending && run) {
                if (t > lastTick) player_->tick(lastTick, t, true);
                {
                    std::lock_guard lock(item_->mutex);
                    // Media time is turned back into the viewer's time: 0.02 s of media at rate 2
                    // is 0.01 s watched. The lower bound on the rate keeps the division from
                    // blowing up.
                    item_->log.durationWatched +=
                        std::max(0.0, t - lastTick) / std::max(0.01f, wanted);
                }
                // Normally the end markers decide. The clock running 0.25 s past the duration ends
                // playback too, for a stream whose marker has not come through by then.
                if (reachedEnd(serial) || t >= durationSeconds_ + 0.25) handleEnd(serial);
            } else if (!pending && !ended && reachedEnd(serial) && wanted > 0) {
                handleEnd(serial);
            }
            lastTick = t;
            updateCues(t);
            const auto now = std::chrono::steady_clock::now();
            if (now - lastBufferUpdate > 100ms) {
                updateBufferState();
                lastBufferUpdate = now;
            }
            // Paces the loop: due frames are looked for about every 4 ms, or sooner when another
            // thread signals a change.
            std::unique_lock lock(mutex_);
            stateChanged_.wait_for(lock, 4ms);
        }
    }

    // Counts this pipeline as falling behind from a frame dropped, or none
    // decoded in time, until a while has passed without either.
    void noteTimeliness(bool late) {
        const auto now = std::chrono::steady_clock::now();
        if (late) lastLate_ = now;
        // With a kBehindFor of one second, a late frame at 5.0 s on the steady clock keeps the
        // mark set until 6.0 s, and another one in between extends it.
        behind_.set(lastLate_ && now - *lastLate_ < kBehindFor);
    }

    bool framesEmpty() {
        std::lock_guard lock(framesMutex_);
        return frames_.empty();
    }

    void handleEnd(int serial) {
        {
            std::lock_guard lock(mutex_);
            // The presenter can get here on several passes; ended_ lets the handlers run once. An
            // end that belongs to a position already left by a seek is ignored.
            if (ended_ || serial != request_.serial) return;
            ended_ = true;
        }
        clock_.setRunning(false);
        // The clock ran on until the end was noticed, which a busy machine
        // delays by several wake-ups: it stands at the end of the media,
        // which for a file cut short is where its data ends.
        const double end = std::min(durationSeconds_, dataEnd_.load());
        // With a duration of 60 s and the clock at 60.07 s, the final time reported is 60 s. A
        // clock short of the end is left where it is.
        if (std::isfinite(end) && clock_.time() > end) clock_.set(end);
        {
            // The player's rate goes to 0, so a seek back after the end stays paused until a new
            // rate is set.
            std::lock_guard lock(player_->mutex);
            player_->rate = 0;
        }
        player_->setTimeControl(TimeControlStatus::paused);
        player_->tick(clock_.time(), clock_.time(), false);
        // After a failure to read on, the end was not reached.
        std::optional<MediaError> failure;
        {
            std::lock_guard lock(mutex_);
            // A failure noted before a later seek carries an older serial and is not reported for
            // this end.
            if (failedSerial_ == serial) failure = pendingFailure_;
        }
        if (failure)
            item_->failedHandlers.call(*failure);
        else
            item_->endHandlers.call();
    }

    std::shared_ptr<PlayerItem::State> item_;
    // Not owned: the context has to outlive the pipeline, whose threads use it until they are
    // joined.
    Player::Context* player_;
    // Filled by open() on the demuxing thread and not resized after that, which is why the other
    // threads may index it without a lock.
    std::vector<Input> inputs_;

    mutable std::mutex mutex_;
    std::condition_variable_any stateChanged_;
    bool stopping_ = false;
    SeekRequest request_;
    bool seekPending_ = false;
    // Counts this pipeline as starting or seeking while seekPending_ holds.
    PlaybackActivity::Mark settling_;
    // Counts it as falling behind (presenting thread only).
    PlaybackActivity::Mark behind_;
    std::optional<std::chrono::steady_clock::time_point> lastLate_;
    bool internalSeek_ = false;
    bool ended_ = false;
    bool audioSwitchRequested_ = false;
    // The serial of the last seek that landed. While a newer one is pending the presenter holds
    // playback, so frames of this serial are not shown next to the new ones.
    int presentSerial_ = 1;
    int audioPrimedSerial_ = 0;
    double audioPrimedPts_ = 0;
    int audioEndSerial_ = 0;
    double loadedStart_ = 0;
    std::atomic<double> loadedEnd_{0};
    std::atomic<bool> cuesDirty_{false};
    // The seek serial whose reading failed, and how (under mutex_).
    int failedSerial_ = 0;
    std::optional<MediaError> pendingFailure_;
    // Where the data of a file cut short ends (seconds); infinity otherwise.
    std::atomic<double> dataEnd_{INFINITY};
    int stalls_ = 0;
    bool lastStalled_ = false;

    std::atomic<bool> cancelled_{false};
    // Made while memory can be had, for a failure where none can.
    MediaError outOfMemory_{MediaError::Kind::outOfResources,
                            MediaError::reason(MediaError::Kind::outOfResources)};
    std::atomic<bool> outOfMemoryReported_{false};

    PlaybackClock clock_;
    PacketQueue videoPackets_;
    PacketQueue audioPackets_;

    int videoInput_ = -1;
    int videoStream_ = -1;
    AVRational videoTimeBase_{1, 1};
    AVCodecContext* videoDecoder_ = nullptr;
    bool stillImage_ = false;
    double frameDuration_ = 1.0 / 25;
    double lastVideoPts_ = 0;
    double candidatePts_ = 0;
    double candidateDuration_ = 0;
    int converterTurns_ = 0;
    // The decoding thread converts ahead; the presenter converts only for a
    // sink resized since.
    std::mutex converterMutex_;
    std::unique_ptr<FrameConverter> converter_;

    std::mutex framesMutex_;
    std::condition_variable_any framesChanged_;
    // In order of decoding, with end markers among the frames; framesMutex_ guards it.
    std::deque<DecodedFrame> frames_;
    int videoDrainedSerial_ = 0;

    std::mutex audioDecoderMutex_;
    int audioInput_ = -1;
    // Changed by the demuxing thread when the audible option changes.
    std::atomic<int> audioStream_{-1};
    // What the samples of the chosen audio are multiplied by (ReplayGain).
    std::atomic<float> replayGain_{1.0f};
    AVRational audioTimeBase_{1, 1};
    AVCodecContext* audioDecoder_ = nullptr;
    // Freed in the destructor, after the audio thread has been joined.
    std::vector<AVCodecContext*> retiredDecoders_;
    // Used by the audio thread alone, so it needs no lock.
    std::unique_ptr<AudioOutput> output_;
    uint64_t outputDeviceGeneration_ = 0;
    int outputRate_ = 48000;
    int64_t tempoPts_ = 0;
    std::atomic<bool> audioAbort_{false};

    // Keyed by stream index; the demuxing thread opens and uses them.
    std::map<int, AVCodecContext*> textDecoders_;
    double durationSeconds_ = INFINITY;

    std::thread demuxThread_;
    std::thread videoThread_;
    std::thread audioThread_;
    std::thread presentThread_;
};

PlaybackPipeline::PlaybackPipeline(std::shared_ptr<PlayerItem::State> item, Player::Context* player)
    : impl_(std::make_unique<Impl>(std::move(item), player)) {}

// Defined here because destroying the unique_ptr needs the complete Impl. It blocks until the
// pipeline's threads have been joined.
PlaybackPipeline::~PlaybackPipeline() = default;

void PlaybackPipeline::seek(double target, double before, double after,
                            std::function<void(bool)> completion) {
    impl_->seek(target, before, after, std::move(completion));
}

void PlaybackPipeline::settingsChanged() { impl_->settingsChanged(); }

double PlaybackPipeline::currentTime() const { return impl_->currentTime(); }

}  // namespace mirl::platform::media
