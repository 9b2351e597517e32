// The front cover of the media controls, from file to PNG, against the
// tools on the same file: ours is the embedded-cover search, its bounded
// thumbnail and the rendered PNG the desktop reads; the reference is
// `ffmpeg -i F -an -c:v copy cover.jpg` followed by
// `convert cover.jpg -thumbnail 1152x1152 cover.png`. A 3000 x 3000 JPEG
// cover in MP3, M4A and FLAC, in /dev/shm. Prints the medians, the ratio
// (lower is better) and the targets: <= 1.0x the tools, <= 50 ms per file.
//   mirl_bench_artwork [--runs N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/now_playing_artwork_loader.h"
#include "app/now_playing_artwork_renderer.h"
#include "foundation/media_log_route.h"
#include "foundation/url.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const std::string quiet = "-nostdin -hide_banner -loglevel error -y ";

fs::path makeMedia(const fs::path& folder, const std::string& extension) {
    const fs::path cover = folder / "cover-3000.jpg";
    if (!fs::exists(cover)) {
        run("ffmpeg " + quiet + "-f lavfi -i testsrc2=size=3000x3000 -frames:v 1 -q:v 3 " +
            cover.string());
    }
    const fs::path media = folder / ("cover." + extension);
    const std::string codec = extension == "mp3"    ? "libmp3lame"
                              : extension == "flac" ? "flac"
                                                    : "aac";
    const std::string tags =
        extension == "mp3" ? " -id3v2_version 3" : " -disposition:v attached_pic";
    run("ffmpeg " + quiet + "-f lavfi -i sine=d=5 -i " + cover.string() + " -map 0 -map 1 -c:a " +
        codec + " -c:v copy" + tags + " " + media.string());
    return media;
}

double ours(const fs::path& media) {
    const std::atomic<bool> goOn{false};
    const auto start = Clock::now();
    const mirl::NowPlayingArtworkLoadResult result = mirl::NowPlayingArtworkLoader::loadFrontCover(
        mirl::URL::fileURL(media.string()).absoluteString(), {}, goOn);
    if (!result.image) {
        std::fprintf(stderr, "no cover found in %s\n", media.c_str());
        return 0;
    }
    const auto artwork = mirl::NowPlayingArtworkRenderer::makeItem(*result.image);
    const double elapsed = millisecondsSince(start);
    if (artwork->pngData().isEmpty()) std::fprintf(stderr, "no PNG for %s\n", media.c_str());
    return elapsed;
}

double tools(const fs::path& media, const fs::path& folder) {
    const fs::path jpeg = folder / "reference.jpg", png = folder / "reference.png";
    const auto start = Clock::now();
    const bool done =
        run("ffmpeg " + quiet + "-i " + media.string() + " -an -c:v copy " + jpeg.string()) &&
        run("convert " + jpeg.string() + " -thumbnail 1152x1152 " + png.string());
    const double elapsed = millisecondsSince(start);
    if (!done) std::fprintf(stderr, "the reference tools failed on %s\n", media.c_str());
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    mirl::routeMediaLogIntoLogger();
    int runs = 9;
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::string(argv[index]) == "--runs") runs = std::max(1, std::atoi(argv[index + 1]));
    }
    const fs::path folder =
        (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        "mirl-bench-artwork";
    fs::create_directories(folder);
    for (const std::string extension : {"mp3", "m4a", "flac"}) {
        const fs::path media = makeMedia(folder, extension);
        std::vector<double> mine, reference;
        // Alternated, so a change of machine load hits both sides alike.
        for (int run = 0; run < runs; ++run) {
            mine.push_back(ours(media));
            reference.push_back(tools(media, folder));
        }
        const double ratio = median(mine) / median(reference);
        std::printf(
            "%-4s cover 3000x3000: ours %7.1f ms   ffmpeg + convert %7.1f ms   ratio %.2f %s   "
            "%s\n",
            extension.c_str(), median(mine), median(reference), ratio,
            ratio <= 1.0 ? "(target <= 1.00 met)" : "(target <= 1.00 MISSED)",
            median(mine) <= 50 ? "(<= 50 ms met)" : "(<= 50 ms MISSED)");
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
