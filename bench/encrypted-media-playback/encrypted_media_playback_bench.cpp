// Decode throughput of a ".mirl" container through the encrypted-media
// resource loader against the plain clip it was made from: both go through
// the media layer's own demuxer, and every video frame is decoded. Prints
// frames per second of each, the ratio and its target (>= 0.9x), and the
// chunk decryptions a random seek costs (target: at most one more chunk than
// the bytes it reads span).
//   mirl_bench_encrypted_media_playback [--runs N] [--seconds S] [--keep]
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_resource_loader.h"
#include "foundation/media_log_route.h"
#include "platform/media/asset.h"
#include "platform/media/ffmpeg_source.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using mirl::platform::media::Asset;
using mirl::platform::media::FfmpegSource;

const char* const kPassword = "benchmark password";

// The frame count is kept beside the time because main also uses it to check that both paths
// delivered the same video.
struct Decoded {
    long frames = 0;
    double seconds = 0;
};

// Demuxes the asset and decodes every frame of its first video stream.
Decoded decodeAll(const std::shared_ptr<Asset>& asset) {
    Decoded result;
    // The clock starts before the source is opened, so opening the container through the loader
    // counts as part of playback.
    const auto start = Clock::now();
    auto source = FfmpegSource::open(asset->sourceOrigin());
    AVFormatContext* format = source->context();
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return result;
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    // One decoding thread keeps the decoder's work the same for both paths, without thread
    // scheduling adding noise to the ratio.
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // avcodec_receive_frame returns nonzero both when it wants more input and at the end of the
    // stream, so this serves after each packet and after the final flush. Emptying the decoder
    // each time leaves it ready to accept the next packet.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) ++result.frames;
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        // Packets of other streams are released too, since av_read_frame fills the same packet
        // again.
        av_packet_unref(packet);
    }
    // A null packet starts the flush: frames the decoder held back for reordering come out now and
    // would otherwise be missing from the count.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

Decoded best(int runs, const std::function<std::shared_ptr<Asset>()>& makeAsset) {
    Decoded fastest;
    for (int i = 0; i < runs; ++i) {
        // The asset is made before decodeAll starts its clock, so building it, and the loader in
        // the encrypted case, is not timed.
        const Decoded run = decodeAll(makeAsset());
        // The first run has to be taken unconditionally, because fastest starts at 0 seconds and
        // no run could beat that.
        if (i == 0 || run.seconds < fastest.seconds) fastest = run;
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    mirl::routeMediaLogIntoLogger();
    int runs = 3;
    int seconds = 20;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value fails this test and ends in the usage message
        // with status 2.
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--keep")) {
            keep = true;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--seconds S] [--keep]\n", argv[0]);
            return 2;
        }
    }
    // /dev/shm is held in memory on Linux, which keeps disk speed out of the comparison. The
    // process id in the folder name keeps simultaneous runs apart.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path folder = base / ("mirl-bench-encrypted-playback-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path clip = folder / "clip.mp4";
    const fs::path sealed = folder / "clip.mp4.mirl";
    // At 30 frames per second the default 20 seconds make 600 frames, with a keyframe at least
    // every 60 frames. The single quotes protect the filter text and the path from the shell.
    const std::string make =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "'testsrc2=size=1280x720:rate=30:duration=" +
        std::to_string(seconds) + "' -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p '" +
        clip.string() + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "making the clip failed: %s\n", make.c_str());
        return 1;
    }
    // Sealing and opening happen before either measurement, so the low round count shortens the
    // setup without affecting the ratio.
    mirl::EncryptedMediaFormat::encrypt(clip, sealed, kPassword, false,
                                        mirl::EncryptedMediaFormat::defaultChunkSize,
                                        mirl::EncryptedMediaFormat::minimumPBKDFRounds);
    auto reader = mirl::EncryptedMediaFormat::open(sealed, kPassword);

    const Decoded plain = best(runs, [&] { return Asset::make(clip.string()); });
    std::shared_ptr<mirl::EncryptedMediaResourceLoader> loader;
    const Decoded encrypted = best(runs, [&] {
        // Each run gets a new loader over the same reader, and the previous one is cancelled
        // before it is replaced.
        if (loader) loader->cancel();
        loader = std::make_shared<mirl::EncryptedMediaResourceLoader>(reader);
        return loader->makeAsset();
    });
    const double plainRate = plain.frames / plain.seconds;
    const double encryptedRate = encrypted.frames / encrypted.seconds;
    const double ratio = encryptedRate / plainRate;
    std::printf("plain file        %6ld frames  %8.1f frames/s\n", plain.frames, plainRate);
    std::printf("through loader    %6ld frames  %8.1f frames/s\n", encrypted.frames, encryptedRate);
    // The ratio alone is not enough: with 600 plain frames and 599 through the loader, even a
    // ratio of 1.0 prints MISSED.
    std::printf("throughput ratio  %.3f (target >= 0.9) %s\n", ratio,
                ratio >= 0.9 && encrypted.frames == plain.frames ? "ok" : "MISSED");

    // A random seek's cost in decryptions, measured on the reader itself.
    const std::uint64_t chunk = reader->chunkSize();
    const std::uint64_t target = reader->originalLength() / 2 + 12345;
    // Playback may have left chunks cached, which would hide the seek's cost. The miss counter is
    // read after this and compared as a difference, so earlier misses don't count.
    reader->clearCache();
    const auto before = reader->cacheMissCount();
    reader->readPlaintext(target, 65536);
    // Index of the chunk holding the last byte, minus that of the first, plus one. With chunks of
    // 1,048,576 bytes, a read at 1,000,000 ends at 1,065,535 and spans chunks 0 and 1, giving 2.
    const auto spanned = (target + 65535) / chunk - target / chunk + 1;
    const auto cost = reader->cacheMissCount() - before;
    std::printf("random seek       %llu chunk decryption(s) for %llu chunk(s) read %s\n",
                static_cast<unsigned long long>(cost), static_cast<unsigned long long>(spanned),
                cost <= spanned ? "ok" : "MISSED");
    // The loader is set here because runs is at least 1, so the lambda above has been called.
    loader->cancel();
    if (!keep) fs::remove_all(folder);
    return 0;
}
