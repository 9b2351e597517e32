/*
 * Checks the automatic subtitle loader against files in a test folder, a fake player and a clock
 * that the tests move by hand. A typical test touches a video and its subtitle, schedules a task,
 * advances the clock by the 800 ms delay and pumps the run loop until the task has ended, then
 * looks at what the player was given and what was logged. The matching itself runs on a real
 * worker, so moving the clock is not enough: the loop must also be pumped for the result to come
 * in. Pending tasks belong to the loader, not to the fixture, and are looked up by the client's
 * address.
 */
#include "subtitles/subtitle_auto_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "subtitles/player_subtitle_auto_load_client.h"
#include "subtitles/subtitle_preferences.h"
#include "subtitles/testing/fake_subtitle_player_core.h"
#include "subtitles/testing/subtitle_test_environment.h"

namespace mirl {
namespace {

using namespace std::chrono_literals;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;
using testing::FakeSubtitlePlayerCore;

// Holds the fake player and the client that wraps it. Tests change the player's public fields to
// set the scene and read its recorded calls afterwards.
class SubtitleAutoLoaderTest : public testing::SubtitleTestEnvironment {
  protected:
    void SetUp() override {
        SubtitleTestEnvironment::SetUp();
        player_ = std::make_shared<FakeSubtitlePlayerCore>();
        client_ = std::make_shared<PlayerSubtitleAutoLoadClient>(player_);
    }
    void TearDown() override {
        // The loader's tasks outlive a single test body, so whatever is still pending is dropped
        // before the environment goes. The pointer is null after the test that closes its player.
        SubtitleAutoLoader::cancel(client_.get());
        SubtitleTestEnvironment::TearDown();
    }

    // Lets the delay pass and waits for the background matching to come back.
    void passDelay() {
        // Adds the full delay to wherever the clock stands, so a test that has already moved 400
        // ms ends up at 1200 ms.
        clock_->advance(SubtitleAutoLoader::kDelay);
        // The result of this wait is not checked; a task that never ends shows up in the
        // expectations that follow.
        RunLoop::runUntil([&] { return !SubtitleAutoLoader::hasPendingTask(client_.get()); }, 5s);
        RunLoop::runUntilIdle();
    }

    std::shared_ptr<FakeSubtitlePlayerCore> player_;
    std::shared_ptr<PlayerSubtitleAutoLoadClient> client_;
};

TEST_F(SubtitleAutoLoaderTest, AttachesTheFirstMatchOnlyAfterTheDelay) {
    player_->url = path("Film.mkv");
    touch("Film.mkv");
    // Two candidates fit the video. By name "de" would come before "en", so attaching the English
    // file shows that the priority string decides.
    touch("Film.en.srt");
    touch("Film.de.srt");
    defaults_->set("subAutoLoadPriorityString", std::string("en"));
    SubtitleAutoDownloader::scheduleIfNeeded(client_);
    // One millisecond short of the 800 ms delay: nothing may be attached yet.
    clock_->advance(799ms);
    RunLoop::runUntilIdle();
    EXPECT_TRUE(player_->loadedSubFiles.empty());
    passDelay();
    EXPECT_EQ(player_->loadedSubFiles, std::vector<std::string>{path("Film.en.srt")});
    EXPECT_EQ(player_->quickSettingsReloads, 1);
    // The log names the file only by a "<local-" placeholder; the next check makes sure the test
    // folder's path appears in no line.
    EXPECT_EQ(logLinesContaining("Auto local subtitle loaded: <local-").size(), 1u);
    EXPECT_TRUE(logLinesContaining(root_.string()).empty()) << "paths must not reach the log";
}

// The timeline is: first task due at 800 ms, cancelled at 400 ms, second task scheduled at 400 ms
// and so due at 1200 ms. At 800 ms nothing may be attached, and later only the second file's
// subtitle.
TEST_F(SubtitleAutoLoaderTest, NextFileCancelsTheFirstFilesTask) {
    touch("One.mkv");
    touch("One.srt");
    touch("Two.mkv");
    touch("Two.srt");
    player_->url = path("One.mkv");
    SubtitleAutoLoader::scheduleIfNeeded(client_);
    clock_->advance(400ms);
    RunLoop::runUntilIdle();
    // The next file starts, then loads.
    SubtitleAutoDownloader::cancel(client_.get());
    // Cancelling forgets the task at once, without the run loop having to turn.
    EXPECT_FALSE(SubtitleAutoLoader::hasPendingTask(client_.get()));
    player_->url = path("Two.mkv");
    SubtitleAutoLoader::scheduleIfNeeded(client_);
    clock_->advance(400ms);  // the first task's time, had it lived
    RunLoop::runUntilIdle();
    EXPECT_TRUE(player_->loadedSubFiles.empty());
    passDelay();
    EXPECT_EQ(player_->loadedSubFiles, std::vector<std::string>{path("Two.srt")});
}

TEST_F(SubtitleAutoLoaderTest, WhoGetsNothing) {
    touch("Film.mkv");
    touch("Film.srt");
    // Each case changes one thing about a player that would otherwise get Film.srt. The table pins
    // these rules: an external .srt or .vtt track blocks the loader whatever the letter case, an
    // .ass track or an empty name does not, and video track 0 means no video while an unknown
    // track still counts as video.
    struct Case {
        const char* name;
        std::function<void(FakeSubtitlePlayerCore&)> setUp;
        bool attaches;
    } cases[] = {
        {"an attached SubRip track",
         [](auto& p) {
             // The track without a file name comes first, so the check has to look past it to find
             // the .srt.
             p.externalFilenames = {std::nullopt, "/x/a.srt"};
         },
         false},
        {"an attached WebVTT track", [](auto& p) { p.externalFilenames = {"/x/a.VTT"}; }, false},
        {"only an attached ass track",
         [](auto& p) {
             p.externalFilenames = {"/x/a.ass", ""};
         },
         true},
        {"audio only", [](auto& p) { p.videoTrack = 0; }, false},
        {"video track not known yet", [](auto& p) { p.videoTrack = std::nullopt; }, true},
        {"a network stream", [](auto& p) { p.url = "https://host/Film.mkv"; }, false},
        {"not active", [](auto& p) { p.active = false; }, false},
        {"no url", [](auto& p) { p.url = std::nullopt; }, false},
    };
    for (const Case& c : cases) {
        // A new player and client for each case, so that no setting carries over from the one
        // before.
        player_ = std::make_shared<FakeSubtitlePlayerCore>();
        client_ = std::make_shared<PlayerSubtitleAutoLoadClient>(player_);
        player_->url = path("Film.mkv");
        // Runs after the default url is set, so that a case can replace or clear it.
        c.setUp(*player_);
        SubtitleAutoLoader::scheduleIfNeeded(client_);
        passDelay();
        EXPECT_EQ(player_->loadedSubFiles.size(), c.attaches ? 1u : 0u) << c.name;
    }
}

TEST_F(SubtitleAutoLoaderTest, PlayerThatStopsOrClosesGetsNothing) {
    touch("Film.mkv");
    touch("Film.srt");
    player_->url = path("Film.mkv");
    SubtitleAutoLoader::scheduleIfNeeded(client_);
    // The client was active when the task was scheduled, so only a second check after the delay
    // can stop the attaching.
    player_->active = false;  // stopped during the delay
    passDelay();
    EXPECT_TRUE(player_->loadedSubFiles.empty());

    player_->active = true;
    SubtitleAutoLoader::scheduleIfNeeded(client_);
    // Kept as a lookup key only. Once client_ is reset the address must not be dereferenced, but
    // the loader can still be asked about it.
    const SubtitleAutoLoadClient* key = client_.get();
    client_.reset();  // the player closed
    clock_->advance(SubtitleAutoLoader::kDelay);
    // passDelay() will not do here: it asks about client_.get(), which is null by now.
    RunLoop::runUntil([&] { return !SubtitleAutoLoader::hasPendingTask(key); }, 5s);
    EXPECT_TRUE(player_->loadedSubFiles.empty());
}

TEST_F(SubtitleAutoLoaderTest, SettingOffMeansNoMatch) {
    touch("Film.mkv");
    touch("Film.srt");
    player_->url = path("Film.mkv");
    // Here 0 turns the search off, although the file would match.
    defaults_->set("subAutoLoadMirl", std::int64_t{0});
    SubtitleAutoLoader::scheduleIfNeeded(client_);
    passDelay();
    EXPECT_TRUE(player_->loadedSubFiles.empty());
}

// A client whose matched file disappears after the matching, right before
// it would be attached: the loader asks whether the client is still active
// when scheduling, when the delay has passed and when the match is back.
class VanishingClient : public SubtitleAutoLoadClient {
  public:
    std::string video;
    std::string subtitle;
    std::vector<std::string> attached;
    // Mutable because the counting happens in a const query.
    mutable int activeQuestions = 0;
    bool subtitleAutoLoadIsActive() const override {
        // The file vanishes inside the third question, so the loader has to look for the file
        // after asking it. One more or one fewer activity check in the loader shifts this moment,
        // and the test must then be adapted.
        if (++activeQuestions == 3) std::filesystem::remove(subtitle);
        return true;
    }
    bool subtitleAutoLoadHasVideo() const override { return true; }
    bool subtitleAutoLoadHasExternalSubtitle() const override { return false; }
    SubtitleMediaContext subtitleMediaContext() const override { return {"Film", video}; }
    void subtitleAutoLoadAttach(const std::string& url) override { attached.push_back(url); }
};

TEST_F(SubtitleAutoLoaderTest, FileMissingAtAttachIsLoggedAndSkipped) {
    touch("Film.mkv");
    auto client = std::make_shared<VanishingClient>();
    client->video = path("Film.mkv");
    client->subtitle = touch("Film.srt");
    // This client is not client_, so neither passDelay() nor TearDown covers its task; the test
    // waits for it here itself.
    SubtitleAutoLoader::scheduleIfNeeded(client);
    clock_->advance(SubtitleAutoLoader::kDelay);
    RunLoop::runUntil([&] { return !SubtitleAutoLoader::hasPendingTask(client.get()); }, 5s);
    // Pins the number of questions on which the removal depends.
    EXPECT_EQ(client->activeQuestions, 3);
    EXPECT_TRUE(client->attached.empty());
    EXPECT_EQ(logLinesContaining("Subtitle attach skipped; file missing: <local-").size(), 1u);
    // With the skip line as the only "[subtitle]" line, no success can have been logged as well.
    EXPECT_EQ(logLinesContaining("[subtitle]").size(), 1u);
}

TEST_F(SubtitleAutoLoaderTest, PlayerSideSkipsAFileThatIsGone) {
    // Calls the client directly, without a task: the player's side makes its own check for the
    // file and logs its own wording.
    client_->subtitleAutoLoadAttach(path("Gone.srt"));
    EXPECT_TRUE(player_->loadedSubFiles.empty());
    EXPECT_EQ(logLinesContaining("Auto subtitle attach skipped; file missing: ").size(), 1u);
}

// Replaces a task while its matching is under way. The old task's end must neither attach anything
// nor remove the entry that now belongs to the new task.
TEST_F(SubtitleAutoLoaderTest, AnEndingTaskLeavesANewerTaskInPlace) {
    touch("Film.mkv");
    touch("Film.srt");
    player_->url = path("Film.mkv");
    SubtitleAutoLoader::scheduleIfNeeded(client_);
    clock_->advance(SubtitleAutoLoader::kDelay);
    // Exactly one batch: the delay ends and the first task starts matching on
    // its worker. Its result is posted for a later batch, so however fast the
    // worker is, it cannot be taken in before the task is replaced.
    ASSERT_EQ(MainQueue::runReady(), 1u);
    SubtitleAutoLoader::schedule(client_);  // replaced meanwhile
    // The first task's result arrives, and is dropped once it runs.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits in real time, since the worker does not follow the test clock. The work is only waited
    // for, not run, until the check below has confirmed that it came.
    while (!MainQueue::hasReadyWork() && std::chrono::steady_clock::now() < deadline) {
        MainQueue::waitForWork(deadline);
    }
    ASSERT_TRUE(MainQueue::hasReadyWork()) << "the first task's result never came back";
    RunLoop::runUntilIdle();
    EXPECT_TRUE(player_->loadedSubFiles.empty());
    // The clock has not moved since the second task was scheduled, so its delay is still running.
    EXPECT_TRUE(SubtitleAutoLoader::hasPendingTask(client_.get()));
    SubtitleAutoLoader::cancel(client_.get());  // still cancellable
    passDelay();
    EXPECT_TRUE(player_->loadedSubFiles.empty());
}

TEST_F(SubtitleAutoLoaderTest, SubtitlePreferencesReadTheStore) {
    using SubtitlePreferences::AutoLoadAction;
    EXPECT_EQ(SubtitlePreferences::currentAutoLoadAction(), AutoLoadAction::mirl);
    EXPECT_EQ(SubtitlePreferences::autoLoadSearchPath(), "./*");
    EXPECT_EQ(SubtitlePreferences::autoLoadPriorityString(), "");
    // 7 reads the same as an unset value, while text that is no number, further down, reads as
    // disabled.
    defaults_->set("subAutoLoadMirl", std::int64_t{7});
    EXPECT_EQ(SubtitlePreferences::currentAutoLoadAction(), AutoLoadAction::mirl);
    defaults_->set("subAutoLoadMirl", std::int64_t{1});
    EXPECT_EQ(SubtitlePreferences::currentAutoLoadAction(), AutoLoadAction::playbackFuzzy);
    defaults_->set("subAutoLoadMirl", std::string("words"));
    EXPECT_EQ(SubtitlePreferences::currentAutoLoadAction(), AutoLoadAction::disabled);
    defaults_->set("subAutoLoadSearchPath", std::string("subs:/opt"));
    defaults_->set("subAutoLoadPriorityString", std::string("eng,chs"));
    EXPECT_EQ(SubtitlePreferences::autoLoadSearchPath(), "subs:/opt");
    EXPECT_EQ(SubtitlePreferences::autoLoadPriorityString(), "eng,chs");
}

}  // namespace
}  // namespace mirl
