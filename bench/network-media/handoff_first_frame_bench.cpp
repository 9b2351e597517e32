// The first frame of a stream played through the loopback hand-off proxy
// against the same stream played directly, both from a loopback site that
// adds 30 ms to every request. Streams: a 200-segment HLS and a
// progressive MP4 with its index first. Prints the median of each and the
// ratio (proxied / direct, lower is better) with its target: <= 1.2.
//   mirl_bench_handoff_first_frame [--runs N] [--folder DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "network-media/loopback_handoff_server.h"
#include "network-media/testing/handoff_test_site.h"
#include "platform/media/asset.h"
#include "platform/media/player.h"
#include "platform/media/player_item.h"
#include "platform/media/testing/recording_video_sink.h"

namespace {

namespace fs = std::filesystem;
namespace media = mirl::platform::media;
using Clock = std::chrono::steady_clock;

int run(const std::string& command) { return std::system(command.c_str()); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void make(const fs::path& done, const std::string& what, const std::string& command) {
    if (fs::exists(done)) return;
    std::printf("making %s (once)...\n", what.c_str());
    std::fflush(stdout);
    fs::create_directories(done.parent_path());
    if (run(command) != 0) {
        std::fprintf(stderr, "cannot make %s\n", what.c_str());
        std::exit(1);
    }
}

void makeStreams(const fs::path& site) {
    const std::string source =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1280x720:rate=30:duration=200 -c:v libx264 -preset ultrafast -g 30 ";
    make(site / "hls" / "index.m3u8", "a 200-segment HLS",
         source + "-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename '" +
             (site / "hls" / "seg%03d.ts").string() + "' '" +
             (site / "hls" / "index.m3u8").string() + "'");
    const fs::path clip = site / "clip.mp4";
    make(clip, "a progressive MP4",
         source + "-movflags +faststart '" + clip.string() + ".part.mp4' && mv '" + clip.string() +
             ".part.mp4' '" + clip.string() + "'");
}

// Milliseconds from handing the player the URL to its first picture; -1
// when none came.
double firstFrame(const std::string& url) {
    media::Player player(media::PlayerAudio::null);
    auto sink = std::make_shared<media::testing::RecordingVideoSink>();
    player.addVideoSink(sink);
    const auto start = Clock::now();
    player.replaceCurrentItem(media::PlayerItem::make(media::Asset::make(url)));
    player.play();
    const bool shown = sink->waitForCount(1, std::chrono::seconds(60));
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    player.replaceCurrentItem(nullptr);
    return shown ? elapsed : -1;
}

std::string proxyURL(mirl::LoopbackHandoffServer& server, const std::string& target) {
    std::promise<std::optional<mirl::HandoffLoopbackServer::Session>> started;
    server.start({{"Referer", "https://page.example/"}},
                 [&](auto session, auto) { started.set_value(session); });
    const auto session = started.get_future().get();
    const auto url = session ? server.proxyURL(target, *session) : std::nullopt;
    if (!url) {
        std::fprintf(stderr, "the proxy did not start\n");
        std::exit(1);
    }
    return *url;
}

void benchmark(const char* name, const std::string& target, mirl::LoopbackHandoffServer& server,
               int runs) {
    std::vector<double> direct, proxied;
    for (int i = 0; i < runs; ++i) {
        // Alternating, so that neither side profits from a warmer machine.
        direct.push_back(firstFrame(target));
        proxied.push_back(firstFrame(proxyURL(server, target)));
    }
    if (*std::min_element(direct.begin(), direct.end()) < 0 ||
        *std::min_element(proxied.begin(), proxied.end()) < 0) {
        std::printf("%s: a run showed no picture\n", name);
        return;
    }
    std::printf("%s: direct %.0f ms, through the proxy %.0f ms, ratio %.2f (target <= 1.2)\n", name,
                median(direct), median(proxied), median(proxied) / median(direct));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    fs::path folder = fs::temp_directory_path() / "mirl-bench-handoff-first-frame";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs") runs = std::max(1, std::stoi(argv[i + 1]));
        if (option == "--folder") folder = argv[i + 1];
    }
    const fs::path site = folder / "site";
    makeStreams(site);
    mirl::testing::HandoffTestSite server(site);
    server.setDelay(std::chrono::milliseconds(30));
    mirl::LoopbackHandoffServer proxy;
    benchmark("HLS, 200 segments", server.url("/hls/index.m3u8"), proxy, runs);
    benchmark("progressive MP4", server.url("/clip.mp4"), proxy, runs);
    return 0;
}
