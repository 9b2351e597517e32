// Seek-bar thumbnails against the ffmpeg tool on the same input, on
// /dev/shm: a 10-minute 1080p clip with a keyframe every 2 s, once H.264 and
// once HEVC. The reference is one keyframe-only ffmpeg sweep scaled to 160
// pixels and encoded as MJPEG; ours is the 101-image strip at width 160.
// The warm case reads the strip back from its cache file. Prints ratios
// (lower is better) with the targets: strip <= 0.5x the sweep, warm < 50 ms.
//   mirl_bench_thumbnails [--minutes M] [--runs N] [--keep]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/thumbnail_cache.h"
#include "engine/thumbnail_strip_generator.h"
#include "foundation/media_log_route.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Goes through the shell, which the commands below need for their redirection and "&&". Zero means
// success.
int run(const std::string& command) { return std::system(command.c_str()); }

// Makes the clip once; later runs reuse it.
fs::path makeClip(const fs::path& folder, const std::string& codec, int minutes) {
    // Codec and length are part of the name, as in "clip-hevc-10m.mp4", so another --minutes value
    // gets its own clip.
    const fs::path clip = folder / ("clip-" + codec + "-" + std::to_string(minutes) + "m.mp4");
    // Existence is proof enough of a whole clip, because the final name appears only after a
    // successful encode.
    if (fs::exists(clip)) return clip;
    const std::string encoder = codec == "hevc"
                                    ? "-c:v libx265 -preset ultrafast -x265-params log-level=error"
                                    : "-c:v libx264 -preset veryfast";
    std::printf("making %s (once)...\n", clip.c_str());
    // The encode can take long; flushing shows the message before it starts, even when output is
    // buffered.
    std::fflush(stdout);
    // Encodes to a ".part" name and renames on success, so an interrupted run leaves nothing that
    // looks finished. "-f mp4" is needed because that suffix names no container. At 30 frames a
    // second, "-g 60" puts a keyframe every 2 s, and scene-cut detection is off so that no extra
    // ones appear: 10 minutes give about 300.
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=30:duration=" +
        std::to_string(minutes * 60) + " " + encoder +
        " -g 60 -keyint_min 60 -sc_threshold 0 -pix_fmt yuv420p -f mp4 '" + clip.string() +
        ".part' " + "&& mv '" + clip.string() + ".part' '" + clip.string() + "'";
    // Ends the whole program, as there is nothing to measure without a clip.
    if (run(command) != 0) {
        std::fprintf(stderr, "cannot make %s\n", clip.c_str());
        std::exit(1);
    }
    return clip;
}

double ffmpegSweep(const fs::path& clip) {
    // "-skip_frame nokey" stands before "-i" so that it applies to the decoder, which then skips
    // all but keyframes. A height of -2 keeps the aspect ratio and rounds to an even number:
    // 1920x1080 becomes 160x90.
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -skip_frame nokey -i '" + clip.string() +
        "' -an -vf scale=160:-2 -fps_mode passthrough -f image2pipe -c:v mjpeg - > /dev/null";
    // The time includes starting the shell and ffmpeg, while ours runs inside this process.
    const auto start = Clock::now();
    if (run(command) != 0) std::fprintf(stderr, "the ffmpeg sweep failed\n");
    return millisecondsSince(start);
}

// Takes a copy and needs at least one value. An even count gives the upper of the middle two:
// index 2 of 4.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void benchmark(const fs::path& folder, const std::string& codec, int minutes, int runs) {
    const fs::path clip = makeClip(folder, codec, minutes);
    std::vector<double> reference, ours;
    std::optional<std::vector<mirl::Thumbnail>> strip;
    for (int i = 0; i < runs; ++i) {
        // Sweep and strip alternate, so a change in the machine's speed during the runs touches
        // both.
        reference.push_back(ffmpegSweep(clip));
        const auto start = Clock::now();
        strip = mirl::ThumbnailStripGenerator::generate(clip.string(), 160, {});
        ours.push_back(millisecondsSince(start));
    }
    // Checks the strip of the last run, the one that is also written to the cache below.
    if (!strip || strip->size() != 101) {
        std::printf("%s: the strip failed (%zu images)\n", codec.c_str(),
                    strip ? strip->size() : 0);
        return;
    }
    // Below 1 means ours is faster: 400 ms against a sweep of 1,000 ms is 0.40, within the 0.50
    // target.
    const double ratio = median(ours) / median(reference);
    std::printf(
        "%-5s strip %4zu images %dx%d: %8.1f ms   ffmpeg sweep: %8.1f ms   ratio %.2f  %s\n",
        codec.c_str(), strip->size(), strip->front().cgImage.width(),
        strip->front().cgImage.height(), median(ours), median(reference), ratio,
        ratio <= 0.5 ? "(target <= 0.50 met)" : "(target <= 0.50 MISSED)");

    // Must come before the warm loop, which reads this entry back. The codec in the name keeps the
    // two strips apart.
    mirl::ThumbnailCache::write(*strip, "bench-" + codec, clip);
    std::vector<double> warm;
    // Reads are short, so at least five are taken even when --runs is lower.
    for (int i = 0; i < std::max(runs, 5); ++i) {
        const auto start = Clock::now();
        // The validity check is timed along with the read, since a warm lookup needs both.
        const bool cached = mirl::ThumbnailCache::fileIsCached("bench-" + codec, clip);
        const auto read = cached ? mirl::ThumbnailCache::read("bench-" + codec) : std::nullopt;
        warm.push_back(millisecondsSince(start));
        // Checked after the time is taken, so the check costs nothing in the result. A bad read
        // ends this codec without a warm figure.
        if (!read || read->size() != 101) {
            std::printf("%s: the cache file was not read back\n", codec.c_str());
            return;
        }
    }
    std::printf("%-5s warm from the cache file: %.1f ms (ratio to 50 ms %.2f)  %s\n", codec.c_str(),
                median(warm), median(warm) / 50.0,
                median(warm) < 50 ? "(target met)" : "(target MISSED)");
}

}  // namespace

int main(int argc, char** argv) {
    mirl::routeMediaLogIntoLogger();
    int minutes = 10, runs = 3;
    // The folder stays by default, so the next run finds its clips already made.
    bool keep = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that comes last without its value falls through to the usage message. Text
        // that is no number becomes 0 and is raised to 1, so the medians always have a value.
        if (arg == "--minutes" && i + 1 < argc)
            minutes = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-keep")
            keep = false;
        else {
            std::fprintf(stderr,
                         "usage: mirl_bench_thumbnails [--minutes M] [--runs N] [--no-keep]\n");
            return 2;
        }
    }
    const fs::path folder = fs::exists("/dev/shm")
                                ? fs::path("/dev/shm/mirl-bench-thumbnails")
                                : fs::temp_directory_path() / "mirl-bench-thumbnails";
    // Also creates the parent folder, where the clips go.
    fs::create_directories(folder / "thumb_cache");

    // Stands in for what the cache asks of the application: privacy mode off, a limit of 500 MiB,
    // a reported folder size of 0 and trimming that does nothing. Set before the first benchmark,
    // which writes to the cache.
    mirl::ThumbnailCache::Services services;
    services.privacyMode = [] { return false; };
    services.cacheLimitMebibytes = [] { return std::int64_t{500}; };
    services.folder = [folder] { return folder / "thumb_cache"; };
    services.folderSize = [] { return std::int64_t{0}; };
    services.startTrimming = [] {};
    services.invalidateFolderListing = [] {};
    mirl::ThumbnailCache::setServices(services);

    // A strip or cache failure in one codec returns early from its benchmark, and the next codec
    // still runs.
    for (const char* codec : {"h264", "hevc"}) benchmark(folder, codec, minutes, runs);
    if (!keep) fs::remove_all(folder);
    return 0;
}
