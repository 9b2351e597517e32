// The first frame of a stream played through the loopback hand-off proxy
// against the same stream played directly, both from a loopback site that
// adds 30 ms to every request. Streams: a 200-segment HLS and a
// progressive MP4 with its index first. The proxied time includes starting
// the proxy's session, as the engine does before it plays. Prints the
// median of each and the ratio (proxied / direct, lower is better) with its
// target: <= 1.2, and the load of the machine, which the player's times
// follow closely. Then what the proxy adds to one request on its own: the
// time to the first byte and to the first megabyte, direct and proxied,
// from the site without its delay (whose timer jitters under load).
//   mirl_bench_handoff_first_frame [--runs N] [--folder DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "foundation/media_log_route.h"
#include "network-media/loopback_handoff_server.h"
#include "network-media/testing/handoff_test_site.h"
#include "platform/http/http_stream.h"
#include "platform/media/asset.h"
#include "platform/media/player.h"
#include "platform/media/player_item.h"
#include "platform/media/testing/recording_video_sink.h"

namespace {

namespace fs = std::filesystem;
namespace http = mirl::platform::http;
namespace media = mirl::platform::media;
using Clock = std::chrono::steady_clock;

int run(const std::string& command) { return std::system(command.c_str()); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The machine's load averages over 1, 5 and 15 minutes.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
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

// Milliseconds from asking for the URL to the player's first picture; -1
// when none came.
double firstFrame(const std::function<std::string()>& url) {
    media::Player player(media::PlayerAudio::null);
    auto sink = std::make_shared<media::testing::RecordingVideoSink>();
    player.addVideoSink(sink);
    const auto start = Clock::now();
    player.replaceCurrentItem(media::PlayerItem::make(media::Asset::make(url())));
    player.play();
    const bool shown = sink->waitForCount(1, std::chrono::seconds(60));
    const double elapsed = millisecondsSince(start);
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
        direct.push_back(firstFrame([&] { return target; }));
        proxied.push_back(firstFrame([&] { return proxyURL(server, target); }));
    }
    if (*std::min_element(direct.begin(), direct.end()) < 0 ||
        *std::min_element(proxied.begin(), proxied.end()) < 0) {
        std::printf("%s: a run showed no picture\n", name);
        return;
    }
    std::printf(
        "%s, medians of %d runs (load %s): direct %.0f ms, through the proxy %.0f ms, ratio %.2f "
        "(target <= 1.2)\n",
        name, runs, loadAverage().c_str(), median(direct), median(proxied),
        median(proxied) / median(direct));
}

struct Timings {
    double firstByte = -1;
    double megabyte = -1;
};

// One request for the start of `url`, as the player's first one is.
Timings fetchStart(const std::string& url) {
    constexpr std::size_t kWanted = 1024 * 1024;
    http::HttpRequest request;
    request.url = url;
    request.range = http::ByteRange{0, std::nullopt};
    Timings timings;
    std::size_t received = 0;
    http::HttpStream::Handlers handlers;
    const auto start = Clock::now();
    handlers.onData = [&](std::string_view bytes) {
        if (received == 0) timings.firstByte = millisecondsSince(start);
        received += bytes.size();
        if (received < kWanted) return true;
        timings.megabyte = millisecondsSince(start);
        return false;
    };
    try {
        http::HttpStream::run(request, handlers);
    } catch (const http::HttpError&) {
        // Stopping after the first megabyte ends the exchange this way.
    }
    return timings;
}

void requestOverhead(const std::string& target, mirl::LoopbackHandoffServer& server) {
    constexpr int kRuns = 41;
    std::vector<double> directFirst, directMegabyte, proxiedFirst, proxiedMegabyte;
    for (int i = 0; i < kRuns; ++i) {
        const auto direct = fetchStart(target);
        const auto proxied = fetchStart(proxyURL(server, target));
        directFirst.push_back(direct.firstByte);
        directMegabyte.push_back(direct.megabyte);
        proxiedFirst.push_back(proxied.firstByte);
        proxiedMegabyte.push_back(proxied.megabyte);
    }
    std::printf(
        "one request, medians of %d (load %s): first byte direct %.2f ms, proxied %.2f ms; first "
        "megabyte direct %.2f ms, proxied %.2f ms\n",
        kRuns, loadAverage().c_str(), median(directFirst), median(proxiedFirst),
        median(directMegabyte), median(proxiedMegabyte));
}

}  // namespace

int main(int argc, char** argv) {
    mirl::routeMediaLogIntoLogger();
    int runs = 11;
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
    server.setDelay(std::chrono::milliseconds(0));
    requestOverhead(server.url("/clip.mp4"), proxy);
    return 0;
}
