#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/notification_names.h"
#include "foundation/utility_directories.h"
#include "foundation/utility_resume_positions.h"
#include "player/testing/player_core_test_support.h"
#include "player/testing/recording_encrypted_media_coordinator.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;

// A player playing a local file with a video track, over real files in a
// scratch folder (links must resolve), with the resume files there too.
class ProtectRestoreTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        scratch = fs::temp_directory_path() / ("mirl-protect-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
        for (const char* name : {"movie.mp4", "movie.mirl"}) std::ofstream(scratch / name) << "x";
        engine = &playback->fakeEngine;
        thumbnails = shell->thumbnailSources[0];
    }
    void TearDown() override {
        PlayerCore::resetForTesting();
        fs::remove_all(scratch);
        FirstPlayerTest::TearDown();
    }

    MediaURL at(const std::string& name) const { return file((scratch / name).string()); }
    std::string pathOf(const std::string& name) const { return (scratch / name).string(); }

    void play(const MediaURL& url, PlayerState state = PlayerState::playing) {
        player->info().setState(PlayerState::starting);
        player->info().setCurrentURL(url);
        player->info().isNetworkResource = !url.absoluteString().starts_with("file:");
        player->info().vid.set(1);
        player->info().setState(state);
    }

    // An encrypted file the engine plays and can hand back.
    void playEncrypted() {
        play(at("movie.mirl"));
        engine->canAdopt = true;
        engine->currentReader = opaqueReader();
        engine->stagedToken = PlaybackEngine::CurrentEncryptedMediaRestorationToken{
            at("movie.mirl"), at("movie.mp4"), {pathOf("movie.mirl"), at("movie.mirl")}};
    }

    void writeResumeFile(const std::string& forPath) {
        fs::create_directories(Utility::watchLaterURL());
        std::ofstream(Utility::watchLaterURL() / Utility::mirlResumeMd5(forPath)) << "start=3\n";
    }
    bool hasResumeFile(const std::string& forPath) const {
        return fs::exists(Utility::watchLaterURL() / Utility::mirlResumeMd5(forPath));
    }

    fs::path scratch;
    FakePlaybackEngine* engine = nullptr;
    ManualThumbnails* thumbnails = nullptr;
};

TEST_F(ProtectRestoreTest, OnlyALoadedLocalVideoCanBeProtectedOrRestored) {
    struct Case {
        std::string name;
        std::string url;
        PlayerState state;
        std::optional<std::int64_t> vid;
        bool engineCanAdopt;
        bool reader;
        bool protect;
        bool restore;
    };
    const std::string plain = "movie.mp4", sealed = "movie.mirl";
    const Case cases[] = {
        {"plain playing", plain, PlayerState::playing, 1, true, true, true, false},
        {"plain paused", plain, PlayerState::paused, 1, true, false, true, false},
        {"plain loaded", plain, PlayerState::loaded, 1, true, false, true, false},
        {"encrypted playing", sealed, PlayerState::playing, 1, true, true, false, true},
        {"encrypted, engine plays another", sealed, PlayerState::playing, 1, false, true, false,
         false},
        {"encrypted, no reader", sealed, PlayerState::playing, 1, true, false, false, false},
        {"loading", plain, PlayerState::loading, 1, true, true, false, false},
        {"starting", sealed, PlayerState::starting, 1, true, true, false, false},
        {"audio only", plain, PlayerState::playing, 0, true, true, false, false},
        {"no video id", sealed, PlayerState::playing, std::nullopt, true, true, false, false},
        {"network", "https://host/movie.mp4", PlayerState::playing, 1, true, true, false, false},
    };
    for (const auto& c : cases) {
        play(c.url.starts_with("https:") ? MediaURL{c.url} : at(c.url), c.state);
        player->info().vid.set(c.vid);
        engine->canAdopt = c.engineCanAdopt;
        engine->currentReader = c.reader ? opaqueReader() : nullptr;
        EXPECT_EQ(player->canProtectCurrentMedia(), c.protect) << c.name;
        EXPECT_EQ(player->canRestoreCurrentMedia(), c.restore) << c.name;
    }
}

TEST_F(ProtectRestoreTest, TheCurrentFileIsRecognisedThroughLinksAndDotComponents) {
    fs::create_symlink(scratch / "movie.mp4", scratch / "link.mp4");
    play(at("movie.mp4"));
    struct Case {
        MediaURL url;
        bool current;
    };
    const Case cases[] = {
        {at("link.mp4"), true},
        {at("./movie.mp4"), true},
        {at("missing/../movie.mp4"), true},
        {at("movie.mirl"), false},
        {MediaURL{"https://host" + pathOf("movie.mp4")}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player->isCurrentLocalMedia(c.url), c.current) << c.url.absoluteString();
    }
    play(MediaURL{"https://host" + pathOf("movie.mp4")});
    EXPECT_FALSE(player->isCurrentLocalMedia(at("movie.mp4")));
}

TEST_F(ProtectRestoreTest, StagingRefusesARestoredCopyThatIsTheSameFileOrStillEncrypted) {
    playEncrypted();
    fs::create_symlink(scratch / "movie.mirl", scratch / "alias.mp4");
    struct Case {
        std::string name;
        MediaURL encrypted;
        MediaURL restored;
        bool staged;
    };
    const Case cases[] = {
        {"plain copy", at("movie.mirl"), at("movie.mp4"), true},
        {"link to the encrypted file", at("movie.mirl"), at("alias.mp4"), false},
        {"container extension", at("movie.mirl"), at("copy.MIRL"), false},
        {"not a file", at("movie.mirl"), MediaURL{"https://host/movie.mp4"}, false},
        {"another encrypted file", at("other.mirl"), at("movie.mp4"), false},
    };
    for (const auto& c : cases) {
        engine->calls.clear();
        const auto token = player->stageCurrentMediaRestoration(c.encrypted, c.restored);
        EXPECT_EQ(token.has_value(), c.staged) << c.name;
        EXPECT_EQ(engine->calls.size(), c.staged ? 1u : 0u) << c.name;
        if (token) {
            EXPECT_EQ(token->encryptedURL, c.encrypted);
            EXPECT_EQ(token->restoredURL, c.restored);
            EXPECT_EQ(token->engineToken, *engine->stagedToken);
        }
    }
    engine->stagedToken.reset();
    EXPECT_FALSE(player->stageCurrentMediaRestoration(at("movie.mirl"), at("movie.mp4")));
}

TEST_F(ProtectRestoreTest, RollbackIsTheEnginesAndLeavesThePlayerAsItWas) {
    playEncrypted();
    const auto token = player->stageCurrentMediaRestoration(at("movie.mirl"), at("movie.mp4"));
    ASSERT_TRUE(token);
    shell->transcript.clear();
    for (const bool answer : {true, false}) {
        engine->rollbackResult = answer;
        EXPECT_EQ(player->rollbackCurrentMediaRestoration(*token), answer);
    }
    EXPECT_EQ(engine->calls.back(),
              "rollbackCurrentEncryptedMediaRestoration(" + at("movie.mp4").absoluteString() + ")");
    EXPECT_EQ(player->info().currentURL(), at("movie.mirl"));
    EXPECT_TRUE(shell->transcript.empty());
}

TEST_F(ProtectRestoreTest, CommittingMovesEverythingKeptByPathToTheRestoredFile) {
    setPreference(Preference::Key::incognitoMode, false);
    playEncrypted();
    playback->flags["save-position-on-quit"] = true;
    player->info().videoDuration = VideoTime(120);
    player->info().videoPosition = VideoTime(30);
    player->info().setCachedMetadata(pathOf("movie.mirl"), {"Title", "Album", "Artist"});
    player->info().thumbnails.set({Thumbnail{}});
    player->info().thumbnailsReady.set(true);
    writeResumeFile(pathOf("movie.mirl"));
    int titleChanges = 0;
    const auto observer = NotificationCenter::defaultCenter()->addObserver(
        notification_names::mirlMediaTitleChanged(), [&](const Notification&) { ++titleChanges; });

    const auto token = player->stageCurrentMediaRestoration(at("movie.mirl"), at("movie.mp4"));
    ASSERT_TRUE(token);
    shell->transcript.clear();
    EXPECT_TRUE(player->commitCurrentMediaRestoration(*token));
    NotificationCenter::defaultCenter()->removeObserver(observer);

    EXPECT_EQ(engine->calls.back(),
              "commitCurrentEncryptedMediaRestoration(" + at("movie.mp4").absoluteString() + ")");
    EXPECT_EQ(shell->transcript,
              (Lines{"shell: now playing true",
                     "shell: history replace " + at("movie.mirl").absoluteString() + " -> " +
                         at("movie.mp4").absoluteString() + " 120.0",
                     "player 0: command write-watch-later-config",
                     "shell: recent " + at("movie.mp4").absoluteString(),
                     "player 0: window refresh controls encrypted-media-restored"}));
    EXPECT_EQ(titleChanges, 1);
    EXPECT_EQ(player->info().currentURL(), at("movie.mp4"));
    EXPECT_EQ(player->info().resumeStateMd5(), Utility::mirlResumeMd5(pathOf("movie.mp4")));
    const auto moved = player->info().getCachedVideoDurationAndProgress(pathOf("movie.mp4"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->duration, 120);
    EXPECT_EQ(moved->progress, 30);
    const auto metadata = player->info().getCachedMetadata(pathOf("movie.mp4"));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->title, "Title");
    EXPECT_FALSE(hasResumeFile(pathOf("movie.mirl")));
    EXPECT_EQ(thumbnails->removals, (Lines{Utility::mirlResumeMd5(pathOf("movie.mirl")),
                                           Utility::mirlResumeMd5(pathOf("movie.mp4"))}));
    // A fresh strip is made for the restored file.
    EXPECT_EQ(thumbnails->generations.size(), 1u);
}

TEST_F(ProtectRestoreTest, AdoptingMovesToTheEncryptedCopyAndDropsTheStrip) {
    setPreference(Preference::Key::incognitoMode, false);
    play(at("movie.mp4"));
    player->info().videoDuration = VideoTime(60);
    // A strip being made for the plain file must not land on the copy.
    player->generateThumbnails();
    ASSERT_EQ(thumbnails->generations.size(), 1u);
    engine->adoptResult = true;
    shell->transcript.clear();

    EXPECT_TRUE(player->adoptCurrentMediaAsEncrypted(at("movie.mp4"), at("movie.mp4.mirl"),
                                                     opaqueReader()));
    EXPECT_EQ(shell->transcript.back(),
              "player 0: window refresh controls encrypted-media-adopted");
    EXPECT_TRUE(thumbnails->generations[0].stop.stop_requested());
    thumbnails->generations[0].completion(PlayerThumbnails::Strip{Thumbnail{}});
    EXPECT_FALSE(player->info().thumbnailsReady.get());
    EXPECT_TRUE(player->info().thumbnails.get().empty());
    EXPECT_EQ(thumbnails->generations.size(), 1u) << "no strip for the encrypted copy";
    EXPECT_EQ(player->info().currentURL(), at("movie.mp4.mirl"));
}

TEST_F(ProtectRestoreTest, ARefusedAdoptionChangesNothing) {
    play(at("movie.mp4"));
    shell->transcript.clear();
    engine->adoptResult = false;
    EXPECT_FALSE(player->adoptCurrentMediaAsEncrypted(at("movie.mp4"), at("movie.mp4.mirl"),
                                                      opaqueReader()));
    engine->calls.clear();
    EXPECT_FALSE(player->adoptCurrentMediaAsEncrypted(at("other.mp4"), at("other.mp4.mirl"),
                                                      opaqueReader()));
    EXPECT_TRUE(engine->calls.empty()) << "another file is not even offered to the engine";
    EXPECT_TRUE(shell->transcript.empty());
    EXPECT_EQ(player->info().currentURL(), at("movie.mp4"));
}

TEST_F(ProtectRestoreTest, InPrivacyModeOnlyMemoryAndTheThumbnailCacheFollowTheFile) {
    playEncrypted();
    playback->flags["save-position-on-quit"] = true;
    writeResumeFile(pathOf("movie.mirl"));
    const auto token = player->stageCurrentMediaRestoration(at("movie.mirl"), at("movie.mp4"));
    ASSERT_TRUE(token);
    shell->transcript.clear();
    player->commitCurrentMediaRestoration(*token);
    EXPECT_EQ(shell->transcript,
              (Lines{"shell: now playing true",
                     "player 0: window refresh controls encrypted-media-restored"}));
    EXPECT_TRUE(hasResumeFile(pathOf("movie.mirl")));
    EXPECT_EQ(thumbnails->removals.size(), 2u);
    EXPECT_EQ(thumbnails->generations.size(), 1u);
}

TEST_F(ProtectRestoreTest, AdoptingInPrivacyModeStillForgetsThePlainFilesPosition) {
    play(at("movie.mp4"));
    writeResumeFile(pathOf("movie.mp4"));
    engine->adoptResult = true;
    ASSERT_TRUE(player->adoptCurrentMediaAsEncrypted(at("movie.mp4"), at("movie.mp4.mirl"),
                                                     opaqueReader()));
    EXPECT_FALSE(hasResumeFile(pathOf("movie.mp4")));
    EXPECT_EQ(thumbnails->removals.front(), Utility::mirlResumeMd5(pathOf("movie.mp4")));
}

TEST_F(ProtectRestoreTest, AnUnknownDurationIsTakenFromTheEngineOrTheOldPathsCache) {
    struct Case {
        double engineDuration;
        std::optional<double> cachedDuration;
        std::optional<double> moved;
    };
    const Case cases[] = {
        {50, 90, 50},
        {0, 90, 90},
        {0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        play(at("movie.mp4"));
        player->info().videoDuration.reset();
        player->info().videoPosition.reset();
        player->info().setCachedVideoDurationAndProgress(pathOf("movie.mp4"),
                                                         {c.cachedDuration, 7});
        player->info().setCachedVideoDurationAndProgress(pathOf("movie.mp4.mirl"), {});
        engine->durationValue = c.engineDuration;
        engine->adoptResult = true;
        ASSERT_TRUE(player->adoptCurrentMediaAsEncrypted(at("movie.mp4"), at("movie.mp4.mirl"),
                                                         opaqueReader()));
        const auto moved =
            player->info().getCachedVideoDurationAndProgress(pathOf("movie.mp4.mirl"));
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->duration, c.moved) << c.engineDuration;
        EXPECT_EQ(moved->progress, 7) << "the old position goes along";
    }
}

}  // namespace
}  // namespace mirl::testing
