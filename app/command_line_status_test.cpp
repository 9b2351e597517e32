#include "app/command_line_status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace mirl {
namespace {

using Argument = CommandLineStatus::PlaybackArgument;

TEST(CommandLineStatusTest, SortsArgumentsByForm) {
    const auto sorted = CommandLineStatus::classify(
        {"", "movie.mp4", "-", "--a=b", "--", "-NSDocumentRevisionsDebugMode", "YES", "a:b.mp4"});
    EXPECT_EQ(sorted.mediaInputs, (std::vector<std::string>{"", "movie.mp4", "YES", "a:b.mp4"}));
    EXPECT_EQ(sorted.optionArguments, (std::vector<std::string>{"--a=b", "--"}));
    // A single-dash word is reported, and the word after it stays an input.
    EXPECT_EQ(sorted.unknownOptions, (std::vector<std::string>{"-NSDocumentRevisionsDebugMode"}));
    EXPECT_TRUE(sorted.isStdin);
}

TEST(CommandLineStatusTest, ParsesOptionValues) {
    struct Case {
        std::string argument;
        std::vector<Argument> playback;
        bool isStdin;
        bool separate;
    };
    const std::vector<Case> cases = {
        {"--playback-a=b=c", {{"a", "b=c"}}, false, false},
        {"--playback-a=", {{"a", "yes"}}, false, false},
        {"--playback-mute", {{"mute", "yes"}}, false, false},
        {"--playback-volume=50", {{"volume", "50"}}, false, false},
        {"--playback-a==b", {{"a", "=b"}}, false, false},
        {"--playback--", {}, true, false},
        {"--stdin", {}, true, false},
        {"--separate-windows", {}, false, true},
        // Nothing after the prefix: an application option nobody knows.
        {"--playback-", {}, false, false},
        {"--a=b", {}, false, false},
        {"--", {}, false, false},
        {"--===", {}, false, false},
    };
    for (const auto& c : cases) {
        CommandLineStatus status;
        status.parseArguments({c.argument});
        EXPECT_EQ(status.playbackArguments, c.playback) << c.argument;
        EXPECT_EQ(status.isStdin, c.isStdin) << c.argument;
        EXPECT_EQ(status.openSeparateWindows, c.separate) << c.argument;
    }
}

TEST(CommandLineStatusTest, KeepsPlaybackArgumentsInOrderAndAStdinSeenBefore) {
    CommandLineStatus status;
    status.isStdin = true;
    status.parseArguments({"--playback-volume=50", "--playback-mute", "--playback-volume=20"});
    EXPECT_EQ(status.playbackArguments,
              (std::vector<Argument>{{"volume", "50"}, {"mute", "yes"}, {"volume", "20"}}));
    EXPECT_TRUE(status.isStdin);
}

TEST(CommandLineStatusTest, TurnsInputsIntoWebPagesAndMedia) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("mirl-cmdline-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto spaced = folder / "my movie.mp4";
    std::ofstream(spaced) << "x";
    CommandLineStatus status;
    status.filenames = {spaced.string(),
                        (folder / "missing.mp4").string(),
                        "a:b.mp4",
                        "https://example.com/watch?v=1",
                        "https://example.com/Live.M3U8",
                        "rtsp://camera/stream",
                        "http://example.com/film.mkv",
                        ""};
    std::vector<std::string> dropped;
    const auto opens = status.opens([&](const std::string& input) { dropped.push_back(input); });
    std::vector<std::string> web, media;
    for (const auto& url : opens.webPages) web.push_back(url.absoluteString());
    for (const auto& url : opens.media) media.push_back(url.absoluteString());
    EXPECT_EQ(web, (std::vector<std::string>{"https://example.com/watch?v=1",
                                             "http://example.com/film.mkv"}));
    EXPECT_EQ(media,
              (std::vector<std::string>{"file://" + folder.string() + "/my%20movie.mp4", "a:b.mp4",
                                        "https://example.com/Live.M3U8", "rtsp://camera/stream"}));
    EXPECT_EQ(dropped, (std::vector<std::string>{(folder / "missing.mp4").string(), ""}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mirl
