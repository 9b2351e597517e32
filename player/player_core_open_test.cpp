#include <gtest/gtest.h>

#include <functional>

#include "platform/http/network_credentials.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using OpenTest = PlayerCoreTest;
using platform::http::NetworkCredential;
using platform::http::NetworkCredentials;

// What a player sends for a local file before and after the next turn.
const Lines localOpenBeforeLoad = {
    "window load",        "window pendingShow true",
    "welcome close",      "setString force-media-title \"\"",
    "setFlag pause true", "setFlag icc-profile-auto false",
};

TEST_F(OpenTest, ALocalFileIsPreparedThenLoadedOnTheNextTurn) {
    setPreference(Preference::Key::alwaysOpenInNewWindow, false);
    const auto count = PlayerCore::openURLs({file("/videos/a.mp4")});
    EXPECT_EQ(count, 1);
    Lines expected = {"playbackInit", "setString sub-codepage \"auto\""};
    expected.insert(expected.end(), localOpenBeforeLoad.begin(), localOpenBeforeLoad.end());
    EXPECT_EQ(shell->linesOf(0), expected);
    PlayerCore& player = PlayerCore::firstPlayer();
    EXPECT_EQ(player.info().state(), PlayerState::loading);
    EXPECT_TRUE(player.info().justOpenedFile);
    EXPECT_TRUE(player.info().shouldAutoLoadFiles);
    EXPECT_EQ(player.info().currentURL(), file("/videos/a.mp4"));
    EXPECT_EQ(shell->playbacks[0]->fakeEngine.calls,
              (Lines{"clearPreparedEncryptedMediaReaders", "clearWebHandoffContext"}));

    nextTurn();
    expected.push_back("loadFile /videos/a.mp4");
    EXPECT_EQ(shell->linesOf(0), expected);
}

// Every way in (the registry's open, a player's list, one URL, typed or
// dropped text) keeps the user name and password out of what the player
// holds, sends, logs and records, and leaves them with the credential
// store for that server alone.
TEST_F(OpenTest, UserInformationLeavesEveryOpenForTheCredentialStore) {
    using platform::http::NetworkCredential;
    using platform::http::NetworkCredentials;
    setPreference(Preference::Key::alwaysOpenInNewWindow, false);
    using Entry = std::function<void(const std::string&)>;
    const std::vector<std::pair<std::string, Entry>> entries = {
        {"registry", [](const std::string& text) { PlayerCore::openURLs({MediaURL{text}}); }},
        {"list",
         [](const std::string& text) {
             PlayerCore::firstPlayer().openURLs({MediaURL{text}}, true);
         }},
        {"one",
         [](const std::string& text) { PlayerCore::firstPlayer().openURL(MediaURL{text}, true); }},
        {"text", [](const std::string& text) { PlayerCore::firstPlayer().openURLString(text); }},
    };
    struct Case {
        std::string given;
        std::string kept;
        std::optional<NetworkCredential> credential;
    };
    const std::vector<Case> cases = {
        {"https://ann%40home:s%3Acr3t@media.example.com:8443/a.mp4",
         "https://media.example.com:8443/a.mp4", NetworkCredential{"ann@home", "s:cr3t"}},
        {"http://ann@media.example.com/a.mp4", "http://media.example.com/a.mp4",
         NetworkCredential{"ann", ""}},
        // A password without a user name is of no use: dropped.
        {"http://:s3cr3t@media.example.com/a.mp4", "http://media.example.com/a.mp4", std::nullopt},
    };
    for (const auto& [name, open] : entries) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.given);
            PlayerCore::resetForTesting();
            PlayerCore::setShell(shell);
            shell->transcript.clear();
            lines.clear();
            NetworkCredentials::removeAll();
            open(c.given);
            nextTurn();
            EXPECT_EQ(PlayerCore::firstPlayer().info().currentURL(), MediaURL{c.kept});
            EXPECT_EQ(NetworkCredentials::forURL(c.kept), c.credential);
            // Nothing for the same host on another scheme or port.
            EXPECT_FALSE(NetworkCredentials::forURL("http://media.example.com:8443/a.mp4"));
            for (const auto& line : shell->transcript) {
                EXPECT_EQ(line.find("cr3t"), std::string::npos) << line;
                EXPECT_EQ(line.find("ann"), std::string::npos) << line;
            }
            for (const auto& line : lines) EXPECT_EQ(line.find("cr3t"), std::string::npos) << line;
        }
    }
    NetworkCredentials::removeAll();
}

TEST_F(OpenTest, CountsAreAbsentZeroOrTheNumberOpened) {
    shell->blurayFolders.insert("file:///discs/movie");
    shell->folders["file:///empty"] = {};
    shell->folders["file:///two"] = {file("/two/1.mkv"), file("/two/2.mkv")};
    struct Case {
        std::vector<MediaURL> urls;
        std::optional<int> count;
    };
    const Case cases[] = {
        {{}, 0},
        {{file("/discs/movie")}, std::nullopt},
        {{file("/empty")}, 0},
        {{file("/two")}, 2},
        {{file("/a.mp4"), file("/b.mp4"), file("/c.mp4")}, 3},
    };
    for (const auto& c : cases) {
        PlayerCore::resetForTesting();
        PlayerCore::setShell(shell);
        EXPECT_EQ(PlayerCore::firstPlayer().openURLs(c.urls, true), c.count)
            << c.urls.size() << " urls";
    }
}

TEST_F(OpenTest, AFolderOfFiveOpensOnePlayerAndQueuesFour) {
    std::vector<MediaURL> videos;
    for (int i = 1; i <= 5; ++i) videos.push_back(file("/show/" + std::to_string(i) + ".mkv"));
    shell->folders["file:///show"] = videos;
    PlayerCore& player = PlayerCore::firstPlayer();
    EXPECT_EQ(player.openURLs({file("/show")}, true), 5);
    nextTurn();
    ASSERT_EQ(PlayerCore::playerCores().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto lines = shell->linesOf(i);
        EXPECT_EQ(lines.back(), "loadFile /show/" + std::to_string(i + 1) + ".mkv");
        EXPECT_EQ(PlayerCore::playerCores()[i]->info().state(), PlayerState::loading);
    }
}

TEST_F(OpenTest, ThePrivacyGateQueuesEveryPathAndOpensNothing) {
    shell->onboardingDone = false;
    shell->gate = PrivacyLaunchCoordinator({[] { return false; }, [] {}});
    const std::vector<MediaURL> urls = {file("/a b/1.mp4"), MediaURL{"https://host/x.m3u8"}};
    EXPECT_EQ(PlayerCore::openURLs(urls), std::nullopt);
    nextTurn();
    ASSERT_EQ(shell->gate.pendingOpens().size(), 1u);
    EXPECT_EQ(*shell->gate.pendingOpens()[0].filesValue(),
              (Lines{"file:///a%20b/1.mp4", "https://host/x.m3u8"}));
    EXPECT_EQ(shell->transcript, (Lines{"shell: present welcome"}));

    PlayerCore::firstPlayer().openNetworkMedia(MediaURL{"https://cdn/v.mp4"}, std::nullopt,
                                               "https://page/", std::nullopt, std::nullopt,
                                               "Title");
    ASSERT_EQ(shell->gate.pendingOpens().size(), 2u);
    EXPECT_EQ(shell->gate.pendingOpens()[1].handoffValue()->referer, "https://page/");
    EXPECT_EQ(PlayerCore::firstPlayer().info().state(), PlayerState::idle);
    EXPECT_FALSE(PlayerCore::firstPlayer().pendingHandoffReferer.has_value());
}

TEST_F(OpenTest, LowerCaseM3UStopsFirstWhileUpperCaseReplacesAtOnce) {
    PlayerCore& player = PlayerCore::firstPlayer();
    player.openURLs({file("/v/a.mp4")}, false);
    nextTurn();
    player.info().setState(PlayerState::playing);
    shell->transcript.clear();

    player.openURLs({file("/v/list.m3u")}, true);
    EXPECT_EQ(player.pendingUrl, file("/v/list.m3u"));
    // One file from a list is opened on its own, without auto-loading.
    EXPECT_FALSE(player.pendingAutoLoad);
    EXPECT_EQ(player.info().state(), PlayerState::stopping);
    // Paused already since the load: the stop sends no second pause.
    EXPECT_EQ(shell->linesOf(0), (Lines{"setString force-media-title \"\"", "command stop"}));

    // A stop in progress only remembers the next request.
    player.openURLs({MediaURL{"https://host/live.m3u8"}}, true);
    EXPECT_EQ(player.pendingUrl, MediaURL{"https://host/live.m3u8"});
    EXPECT_EQ(shell->linesOf(0).size(), 2u);

    player.info().setState(PlayerState::idle);
    player.info().setState(PlayerState::playing);
    shell->transcript.clear();
    player.openURLs({file("/v/LIST.M3U")}, true);
    nextTurn();
    EXPECT_EQ(shell->linesOf(0).back(), "loadFile /v/LIST.M3U");
    EXPECT_FALSE(player.info().isNetworkResource);
}

TEST_F(OpenTest, ANetworkURLInAnIdlePlayerClearsTheHeadersAndShowsTheLoadingScreen) {
    PlayerCore& player = PlayerCore::firstPlayer();
    player.openURLs({MediaURL{"https://host/live.m3u8"}}, true);
    nextTurn();
    EXPECT_TRUE(player.info().isNetworkResource);
    EXPECT_EQ(
        shell->transcript,
        (Lines{"player 0: playbackInit", "player 0: setString sub-codepage \"auto\"",
               "player 0: window load", "player 0: window pendingShow true",
               "player 0: welcome close", "player 0: setString referrer \"\"",
               "player 0: setString http-header-fields \"\"",
               "player 0: setString force-media-title \"\"", "player 0: setFlag pause true",
               "player 0: setFlag icc-profile-auto false", "shell: loading screen for player 0",
               "player 0: loadFile https://host/live.m3u8"}));
}

TEST_F(OpenTest, AWebHandoffSetsRefererOriginAgentAndTitle) {
    shell->browserHandoff = true;
    PlayerCore& player = PlayerCore::firstPlayer();
    player.openNetworkMedia(MediaURL{"https://cdn.example/v.mp4"}, "",
                            "https://viewer@WWW.Example.org:8443/watch?v=1", "Agent/1",
                            std::nullopt, "A title");
    nextTurn();
    EXPECT_EQ(shell->linesOf(0),
              (Lines{"playbackInit", "setString sub-codepage \"auto\"", "window load",
                     "window pendingShow true", "welcome close", "window show",
                     "setString referrer \"https://viewer@WWW.Example.org:8443/watch?v=1\"",
                     "setString http-header-fields \"Origin: https://www.example.org\"",
                     "setString user-agent \"Agent/1\"", "setString force-media-title \"A title\"",
                     "setFlag pause false", "setFlag icc-profile-auto false",
                     "loadFile https://cdn.example/v.mp4"}));
    EXPECT_FALSE(player.pendingHandoffAudioURL().has_value());  // empty texts are not kept
    EXPECT_FALSE(player.pendingHandoffReferer.has_value());
    EXPECT_FALSE(player.pendingHandoffTitle.has_value());
    EXPECT_TRUE(logged("[d] Computed and set Origin header"));
}

TEST_F(OpenTest, AnotherFileAlreadyShowingIsBroughtToTheFront) {
    PlayerCore& first = PlayerCore::firstPlayer();
    first.openURLs({file("/v/a.mp4")}, true);
    EXPECT_EQ(PlayerCore::openURLs({file("/v/a.mp4")}), std::nullopt);
    EXPECT_EQ(shell->transcript.back(), "player 0: window front");
    setPreference(Preference::Key::allowDuplicatePlayers, true);
    EXPECT_EQ(PlayerCore::openURLs({file("/v/a.mp4")}), 1);
    EXPECT_EQ(PlayerCore::playerCores().size(), 2u);
}

TEST_F(OpenTest, TypedTextKeepsItsInnerSpaces) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  /Movies/My Film.mkv \n", "file:///Movies/My%20Film.mkv"},
        {"-", "stdin:-"},
        {"\u200Bhttps://host/a b.mp4", "https://host/a%20b.mp4"},
        {"https://host/caf\u00E9.mp4#t=3", "https://host/caf%C3%A9.mp4#t=3"},
        {"https://host/a\"b", std::nullopt},
        // Pasted text broken over lines: the breaks and tabs go, spaces stay.
        {"https://host/long/\npath.mp4", "https://host/long/path.mp4"},
        {"/Movies/My\r\n Film\t.mkv", "file:///Movies/My%20Film.mkv"},
        {"\t/Movies/a.mkv\u2028", "file:///Movies/a.mkv"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto url = PlayerCore::url(text);
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, expected);
    }
}

TEST_F(OpenTest, OpenStringHandlesStandardInputAndParseErrors) {
    PlayerCore& player = PlayerCore::firstPlayer();
    player.openURLString("");
    EXPECT_TRUE(logged("[e] Cannot parse URL input characters=0"));
    // Characters, not bytes: "é" is two bytes, the flag eight.
    player.openURLString("caf\u00e9 \U0001F1EB\U0001F1F7");
    EXPECT_TRUE(logged("[e] Cannot parse URL input characters=6"));
    player.openURLString("-");
    nextTurn();
    EXPECT_EQ(shell->linesOf(0).back(), "loadFile stdin:-");
}

// Past a handful of files, each way that opens a file per player (the
// registry's open, a player's list, a folder) asks once with the count and
// makes nothing before the answer. Open All makes a few players per turn,
// Open Only the First one, Cancel none; an answer given after a newer
// request of the player, or after the pending opens were dropped (a quit),
// opens nothing, and neither do the turns still to come.
TEST_F(OpenTest, ManyFilesAskOnceAndTheAnswerBoundsThePlayersMade) {
    constexpr std::size_t count = PlayerCore::separatePlayersWithoutAsking + 7;
    std::vector<MediaURL> files;
    for (std::size_t i = 0; i < count; ++i)
        files.push_back(file("/v/" + std::to_string(i) + ".mp4"));
    using Entry = std::function<void()>;
    const std::vector<std::pair<std::string, Entry>> entries = {
        {"registry", [&] { PlayerCore::openURLs(files); }},
        {"list", [&] { PlayerCore::firstPlayer().openURLs(files, true); }},
        {"folder",
         [&] {
             shell->folders[file("/v").absoluteString()] = files;
             PlayerCore::firstPlayer().openURLs({file("/v")}, true);
         }},
    };
    enum class Then { nothing, dropped };
    struct Case {
        int response;
        Then then;
        std::size_t playersWithAFile;
    };
    const Case cases[] = {
        {1000, Then::nothing, count}, {1001, Then::nothing, 1}, {1002, Then::nothing, 0},
        {1000, Then::dropped, 0},     {1001, Then::dropped, 0},
    };
    const auto withAFile = [] {
        std::size_t made = 0;
        for (const PlayerCore* player : PlayerCore::playerCores())
            made += !!player->info().currentURL();
        return made;
    };
    for (const auto& [name, open] : entries) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + std::to_string(c.response));
            PlayerCore::resetForTesting();
            shell = std::make_shared<RecordingPlayerShell>();
            PlayerCore::setShell(shell);
            PlayerCore::firstPlayer();
            open();
            ASSERT_EQ(shell->popUpAlerts.size(), 1u);
            const auto& alert = shell->popUpAlerts[0].first;
            EXPECT_EQ(alert.messageArguments, std::vector<std::string>{std::to_string(count)});
            EXPECT_EQ(alert.buttons.size(), 3u);
            EXPECT_EQ(PlayerCore::playerCores().size(), 1u);
            EXPECT_EQ(withAFile(), 0u);
            if (c.then == Then::dropped) PlayerCore::cancelPendingOpens();
            shell->popUpAlerts[0].second(c.response, std::nullopt);
            if (c.response == 1000 && c.then == Then::nothing) {
                // Paced: a few per turn, never all at once.
                EXPECT_EQ(withAFile(), PlayerCore::playersPerTurn);
                nextTurn();
                EXPECT_EQ(withAFile(), 2 * PlayerCore::playersPerTurn);
            }
            for (std::size_t turn = 0; turn < count; ++turn) nextTurn();
            EXPECT_EQ(withAFile(), c.playersWithAFile);
            EXPECT_EQ(shell->popUpAlerts.size(), 1u);
        }
    }
    // Another file opened in the player while the question waits: the
    // answer that comes after it opens nothing more.
    PlayerCore::resetForTesting();
    shell = std::make_shared<RecordingPlayerShell>();
    PlayerCore::setShell(shell);
    PlayerCore& player = PlayerCore::firstPlayer();
    player.openURLs(files, true);
    player.openURLs({file("/v/other.mp4")}, true);
    shell->popUpAlerts[0].second(1000, std::nullopt);
    for (std::size_t turn = 0; turn < count; ++turn) nextTurn();
    EXPECT_EQ(PlayerCore::playerCores().size(), 1u);
    EXPECT_EQ(player.info().currentURL(), file("/v/other.mp4"));
}

// Opening the same file again finds the player showing it by the URL, also
// once its URL has changed and it shows another file.
TEST_F(OpenTest, TheFileAPlayerShowsIsFoundByItsURLAsItChanges) {
    PlayerCore& first = PlayerCore::firstPlayer();
    first.openURLs({file("/v/a.mp4")}, true);
    EXPECT_EQ(PlayerCore::openURLs({file("/v/a.mp4"), file("/v/a.mp4")}), std::nullopt);
    EXPECT_EQ(PlayerCore::playerCores().size(), 1u);
    first.openURLs({file("/v/b.mp4")}, true);
    EXPECT_EQ(PlayerCore::openURLs({file("/v/b.mp4")}), std::nullopt);
    EXPECT_EQ(PlayerCore::playerCores().size(), 1u);
    // Nobody shows a.mp4 any more: it opens in a new player.
    EXPECT_EQ(PlayerCore::openURLs({file("/v/a.mp4")}), 1);
    EXPECT_EQ(PlayerCore::playerCores().size(), 2u);
}

// A player stopped after its file was prepared but before it was handed to
// the engine (a quit closing every player between two turns) never loads
// it: the engine would start the file after the stop, and the player would
// wait for an end that never comes.
TEST_F(OpenTest, AStopBeforeTheNextTurnKeepsTheFileFromLoading) {
    PlayerCore& player = PlayerCore::firstPlayer();
    player.openURLs({file("/v/a.mp4")}, true);
    player.stop();
    nextTurn();
    for (const std::string& line : shell->linesOf(0)) {
        EXPECT_NE(line, "loadFile /v/a.mp4");
    }
    EXPECT_EQ(shell->linesOf(0).back(), "command stop");
}

}  // namespace
}  // namespace mirl::testing
