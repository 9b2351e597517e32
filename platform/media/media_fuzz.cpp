// Damaged clips through the demux path, both as local files and through the
// resource-loader bridge: every open either fails with an error or plays;
// nothing crashes or hangs. CI runs a short fixed-seed pass; set
// MIRL_MEDIA_FUZZ_ITERATIONS for a longer run and MIRL_MEDIA_FUZZ_SEED for
// other damage (each case adds its own number to it). Every case prints the
// seed it used, and a failure names it with the iteration, so that
//   MIRL_MEDIA_FUZZ_SEED=S build/tests/platform_media_fuzz_test --gtest_filter=CASE
// repeats the failing run (the base seed S is printed as well).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "platform/media/player.h"
#include "platform/media/testing/file_resource_loader.h"
#include "platform/media/testing/test_media.h"

namespace mirl::platform::media {
namespace {

using namespace std::chrono_literals;

std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<char> damage(std::vector<char> bytes, std::mt19937& random) {
    auto pick = [&](size_t n) {
        return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(random);
    };
    switch (pick(4)) {
        case 0:  // scattered bit flips, dense near the header
            for (size_t i = 0, n = 1 + pick(40); i < n && !bytes.empty(); ++i) {
                const size_t at =
                    pick(2) ? pick(std::min<size_t>(bytes.size(), 65536)) : pick(bytes.size());
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8)));
            }
            break;
        case 1:  // cut anywhere
            bytes.resize(pick(bytes.size()));
            break;
        case 2: {  // a zeroed stretch
            const size_t at = pick(bytes.size());
            const size_t n = std::min(bytes.size() - at, 1 + pick(4096));
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, 0);
            break;
        }
        default: {  // a stretch repeated elsewhere
            const size_t from = pick(bytes.size());
            const size_t n = std::min(bytes.size() - from, 1 + pick(8192));
            std::vector<char> chunk(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size())),
                         chunk.begin(), chunk.end());
        }
    }
    return bytes;
}

// Opens, seeks and plays briefly; every step is bounded in time.
void exercise(std::shared_ptr<Asset> asset) {
    auto [info, error] = asset->loadInfoSynchronously();
    Player player(PlayerAudio::null);
    auto item = PlayerItem::make(asset);
    player.replaceCurrentItem(item);
    // Generous, so that a loaded machine (or a sanitizer build) is not taken
    // for a hang; a real hang still ends the case.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (item->status() == PlayerItemStatus::unknown &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_NE(item->status(), PlayerItemStatus::unknown) << "no status within 15 s";
    if (item->status() == PlayerItemStatus::failed) {
        ASSERT_TRUE(item->error());
        return;
    }
    for (double t : {1.5, 0.2}) {
        auto done = std::make_shared<std::promise<bool>>();
        player.seek(MediaTime::fromSeconds(t), MediaTime::zero(), MediaTime::zero(),
                    [done](bool finished) { done->set_value(finished); });
        // A damaged stream may never produce a picture at the target; the
        // replacement below must still finish the seek.
        done->get_future().wait_for(1s);
    }
    player.setRate(4);
    std::this_thread::sleep_for(100ms);
    player.replaceCurrentItem(nullptr);
}

// The base seed: MIRL_MEDIA_FUZZ_SEED, or 0 (the fixed pass CI runs).
unsigned baseSeed() {
    const char* configured = std::getenv("MIRL_MEDIA_FUZZ_SEED");
    return configured ? static_cast<unsigned>(std::strtoul(configured, nullptr, 10)) : 0;
}

void fuzz(const std::string& clip, unsigned number) {
    const auto original = readFile(testing::testMediaPath(clip));
    const char* configured = std::getenv("MIRL_MEDIA_FUZZ_ITERATIONS");
    const int iterations = configured ? std::atoi(configured) : 6;
    const unsigned seed = baseSeed() + number;
    std::printf("media fuzz: %s, seed %u (MIRL_MEDIA_FUZZ_SEED=%u), %d iterations\n", clip.c_str(),
                seed, baseSeed(), iterations);
    std::fflush(stdout);
    std::mt19937 random(seed);
    // A file of the case's own process: the clip folder is shared by every
    // test process of the build.
    const std::string path =
        testing::testMediaDirectory() + "/fuzz-" + std::to_string(::getpid()) + "-" + clip;
    struct Remove {
        const std::string& path;
        ~Remove() { std::remove(path.c_str()); }
    } cleanup{path};
    for (int i = 0; i < iterations; ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (MIRL_MEDIA_FUZZ_SEED=" +
                     std::to_string(baseSeed()) + "), iteration " + std::to_string(i));
        const auto bytes = damage(original, random);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        exercise(Asset::make(path));
        testing::FileResourceLoader::Options options;
        options.byteRangeAccessSupported = (i % 2) == 0;
        auto loader = std::make_shared<testing::FileResourceLoader>(path, options);
        AssetOptions assetOptions;
        assetOptions.stallTimeoutSeconds = 2;
        exercise(Asset::makeWithResourceLoader("mirl-fuzz://asset/" + clip, assetOptions, loader));
    }
}

TEST(MediaFuzzTest, DamagedMP4) { fuzz("basic.mp4", 1); }
TEST(MediaFuzzTest, DamagedTransportStream) { fuzz("mislabeled.mp4", 2); }
TEST(MediaFuzzTest, DamagedMatroska) { fuzz("multi.mkv", 3); }
TEST(MediaFuzzTest, DamagedAudio) { fuzz("audio.m4a", 4); }

}  // namespace
}  // namespace mirl::platform::media
