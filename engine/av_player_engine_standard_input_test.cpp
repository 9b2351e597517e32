// "-" and the stdin URL play the process's standard input: a pipe, read
// once and kept so that a seek back within it works, or a file it was
// redirected from. Generated clips, the null audio output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/av_player_engine.h"
#include "engine/testing/engine_test_fixtures.h"
#include "foundation/media_url.h"
#include "platform/media/testing/piped_standard_input.h"
#include "platform/media/testing/test_media.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::media::testing::PipedStandardInput;
using platform::media::testing::testMediaPath;

class EngineStandardInputTest : public testing::ScratchEngineTest {
  protected:
    EngineStandardInputTest() : ScratchEngineTest("mirl-engine-stdin-") {}

    // The generated clip rewritten by the ffmpeg tool, copying its streams.
    fs::path remuxed(const std::string& clip, const std::string& name,
                     const std::string& format = "") {
        const fs::path out = scratch / name;
        const std::string command = "ffmpeg -nostdin -v error -y -i '" + testMediaPath(clip) +
                                    "' -c copy " + (format.empty() ? "" : "-f " + format + " ") +
                                    "'" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    bool playsPast(double seconds) {
        return waitUntil([&] { return engine->currentTime() > seconds; });
    }
    bool failed() const {
        return std::any_of(
            delegate->events.begin(), delegate->events.end(),
            [](const std::string& e) { return e.starts_with("status Playback failed"); });
    }
};

// The clip's index comes after its data, so the demuxer goes back for the
// data once it has read the index: the kept bytes serve it.
TEST_F(EngineStandardInputTest, APipedClipPlaysWithItsDurationAndSeeksBackWithinIt) {
    struct Case {
        const char* text;
        bool url;
    };
    for (const Case c : {Case{"-", false}, Case{"stdin:-", true}}) {
        SCOPED_TRACE(c.text);
        delegate->events.clear();
        PipedStandardInput input(testMediaPath("basic.mp4"));
        if (c.url)
            engine->load(MediaURL{c.text}, true, std::nullopt, std::nullopt);
        else
            engine->load(std::string(c.text), true, std::nullopt, std::nullopt);
        ASSERT_TRUE(waitFor("loaded")) << ::testing::PrintToString(delegate->events);
        EXPECT_EQ(delegate->events.front(), std::string("start ") + c.text);
        EXPECT_NEAR(engine->duration(), 4.0, 0.1);
        ASSERT_TRUE(playsPast(2.0));
        engine->seek(0.2, true, nullptr);
        ASSERT_TRUE(waitUntil([&] { return engine->currentTime() < 1.0; }));
        ASSERT_TRUE(playsPast(1.5));
        EXPECT_FALSE(failed()) << ::testing::PrintToString(delegate->events);
        engine->stop();
        drain();
    }
}

// A transport stream from a pipe says nothing of its length: the duration
// stays unknown (0) while it plays, and it plays to its end.
TEST_F(EngineStandardInputTest, AStreamOfUnknownLengthPlaysWithoutADuration) {
    PipedStandardInput input(remuxed("basic.mp4", "clip.ts", "mpegts"));
    engine->load(std::string("-"), true, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitFor("loaded")) << ::testing::PrintToString(delegate->events);
    ASSERT_TRUE(playsPast(1.0));
    EXPECT_EQ(engine->duration(), 0);
    ASSERT_TRUE(waitFor("end"));
    EXPECT_FALSE(failed()) << ::testing::PrintToString(delegate->events);
}

// Standard input redirected from a file is that file: all of it can be
// sought, ahead of what was read as well.
TEST_F(EngineStandardInputTest, StandardInputRedirectedFromAFileSeeksAnywhere) {
    PipedStandardInput input(remuxed("long.mp4", "long.mkv"),
                             PipedStandardInput::Kind::redirectedFile);
    engine->load(std::string("-"), false, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitFor("loaded")) << ::testing::PrintToString(delegate->events);
    EXPECT_NEAR(engine->duration(), 10.0, 0.2);
    engine->seek(8.0, true, nullptr);
    ASSERT_TRUE(waitUntil([&] { return engine->currentTime() > 7.9; }));
    EXPECT_FALSE(failed()) << ::testing::PrintToString(delegate->events);
}

// "MirlPlay -" typed in a terminal has nothing piped in: the load fails at
// once and says why, instead of waiting for typed text that is no media.
TEST_F(EngineStandardInputTest, ATerminalOnStandardInputIsRefusedWithTheReason) {
    PipedStandardInput input("", PipedStandardInput::Kind::terminal);
    engine->load(std::string("-"), true, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitFor("end")) << ::testing::PrintToString(delegate->events);
    EXPECT_NE(std::find(delegate->events.begin(), delegate->events.end(),
                        "status Playback failed: Standard input is a terminal, not media: pipe "
                        "the media in, as in \"cat clip.mkv | MirlPlay -\"."),
              delegate->events.end())
        << ::testing::PrintToString(delegate->events);
}

}  // namespace
}  // namespace mirl
