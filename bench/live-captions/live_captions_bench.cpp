// Live captions against references measured in the same run:
//  - the tap's CPU cost: playing a stereo 48 kHz track with and without the
//    tap (process CPU time; the null output renders in real time);
//  - a 4-second window read here against `ffmpeg -ss S -t 4 -i F -ar 16000
//    -ac 1 -f s16le -` of the same window (wall time);
//  - the first caption on screen against the window length plus the
//    service's latency plus 0.3 s.
// Usage: mirl_bench_live_captions [FOLDER] (a scratch folder; made and
// removed).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/media_log_route.h"
#include "live-captions/live_caption_audio_tap.h"
#include "live-captions/live_caption_speech_pipeline.h"
#include "live-captions/open_ai_compatible_caption_transcriber.h"
#include "live-captions/service_live_caption_engine.h"
#include "live-captions/testing/loopback_caption_service.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/player.h"

namespace {

namespace fs = std::filesystem;
using namespace mirl;
using Clock = std::chrono::steady_clock;
using platform::dispatch::RunLoop;

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds spent playing `seconds` of the file, with or without the tap.
double playbackCPU(const fs::path& file, double seconds, bool tapped) {
    const auto asset = platform::media::Asset::make(file.string());
    const auto item = platform::media::PlayerItem::make(asset);
    platform::media::Player player{platform::media::PlayerAudio::null};
    player.replaceCurrentItem(item);
    while (item->status() == platform::media::PlayerItemStatus::unknown) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (tapped) {
        bool done = false;
        LiveCaptionAudioTap::install(item, asset, [&](bool) { done = true; });
        RunLoop::runUntil([&] { return done; }, std::chrono::seconds(30));
    }
    const double before = cpuSeconds();
    player.play();
    RunLoop::runFor(
        std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(seconds)));
    const double used = cpuSeconds() - before;
    LiveCaptionAudioTap::uninstall();
    player.replaceCurrentItem(nullptr);
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    mirl::routeMediaLogIntoLogger();
    const fs::path folder = argc > 1 ? fs::path(argv[1])
                                     : fs::temp_directory_path() /
                                           ("mirl-bench-captions-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto audio = folder / "stereo.m4a";
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i anoisesrc=d=60:c=pink:r=48000:a=0.3 "
        "-ac 2 -c:a aac '" +
        audio.string() + "'";
    if (std::system(make.c_str()) != 0) return 1;

    // 1. The tap's cost while playing (audio only, so the tap is most of
    // what differs).
    const double seconds = 10;
    const double plain = playbackCPU(audio, seconds, false);
    const double tapped = playbackCPU(audio, seconds, true);
    std::printf(
        "tap: playback %.3f s CPU, with tap %.3f s CPU over %.0f s: +%.2f %% of a core "
        "(target <= 2 %%)\n",
        plain, tapped, seconds, (tapped - plain) / seconds * 100);

    // 2. A 4-second window.
    const int rounds = 10;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        const auto file = LiveCaptionSpeechPipeline::extractFromAsset(
            platform::media::Asset::make(audio.string()), 20.0 + i, 4.0);
        if (file) fs::remove(*file);
    }
    const double ours = since(start) / rounds;
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        const std::string command = "ffmpeg -v error -ss " + std::to_string(20 + i) + " -t 4 -i '" +
                                    audio.string() + "' -ar 16000 -ac 1 -f s16le - > /dev/null";
        if (std::system(command.c_str()) != 0) return 1;
    }
    const double reference = since(start) / rounds;
    std::printf("window: ours %.1f ms, ffmpeg %.1f ms: ratio %.2f (target <= 1.0)\n", ours * 1000,
                reference * 1000, ours / reference);

    // 3. The first caption on screen, against a service that takes 0.5 s.
    {
        testing::LoopbackCaptionService service;
        const double latency = 0.5;
        service.setHandler([latency](const auto&) {
            std::this_thread::sleep_for(std::chrono::duration<double>(latency));
            return testing::LoopbackCaptionService::transcription("hello");
        });
        ServiceLiveCaptionEngine engine(
            std::make_shared<OpenAICompatibleCaptionTranscriber>(
                OpenAICompatibleCaptionConfiguration(*URL::parse(service.baseURL()), "m")),
            nullptr);
        struct FirstCue : LiveCaptionEngineDelegate {
            std::optional<double> at;
            Clock::time_point began = Clock::now();
            void liveCaptionEngine(LiveCaptionEngine&,
                                   const std::vector<SubtitleSupport::Cue>& cues) override {
                if (!at && !cues.empty()) at = since(began);
            }
            void liveCaptionEngine(LiveCaptionEngine&, const std::optional<std::string>&) override {
            }
        };
        const auto delegate = std::make_shared<FirstCue>();
        engine.delegate = delegate;
        const auto began = Clock::now();
        delegate->began = began;
        engine.start(platform::media::Asset::make(audio.string()), nullptr,
                     [began] { return since(began); });
        RunLoop::runUntil([&] { return delegate->at.has_value(); }, std::chrono::seconds(30));
        std::printf(
            "first caption: %.2f s after start; window 4.0 s + service %.1f s + 0.3 s = "
            "%.1f s\n",
            delegate->at.value_or(-1), latency, 4.0 + latency + 0.3);
    }
    fs::remove_all(folder);
    return 0;
}
