// Saving network streams against reference tools fetching the same loopback
// site, which adds 30 ms to every request. Prints ratios with the targets:
//   HLS, 200 one-second segments: ffmpeg -c copy time / ours >= 4
//                                 ours / yt-dlp -N 8 time <= 1.1 (when installed)
//   progressive: our throughput / curl -o >= 0.9, encrypted >= 0.8
// Our saves flush the file to stable storage before naming it, and an
// encrypted one derives its key with PBKDF2 first; curl does neither, so
// curl followed by a flush of its file is printed beside it, and the pace of
// the disk itself: the same bytes copied from the page cache by dd and
// flushed, with no network. Every timed run starts with nothing left to
// write back, so no run pays for the writeback of the one before. The
// progressive saves and the references take turns, several rounds; medians
// are printed. A folder on a memory-backed file system (under /dev/shm)
// takes the disk out of every side.
//   mirl_bench_network_media [--mib N] [--runs N] [--folder DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "network-media/hls_download.h"
#include "network-media/stream_download.h"
#include "network-media/testing/handoff_test_site.h"
#include "platform/dispatch/run_loop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using mirl::MediaSaveTask;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The machine's load averages over 1, 5 and 15 minutes.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int run(const std::string& command) { return std::system(command.c_str()); }

void makeHLS(const fs::path& folder) {
    if (fs::exists(folder / "index.m3u8")) return;
    fs::create_directories(folder);
    std::printf("making a 200-segment HLS (once)...\n");
    std::fflush(stdout);
    run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=320x180:rate=25:duration=200 -c:v libx264 -preset ultrafast -g 25 "
        "-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename '" +
        (folder / "seg%03d.ts").string() + "' '" + (folder / "index.m3u8").string() + "'");
}

void makeBlob(const fs::path& file, std::uint64_t mib) {
    if (fs::exists(file) && fs::file_size(file) == mib * 1024 * 1024) return;
    std::printf("making a %llu MiB file (once)...\n", static_cast<unsigned long long>(mib));
    std::fflush(stdout);
    run("head -c " + std::to_string(mib) + "M /dev/urandom > '" + file.string() + "'");
}

// Writes back what earlier runs left in the page cache.
void settleDisk() { run("sync"); }

double timeCommand(const std::string& command) {
    settleDisk();
    const auto start = Clock::now();
    if (run(command) != 0) std::printf("  (reference failed: %s)\n", command.c_str());
    return secondsSince(start);
}

double timeSave(MediaSaveTask& task, const std::string& url, const fs::path& output,
                std::optional<std::string> password = std::nullopt) {
    fs::remove(output);
    std::optional<MediaSaveTask::Result> result;
    task.onFinished = [&](MediaSaveTask::Result outcome) { result = std::move(outcome); };
    settleDisk();
    const auto start = Clock::now();
    task.start(url, output, {{"Referer", "https://page.example/"}}, std::move(password));
    mirl::platform::dispatch::RunLoop::runUntil([&] { return result.has_value(); },
                                                std::chrono::hours(1));
    const double seconds = secondsSince(start);
    if (!std::holds_alternative<fs::path>(*result)) std::printf("  (our save failed)\n");
    // The disk is shared: no run keeps a gigabyte it no longer needs.
    fs::remove(output);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mib = 1024;
    int runs = 3;
    fs::path folder = fs::temp_directory_path() / "mirl-bench-network-media";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--mib") mib = std::stoull(argv[i + 1]);
        if (option == "--runs") runs = std::max(1, std::stoi(argv[i + 1]));
        if (option == "--folder") folder = argv[i + 1];
    }
    const fs::path site = folder / "site";
    const fs::path out = folder / "out";
    fs::create_directories(site);
    fs::create_directories(out);
    makeHLS(site / "hls");
    makeBlob(site / "blob.bin", mib);

    mirl::testing::HandoffTestSite server(site);
    server.setDelay(std::chrono::milliseconds(30));
    const std::string hls = server.url("/hls/index.m3u8");
    const std::string quiet = "env -u http_proxy ";

    const double ffmpeg =
        timeCommand(quiet + "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + hls +
                    "' -c copy '" + (out / "ffmpeg.ts").string() + "'");
    mirl::HLSDownload download(mirl::HLSDownload::resolvePlan(hls, {}));
    const double ours = timeSave(download, hls, out / "ours.ts");
    std::printf("HLS 200 segments: ffmpeg %.2f s, ours %.2f s, speed-up %.2fx (target >= 4)\n",
                ffmpeg, ours, ffmpeg / ours);
    if (run("command -v yt-dlp >/dev/null") == 0) {
        const double ytdlp =
            timeCommand(quiet + "yt-dlp -q --no-progress -N 8 --no-part -o '" +
                        (out / "ytdlp.ts").string() + "' '" + hls + "' >/dev/null 2>&1");
        std::printf("HLS 200 segments: yt-dlp -N 8 %.2f s, ours / yt-dlp %.2f (target <= 1.1)\n",
                    ytdlp, ours / ytdlp);
    }

    const std::string blob = server.url("/blob.bin");
    const std::string curlCommand =
        quiet + "curl -s -o '" + (out / "curl.bin").string() + "' '" + blob + "'";
    const std::string ddCommand = "dd if='" + (site / "blob.bin").string() + "' of='" +
                                  (out / "dd.bin").string() + "' bs=4M conv=fdatasync status=none";
    std::vector<double> curl, curlFlushed, disk, plain, encrypted;
    for (int round = 0; round < runs; ++round) {
        // Interleaved, so that no side profits from a quieter moment.
        curl.push_back(timeCommand(curlCommand));
        curlFlushed.push_back(
            timeCommand(curlCommand + " && sync '" + (out / "curl.bin").string() + "'"));
        fs::remove(out / "curl.bin");
        disk.push_back(timeCommand(ddCommand));
        fs::remove(out / "dd.bin");
        mirl::StreamDownload plainSave;
        plain.push_back(timeSave(plainSave, blob, out / "plain.bin"));
        mirl::StreamDownload encryptedSave;
        encrypted.push_back(
            timeSave(encryptedSave, blob, out / "sealed.bin.mirl", "benchmark password"));
    }
    const double curlSeconds = median(curl), flushedSeconds = median(curlFlushed);
    const double plainSeconds = median(plain), encryptedSeconds = median(encrypted);
    std::printf("progressive %llu MiB, medians of %d runs (load %s):\n",
                static_cast<unsigned long long>(mib), runs, loadAverage().c_str());
    std::printf(
        "  curl %.2f s, plain %.2f s, encrypted %.2f s; plain %.2fx of curl's throughput "
        "(target >= 0.9), encrypted %.2fx (target >= 0.8)\n",
        curlSeconds, plainSeconds, encryptedSeconds, curlSeconds / plainSeconds,
        curlSeconds / encryptedSeconds);
    std::printf("  curl then a flush of its file %.2f s; plain %.2fx, encrypted %.2fx of that\n",
                flushedSeconds, flushedSeconds / plainSeconds, flushedSeconds / encryptedSeconds);
    std::printf("  the disk alone (dd, flushed) %.2f s: %.2fx of curl's throughput\n", median(disk),
                curlSeconds / median(disk));
    fs::remove_all(out);
    return 0;
}
