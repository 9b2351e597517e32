// Damaged clips through the demux path, both as local files and through the
// resource-loader bridge: every open either fails with an error or plays;
// nothing crashes or hangs. CI runs a short fixed-seed pass; set
// MIRL_MEDIA_FUZZ_ITERATIONS for a longer run.
#include <gtest/gtest.h>

#include <chrono>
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
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (item->status() == PlayerItemStatus::unknown &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_NE(item->status(), PlayerItemStatus::unknown) << "no status within 3 s";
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

void fuzz(const std::string& clip, unsigned seed) {
    const auto original = readFile(testing::testMediaPath(clip));
    const char* configured = std::getenv("MIRL_MEDIA_FUZZ_ITERATIONS");
    const int iterations = configured ? std::atoi(configured) : 6;
    std::mt19937 random(seed);
    const std::string path = testing::testMediaDirectory() + "/fuzz-" + clip;
    for (int i = 0; i < iterations; ++i) {
        SCOPED_TRACE("iteration " + std::to_string(i));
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
