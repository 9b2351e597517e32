/*
 * Decodes one audio track into trimmed 16-bit PCM by pulling packets through a demuxer, a decoder
 * and a resampler. startReading() builds that chain once, turns the time range into output sample
 * numbers and seeks ahead of the start; copyNextSampleBuffer() then drives the chain until some
 * samples fall inside the range. Both meet in the Decoder, whose position counts output samples
 * from asset time zero, so trimming goes by sample number. The Decoder is installed only when the
 * whole setup worked, and the status decides what a call may do.
 */
#include "platform/media/asset_reader.h"

#include <algorithm>
#include <cmath>

#include "platform/media/ffmpeg_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace mirl::platform::media {

// Owns what it points to except format and stream, which belong to source. startReading() fills it
// step by step, so an early return can leave later pointers null.
struct AssetReader::Decoder {
    std::unique_ptr<FfmpegSource> source;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int64_t origin = 0;       // stream ticks of asset time zero
    int64_t startSample = 0;  // output samples, counted from asset time zero
    int64_t endSample = -1;   // exclusive; -1 reads to the end
    int64_t position = -1;    // output sample of the next converted sample
    bool demuxerDone = false;
    bool decoderDone = false;
    bool resamplerFlushed = false;

    // Runs before the members are destroyed, so the codec and resampler go while source still
    // exists. The free functions accept null, which lets a half-built Decoder be dropped at any
    // step.
    ~Decoder() {
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
};

namespace {

MediaError readerError(MediaError::Kind kind, const std::string& text) {
    return MediaError(kind, text);
}

}  // namespace

AssetReader::AssetReader(std::shared_ptr<Asset> asset, std::optional<std::int32_t> trackId,
                         PcmFormat format)
    : asset_(std::move(asset)), trackId_(trackId), format_(format) {}

AssetReader::~AssetReader() = default;

void AssetReader::setTimeRange(MediaTimeRange range) { range_ = range; }

bool AssetReader::startReading() {
    // A reader starts at most once: a later call only reports whether it is still reading, so a
    // failed, completed or cancelled one returns false.
    if (status_ != Status::unknown) return status_ == Status::reading;
    const auto fail = [this](MediaError error) {
        decoder_.reset();
        error_ = std::move(error);
        status_ = Status::failed;
        return false;
    };
    if (format_.sampleRate <= 0 || format_.channelCount <= 0) {
        return fail(
            readerError(MediaError::Kind::outputUnavailable, "The PCM format is not valid."));
    }
    auto decoder = std::make_unique<Decoder>();
    try {
        decoder->source = FfmpegSource::open(asset_->sourceOrigin());
    } catch (const MediaError& error) {
        return fail(error);
    }
    decoder->format = decoder->source->context();
    AVFormatContext* format = decoder->format;
    if (trackId_) {
        // Track ids are stream indexes plus one, so id 2 picks stream 1. An id of 0, one beyond
        // the streams or one of a non-audio stream leaves streamIndex at -1 and fails below.
        const int index = *trackId_ - 1;
        if (index >= 0 && index < static_cast<int>(format->nb_streams) &&
            format->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            decoder->streamIndex = index;
        }
    } else {
        decoder->streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (decoder->streamIndex < 0) {
        return fail(
            readerError(MediaError::Kind::noPlayableStreams, "The asset has no such audio track."));
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != decoder->streamIndex)
            format->streams[i]->discard = AVDISCARD_ALL;
    }
    decoder->stream = format->streams[decoder->streamIndex];
    const AVCodec* codec = avcodec_find_decoder(decoder->stream->codecpar->codec_id);
    if (!codec)
        return fail(
            readerError(MediaError::Kind::decoderUnavailable, "The audio codec is not supported."));
    decoder->codec = avcodec_alloc_context3(codec);
    if (!decoder->codec ||
        avcodec_parameters_to_context(decoder->codec, decoder->stream->codecpar) < 0) {
        return fail(readerError(MediaError::Kind::decoderUnavailable,
                                "The audio decoder cannot be set up."));
    }
    // The decoder needs the unit of the packet timestamps to correct them, for example when it
    // drops encoder padding at the start.
    decoder->codec->pkt_timebase = decoder->stream->time_base;
    if (const int rc = avcodec_open2(decoder->codec, codec, nullptr); rc < 0) {
        return fail(MediaError::fromFFmpeg(rc, "The audio decoder cannot be opened"));
    }
    AVChannelLayout input{};
    if (decoder->codec->ch_layout.nb_channels > 0 &&
        decoder->codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_copy(&input, &decoder->codec->ch_layout);
    } else {
        av_channel_layout_default(&input, std::max(1, decoder->codec->ch_layout.nb_channels));
    }
    AVChannelLayout output{};
    av_channel_layout_default(&output, format_.channelCount);
    const int made = swr_alloc_set_opts2(&decoder->resampler, &output, AV_SAMPLE_FMT_S16,
                                         format_.sampleRate, &input, decoder->codec->sample_fmt,
                                         decoder->codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    av_channel_layout_uninit(&output);
    if (made < 0 || swr_init(decoder->resampler) < 0) {
        return fail(
            readerError(MediaError::Kind::decoderUnavailable, "The audio cannot be converted."));
    }
    decoder->packet = av_packet_alloc();
    decoder->frame = av_frame_alloc();

    // A container may start at a time other than zero. start_time is in microseconds: 1400000 in a
    // stream of 1/90000 ticks makes origin 126000, and frame timestamps are measured from there.
    decoder->origin =
        format->start_time != AV_NOPTS_VALUE
            ? av_rescale_q(format->start_time, AV_TIME_BASE_Q, decoder->stream->time_base)
            : 0;
    const double start = range_.start.isNumeric() ? std::max(0.0, range_.start.seconds()) : 0.0;
    decoder->startSample = saturatedInt64(std::round(start * format_.sampleRate));
    // For a start of 2.5 s and a duration of 0.5 s at 16000 Hz, startSample is 40000 and endSample
    // 48000. An invalid or indefinite duration leaves -1. The sum is made in double and clamped,
    // so a huge duration cannot wrap to a negative end.
    if (range_.duration.isNumeric()) {
        decoder->endSample = saturatedInt64(
            static_cast<double>(decoder->startSample) +
            std::round(std::max(0.0, range_.duration.seconds()) * format_.sampleRate));
    }
    // Unindexed streams land near the target, not before it, and decoders
    // need a little lead-in: start early and let the trimming drop the rest.
    const double seekSeconds = start - 1.0;
    // A start of 2.5 s seeks to 1.5 s; a start within the first second needs no seek. The result
    // is not checked: if the demuxer stays at the beginning, the samples before startSample are
    // decoded and dropped.
    if (seekSeconds > 0) {
        const int64_t ticks =
            decoder->origin + av_rescale_q(saturatedInt64(seekSeconds * AV_TIME_BASE),
                                           AV_TIME_BASE_Q, decoder->stream->time_base);
        av_seek_frame(format, decoder->streamIndex, ticks, AVSEEK_FLAG_BACKWARD);
    }
    decoder_ = std::move(decoder);
    status_ = Status::reading;
    return true;
}

std::optional<std::vector<std::uint8_t>> AssetReader::copyNextSampleBuffer() {
    if (status_ != Status::reading) return std::nullopt;
    Decoder& d = *decoder_;
    const int bytesPerSample = 2 * format_.channelCount;
    std::vector<std::uint8_t> chunk;

    // Converts one decoded frame (or, with none, what the resampler holds)
    // and keeps the part inside the range.
    const auto convert = [&](const AVFrame* frame) {
        // The timestamp is read only while the position is negative; after that the position
        // follows from the count of converted samples, so rounding opens no gaps between frames.
        // With origin 126000 and 1/90000 ticks, a timestamp of 261000 is 1.5 s, or sample 24000 at
        // 16000 Hz.
        if (frame && d.position < 0) {
            const int64_t pts = frame->best_effort_timestamp;
            const double seconds = pts == AV_NOPTS_VALUE ? 0.0
                                                         : static_cast<double>(pts - d.origin) *
                                                               av_q2d(d.stream->time_base);
            d.position = saturatedInt64(std::round(seconds * format_.sampleRate));
        }
        const int room = swr_get_out_samples(d.resampler, frame ? frame->nb_samples : 0);
        if (room <= 0) return;
        std::vector<std::uint8_t> out(static_cast<size_t>(room) * bytesPerSample);
        uint8_t* planes[1] = {out.data()};
        const int converted =
            swr_convert(d.resampler, planes, room,
                        frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                        frame ? frame->nb_samples : 0);
        if (converted <= 0 || d.position < 0) return;
        int64_t first = d.position;
        int64_t last = d.position + converted;  // exclusive
        d.position = last;
        // Samples 39500 to 40524 against a startSample of 40000 keep the last 524: the copy starts
        // 500 samples in, which is byte 1000 for mono.
        const int64_t keepFrom = std::max(first, d.startSample);
        const int64_t keepTo = d.endSample >= 0 ? std::min(last, d.endSample) : last;
        if (keepTo <= keepFrom) return;
        chunk.insert(chunk.end(), out.begin() + (keepFrom - first) * bytesPerSample,
                     out.begin() + (keepTo - first) * bytesPerSample);
    };
    const auto pastEnd = [&] { return d.endSample >= 0 && d.position >= d.endSample; };

    // Frames wholly outside the range leave chunk empty and the loop goes on, so a caller never
    // gets an empty buffer. Each turn asks the decoder for a frame before feeding it, which leaves
    // it room for the next packet.
    while (chunk.empty()) {
        if (pastEnd() || d.resamplerFlushed) {
            status_ = Status::completed;
            return std::nullopt;
        }
        const int received = avcodec_receive_frame(d.codec, d.frame);
        if (received == 0) {
            convert(d.frame);
            av_frame_unref(d.frame);
            continue;
        }
        // The decoder is drained, but the resampler can still hold delayed samples. Flushing it
        // may fill chunk; the reader is then completed on the next call.
        if (received == AVERROR_EOF) {
            convert(nullptr);
            d.resamplerFlushed = true;
            continue;
        }
        // A null packet tells the decoder that no more input comes, so it hands out its delayed
        // frames and then reports end of file.
        if (d.demuxerDone) {
            avcodec_send_packet(d.codec, nullptr);
            d.decoderDone = true;
            continue;
        }
        const int read = av_read_frame(d.format, d.packet);
        if (read < 0) {
            // An interrupted source ends the reading at once. Other read errors are handled like
            // the end of the file: the decoder and resampler are still drained.
            if (read != AVERROR_EOF && d.source->isInterrupted()) {
                status_ = Status::cancelled;
                return std::nullopt;
            }
            d.demuxerDone = true;
            continue;
        }
        if (d.packet->stream_index == d.streamIndex) avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
    }
    return chunk;
}

void AssetReader::cancelReading() {
    // A completed or failed reader keeps its status, so readPcm() can call this just to free the
    // demuxer and decoder.
    if (status_ == Status::reading || status_ == Status::unknown) status_ = Status::cancelled;
    decoder_.reset();
}

std::optional<std::vector<std::uint8_t>> AssetReader::readPcm(std::shared_ptr<Asset> asset,
                                                              std::optional<std::int32_t> trackId,
                                                              MediaTimeRange range,
                                                              PcmFormat format,
                                                              std::optional<MediaError>* error) {
    AssetReader reader(std::move(asset), trackId, format);
    reader.setTimeRange(range);
    if (!reader.startReading()) {
        if (error) *error = reader.error();
        return std::nullopt;
    }
    std::vector<std::uint8_t> pcm;
    while (auto chunk = reader.copyNextSampleBuffer())
        pcm.insert(pcm.end(), chunk->begin(), chunk->end());
    reader.cancelReading();
    if (pcm.empty()) return std::nullopt;
    return pcm;
}

}  // namespace mirl::platform::media
