// A container made by mirl-cli plays through the engine to its end while no
// plain copy of the media appears on disk: the temporary folder, the XDG
// folders and the container's own folder hold nothing but the container for
// the whole of the playback. Its own binary, since it points the process's
// folders at a scratch tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "engine/av_player_engine.h"
#include "engine/testing/recording_engine_delegate.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/asset.h"
#include "platform/media/testing/test_media.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;

const std::string kPassword = "a long enough password";

// Every entry below the folders, as paths relative to `root`.
std::set<std::string> entriesBelow(const fs::path& root, const std::vector<fs::path>& folders) {
    std::set<std::string> entries;
    for (const auto& folder : folders) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            entries.insert(fs::relative(it->path(), root).string());
        }
    }
    return entries;
}

TEST(EngineEncryptedPlaybackTest, AContainerFromTheCommandLineToolPlaysWithoutAPlainCopyOnDisk) {
    // Made before the folders move: the clip set is generated on first use.
    const fs::path clip = platform::media::testing::testMediaPath("basic.mp4");

    const fs::path root =
        fs::path(MIRL_BINARY_DIR) / "engine-encrypted-playback" / std::to_string(::getpid());
    fs::remove_all(root);
    const std::vector<std::pair<const char*, fs::path>> redirected = {
        {"TMPDIR", root / "tmp"},
        {"XDG_DATA_HOME", root / "data"},
        {"XDG_CACHE_HOME", root / "cache"},
        {"XDG_STATE_HOME", root / "state"},
        {"XDG_CONFIG_HOME", root / "config"},
        {"XDG_RUNTIME_DIR", root / "runtime"},
    };
    std::vector<fs::path> watched;
    for (const auto& [name, folder] : redirected) {
        fs::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
        watched.push_back(folder);
    }
    const fs::path media = root / "media";
    fs::create_directories(media);
    watched.push_back(media);
    // Log lines are not under test; their files stay out of the watched tree.
    Logger::TestConfiguration logging;
    logging.standardOutput = [](std::string_view) {};
    logging.logsFolder = root / "logs";
    Logger::configureForTesting(logging);

    const fs::path plain = media / "clip.mp4";
    fs::copy_file(clip, plain);
    const std::string encrypt = "printf '%s\\n' '" + kPassword +
                                "' | '" MIRL_BINARY_DIR
                                "/bin/mirl-cli' encrypt --password-stdin '" +
                                plain.string() + "' >/dev/null";
    ASSERT_EQ(std::system(encrypt.c_str()), 0);
    const fs::path container = media / "clip.mp4.mirl";
    ASSERT_TRUE(fs::is_regular_file(container));
    fs::remove(plain);
    const std::set<std::string> expected = {"media/clip.mp4.mirl"};
    ASSERT_EQ(entriesBelow(root, watched), expected);

    MainQueue::discardPending();
    auto engine = AVPlayerEngine::create(platform::media::PlayerAudio::null);
    auto delegate = std::make_shared<testing::RecordingEngineDelegate>();
    engine->setDelegate(delegate);
    const MediaURL url{media_url::fileURL(container.string())};
    engine->prepareEncryptedMedia(EncryptedMediaFormat::open(container, kPassword), url);
    engine->load(url, true, std::nullopt, std::nullopt);

    std::set<std::string> strays;
    const auto whileWatching = [&](const std::function<bool()>& done) {
        return RunLoop::runUntil(
            [&] {
                for (const auto& entry : entriesBelow(root, watched)) {
                    if (!expected.count(entry)) strays.insert(entry);
                }
                return done();
            },
            std::chrono::seconds(20));
    };
    const auto saw = [&](const std::string& event) {
        return std::count(delegate->events.begin(), delegate->events.end(), event);
    };

    ASSERT_TRUE(whileWatching([&] { return saw("loaded") > 0; }));
    EXPECT_THAT(engine->currentItem()->asset()->url(),
                ::testing::StartsWith("mirl-encrypted://asset/"));
    const double start = engine->currentTime();
    ASSERT_TRUE(whileWatching([&] { return engine->currentTime() > start + 0.5; }));
    // The rest from near the end, so the end comes soon.
    engine->seek(engine->duration() - 1.0, false, nullptr);
    ASSERT_TRUE(whileWatching([&] { return saw("end") > 0; }));

    EXPECT_TRUE(engine->eofReached());
    EXPECT_EQ(saw("loaded"), 1);
    EXPECT_TRUE(std::none_of(delegate->events.begin(), delegate->events.end(),
                             [](const std::string& e) { return e.starts_with("status "); }));
    EXPECT_THAT(strays, ::testing::IsEmpty());
    EXPECT_EQ(entriesBelow(root, watched), expected);

    engine->stop();
    engine.reset();
    MainQueue::discardPending();
    Logger::resetForTesting();
    fs::remove_all(root);
}

}  // namespace
}  // namespace mirl
