// The debug dump over the recording player shell: what a player's listing
// holds and never holds, its bounds, the file's name, mode and content, and
// the failures the user is told about.
#include "app/debug_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/application_menu_commands.h"
#include "app/debug_listing.h"
#include "player/testing/player_core_test_support.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using TrackType = PlaybackTrack::TrackType;

PlaybackTrack track(std::int64_t id, TrackType type, std::string title,
                    std::optional<std::string> externalFile = std::nullopt) {
    PlaybackTrack::Fields fields;
    fields.id = id;
    fields.type = type;
    fields.title = std::move(title);
    fields.isExternal = externalFile.has_value();
    fields.externalFilename = std::move(externalFile);
    return PlaybackTrack(fields);
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DebugDumpTest : public testing::FirstPlayerTest {
  protected:
    void TearDown() override {
        if (!folder.empty()) fs::remove_all(folder);
        FirstPlayerTest::TearDown();
    }

    fs::path folder;
};

TEST_F(DebugDumpTest, ListingHoldsThePlayersStateButNoCredentials) {
    PlaybackInfo& info = player->info();
    info.setCurrentURL(MediaURL{
        "https://alice:s3cret-pass@media.example/v/clip%20one.mp4?token=tok-987&quality=hd"});
    info.isNetworkResource = true;
    info.videoPosition = VideoTime(12.5);
    info.videoDuration = VideoTime(60);
    info.playSpeed = 1.5;
    info.volume = 70;
    info.audioTracks = {track(1, TrackType::audio, "Commentary")};
    info.subTracks.set({track(2, TrackType::sub, "English",
                              "https://bob:subs-pw@subs.example/a.srt?sig=sig-123")});
    player->pendingHandoffReferer = "https://page.example/watch?session=sess-456";
    player->pendingHandoffUserAgent = "Agent cookie=ua-cookie-789";

    const std::string listing = DebugDump::listing(*player);
    for (const char* expected :
         {"Player 0:\n", "  state: idle\n", "  networkResource: true\n",
          "  url: https://media.example/v/clip%20one.mp4?token=<redacted>&quality=hd\n",
          "  fileName: clip one.mp4\n", "    position: 12.5\n", "    duration: 60.0\n",
          "    speed: 1.5\n", "    volume: 70.0\n", "        title: Commentary\n",
          "        externalFile: https://subs.example/a.srt?sig=<redacted>\n",
          "    referer: <redacted>\n", "    userAgent: <redacted>\n"}) {
        EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
    }
    for (const char* secret : {"alice", "s3cret-pass", "tok-987", "bob", "subs-pw", "sig-123",
                               "sess-456", "ua-cookie-789"}) {
        EXPECT_EQ(listing.find(secret), std::string::npos) << secret << "\n" << listing;
    }
}

TEST(DebugDumpURLTest, CredentialsAreRedacted) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://media.example/a.mp4", "https://media.example/a.mp4"},
        {"https://u:p@media.example:8443/a.mp4", "https://media.example:8443/a.mp4"},
        {"http://user@host/a@b.mp4", "http://host/a@b.mp4"},
        {"https://h/a?b=1&api_key=K&Token=T;x=2#frag",
         "https://h/a?b=1&api_key=<redacted>&"
         "Token=<redacted>;x=2#frag"},
        {"https://h/a?flag&password=P", "https://h/a?flag&password=<redacted>"},
        // Not parsable as a URL, still cut.
        {"https://u:p w@host/a b", "https://host/a b"},
        {"/home/user/clip.mp4", "/home/user/clip.mp4"},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(DebugDump::redactedURL(url), expected);
}

TEST_F(DebugDumpTest, ListingIsBoundedAndCannotForgeLines) {
    std::vector<PlaybackTrack> many;
    for (int id = 1; id <= 200; ++id) many.push_back(track(id, TrackType::sub, "Sub"));
    player->info().subTracks.set(many);
    player->info().audioTracks = {track(1, TrackType::audio, std::string(5000, 'x')),
                                  track(2, TrackType::audio, "a\nstate: playing")};

    const std::string listing = DebugDump::listing(*player);
    EXPECT_NE(listing.find("more: … " + std::to_string(200 - DebugListing::maxItems) +
                           " more not listed"),
              std::string::npos);
    EXPECT_EQ(listing.find("track " + std::to_string(DebugListing::maxItems + 1) + ":"),
              std::string::npos);
    EXPECT_EQ(listing.find(std::string(DebugListing::maxValueLength + 1, 'x')), std::string::npos);
    EXPECT_NE(listing.find("… (5000 bytes)"), std::string::npos);
    EXPECT_NE(listing.find("title: a\\nstate: playing"), std::string::npos);
    EXPECT_LE(listing.size(), DebugListing::maxBytes);
}

TEST(DebugListingTest, DepthAndSizeAreBounded) {
    DebugListing deep;
    for (int level = 0; level < DebugListing::maxDepth + 3; ++level)
        deep.begin("level " + std::to_string(level));
    deep.field("hidden", "value");
    for (int level = 0; level < DebugListing::maxDepth + 3; ++level) deep.end();
    deep.field("after", true);
    EXPECT_EQ(deep.text().find("hidden"), std::string::npos);
    EXPECT_NE(deep.text().find("level " + std::to_string(DebugListing::maxDepth) + ": …"),
              std::string::npos);
    EXPECT_NE(deep.text().find("\nafter: true\n"), std::string::npos);

    DebugListing large;
    for (int i = 0; i < 100; ++i) large.field("line", std::string(1000, 'y'));
    EXPECT_LE(large.text().size(), DebugListing::maxBytes);
    EXPECT_NE(large.text().find("… listing cut at"), std::string::npos);
}

TEST(DebugDumpNameTest, TimeIsTheShortestFixedDecimal) {
    EXPECT_EQ(DebugDump::fileName(819000000.0), "mirl-debug-dump-819000000.0.txt");
    EXPECT_EQ(DebugDump::fileName(819000000.125), "mirl-debug-dump-819000000.125.txt");
    EXPECT_EQ(DebugDump::fileName(0.1), "mirl-debug-dump-0.1.txt");
    // Seconds since 2001-01-01: well past 2026-01-01 (788918400 s) now.
    EXPECT_GT(DebugDump::secondsSinceReferenceDate(), 788918400.0);
}

TEST_F(DebugDumpTest, EachDumpIsANewPrivateFileOfEveryPlayer) {
    folder = caseFolder("mirl-debug-dump-") / "Downloads";
    player->info().volume = 33;
    player->info().setState(PlayerState::loading);
    PlayerCore& second = PlayerCore::newPlayerCore();
    second.info().setState(PlayerState::loading);
    PlayerCore& third = PlayerCore::newPlayerCore();
    ASSERT_EQ(PlayerCore::playerCores().size(), 3u);

    // A clock that stands still still gives each dump its own name.
    DebugDump dump([] { return 819000000.5; });
    const auto first = dump.write(folder, PlayerCore::playerCores());
    const auto again = dump.write(folder, PlayerCore::playerCores());
    ASSERT_FALSE(first.failed) << first.informativeText;
    ASSERT_FALSE(again.failed) << again.informativeText;
    EXPECT_NE(first.path, again.path);
    EXPECT_EQ(first.path, folder / "mirl-debug-dump-819000000.5.txt");
    EXPECT_EQ(first.title, "Complete");
    EXPECT_EQ(first.informativeText,
              "Dumped debug info to " + first.path.string() +
                  ".\n\nThe file contains media filenames and URLs! For your privacy, please "
                  "consider removing them before sharing.");

    struct stat info {};
    ASSERT_EQ(::stat(first.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(contents(first.path), DebugDump::listing(*player) + "\n\n" +
                                        DebugDump::listing(second) + "\n\n" +
                                        DebugDump::listing(third) + "\n\n");
}

TEST_F(DebugDumpTest, WithoutPlayersTheFileIsEmpty) {
    folder = caseFolder("mirl-debug-dump-");
    const auto outcome = DebugDump().write(folder, {});
    ASSERT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.title, "Complete");
    EXPECT_TRUE(fs::exists(outcome.path));
    EXPECT_EQ(fs::file_size(outcome.path), 0u);
}

TEST_F(DebugDumpTest, AFileThatCannotBeMadeIsReported) {
    folder = caseFolder("mirl-debug-dump-");
    std::ofstream(folder / "not-a-folder") << "x";
    const fs::path unusable = folder / "not-a-folder" / "Downloads";
    const auto outcome = DebugDump([] { return 1.0; }).write(unusable, PlayerCore::playerCores());
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.title, "Error");
    EXPECT_EQ(outcome.informativeText,
              "Cannot get file handle at " + (unusable / "mirl-debug-dump-1.0.txt").string() + ".");
}

TEST_F(DebugDumpTest, ALinkInThePlaceOfTheFileIsNotFollowed) {
    folder = caseFolder("mirl-debug-dump-");
    std::ofstream(folder / "elsewhere.txt") << "keep";
    fs::create_symlink(folder / "elsewhere.txt", folder / "mirl-debug-dump-2.0.txt");
    const auto outcome = DebugDump([] { return 2.0; }).write(folder, PlayerCore::playerCores());
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.title, "Error");
    EXPECT_EQ(contents(folder / "elsewhere.txt"), "keep");
}

TEST_F(DebugDumpTest, NewWindowShowsTheWelcomeWindowOfAnIdlePlayer) {
    const auto welcomeShown = [this](int number) {
        const auto lines = shell->linesOf(number);
        return std::count(lines.begin(), lines.end(), "welcome show");
    };
    ApplicationMenuCommands::menuNewWindow();
    EXPECT_EQ(welcomeShown(0), 1);
    EXPECT_EQ(PlayerCore::playerCores().size(), 1u);

    player->info().setState(PlayerState::loading);
    ApplicationMenuCommands::menuNewWindow();
    ASSERT_EQ(PlayerCore::playerCores().size(), 2u);
    EXPECT_EQ(welcomeShown(0), 1);
    EXPECT_EQ(welcomeShown(1), 1);
}

}  // namespace
}  // namespace mirl
