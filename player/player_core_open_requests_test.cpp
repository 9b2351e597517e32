#include <gtest/gtest.h>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using OpenRequestsTest = PlayerCoreTest;

Lines loadfileLines(const Lines& lines) {
    Lines found;
    for (const auto& line : lines) {
        if (line.starts_with("loadFile")) found.push_back(line);
    }
    return found;
}

// The count tells the caller whether anything could be opened: absent when
// nothing countable happened, 0 when nothing playable was found. A sum only
// becomes a number once some player answers with one.
TEST_F(OpenRequestsTest, CountsOfListsSumOnlyWhatPlayersAnswer) {
    struct Case {
        std::string name;
        std::vector<std::string> urls;
        bool fromTheRegistry;
        std::optional<int> count;
    };
    const Case cases[] = {
        {"nothing, registry", {}, true, 0},
        {"one file, registry", {"file:///v/b.mp4"}, true, 1},
        {"already showing", {"file:///v/playing.mp4"}, true, std::nullopt},
        {"showing then new", {"file:///v/playing.mp4", "file:///v/b.mp4"}, true, 1},
        {"disc then file", {"file:///discs/movie", "file:///v/b.mp4"}, false, 1},
        {"two discs", {"file:///discs/movie", "file:///discs/other"}, false, std::nullopt},
        {"empty folder", {"file:///empty"}, false, 0},
        {"two empty folders", {"file:///empty", "file:///empty"}, false, 0},
        {"empty folder then file", {"file:///empty", "file:///v/b.mp4"}, false, 1},
        {"disc then empty folder", {"file:///discs/movie", "file:///empty"}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        shell->blurayFolders = {"file:///discs/movie", "file:///discs/other"};
        shell->folders["file:///empty"] = {};
        PlayerCore::setShell(shell);
        // A player already showing one file, in another player than the
        // one asked.
        PlayerCore& busy = PlayerCore::firstPlayer();
        busy.openURLs({file("/v/playing.mp4")}, false);
        nextTurn();
        PlayerCore& asked = PlayerCore::newPlayerCore();
        std::vector<MediaURL> urls;
        for (const auto& text : c.urls) urls.push_back(MediaURL{text});
        const auto count =
            c.fromTheRegistry ? PlayerCore::openURLs(urls) : asked.openURLs(urls, true);
        EXPECT_EQ(count, c.count);
    }
}

// The four files after the first go to idle players first; an idle player
// whose background task still runs is not reused.
TEST_F(OpenRequestsTest, AFolderOfFiveReusesIdlePlayersForTheRest) {
    std::vector<MediaURL> videos;
    for (int i = 1; i <= 5; ++i) videos.push_back(file("/show/" + std::to_string(i) + ".mkv"));
    shell->folders["file:///show"] = videos;
    // Three idle players; the registry hands out new ones only while the
    // others look busy.
    PlayerCore& asked = PlayerCore::firstPlayer();
    asked.backgroundFileTaskTracker.activeTicket = 1;
    PlayerCore& reusable = PlayerCore::newPlayerCore();
    reusable.backgroundFileTaskTracker.activeTicket = 1;
    PlayerCore& stillMatching = PlayerCore::newPlayerCore();
    ASSERT_EQ(PlayerCore::playerCores().size(), 3u);
    asked.backgroundFileTaskTracker.activeTicket.reset();
    reusable.backgroundFileTaskTracker.activeTicket.reset();
    stillMatching.backgroundFileTaskTracker.activeTicket = 3;

    EXPECT_EQ(asked.openURLs({file("/show")}, true), 5);
    EXPECT_TRUE(loadfileLines(shell->linesOf(asked.playerNumber())).empty());
    nextTurn();

    std::map<int, std::string> loaded;
    for (const auto* player : PlayerCore::playerCores()) {
        const auto sent = loadfileLines(shell->linesOf(player->playerNumber()));
        ASSERT_LE(sent.size(), 1u);
        if (!sent.empty()) loaded[player->playerNumber()] = sent[0];
    }
    EXPECT_EQ(loaded, (std::map<int, std::string>{{asked.playerNumber(), "loadFile /show/1.mkv"},
                                                  {reusable.playerNumber(), "loadFile /show/2.mkv"},
                                                  {3, "loadFile /show/3.mkv"},
                                                  {4, "loadFile /show/4.mkv"},
                                                  {5, "loadFile /show/5.mkv"}}));
    EXPECT_EQ(stillMatching.info().state(), PlayerState::idle);
    // Each file keeps the request's wish for related files.
    for (const auto* player : PlayerCore::playerCores()) {
        if (player != &stillMatching) {
            EXPECT_TRUE(player->info().shouldAutoLoadFiles);
        }
    }
}

TEST_F(OpenRequestsTest, ThePrivacyGateHoldsEveryRequestInOrder) {
    shell->onboardingDone = false;
    shell->gate = PrivacyLaunchCoordinator({[] { return false; }, [] {}});
    PlayerCore& player = PlayerCore::firstPlayer();

    EXPECT_EQ(player.openURLs({file("/v/one.mp4")}, true), std::nullopt);
    EXPECT_EQ(player.openURLs({file("/v/two.mp4"), file("/v/three.mp4")}, true), std::nullopt);
    player.openURLString("  /v/typed name.mp4 ");
    player.openURL(MediaURL{"https://host/live.m3u8"}, true);
    nextTurn();

    Lines held;
    for (const auto& open : shell->gate.pendingOpens()) {
        ASSERT_NE(open.filesValue(), nullptr);
        held.insert(held.end(), open.filesValue()->begin(), open.filesValue()->end());
    }
    EXPECT_EQ(held, (Lines{"file:///v/one.mp4", "file:///v/two.mp4", "file:///v/three.mp4",
                           "file:///v/typed%20name.mp4", "https://host/live.m3u8"}));
    for (const auto* each : PlayerCore::playerCores()) {
        SCOPED_TRACE(each->playerNumber());
        EXPECT_EQ(each->info().state(), PlayerState::idle);
        EXPECT_FALSE(each->info().currentURL().has_value());
    }
    for (const auto& line : shell->transcript) {
        EXPECT_EQ(line.find("window load"), std::string::npos) << line;
        EXPECT_EQ(line.find("loadFile"), std::string::npos) << line;
    }
}

TEST_F(OpenRequestsTest, AHeldListCreatesNoPlayersAndStaysOneRequest) {
    shell->onboardingDone = false;
    shell->gate = PrivacyLaunchCoordinator({[] { return false; }, [] {}});
    PlayerCore& player = PlayerCore::firstPlayer();

    EXPECT_EQ(
        player.openURLs({file("/v/two.mp4"), file("/v/three.mp4"), file("/v/four.mp4")}, true),
        std::nullopt);
    nextTurn();
    EXPECT_EQ(PlayerCore::playerCores().size(), 1u);
    ASSERT_EQ(shell->gate.pendingOpens().size(), 1u);
    ASSERT_NE(shell->gate.pendingOpens()[0].filesValue(), nullptr);
    EXPECT_EQ(*shell->gate.pendingOpens()[0].filesValue(),
              (Lines{"file:///v/two.mp4", "file:///v/three.mp4", "file:///v/four.mp4"}));
}

// Only a local file named exactly ".m3u" counts as network media: it stops
// a busy player first and opens once the player is idle.
TEST_F(OpenRequestsTest, WhichURLsCountAsNetworkMedia) {
    struct Case {
        std::string url;
        bool network;
    };
    const Case cases[] = {
        {"file:///v/list.m3u", true},  {"file:///v/LIST.M3U", false},
        {"file:///v/list.M3u", false}, {"file:///v/list.m3u8", false},
        {"file:///v/m3u", false},      {"https://host/clip.mp4", true},
        {"file:///v/b.mkv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
        PlayerCore& idle = PlayerCore::firstPlayer();
        idle.openURLs({MediaURL{c.url}}, false);
        nextTurn();
        EXPECT_EQ(idle.info().isNetworkResource, c.network);
        EXPECT_EQ(shell->playbacks[0]->strings.contains("referrer"), c.network);

        PlayerCore& busy = PlayerCore::newPlayerCore();
        busy.openURLs({file("/v/a.mp4")}, false);
        nextTurn();
        busy.info().setState(PlayerState::playing);
        busy.openURLs({MediaURL{c.url}}, false);
        nextTurn();
        const auto sent = loadfileLines(shell->linesOf(busy.playerNumber()));
        if (c.network) {
            EXPECT_EQ(busy.info().state(), PlayerState::stopping);
            EXPECT_EQ(busy.pendingUrl, MediaURL{c.url});
            EXPECT_EQ(sent, (Lines{"loadFile /v/a.mp4"}));
        } else {
            EXPECT_EQ(busy.info().state(), PlayerState::loading);
            EXPECT_FALSE(busy.pendingUrl.has_value());
            ASSERT_EQ(sent.size(), 2u);
        }
    }
}

TEST_F(OpenRequestsTest, LoadfileWaitsForTheNextTurnAndLoopingFollowsIt) {
    setPreference(Preference::Key::autoRepeat, true);
    PlayerCore& player = PlayerCore::firstPlayer();
    player.openURLs({file("/v/a.mp4")}, true);
    // Everything the load relies on is in place before the command leaves.
    EXPECT_TRUE(loadfileLines(shell->linesOf(0)).empty());
    EXPECT_EQ(player.info().state(), PlayerState::loading);
    EXPECT_TRUE(shell->windows[0]->isLoaded);
    EXPECT_TRUE(shell->windows[0]->pending);
    EXPECT_TRUE(shell->playbacks[0]->flags["pause"]);
    EXPECT_EQ(player.info().currentURL(), file("/v/a.mp4"));

    nextTurn();
    const auto sent = shell->linesOf(0);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], "loadFile /v/a.mp4");
    EXPECT_EQ(sent.back(), "setString loop-file \"inf\"");
    nextTurn();
    EXPECT_EQ(loadfileLines(shell->linesOf(0)).size(), 1u);
}

TEST_F(OpenRequestsTest, TypedPathsReachTheEngineWithTheirInnerSpaces) {
    const std::pair<std::string, std::string> cases[] = {
        {" \t/Movies/My  Film (2001).mkv\r\n", "loadFile /Movies/My  Film (2001).mkv"},
        {"\u200B/Movies/Two Words.mp4\u200B", "loadFile /Movies/Two Words.mp4"},
        {"  https://host/a b.mp4  ", "loadFile https://host/a%20b.mp4"},
        {"file:///Movies/My Film.mkv\n", "loadFile /Movies/My Film.mkv"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
        PlayerCore::firstPlayer().openURLString(text);
        nextTurn();
        EXPECT_EQ(loadfileLines(shell->linesOf(0)), (Lines{expected}));
    }
}

}  // namespace
}  // namespace mirl::testing
