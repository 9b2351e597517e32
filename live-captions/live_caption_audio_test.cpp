// Audio for captions: the PCM ring, the tap's resampling, WAV files, windows
// read from a file and from an AES-128 HLS stream, checked against the
// ffmpeg tool's decoding of the same window.
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "foundation/logger.h"
#include "live-captions/live_caption_audio_tap.h"
#include "live-captions/live_caption_cue_builder.h"
#include "live-captions/live_caption_hls_reader.h"
#include "live-captions/live_caption_language_detector.h"
#include "live-captions/live_caption_pcm_buffer.h"
#include "live-captions/live_caption_speech_pipeline.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/player.h"
#include "platform/media/testing/loopback_http_server.h"
#include "platform/media/testing/test_media.h"
#include "platform/media/testing/wait_until.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Pipeline = LiveCaptionSpeechPipeline;

// A file that cannot be opened reads as an empty string, so it shows up in the caller's size or
// text checks.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Joins the bytes low one first, whatever the machine's own order: FF 7F gives 32767. The casts to
// unsigned stop a negative char from spreading its sign over the high byte. An odd last byte is
// dropped.
std::vector<std::int16_t> samplesOf(const std::string& pcm) {
    std::vector<std::int16_t> samples(pcm.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[2 * i]) |
                                               (static_cast<std::uint8_t>(pcm[2 * i + 1]) << 8));
    }
    return samples;
}

// The best normalised correlation of b against a within ±maxLag samples.
double correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b,
                   int maxLag) {
    // The lowest value a correlation can have; it is also the answer when nothing overlaps or
    // either side is silent.
    double best = -1;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto j = static_cast<std::ptrdiff_t>(i) + lag;
            // Samples without a partner at this lag are left out of all three sums, so a shorter
            // overlap does not lower the score by itself.
            if (j < 0 || j >= static_cast<std::ptrdiff_t>(b.size())) continue;
            ab += double(a[i]) * b[static_cast<std::size_t>(j)];
            aa += double(a[i]) * a[i];
            bb += double(b[static_cast<std::size_t>(j)]) * b[static_cast<std::size_t>(j)];
        }
        if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

// Pink noise below 3 kHz (where speech lives), so only the right samples at
// the right time correlate.
class CaptionMediaTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite. The process id in the folder name keeps runs at the same time
    // apart, and the fixed seed gives the same noise each time.
    static void SetUpTestSuite() {
        folder = fs::path(MIRL_BINARY_DIR) / "live-captions-media" / std::to_string(::getpid());
        fs::create_directories(folder);
        run("ffmpeg -v error -y -f lavfi -i "
            "anoisesrc=d=12:c=pink:r=48000:a=0.3:seed=7,lowpass=f=3000 "
            "-ac 2 -c:a aac -b:a 192k '" +
            (folder / "noise.mp4").string() + "'");
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }
    // ASSERT_EQ returns from this function only: after a failed command the failure is recorded,
    // but the caller goes on.
    static void run(const std::string& command) {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Gives raw 16 kHz mono 16-bit samples, the format of our WAV files without their header. Each
    // call overwrites the same reference file.
    static std::string ffmpegWindow(const fs::path& source, double start, double duration) {
        const auto out = folder / "reference.raw";
        run("ffmpeg -v error -y -ss " + std::to_string(start) + " -t " + std::to_string(duration) +
            " -i '" + source.string() + "' -ar 16000 -ac 1 -f s16le '" + out.string() + "'");
        return readAll(out);
    }

    static inline fs::path folder;
};

TEST_F(CaptionMediaTest, AWindowReadHereMatchesTheFfmpegTool) {
    const auto asset = platform::media::Asset::make((folder / "noise.mp4").string());
    const auto file = Pipeline::extractFromAsset(asset, 4.0, 4.0);
    ASSERT_TRUE(file);
    const auto wav = readAll(*file);
    // Removed before the checks, so a failing one leaves no file behind.
    fs::remove(*file);
    // Four seconds at 16,000 samples of two bytes are 128,000 bytes, plus the 44-byte header.
    EXPECT_EQ(wav.size(), 128044u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    const auto ours = samplesOf(wav.substr(44));
    const auto reference = samplesOf(ffmpegWindow(folder / "noise.mp4", 4.0, 4.0));
    EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(reference.size()), 1.0);
    // No shift is allowed here. The message adds the best value within 40 samples, which tells a
    // window slightly out of place from one with the wrong audio.
    EXPECT_GT(correlation(ours, reference, 0), 0.99)
        << "within 40 samples: " << correlation(ours, reference, 40);
}

TEST_F(CaptionMediaTest, AnEncryptedHLSStreamGivesTheSameWindowAsItsSource) {
    const auto hls = folder / "hls";
    fs::create_directories(hls);
    {
        // An AES-128 key is exactly 16 bytes. The scope closes the file, so the key is on disk
        // before ffmpeg and the server read it.
        std::ofstream key(hls / "stream.key", std::ios::binary);
        key << std::string("0123456789abcdef");
    }
    platform::media::testing::LoopbackHttpServer server(hls.string());
    {
        // No IV line: each segment's media sequence number is its IV.
        std::ofstream info(folder / "keyinfo");
        // The first line is the address ffmpeg writes into the playlist, the second the path from
        // which it reads the key itself.
        info << server.url("/stream.key") << "\n" << (hls / "stream.key").string() << "\n";
    }
    // Segments of about two seconds, all kept in the list, so the window from 5 to 9 s has to be
    // joined from several of them.
    run("ffmpeg -v error -y -i '" + (folder / "noise.mp4").string() +
        "' -c:a copy -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod "
        "-hls_key_info_file '" +
        (folder / "keyinfo").string() + "' -hls_segment_filename '" +
        (hls / "part%02d.ts").string() + "' '" + (hls / "index.m3u8").string() + "'");
    // Without this the test could pass on a stream that was never encrypted.
    ASSERT_NE(readAll(hls / "index.m3u8").find("METHOD=AES-128"), std::string::npos);

    // The reader fetches and blocks, as it does on the engine's worker.
    const auto file =
        std::async(std::launch::async, [&] {
            return LiveCaptionHLSReader::extractViaHLSPlaylist(server.url("/index.m3u8"), 5.0, 4.0);
        }).get();
    ASSERT_TRUE(file);
    const auto ours = samplesOf(readAll(*file).substr(44));
    fs::remove(*file);
    // The MP4 window read by our own pipeline serves as the reference; the test above holds that
    // reader against ffmpeg.
    const auto plain = Pipeline::extractFromAsset(
        platform::media::Asset::make((folder / "noise.mp4").string()), 5.0, 4.0);
    ASSERT_TRUE(plain);
    const auto reference = samplesOf(readAll(*plain).substr(44));
    fs::remove(*plain);
    // 400 samples are 25 ms at 16 kHz. One AAC frame, 1024 samples at 48 kHz, is about 341 of
    // them, so the slack covers one frame but not two.
    EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(reference.size()), 400.0);
    // A transport stream keeps the encoder's priming samples that the MP4
    // trims, so the two may stand a frame apart.
    EXPECT_GT(correlation(ours, reference, 400), 0.99);

    // A page's headers go to the playlist's own origin only, not to the
    // host its segments are named on.
    platform::media::testing::LoopbackHttpServer elsewhere(hls.string());
    std::string playlist = readAll(hls / "index.m3u8");
    // Puts the second server's address before each segment name. The position then moves past the
    // inserted text and the four letters of "part"; otherwise the search would find the same name
    // again and never end.
    for (std::size_t at = 0; (at = playlist.find("part", at)) != std::string::npos;) {
        const std::string absolute = elsewhere.url("/");
        playlist.insert(at, absolute);
        at += absolute.size() + 4;
    }
    std::ofstream(hls / "cross.m3u8") << playlist;
    const auto crossed = std::async(std::launch::async, [&] {
                             return LiveCaptionHLSReader::extractViaHLSPlaylist(
                                 server.url("/cross.m3u8"), 5.0, 4.0, {{"X-Page", "secret"}});
                         }).get();
    ASSERT_TRUE(crossed);
    fs::remove(*crossed);
    // Shows that segments were really fetched from the second server; with no requests the loop
    // below would check nothing.
    ASSERT_FALSE(elsewhere.requestHeads().empty());
    for (const auto& head : elsewhere.requestHeads()) {
        EXPECT_EQ(head.find("X-Page"), std::string::npos) << head;
    }
    // The other half of the rule: the playlist's own server does get the header.
    EXPECT_NE(server.requestHeads().back().find("X-Page: secret"), std::string::npos);
}

// The frequency of a tone, from its zero crossings.
double toneFrequency(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count,
                     double rate) {
    // A tone crosses zero twice per cycle: about 1000 crossings in 16,000 samples at 16 kHz give
    // 1000 / 2 / 1 s = 500 Hz. The division uses the full count even if the samples run out, so a
    // recording that is too short reads as a lower tone.
    int crossings = 0;
    for (std::size_t i = from + 1; i < from + count && i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    return crossings / 2.0 / (static_cast<double>(count) / rate);
}

// One tone per two-second segment (500, 1000, 1500 and 2000 Hz), AES-128
// under one key. A segment whose key cannot be had must fail its window:
// the window is then never stitched together from the segments after it.
TEST_F(CaptionMediaTest, AWindowWithASegmentThatDoesNotDecryptFailsInsteadOfMovingOn) {
    const auto hls = folder / "tones";
    fs::create_directories(hls);
    // The good key has 16 characters and the short one 15, one byte less than AES-128 needs.
    std::ofstream(hls / "good.key", std::ios::binary) << std::string("fedcba9876543210");
    std::ofstream(hls / "short.key", std::ios::binary) << std::string("fedcba987654321");
    platform::media::testing::LoopbackHttpServer server(hls.string());
    std::ofstream(folder / "tones.keyinfo") << server.url("good.key") << "\n"
                                            << (hls / "good.key").string() << "\n";
    // floor(t/2) goes up by one every two seconds: at t = 5 it is 2, which gives 500 * 3 = 1500
    // Hz. Eight seconds make the four tones.
    run("ffmpeg -v error -y -f lavfi -i "
        "\"aevalsrc='0.5*sin(2*PI*500*(1+floor(t/2))*t)':s=48000:d=8\" "
        "-c:a aac -b:a 128k -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod "
        "-hls_key_info_file '" +
        (folder / "tones.keyinfo").string() + "' -hls_segment_filename '" +
        (hls / "tone%d.ts").string() + "' '" + (hls / "index.m3u8").string() + "'");
    const std::string playlist = readAll(hls / "index.m3u8");
    ASSERT_NE(playlist.find("METHOD=AES-128"), std::string::npos) << playlist;

    std::vector<std::string> log;
    // The reader logs from its worker thread while the test reads the lines on this one.
    std::mutex logMutex;
    Logger::TestConfiguration logging;
    logging.standardOutput = [&](std::string_view line) {
        std::lock_guard lock(logMutex);
        log.emplace_back(line);
    };
    Logger::configureForTesting(logging);
    const auto window = [&](const std::string& name, double start) {
        // 3.8 s from the start stays short of the 4 s mark, so a correct window holds the first
        // two tones only.
        return std::async(std::launch::async,
                          [&] {
                              return LiveCaptionHLSReader::extractViaHLSPlaylist(server.url(name),
                                                                                 start, 3.8);
                          })
            .get();
    };

    // The first segment names a key that is not there, or one too short.
    for (const std::string key : {"missing.key", "short.key"}) {
        SCOPED_TRACE(key);
        std::string broken = playlist;
        const auto first = broken.find("#EXTINF");
        const auto second = broken.find("#EXTINF", first + 1);
        // A key line holds for the segments after it until the next one, so the last key line
        // before the first #EXTINF is the first segment's.
        const auto keyLine = broken.rfind("#EXT-X-KEY", first);
        ASSERT_NE(keyLine, std::string::npos);
        const std::string good = broken.substr(keyLine, broken.find('\n', keyLine) + 1 - keyLine);
        std::string bad = good;
        bad.replace(bad.find("good.key"), 8, key);
        // The good key is put back ahead of the second segment, so only the first is broken. This
        // comes before the replacement because it changes the text further on and leaves keyLine
        // valid; the other way round, a bad line of another length would shift `second`.
        broken.insert(second, good);
        broken.replace(keyLine, good.size(), bad);
        std::ofstream(hls / "broken.m3u8") << broken;
        {
            // Drops the lines of the previous key, which would otherwise satisfy the log check of
            // this round.
            std::lock_guard lock(logMutex);
            log.clear();
        }
        const auto file = window("broken.m3u8", 0.0);
        if (file) fs::remove(*file);
        EXPECT_FALSE(file) << "the window was made of the segments after the broken one";
        std::lock_guard lock(logMutex);
        // The window must have failed in decryption, not for some unrelated reason such as a
        // playlist that could not be read.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.find("audio extract: HLS segment decrypt failed") != std::string::npos;
        }));
    }

    // The same window with every key in place holds the first two tones,
    // in order.
    const auto file = window("index.m3u8", 0.0);
    // The log sink refers to local variables of this test, so it is taken out before they go.
    Logger::resetForTesting();
    ASSERT_TRUE(file);
    const auto samples = samplesOf(readAll(*file).substr(44));
    fs::remove(*file);
    ASSERT_GE(samples.size(), 16000u * 3);
    // Samples 4000 to 20,000 are 0.25 to 1.25 s, well inside the first tone; 36,000 to 52,000 are
    // 2.25 to 3.25 s, inside the second. Both stay clear of the segment edges.
    EXPECT_NEAR(toneFrequency(samples, 4000, 16000, 16000), 500, 25);
    EXPECT_NEAR(toneFrequency(samples, 36000, 16000, 16000), 1000, 25);
}

TEST(CaptionWavTest, TheHeaderIsTheCanonicalOne) {
    const auto path =
        fs::temp_directory_path() / ("mirl-caption-wav-" + std::to_string(::getpid()));
    ASSERT_TRUE(Pipeline::writeWAV(std::string(128000, '\x01'), 16000, 1, path));
    const auto wav = readAll(path);
    fs::remove(path);
    ASSERT_EQ(wav.size(), 128044u);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Header numbers are stored low byte first, so the value is built from the highest byte
        // down.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(wav[at + i]);
        return v;
    };
    // The RIFF size leaves out the first eight bytes of the file: 128,044 - 8.
    EXPECT_EQ(u32(4), 128036u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(24), 16000u);
    // Bytes per second: 16,000 samples of one channel at two bytes each.
    EXPECT_EQ(u32(28), 32000u);
    EXPECT_EQ(static_cast<std::uint8_t>(wav[32]), 2);
    EXPECT_EQ(static_cast<std::uint8_t>(wav[34]), 16);
    EXPECT_EQ(u32(40), 128000u);
    // The header has its full length even when there is no audio to follow.
    EXPECT_EQ(Pipeline::wavHeader(0, 16000, 1).size(), 44u);
}

TEST(CaptionWindowTest, ClipRangesStayInsideTheMedia) {
    using R = std::pair<double, double>;
    // A clip is at least 0.1 s long. Only 0.05 s is left after 9.95, so the start moves back to
    // 9.9.
    EXPECT_EQ(Pipeline::clampedClipRange(10.0, 9.95, 4), (R{9.9, 0.1}));
    // A negative start becomes 0 and the duration stays 4; it is not shortened by the two seconds
    // cut off.
    EXPECT_EQ(Pipeline::clampedClipRange(100.0, -2, 4), (R{0, 4}));
    // With the media's length unknown, nothing limits the end.
    EXPECT_EQ(Pipeline::clampedClipRange(std::nullopt, 12, 4), (R{12, 4}));
    EXPECT_EQ(Pipeline::clampedClipRange(std::nullopt, std::nan(""), std::nan("")), (R{0, 0.1}));
}

TEST(CaptionPCMBufferTest, TheRingKeepsTheNewestSamples) {
    LiveCaptionPCMBuffer buffer(0.1);
    buffer.configure(80);
    // 0.1 s at 80 samples a second makes a ring of eight.
    EXPECT_EQ(buffer.capacity(), 8u);
    // An empty block is not counted as a process call, even with the flag set.
    buffer.append({}, true);
    EXPECT_EQ(buffer.processCallCount(), 0u);
    buffer.append({1, 2, 3, 4, 5}, true);
    buffer.append({6, 7, 8, 9}, true);
    // Nine samples went into eight places, so the ninth took the first slot and the next write
    // goes to slot 1.
    EXPECT_EQ(buffer.writeIndex(), 1);
    EXPECT_EQ(buffer.processCallCount(), 2u);
    buffer.append({10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, false);
    // Ten samples are more than the ring holds. Plain wrapping from 1 would end at (1 + 10) % 8 =
    // 3; the index of 0 shows that the ring was filled afresh.
    EXPECT_EQ(buffer.writeIndex(), 0);
    EXPECT_EQ(buffer.processCallCount(), 2u);
}

TEST(CaptionPCMBufferTest, ReadsNeedAFractionOfASecond) {
    LiveCaptionPCMBuffer buffer(90);
    buffer.configure(48000);
    buffer.append(std::vector<float>(4800, 0.1f), true);
    // 4,800 samples are 0.1 s, too little for a read. With the 43,200 below there is one second,
    // and a request for four seconds then gets that one.
    EXPECT_FALSE(buffer.recentPCM(4));
    buffer.append(std::vector<float>(43200, 0.1f), true);
    ASSERT_TRUE(buffer.recentPCM(4));
    EXPECT_EQ(buffer.recentPCM(4)->samples.size(), 48000u);
    // Half a hertz is not taken as a new rate, so the audio is kept. The move to 44,100 below
    // empties the buffer and resizes it to 90 * 44,100 samples.
    buffer.configure(48000.5);
    EXPECT_NEAR(buffer.bufferedSeconds(), 1.0, 1e-4);
    buffer.configure(44100);
    EXPECT_EQ(buffer.capacity(), 3969000u);
    EXPECT_DOUBLE_EQ(buffer.bufferedSeconds(), 0);

    LiveCaptionPCMBuffer levels(1);
    EXPECT_FALSE(levels.audioLevels(4));
    std::vector<float> alternating;
    // Values switching between 0.5 and -0.5 have an average of 0 but a peak and an rms of 0.5, so
    // a plain mean would be noticed.
    for (int i = 0; i < 1000; ++i) alternating.push_back(i % 2 ? -0.5f : 0.5f);
    levels.append(alternating, true);
    EXPECT_FLOAT_EQ(levels.audioLevels(4)->peak, 0.5f);
    EXPECT_FLOAT_EQ(levels.audioLevels(4)->rms, 0.5f);
}

TEST(CaptionTapTest, ResamplingKeepsEveryThirdSampleAndClips) {
    EXPECT_EQ(
        LiveCaptionAudioTap::resampleToInt16(std::vector<float>(192000, 0), 48000, 16000).size(),
        128000u);
    EXPECT_EQ(LiveCaptionAudioTap::resampleToInt16({0.5f}, 48000, 16000).size(), 2u);
    // Equal rates leave the samples where they are, so only the clipping shows. The lower limit is
    // -32767, not -32768.
    const auto clipped = samplesOf(LiveCaptionAudioTap::resampleToInt16({1.5f, -1.5f}, 1, 1));
    EXPECT_THAT(clipped, ::testing::ElementsAre(32767, -32767));
    EXPECT_TRUE(LiveCaptionAudioTap::resampleToInt16({}, 48000, 16000).empty());
    // Uninstalling with nothing installed is allowed, and the readers then give their empty
    // answers.
    LiveCaptionAudioTap::uninstall();
    EXPECT_FALSE(LiveCaptionAudioTap::isInstalled());
    EXPECT_EQ(LiveCaptionAudioTap::bufferedSeconds(), 0);
    EXPECT_FALSE(LiveCaptionAudioTap::extractWAV(4, 16000));
}

TEST(CaptionHLSParsingTest, PlaylistsVariantsKeysAndRanges) {
    const auto base = *URL::parse("https://media.test/live/index.m3u8");
    // Of two variants with the same highest bandwidth, the first listed wins: b, not c.
    EXPECT_EQ(LiveCaptionHLSReader::selectHLSVariant(
                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=8\na.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=15\n"
                  "b.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=15\nc.m3u8\n",
                  base),
              "https://media.test/live/b.m3u8");
    // x wins with its average of 30, although its BANDWIDTH of 10 is below y's 20.
    EXPECT_EQ(LiveCaptionHLSReader::selectHLSVariant(
                  "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=30,BANDWIDTH=10\nx.m3u8\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=20\ny.m3u8\n",
                  base),
              "https://media.test/live/x.m3u8");
    EXPECT_EQ(
        LiveCaptionHLSReader::selectHLSVariant("#EXT-X-STREAM-INF:CODECS=\"a\"\nx.m3u8\n", base),
        std::nullopt);

    // Two entries are to be dropped: skipped.ts, whose #EXTINF has no duration, and orphan.ts,
    // which has no #EXTINF. Neither uses up a sequence number or adds time, so the second kept
    // segment is number 101 and starts at 6 s.
    const auto segments = LiveCaptionHLSReader::parseHLSMediaPlaylist(
        "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:100\n#EXT-X-KEY:METHOD=aes-128,URI=\"k.key\",IV=0x1\n"
        "#EXTINF:6.0,\n#EXT-X-BYTERANGE:1000@0\nall.ts\n#EXTINF:,title\nskipped.ts\n"
        "orphan.ts\n#EXT-X-KEY:METHOD=NONE\n#EXTINF:6,\n#EXT-X-BYTERANGE:500\nall.ts\n",
        base);
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 2u);
    EXPECT_EQ((*segments)[0].sequence, 100);
    EXPECT_EQ((*segments)[1].sequence, 101);
    EXPECT_DOUBLE_EQ((*segments)[1].start, 6.0);
    EXPECT_EQ((*segments)[0].key->url, "https://media.test/live/k.key");
    // A short IV is filled up on the left, so 0x1 ends in the byte 1.
    EXPECT_EQ((*segments)[0].key->iv->back(), 1);
    EXPECT_EQ((*segments)[1].key->method, "NONE");
    EXPECT_EQ((*segments)[0].range->length, 1000u);
    // A byte range without an offset goes on where the previous one ended: 0 + 1000.
    EXPECT_EQ((*segments)[1].range->offset, 1000u);

    const std::vector<LiveCaptionHLSReader::Segment> sixes{{"a", 6, 0, 0, {}, {}},
                                                           {"b", 6, 6, 1, {}, {}},
                                                           {"c", 6, 12, 2, {}, {}},
                                                           {"d", 6, 18, 3, {}, {}}};
    // The window from 10 to 14 s needs b, which covers 6 to 12, and c, which covers 12 to 18.
    const auto window = LiveCaptionHLSReader::segmentsForWindow(sixes, 10, 4);
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[0].url, "b");
    // From 12 to 18 s only c is filled, but b and d touch its edges and are taken too.
    EXPECT_EQ(LiveCaptionHLSReader::segmentsForWindow(sixes, 12, 6).size(), 3u);

    const auto iv = LiveCaptionHLSReader::hlsDefaultIV(102);
    // The sequence number stands at the end of the 16 bytes, highest byte first.
    EXPECT_EQ(iv[15], 102);
    EXPECT_EQ(iv[0], 0);
    EXPECT_EQ(LiveCaptionHLSReader::hexData("zz"), std::nullopt);
    EXPECT_EQ(LiveCaptionHLSReader::hexData("")->size(), 16u);
    EXPECT_TRUE(LiveCaptionHLSReader::isHLSURL("https://x.test/A.M3U8?x"));
}

TEST(CaptionHLSParsingTest, BrokenPaddingIsNeverPassedOnAsAudio) {
    const std::string key = "0123456789abcdef";
    // 32 bytes are two whole AES blocks, so the length is acceptable and only the padding found
    // after decryption can be wrong.
    EXPECT_FALSE(
        LiveCaptionHLSReader::decryptHLSSegment(std::string(32, '\x5a'), key, std::nullopt, 1));
    EXPECT_FALSE(
        LiveCaptionHLSReader::decryptHLSSegment(std::string(32, '\x5a'), "short", std::nullopt, 1));
}

TEST(CaptionCueBuilderTest, CuesAreOrderedSpacedAndBounded) {
    using Cue = SubtitleSupport::Cue;
    // c moves to the front; its start is raised to 0.05 and its 0.1 s stretched to 0.25. b would
    // begin while a still shows, so it waits until 11 + 0.05. The cue with only blanks is dropped.
    auto cues = LiveCaptionCueBuilder::cues(
        {{10.00, 1, "a", {}}, {10.02, 1, " b ", {}}, {0, 0.1, "c", {}}, {20, 1, " \n ", {}}}, 0.05);
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0], (Cue{0.05, 0.30, "c"}));
    EXPECT_EQ(cues[1], (Cue{10.0, 11.0, "a"}));
    EXPECT_NEAR(cues[2].start, 11.05, 1e-9);
    EXPECT_EQ(cues[2].text, "b");
    std::vector<Cue> full;
    for (int i = 0; i < 120; ++i) full.push_back({i * 2.0 + 1, i * 2.0 + 2, std::to_string(i)});
    // The list already holds its limit of 120, so the new cue pushes out the oldest, "0".
    const auto merged = LiveCaptionCueBuilder::merge(full, {500, 1, "new", {}}, 120);
    ASSERT_EQ(merged.size(), 120u);
    EXPECT_EQ(merged.front().text, "1");
    EXPECT_EQ(merged.back().text, "new");
    EXPECT_TRUE(LiveCaptionCueBuilder::merge(full, {500, 1, "new", {}}, 0).empty());
}

TEST(CaptionLanguageTest, CodesAndScripts) {
    using D = LiveCaptionLanguageDetector;
    EXPECT_EQ(D::normalizedLanguageCode("pt_BR"), "pt");
    // For Chinese the region picks the script, while other languages just lose it, as pt_BR does.
    EXPECT_EQ(D::normalizedLanguageCode("zh-SG"), "zh-Hans");
    EXPECT_EQ(D::normalizedLanguageCode("zh-MO"), "zh-Hant");
    EXPECT_EQ(D::normalizedLanguageCode("ZH_TW"), "zh-Hant");
    EXPECT_EQ(D::normalizedLanguageCode("zh-yue"), "zh");
    EXPECT_EQ(D::normalizedLanguageCode("-"), "-");
    EXPECT_EQ(D::normalizedLanguageCode(""), "");
    // A single kana is enough to call a text Japanese. Han characters alone are not, since Chinese
    // uses them as well.
    EXPECT_TRUE(D::isLikelyAlreadyTargetLanguage("say こ please", "ja"));
    EXPECT_FALSE(D::isLikelyAlreadyTargetLanguage("漢字", "ja"));
    // Blank text counts as already translated, so there is nothing to send.
    EXPECT_TRUE(D::isLikelyAlreadyTargetLanguage("  ", "ko"));
}

// Beyond the three scripts, the recogniser's dominant language decides; a
// text it cannot tell (too short, or its fallback to English) is sent.
TEST(CaptionLanguageTest, TheRecogniserTellsTheLanguagesApart) {
    using D = LiveCaptionLanguageDetector;
    struct Case {
        const char* text;
        const char* target;
        bool already;
    };
    // A plain "zh" target accepts simplified text, and "fr-FR" is matched by its language alone.
    // The last row ends in the middle of a UTF-8 character and must come out as false like other
    // text that cannot be told.
    const Case cases[] = {
        {"我们今天去公园散步吧", "zh-Hans", true},
        {"我们今天去公园散步吧", "zh", true},
        {"我們今天去公園散步吧", "zh-Hant", true},
        {"我们今天去公园散步吧", "en", false},
        {"Good morning, how are you today?", "en", true},
        {"Good morning, how are you today?", "zh-Hans", false},
        {"Bonjour tout le monde, comment allez-vous ?", "fr-FR", true},
        {"привет", "en", false},
        {"12345", "en", false},
        {"caf\xC3", "en", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " → " + c.target);
        EXPECT_EQ(D::isLikelyAlreadyTargetLanguage(c.text, c.target), c.already);
    }
    EXPECT_EQ(D::dominantLanguage("我们今天去公园散步吧"), "zh-Hans");
    EXPECT_EQ(D::dominantLanguage("hola"), std::nullopt);
}

}  // namespace
}  // namespace mirl

namespace mirl {
namespace {

// The tap on a real player whose null output renders in real time: it
// hears the playing audio, even muted, and hands out the newest of it.
TEST(CaptionTapPlaybackTest, TheTapHearsWhatPlaysAndGivesItBack) {
    // Work left in the queue by earlier tests would otherwise run inside the loops below.
    platform::dispatch::MainQueue::discardPending();
    const auto asset =
        platform::media::Asset::make(platform::media::testing::testMediaPath("long.mp4"));
    const auto item = platform::media::PlayerItem::make(asset);
    platform::media::Player player{platform::media::PlayerAudio::null};
    player.replaceCurrentItem(item);
    ASSERT_TRUE(platform::media::testing::waitUntil(
        [&] { return item->status() == platform::media::PlayerItemStatus::readyToPlay; }));
    // Empty until the answer comes, so the wait can tell no answer yet from a refusal.
    std::optional<bool> installed;
    LiveCaptionAudioTap::install(item, asset, [&](bool result) { installed = result; });
    platform::dispatch::RunLoop::runUntil([&] { return installed.has_value(); },
                                          std::chrono::seconds(30));
    ASSERT_EQ(installed, true);
    player.setMuted(true);
    player.play();
    // bufferedSeconds drains the ring itself, so polling it also brings the audio in.
    EXPECT_TRUE(platform::dispatch::RunLoop::runUntil(
        [] { return LiveCaptionAudioTap::bufferedSeconds() >= 1.0; }, std::chrono::seconds(60)));
    EXPECT_GT(LiveCaptionAudioTap::processCallCount(), 0u);
    const auto levels = LiveCaptionAudioTap::recentAudioLevels(1.0);
    ASSERT_TRUE(levels);
    // Silence would fill the buffer just as well; the peak shows that real sound arrived although
    // the player is muted.
    EXPECT_GT(levels->peak, 0.01f);
    const auto file = LiveCaptionAudioTap::extractWAV(4, 16000);
    ASSERT_TRUE(file);
    // Four seconds are asked for but only one is sure to be there: 16,000 samples of two bytes
    // after the header.
    EXPECT_GE(std::filesystem::file_size(*file), 44u + 32000u);
    std::filesystem::remove(*file);
    LiveCaptionAudioTap::uninstall();
    // The item had no tap before the installation, so putting back the earlier state leaves it
    // with none.
    EXPECT_EQ(item->audioTap(), nullptr);
    player.replaceCurrentItem(nullptr);
}

}  // namespace
}  // namespace mirl
