#include "platform/media/image_generator.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/dispatch/thread_reaper.h"
#include "platform/media/address_space.h"
#include "platform/media/decoder_threads.h"
#include "platform/media/ffmpeg_source.h"
#include "platform/media/playback_activity.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace mirl::platform::media {
namespace {

// The pictures a preview's decoder holds beside its own: references, the
// previous frame kept for the nearest match, the scaled copy.
constexpr int kPicturesBesidePreviewDecoder = 4;

double secondsOf(const MediaTime& time) { return time.isNumeric() ? time.seconds() : 0.0; }

struct Settings {
    bool appliesTransform = false;
    double maxWidth = 0;
    double maxHeight = 0;
    double toleranceBefore = 0;
    double toleranceAfter = 0;
};

struct Grabbed {
    Image image;
    MediaTime actualTime;
};

// Clockwise quarter turns that make the stored picture upright.
int quarterTurnsOf(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle)) return 0;
    const long clockwise = std::lround(-angle / 90.0);
    return static_cast<int>(((clockwise % 4) + 4) % 4);
}

std::vector<uint8_t> rotated(const std::vector<uint8_t>& rgba, int width, int height, int turns,
                             int& outWidth, int& outHeight) {
    outWidth = (turns % 2) ? height : width;
    outHeight = (turns % 2) ? width : height;
    if (turns == 0) return rgba;
    std::vector<uint8_t> out(rgba.size());
    const auto* src = reinterpret_cast<const uint32_t*>(rgba.data());
    auto* dst = reinterpret_cast<uint32_t*>(out.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int dx = x, dy = y;
            if (turns == 1) {
                dx = height - 1 - y;
                dy = x;
            } else if (turns == 2) {
                dx = width - 1 - x;
                dy = height - 1 - y;
            } else {
                dx = y;
                dy = width - 1 - x;
            }
            dst[dy * outWidth + dx] = src[y * width + x];
        }
    }
    return out;
}

// The best video stream that is a moving picture: cover art attached to an
// audio file is no video track.
int videoStream(AVFormatContext* format, const AVCodec** decoder) {
    const int best = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, decoder, 0);
    if (best < 0 || !(format->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return best;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Halvings of the picture the decoder may skip (where it can decode at a
// reduced size) while the frame still has every pixel the fitted image needs.
int reducedResolutionFor(const AVCodec* decoder, const AVStream* stream, int quarterTurns,
                         const Settings& settings) {
    const AVCodecParameters* par = stream->codecpar;
    const AVRational sar = par->sample_aspect_ratio;
    const double aspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    const auto fitted = ImageGenerator::fittedSize(par->width, par->height, aspect, quarterTurns,
                                                   settings.maxWidth, settings.maxHeight);
    const int wantedWidth = (quarterTurns % 2) ? fitted.height : fitted.width;
    const int wantedHeight = (quarterTurns % 2) ? fitted.width : fitted.height;
    int halvings = 0;
    while (halvings < decoder->max_lowres &&
           (par->width >> (halvings + 1)) * aspect >= wantedWidth &&
           (par->height >> (halvings + 1)) >= wantedHeight)
        ++halvings;
    return halvings;
}

// One demuxer and one decoder on the video track of a file, used by one
// thread at a time. A grabber for previews decodes cheaply: one frame in
// flight, and where a keyframe suffices, without the loop filter and at the
// smallest size the codec offers that still fills the box.
class FrameGrabber {
  public:
    FrameGrabber(const std::shared_ptr<const SourceOrigin>& origin, int decoderThreads,
                 const Settings* previews = nullptr)
        : source_(FfmpegSource::open(origin)), format_(source_->context()) {
        const AVCodec* decoder = nullptr;
        streamIndex_ = videoStream(format_, &decoder);
        if (streamIndex_ < 0 || !decoder) {
            throw MediaError(MediaError::Kind::noPlayableStreams, "The media has no video track");
        }
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
        }
        stream_ = format_->streams[streamIndex_];
        codec_ = avcodec_alloc_context3(decoder);
        if (!codec_ || avcodec_parameters_to_context(codec_, stream_->codecpar) < 0) {
            avcodec_free_context(&codec_);
            throw MediaError(MediaError::Kind::decoderUnavailable,
                             "Cannot set up the video decoder");
        }
        codec_->thread_count = decoderThreads;
        codec_->pkt_timebase = stream_->time_base;
        quarterTurns_ = quarterTurnsOf(stream_);
        if (previews) {
            forPreviews_ = true;
            previewBox_ = {previews->maxWidth, previews->maxHeight};
            previewTurned_ = previews->appliesTransform;
            codec_->lowres = reducedResolutionFor(
                decoder, stream_, previews->appliesTransform ? quarterTurns_ : 0, *previews);
        }
        // Previews are the first work to give way when memory is short.
        const AVCodecParameters* par = stream_->codecpar;
        const std::uint64_t pictureBytes = decodedPictureBytes(
            par->width >> codec_->lowres, par->height >> codec_->lowres, par->format);
        if (decoderThreadsWithin(1, pictureBytes, kPicturesBesidePreviewDecoder,
                                 addressSpaceLeft()) == 0) {
            avcodec_free_context(&codec_);
            const auto kind = MediaError::Kind::outOfResources;
            throw MediaError(kind, MediaError::reason(kind));
        }
        if (const int rc = avcodec_open2(codec_, decoder, nullptr); rc < 0) {
            avcodec_free_context(&codec_);
            throw MediaError::fromFFmpeg(rc, "Cannot open the video decoder");
        }
        timeBase_ = av_q2d(stream_->time_base);
        origin_ = format_->start_time != AV_NOPTS_VALUE
                      ? av_rescale_q(format_->start_time, AV_TIME_BASE_Q, stream_->time_base)
                      : 0;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        previous_ = av_frame_alloc();
    }
    ~FrameGrabber() {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_frame_free(&previous_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
    }
    FrameGrabber(const FrameGrabber&) = delete;
    FrameGrabber& operator=(const FrameGrabber&) = delete;

    FfmpegSource* source() const { return source_.get(); }

    // Whether requests of these settings are made at the size this grabber
    // decodes at.
    bool suits(const Settings& settings) const {
        return !forPreviews_ || (previewBox_ == std::pair(settings.maxWidth, settings.maxHeight) &&
                                 previewTurned_ == settings.appliesTransform);
    }

    // The frame within the tolerance of `time` (seconds), scaled and turned;
    // throws MediaError when there is none; returns none when aborted.
    std::optional<Grabbed> grab(double time, const Settings& settings,
                                const std::function<bool()>& aborted) {
        const double low = time - settings.toleranceBefore;
        const double high = time + settings.toleranceAfter;
        const int64_t lowTicks =
            saturatedInt64(static_cast<double>(origin_) + std::ceil(low / timeBase_ - 1e-6));
        const int64_t highTicks =
            saturatedInt64(static_cast<double>(origin_) + std::floor(high / timeBase_ + 1e-6));

        if (!seekToKeyframeAtOrBefore(highTicks)) {
            throw MediaError(MediaError::Kind::corruptData, "The video cannot be positioned there");
        }
        const int64_t keyTicks = packetTime(packet_);
        // Previews that allow any tolerance never decode on from a keyframe:
        // with keyframes far apart, that would mean decoding most of the file.
        const bool keyframesOnly = forPreviews_ && high > low;
        const bool keyframeFits = (packet_->flags & AV_PKT_FLAG_KEY) &&
                                  keyTicks != AV_NOPTS_VALUE &&
                                  (keyframesOnly || keyTicks >= lowTicks) && keyTicks <= highTicks;
        // Requests that land on the keyframe the last one decoded (every
        // request of a clip shorter than its keyframe interval) share its
        // picture instead of decoding it again.
        const bool sharesKeyframe = keyframeFits && keyframesOnly;
        if (sharesKeyframe && lastKeyframe_ && lastKeyframe_->first == keyTicks) {
            av_packet_unref(packet_);
            return lastKeyframe_->second;
        }
        codec_->skip_frame = keyframeFits ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
        codec_->skip_loop_filter = keyframeFits && forPreviews_ ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
        av_frame_unref(previous_);
        bool havePrevious = false;
        bool chosen = false;
        AVFrame* result = nullptr;

        const auto consider = [&](AVFrame* frame) {
            const int64_t ticks = frame->best_effort_timestamp;
            if (keyframeFits || ticks == AV_NOPTS_VALUE || ticks >= lowTicks) {
                if (keyframeFits || ticks == AV_NOPTS_VALUE || ticks <= highTicks ||
                    !havePrevious) {
                    result = frame;
                } else {
                    result = previous_;  // the window lies between two frames
                }
                chosen = true;
                return;
            }
            av_frame_unref(previous_);
            av_frame_move_ref(previous_, frame);
            havePrevious = true;
        };
        const auto receiveAll = [&]() {
            while (!chosen) {
                const int rc = avcodec_receive_frame(codec_, frame_);
                if (rc < 0) return;
                consider(frame_);
                if (!chosen) av_frame_unref(frame_);
            }
        };

        bool havePacket = true;  // the keyframe packet read by the seek
        while (!chosen) {
            if (aborted()) {
                av_packet_unref(packet_);
                return std::nullopt;
            }
            if (havePacket) {
                avcodec_send_packet(codec_, packet_);
                av_packet_unref(packet_);
                receiveAll();
                // A lone keyframe is drained at once instead of waiting for
                // the packets the decoder would skip anyway.
                if (keyframeFits && !chosen) {
                    avcodec_send_packet(codec_, nullptr);
                    receiveAll();
                    break;
                }
            }
            if (chosen) break;
            havePacket = readVideoPacket();
            if (!havePacket) {
                avcodec_send_packet(codec_, nullptr);
                receiveAll();
                break;
            }
        }
        if (!chosen && havePrevious) {
            result = previous_;
            chosen = true;
        }
        if (!chosen) {
            throw MediaError(MediaError::Kind::corruptData,
                             "No frame could be decoded at this time");
        }
        Grabbed grabbed{convert(result, settings), presentationTime(result, time)};
        av_frame_unref(frame_);
        av_frame_unref(previous_);
        if (sharesKeyframe) lastKeyframe_.emplace(keyTicks, grabbed);
        return grabbed;
    }

  private:
    MediaTime presentationTime(const AVFrame* frame, double fallbackSeconds) const {
        const int64_t ticks = frame->best_effort_timestamp;
        if (ticks == AV_NOPTS_VALUE) return MediaTime::fromSeconds(fallbackSeconds);
        const AVRational base = stream_->time_base;
        if (base.num == 1 && base.den > 0) return MediaTime(ticks - origin_, base.den);
        return MediaTime::fromSeconds(static_cast<double>(ticks - origin_) * timeBase_, 90000);
    }

    static int64_t packetTime(const AVPacket* packet) {
        return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    }

    bool readVideoPacket() {
        while (true) {
            av_packet_unref(packet_);
            if (av_read_frame(format_, packet_) < 0) return false;
            if (packet_->stream_index == streamIndex_) return true;
        }
    }

    // Reads video packets up to the next keyframe; false at the end.
    bool readKeyframePacket() {
        while (readVideoPacket()) {
            if (packet_->flags & AV_PKT_FLAG_KEY) return true;
        }
        return false;
    }

    bool seekTo(int64_t target) {
        // At or before the first timestamp: the start of the file, which a
        // timestamp search of an unindexed stream may overshoot.
        if (target <= origin_ && av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE) >= 0) return true;
        return av_seek_frame(format_, streamIndex_, target, AVSEEK_FLAG_BACKWARD) >= 0;
    }

    // Leaves the keyframe packet at or before `ticks` in `packet_`. Demuxers
    // without an index (MPEG-TS) land by timestamp rather than on a
    // keyframe, and some index by decoding time, so the target steps back
    // until the first keyframe read lies at or before `ticks`.
    bool seekToKeyframeAtOrBefore(int64_t ticks) {
        avcodec_flush_buffers(codec_);
        int64_t step = std::max<int64_t>(1, static_cast<int64_t>(1.0 / timeBase_));
        int64_t target = ticks;
        for (int attempt = 0; attempt < 12; ++attempt) {
            if (!seekTo(target)) {
                // Some demuxers (HLS) refuse targets past their last segment.
                if (target <= origin_) return false;
                target = std::max(origin_, target - step);
                step *= 2;
                continue;
            }
            const bool found = readKeyframePacket();
            const int64_t at = found ? packetTime(packet_) : AV_NOPTS_VALUE;
            if (found && (at == AV_NOPTS_VALUE || at <= ticks)) return true;
            if (target <= origin_) return found;  // the first keyframe of the stream
            target = std::max(origin_, std::min(target, found ? at : target) - step);
            step *= 2;
        }
        return false;
    }

    Image convert(const AVFrame* frame, const Settings& settings) {
        const int turns = settings.appliesTransform ? quarterTurns_ : 0;
        const AVRational sar = frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio
                                                                  : stream_->sample_aspect_ratio;
        const double aspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
        const auto size = ImageGenerator::fittedSize(frame->width, frame->height, aspect, turns,
                                                     settings.maxWidth, settings.maxHeight);
        const int scaledWidth = (turns % 2) ? size.height : size.width;
        const int scaledHeight = (turns % 2) ? size.width : size.height;
        scaler_ = sws_getCachedContext(
            scaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            scaledWidth, scaledHeight, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_) {
            throw MediaError(MediaError::Kind::decoderUnavailable,
                             "Cannot convert the video frame");
        }
        const int colorspace = frame->colorspace == AVCOL_SPC_UNSPECIFIED
                                   ? (frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601)
                                   : frame->colorspace;
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler_, &inverse, &srcRange, &table, &dstRange, &brightness,
                                     &contrast, &saturation) >= 0) {
            srcRange = srcRange || frame->color_range == AVCOL_RANGE_JPEG;
            sws_setColorspaceDetails(scaler_, sws_getCoefficients(colorspace), srcRange, table,
                                     dstRange, brightness, contrast, saturation);
        }
        std::vector<uint8_t> rgba(static_cast<size_t>(scaledWidth) * scaledHeight * 4);
        uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {scaledWidth * 4, 0, 0, 0};
        sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides);
        int width = 0, height = 0;
        auto upright = rotated(rgba, scaledWidth, scaledHeight, turns, width, height);
        return Image(width, height, std::move(upright));
    }

    std::unique_ptr<FfmpegSource> source_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    int streamIndex_ = -1;
    double timeBase_ = 0;
    int64_t origin_ = 0;
    int quarterTurns_ = 0;
    bool forPreviews_ = false;
    std::pair<double, double> previewBox_;
    bool previewTurned_ = false;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* previous_ = nullptr;
    SwsContext* scaler_ = nullptr;
    // The keyframe (its timestamp) a preview was last made from, and that preview.
    std::optional<std::pair<int64_t, Grabbed>> lastKeyframe_;
};

// Pictures for previews are background work: two workers, each decoding one
// frame at a time, giving way while playback starts, seeks or falls behind.
constexpr int kMaxWorkers = 2;
// Above this many pixels a picture's decoder holds so much memory that a
// second one costs more than the time it saves.
constexpr double kLargePicturePixels = 1920.0 * 1088.0;

// Two workers, or one for large pictures when the asset knows its size.
int workersFor(Asset& asset) {
    int workers = kMaxWorkers;
    asset.peekInfo([&](const AssetInfo& info) {
        for (const auto& track : info.tracksOfType(MediaType::video)) {
            if (track.naturalSize.width * track.naturalSize.height > kLargePicturePixels)
                workers = 1;
        }
    });
    return workers;
}
// The longest a request waits for playback to settle: a start that never
// completes (a failed item still on screen) must not stop previews.
constexpr std::chrono::milliseconds kYieldLimit{3000};

}  // namespace

struct ImageGenerator::Shared {
    struct Batch {
        Handler handler;
        Settings settings;
        uint64_t generation = 0;
    };
    struct Request {
        MediaTime time;
        std::shared_ptr<Batch> batch;
    };

    std::shared_ptr<Asset> asset;
    std::mutex mutex;
    Settings settings;
    std::deque<Request> pending;
    uint64_t generation = 0;
    uint64_t cancelledThrough = 0;  // batches up to this generation are cancelled
    int activeWorkers = 0;
    // Every worker started and not yet joined; a worker that has left its
    // loop touches nothing shared any more.
    std::vector<std::thread> workers;

    // Sources of the requests being decoded, so a cancel can break off a
    // read that is waiting for the network.
    std::vector<std::pair<FfmpegSource*, uint64_t>> busy;

    void markBusy(FfmpegSource* source, uint64_t batchGeneration) {
        std::lock_guard guard(mutex);
        busy.emplace_back(source, batchGeneration);
    }
    void markIdle(FfmpegSource* source) {
        std::lock_guard guard(mutex);
        std::erase_if(busy, [source](const auto& entry) { return entry.first == source; });
        source->clearInterrupt();
    }

    bool isCancelled(const Batch& batch) {
        std::lock_guard guard(mutex);
        return batch.generation <= cancelledThrough;
    }

    static void work(std::shared_ptr<Shared> shared) {
        // Named so that the process's threads tell previews from playback.
        pthread_setname_np(pthread_self(), "mirl-previews");
        std::unique_ptr<FrameGrabber> grabber;
        std::optional<MediaError> openError;
        while (true) {
            Request request;
            {
                std::lock_guard guard(shared->mutex);
                // Leaving in the same step as finding the queue empty, so a
                // request queued just after always finds a worker.
                if (shared->pending.empty()) {
                    --shared->activeWorkers;
                    break;
                }
                request = std::move(shared->pending.front());
                shared->pending.pop_front();
            }
            Generated generated;
            generated.requestedTime = request.time;
            generated.actualTime = request.time;
            const Batch& batch = *request.batch;
            const auto aborted = [&] { return shared->isCancelled(batch); };
            if (aborted()) {
                generated.result = Result::cancelled;
            } else {
                PlaybackActivity::waitUntilSettled(kYieldLimit, aborted);
                try {
                    if (grabber && !grabber->suits(batch.settings)) grabber.reset();
                    if (!grabber && !openError)
                        grabber = std::make_unique<FrameGrabber>(shared->asset->sourceOrigin(), 1,
                                                                 &batch.settings);
                } catch (const MediaError& error) {
                    openError = error;
                } catch (const std::bad_alloc&) {
                    openError = MediaError(MediaError::Kind::outOfResources,
                                           MediaError::reason(MediaError::Kind::outOfResources));
                }
                if (openError) {
                    generated.error = openError;
                } else {
                    shared->markBusy(grabber->source(), batch.generation);
                    try {
                        if (auto grabbed =
                                grabber->grab(secondsOf(request.time), batch.settings, aborted)) {
                            generated.image = std::move(grabbed->image);
                            generated.actualTime = grabbed->actualTime;
                            generated.result = Result::succeeded;
                        } else {
                            generated.result = Result::cancelled;
                        }
                    } catch (const MediaError& error) {
                        generated.error = error;
                    } catch (const std::bad_alloc&) {
                        generated.error =
                            MediaError(MediaError::Kind::outOfResources,
                                       MediaError::reason(MediaError::Kind::outOfResources));
                    }
                    shared->markIdle(grabber->source());
                    // A read broken off by the cancel is a cancellation, not
                    // a failure of the media.
                    if (generated.result == Result::failed && aborted()) {
                        generated.result = Result::cancelled;
                        generated.error.reset();
                    }
                }
            }
            batch.handler(generated);
        }
    }
};

ImageGenerator::ImageGenerator(std::shared_ptr<Asset> asset) : shared_(std::make_shared<Shared>()) {
    shared_->asset = std::move(asset);
}

ImageGenerator::~ImageGenerator() {
    cancelAllImageGeneration();
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(shared_->mutex);
        workers.swap(shared_->workers);
    }
    for (auto& worker : workers) {
        // A handler may drop the last reference to its generator on a
        // worker, which cannot wait for itself; it has no request left and
        // ends once the handler returns.
        if (worker.get_id() == std::this_thread::get_id())
            platform::dispatch::ThreadReaper::adopt(std::move(worker));
        else
            worker.join();
    }
}

void ImageGenerator::setAppliesPreferredTrackTransform(bool applies) {
    std::lock_guard guard(shared_->mutex);
    shared_->settings.appliesTransform = applies;
}

void ImageGenerator::setMaximumSize(double width, double height) {
    std::lock_guard guard(shared_->mutex);
    shared_->settings.maxWidth = std::max(0.0, width);
    shared_->settings.maxHeight = std::max(0.0, height);
}

void ImageGenerator::setRequestedTimeToleranceBefore(MediaTime tolerance) {
    std::lock_guard guard(shared_->mutex);
    shared_->settings.toleranceBefore = std::max(0.0, secondsOf(tolerance));
}

void ImageGenerator::setRequestedTimeToleranceAfter(MediaTime tolerance) {
    std::lock_guard guard(shared_->mutex);
    shared_->settings.toleranceAfter = std::max(0.0, secondsOf(tolerance));
}

void ImageGenerator::generateImagesAsynchronously(std::vector<MediaTime> times, Handler handler) {
    if (times.empty()) return;
    std::lock_guard guard(shared_->mutex);
    // Workers that have all left their loop are past every shared state.
    if (shared_->activeWorkers == 0) {
        for (auto& finished : shared_->workers) finished.join();
        shared_->workers.clear();
    }
    const int wanted = std::min<int>(workersFor(*shared_->asset),
                                     static_cast<int>(shared_->pending.size() + times.size()));
    while (shared_->activeWorkers < wanted) {
        try {
            shared_->workers.emplace_back(&Shared::work, shared_);
        } catch (const std::system_error& error) {
            if (shared_->activeWorkers > 0) break;  // those running serve the batch
            throw MediaError::threadUnavailable(error, "making previews");
        }
        ++shared_->activeWorkers;
    }
    auto batch = std::make_shared<Shared::Batch>();
    batch->handler = std::move(handler);
    batch->settings = shared_->settings;
    batch->generation = ++shared_->generation;
    for (const MediaTime& time : times) shared_->pending.push_back(Shared::Request{time, batch});
}

void ImageGenerator::cancelAllImageGeneration() {
    std::lock_guard guard(shared_->mutex);
    shared_->cancelledThrough = shared_->generation;
    for (const auto& [source, generation] : shared_->busy) {
        if (generation <= shared_->cancelledThrough) source->interrupt();
    }
}

Image ImageGenerator::copyImage(MediaTime time, MediaTime* actualTime) {
    Settings settings;
    {
        std::lock_guard guard(shared_->mutex);
        settings = shared_->settings;
    }
    FrameGrabber grabber(shared_->asset->sourceOrigin(), 0);
    auto grabbed = grabber.grab(secondsOf(time), settings, [] { return false; });
    if (actualTime) *actualTime = grabbed->actualTime;
    return std::move(grabbed->image);
}

ImageGenerator::PixelSize ImageGenerator::fittedSize(int width, int height,
                                                     double sampleAspectRatio, int quarterTurns,
                                                     double maxWidth, double maxHeight) {
    double displayWidth = width * (sampleAspectRatio > 0 ? sampleAspectRatio : 1.0);
    double displayHeight = height;
    if (quarterTurns % 2) std::swap(displayWidth, displayHeight);
    double scale = 1.0;
    if (maxWidth > 0) scale = std::min(scale, maxWidth / displayWidth);
    if (maxHeight > 0) scale = std::min(scale, maxHeight / displayHeight);
    return PixelSize{std::max(1, static_cast<int>(std::lround(displayWidth * scale))),
                     std::max(1, static_cast<int>(std::lround(displayHeight * scale)))};
}

}  // namespace mirl::platform::media
