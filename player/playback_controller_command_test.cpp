/*
 * Sends command lines and ready-split arguments into the playback controller and checks the
 * answer, the engine calls and the log lines that come out. The table test feeds raw lines to
 * controller->command, while the named tests often use the fixture's run helper, which is refused
 * after rendering is torn down just as the typed entry is. Engine calls, player calls and log
 * lines pile up during a test, so a test clears them where an earlier step would blur a later
 * check. Notices to the player are looked at after drain().
 */
#include <gmock/gmock.h>

#include "player/testing/playback_controller_test_support.h"

namespace mirl::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The external file name decides what a subtitle command may do with a track. In the table, track
// 4 has one, so "sub-remove +4" reaches the engine, while track 5 has none and "sub-remove 5"
// answers -1.
TrackEntry track(std::int64_t id, const std::string& type,
                 std::optional<std::string> externalFilename = std::nullopt) {
    TrackEntry entry{{"id", id}, {"type", type}};
    // Without a file name the key is left out altogether, not stored with an empty value, so the
    // entry looks like a track that came with the media.
    if (externalFilename) entry["external-filename"] = *externalFilename;
    return entry;
}

// One row of the command table: the command line, its result and the engine
// calls it makes, in order.
struct CommandCase {
    std::string line;
    // An answer of 0 does not promise an engine call: "seek ten" answers 0 with an empty call
    // list, while a bare "seek" answers -1.
    std::int32_t result;
    // An empty list is a check too: the command must not reach the engine at all.
    std::vector<std::string> engineCalls;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// CommandCase. Without it a failing row would be shown as raw bytes instead of its command line.
void PrintTo(const CommandCase& row, std::ostream* out) {
    *out << ::testing::PrintToString(row.line);
}

// The fixture already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would bring in a second Test base.
// GoogleTest builds a new fixture for each row, so no row sees the calls of another.
class CommandTableTest : public PlaybackControllerTest,
                         public ::testing::WithParamInterface<CommandCase> {};

// The engine state below must be in place before the command runs, because the adjusting rows work
// out their new value from it.
TEST_P(CommandTableTest, AnswersAndDrivesTheEngine) {
    const auto& row = GetParam();
    engine->currentTimeValue = 4;
    engine->durationValue = 120;
    // These two are the starting points of the relative subtitle rows. "add sub-delay 0.25" gives
    // 0.5 + 0.25 = 0.75; "add sub-scale -0.5" gives 1.5 - 0.5 = 1.0, and "multiply sub-scale 2"
    // gives 1.5 * 2 = 3.0. Changing a value here means changing those rows.
    engine->subDelayValue = 0.5;
    engine->subScaleValue = 1.5;
    // Two audio tracks and two subtitle tracks give the cycle rows something to step through. The
    // ids also matter by type: 2 is an audio track, so "set vid 2" is refused, while "set video 1"
    // and "set audio 3" name tracks of the right type.
    engine->tracks = {track(1, "video"), track(2, "audio"), track(3, "audio"),
                      track(4, "sub", "/subs/a.srt"), track(5, "sub")};
    EXPECT_EQ(controller->command(row.line, Level::debug), row.result) << row.line;
    // The match covers order and count, so an extra or repeated engine call fails the row as
    // surely as a missing one.
    EXPECT_THAT(engine->calls, ElementsAreArray(row.engineCalls)) << row.line;
}

// Volume is spoken in percent but reaches the engine as a fraction: "add volume -5" goes from 100
// to 95 and arrives as 0.95, "add volume 5" stops at 1.0 and "add volume -150" at 0.0.
// Out-of-range speeds differ by command: "add speed -5" is held at 0.01, while "set speed -5" is
// refused. An aspect ratio is divided out, so 16:9 arrives as 1.777778, and both -1 and 4:0 arrive
// as 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandTableTest,
    ::testing::Values(
        CommandCase{"loadfile", -1, {}}, CommandCase{"stop", 0, {"stop"}},
        CommandCase{"quit", 0, {"shutdown"}}, CommandCase{"seek", -1, {}},
        CommandCase{"seek ten", 0, {}}, CommandCase{"seek 10", 0, {"seek(by=10.0,mode=relative)"}},
        CommandCase{"seek 10 relative+exact", 0, {"seek(by=10.0,mode=relative+exact)"}},
        CommandCase{"seek 25 absolute+exact", 0, {"seek(to=25.0,exact=true)"}},
        CommandCase{"seek 25 absolute", 0, {"seek(to=25.0,exact=false)"}},
        CommandCase{"seek 50 absolute-percent", 0, {"seek(to=50.0,exact=false)"}},
        CommandCase{"seek 50 absolute-percent+exact", 0, {"seek(to=50.0,exact=true)"}},
        CommandCase{"seek 50 absolute%", 0, {"seek(by=50.0,mode=absolute%)"}},
        CommandCase{"seek 0x10 absolute", 0, {"seek(to=16.0,exact=false)"}},
        CommandCase{"seek 1e1", 0, {"seek(by=10.0,mode=relative)"}},
        CommandCase{"frame-step", 0, {"frameStep(backward=false)"}},
        CommandCase{"frame-back-step", 0, {"frameStep(backward=true)"}},
        CommandCase{"ab-loop", 0, {"toggleABLoop"}}, CommandCase{"set pause", 0, {}},
        CommandCase{"set loop-file inf", 0, {"setLoopFile(inf)"}},
        // A key binding's value arrives as text: numeric properties take it
        // as the number it spells, and refuse anything else.
        CommandCase{"set ab-loop-a 5", 0, {"setABLoopA(5.0)"}},
        CommandCase{"set ab-loop-b 7.5", 0, {"setABLoopB(7.5)"}},
        CommandCase{"set speed 1.5", 0, {"setRate(1.5)"}},
        CommandCase{"set volume 50", 0, {"setVolume(0.5)"}},
        CommandCase{"set sub-delay -0.25", 0, {"setSubDelay(-0.25,primary)"}},
        CommandCase{"set secondary-sub-pos 90", 0, {"setSubPos(90.0,secondary)"}},
        CommandCase{"set sid +4", 0, {"selectTrack(4,sid)"}},
        CommandCase{"set ab-loop-a five", -1, {}}, CommandCase{"set volume 50%", -1, {}},
        CommandCase{"set speed nan", -1, {}}, CommandCase{"set sub-scale inf", -1, {}},
        CommandCase{"set aid 1.5", -1, {}}, CommandCase{"set speed -5", -1, {}},
        CommandCase{"set speed 0.25", 0, {"setRate(0.25)"}},
        // Flags are spelled yes or no, as in the default key bindings.
        CommandCase{"set pause yes", 0, {"setNextItemPaused(true)", "setPaused(true)"}},
        CommandCase{"set mute no", 0, {"setMuted(false)"}}, CommandCase{"set pause maybe", -1, {}},
        // Every number the commands name changes by them, kept within its
        // range; what is no number, or names nothing, is refused.
        CommandCase{"add volume -5", 0, {"setVolume(0.95)"}},
        CommandCase{"add volume 5", 0, {"setVolume(1.0)"}},
        CommandCase{"add volume -150", 0, {"setVolume(0.0)"}},
        CommandCase{"add speed 0.25", 0, {"setRate(1.25)"}},
        CommandCase{"add speed -5", 0, {"setRate(0.01)"}},
        CommandCase{"multiply speed 2.0", 0, {"setRate(2.0)"}},
        CommandCase{"add sub-pos -1", 0, {"setSubPos(99.0,primary)"}},
        CommandCase{"add audio-delay 0.1", 0, {"setAudioDelay(0.1)"}},
        CommandCase{"add sub-delay", 0, {}},
        CommandCase{"add sub-delay 0.25", 0, {"setSubDelay(0.75,primary)"}},
        CommandCase{"add sub-delay x", -1, {}}, CommandCase{"add window-scale 1", -1, {}},
        CommandCase{"add pause 1", -1, {}}, CommandCase{"multiply aid 2", -1, {}},
        CommandCase{
            "add sub-scale -0.5", 0, {"setSubScale(1.0)", "refreshExternalSubtitleOverlay"}},
        CommandCase{
            "multiply sub-scale 2", 0, {"setSubScale(3.0)", "refreshExternalSubtitleOverlay"}},
        CommandCase{"add aid 1", 0, {"cycleTrack(audio,1)"}},
        CommandCase{"add audio -1", 0, {"cycleTrack(audio,-1)"}}, CommandCase{"cycle", -1, {}},
        CommandCase{"cycle audio", 0, {"cycleTrack(audio,1)"}},
        CommandCase{"cycle audio down", 0, {"cycleTrack(audio,-1)"}},
        CommandCase{"cycle sub up", 0, {"cycleTrack(sub,1)"}},
        CommandCase{"cycle speed", 0, {"setRate(2.0)"}},
        CommandCase{"cycle pause", 0, {"setPaused(true)"}},
        CommandCase{"cycle mute", 0, {"setMuted(true)"}}, CommandCase{"cycle video", -1, {}},
        CommandCase{"set vid 2", -1, {}}, CommandCase{"set video 1", 0, {"selectTrack(1,vid)"}},
        CommandCase{"set audio 3", 0, {"selectTrack(3,aid)"}},
        CommandCase{"cycle loop-file", 0, {"setLoopFile(inf)"}},
        CommandCase{"cycle-values loop \"inf\" \"no\"", 0, {"setLoopFile(inf)"}},
        CommandCase{"cycle-values speed 1 2", 0, {"setRate(2.0)"}},
        CommandCase{
            "cycle-values video-aspect-override 16:9 -1", 0, {"setVideoAspectOverride(1.777778)"}},
        CommandCase{"set video-aspect-override 2.35:1", 0, {"setVideoAspectOverride(2.350000)"}},
        CommandCase{"set video-aspect-override -1", 0, {"setVideoAspectOverride(0.000000)"}},
        CommandCase{"set video-aspect-override 4:0", 0, {"setVideoAspectOverride(0.000000)"}},
        CommandCase{"cycle sub-visibility", 0, {"setSubVisibility(false)"}},
        CommandCase{"cycle secondary-sub-visibility", 0, {"setSecondSubVisible(false)"}},
        CommandCase{"sub-add", -1, {}},
        CommandCase{"sub-add /subs/b.srt", 0, {"addExternalSubtitle(/subs/b.srt)"}},
        CommandCase{"sub-reload 4", 0, {"reloadExternalSubtitle(/subs/a.srt)"}},
        CommandCase{"sub-reload 5", 0, {}}, CommandCase{"sub-reload 99", 0, {}},
        CommandCase{"sub-reload four", 0, {}}, CommandCase{"sub-reload", 0, {}},
        CommandCase{"sub-remove +4", 0, {"removeExternalSubtitle(/subs/a.srt)"}},
        CommandCase{"sub-remove 5", -1, {}}, CommandCase{"sub-remove 99", -1, {}},
        CommandCase{"sub-remove", -1, {}}, CommandCase{"sub-step -2", 0, {"stepSubtitle(-2)"}},
        CommandCase{"sub-step", -1, {}}, CommandCase{"sub-step 1.5", -1, {}},
        CommandCase{"sub-step 99999999999999999999", -1, {}},
        CommandCase{"sub-seek 1", 0, {"stepSubtitle(1)"}},
        CommandCase{"sub-seek", 0, {"seekToCurrentSubtitle"}},
        CommandCase{"sub-seek -", 0, {"seekToCurrentSubtitle"}},
        CommandCase{"video-add /v.mp4", -1, {}}, CommandCase{"audio-add", -1, {}},
        CommandCase{"audio-add https://cdn.example/a.m4a",
                    0,
                    {"attachExternalAudio(https://cdn.example/a.m4a)"}},
        CommandCase{"vf add scale", -1, {}}, CommandCase{"af", -1, {}},
        CommandCase{"write-watch-later-config", -1, {}},
        CommandCase{"delete-watch-later-config", -1, {}}, CommandCase{"Seek 10", -1, {}},
        CommandCase{"playlist-next", -1, {}}),
    [](const auto& info) { return caseName(info.index, info.param.line); });

// The engine reports failure in two ways, -1 for adding and reloading and false for stepping and
// seeking. The command answers -1 for both.
TEST_F(PlaybackControllerTest, EngineResultsPassThroughTheSubtitleCommands) {
    engine->addSubtitleResult = -1;
    engine->reloadSubtitleResult = -1;
    engine->stepSubtitleResult = false;
    // Both step and seek results have to fail here, because "sub-seek 1" goes through stepSubtitle
    // and a bare "sub-seek" through seekToCurrentSubtitle.
    engine->seekToSubtitleResult = false;
    EXPECT_EQ(run("sub-add", {"/subs/a.ass"}), -1);
    EXPECT_EQ(run("sub-step", {"1"}), -1);
    EXPECT_EQ(run("sub-seek", {"1"}), -1);
    EXPECT_EQ(run("sub-seek"), -1);
    // The track needs an external file for this check. Without one, sub-reload answers 0 and never
    // asks the engine, so the engine's -1 would not show.
    engine->tracks = {track(4, "sub", "/subs/a.srt")};
    EXPECT_EQ(run("sub-reload", {"4"}), -1);
}

// Refusals come from different places: "playlist-next" has no row in the command table, "vf" and
// "video-add" have rows whose handlers refuse, and "cycle" is a working command given a property
// it cannot cycle. Each leaves its own warning.
TEST_F(PlaybackControllerTest, UnsupportedCommandsAreLogged) {
    EXPECT_EQ(run("playlist-next"), -1);
    EXPECT_TRUE(logged("[w] Unsupported legacy command: playlist-next"));
    EXPECT_EQ(run("vf", {"add", "scale"}), -1);
    EXPECT_TRUE(logged("[w] vf filter commands not supported with AVPlayer"));
    EXPECT_EQ(run("video-add"), -1);
    EXPECT_TRUE(logged("[w] video-add not supported with AVPlayer"));
    EXPECT_EQ(run("cycle", {"brightness"}), -1);
    EXPECT_TRUE(logged("[w] cycle brightness not supported with AVPlayer"));
}

// The controller itself decides this, from the track list: with no track of the type it answers -1
// in either direction and never calls cycleTrack. Other types do not count, so the video and audio
// tracks do not help "cycle sub".
TEST_F(PlaybackControllerTest, CyclingATrackTypeWithoutTracksIsRefused) {
    engine->tracks = {track(1, "video"), track(2, "audio")};
    EXPECT_EQ(run("cycle", {"sub"}), -1);
    EXPECT_EQ(run("cycle", {"sub", "down"}), -1);
    // The same refusal must hold when the list is empty, not just when one type is missing from
    // it.
    engine->tracks.clear();
    EXPECT_EQ(run("cycle", {"audio"}), -1);
    EXPECT_THAT(engine->calls, IsEmpty());
    EXPECT_TRUE(logged("[w] cycle sub ignored: no such tracks"));
}

// The test sets the player's window state by hand before each cycle and expects the flag to become
// its opposite: false gives true, then true gives false.
TEST_F(PlaybackControllerTest, CycleFullscreenFlipsTheWindowState) {
    player.fullScreen = false;
    EXPECT_EQ(run("cycle", {"fullscreen"}), 0);
    EXPECT_TRUE(controller->getFlag("fullscreen"));
    player.fullScreen = true;
    EXPECT_EQ(run("cycle", {"fullscreen"}), 0);
    EXPECT_FALSE(controller->getFlag("fullscreen"));
    // The two notices are counted after the queued work has run, one for each cycle.
    drain();
    EXPECT_EQ(std::count(player.calls.begin(), player.calls.end(), "fullscreenChanged"), 2);
}

TEST_F(PlaybackControllerTest, TypedEntryDropsAbsentArgumentsAndLogs) {
    // Absent arguments are dropped and the rest close up, so "10" becomes the first word and
    // "absolute" the second. If the gaps were kept, the mode would no longer sit where seek reads
    // it. The logged line shows the closed-up words too.
    EXPECT_EQ(run("seek", {std::nullopt, "10", std::nullopt, "absolute"}), 0);
    EXPECT_THAT(engine->calls, ElementsAre("seek(to=10.0,exact=false)"));
    EXPECT_TRUE(logged("[d] Run command: seek 10 absolute"));
}

// A seek without arguments fails in all three calls, so the differences come from the reporting
// alone. With a callback, the callback gets the -1 and no warning is logged; with checkError and
// no callback, the warning is logged; with checkError off, the return value is the only sign.
TEST_F(PlaybackControllerTest, TypedEntryReportsFailuresOnlyWhenAsked) {
    // Starts out empty so that a callback that never ran can be told from one that was given a
    // result.
    std::optional<std::int32_t> received;
    EXPECT_EQ(controller->command(PlaybackCommand::seek(), {}, true, Level::debug,
                                  [&](std::int32_t result) { received = result; }),
              -1);
    EXPECT_EQ(received, -1);
    EXPECT_FALSE(logged("Command seek failed"));
    EXPECT_EQ(controller->command(PlaybackCommand::seek(), {}, true, Level::debug, nullptr), -1);
    EXPECT_TRUE(logged("[w] Command seek failed: -1"));
    // The warning from the call before would match "failed" and spoil the last check.
    lines.clear();
    EXPECT_EQ(controller->command(PlaybackCommand::seek(), {}, false, Level::debug, nullptr), -1);
    EXPECT_FALSE(logged("failed"));
}

// The text is converted before anything is stored. The first line stores 5; "later" then fails to
// convert, so getDouble still reads 5 afterwards.
TEST_F(PlaybackControllerTest, ARefusedNumericSetIsLoggedAndKeepsTheOldValue) {
    EXPECT_EQ(controller->command("set ab-loop-a 5", Level::debug), 0);
    EXPECT_EQ(controller->getDouble("ab-loop-a"), 5);
    EXPECT_EQ(controller->command("set ab-loop-a later", Level::debug), -1);
    EXPECT_EQ(controller->getDouble("ab-loop-a"), 5);
    EXPECT_TRUE(logged("[w] Refused to set ab-loop-a: \"later\" is not a number"));
    // Text-valued properties still take any text.
    EXPECT_EQ(controller->command("set keep-open always", Level::debug), 0);
    EXPECT_EQ(controller->getString("keep-open"), "always");
}

// The text becomes a real flag before it is stored, which lets getFlag answer for it. The spelling
// is strict: "on" is not taken as yes.
TEST_F(PlaybackControllerTest, AFlagSetAsTextIsAFlag) {
    EXPECT_EQ(controller->command("set ontop yes", Level::debug), 0);
    EXPECT_TRUE(controller->getFlag("ontop"));
    EXPECT_EQ(controller->command("set ontop no", Level::debug), 0);
    EXPECT_FALSE(controller->getFlag("ontop"));
    EXPECT_EQ(controller->command("set ontop on", Level::debug), -1);
    EXPECT_TRUE(logged("[w] Refused to set ontop: \"on\" is not yes or no"));
}

TEST_F(PlaybackControllerTest, RawLinesSplitOnBlanksOnly) {
    // Leading, trailing and repeated blanks yield no empty words, so this line is read as "seek"
    // and "-5".
    EXPECT_EQ(controller->command("   seek   -5  ", Level::debug), 0);
    EXPECT_THAT(engine->calls, ElementsAre("seek(by=-5.0,mode=relative)"));
    // An empty line and a line of blanks both leave no command name, and the answer is -1.
    EXPECT_EQ(controller->command("", Level::debug), -1);
    EXPECT_EQ(controller->command("    ", Level::debug), -1);
    // A tab is an ordinary character: the command name is "seek\t5".
    EXPECT_EQ(controller->command("seek\t5", Level::debug), -1);
}

TEST_F(PlaybackControllerTest, AfterRenderingIsTornDownOnlyRawLinesRun) {
    controller->playbackUninitRendering();
    // Clears whatever the teardown itself recorded, so the checks below see the two ab-loop
    // commands alone.
    engine->calls.clear();
    lines.clear();
    EXPECT_EQ(run("ab-loop"), -1);
    EXPECT_THAT(engine->calls, IsEmpty());
    // The typed entry turns the command away before the line that logs it, so a refused command
    // leaves no "Run command" entry.
    EXPECT_FALSE(logged("Run command"));
    EXPECT_EQ(controller->command("ab-loop", Level::debug), 0);
    EXPECT_THAT(engine->calls, ElementsAre("toggleABLoop"));
    // Initialising again lifts the refusal, so the state is not final.
    controller->playbackInit();
    EXPECT_EQ(run("ab-loop"), 0);
}

// One quit brings two shutdown notices, so whatever the player does on playbackHasShutdown has to
// bear being done twice.
TEST_F(PlaybackControllerTest, QuitReportsTheShutdownTwice) {
    EXPECT_EQ(run("quit"), 0);
    drain();
    EXPECT_EQ(std::count(player.calls.begin(), player.calls.end(), "playbackHasShutdown"), 2);
}

// The pause-when-open preference is on to show that it does not leak into a stop: the pause flag
// reads false afterwards, and the engine gets "stop" with no pausing call beside it.
TEST_F(PlaybackControllerTest, StopReportsAnEndOfFileDueToStop) {
    setPreference(Preference::Key::pauseWhenOpen, true);
    EXPECT_EQ(run("stop"), 0);
    drain();
    EXPECT_THAT(engine->calls, ElementsAre("stop"));
    EXPECT_THAT(player.calls, ElementsAre("fileEnded(true)"));
    EXPECT_FALSE(controller->getFlag("pause"));
}

// ---- loadfile

TEST_F(PlaybackControllerTest, LoadfileResolvesItsTarget) {
    ::setenv("HOME", "/home/tester", 1);
    // The tilde is replaced from HOME, which is why the variable is set first, and the blank is
    // encoded as %20 on the way to a file URL. run passes the path as one argument; a raw line
    // would split it at the blank.
    EXPECT_EQ(run("loadfile", {"~/Movies/a b.mp4"}), 0);
    EXPECT_EQ(run("loadfile", {"https://media.example/v.m3u8?x=1"}), 0);
    EXPECT_EQ(run("loadfile", {"https://media.example/a b.mp4"}), 0);
    EXPECT_EQ(run("loadfile", {"/media/clip.mkv"}), 0);
    EXPECT_THAT(
        engine->calls,
        ElementsAre(
            "load(url=file:///home/tester/Movies/a%20b.mp4,autoPlay=true,wantsPlayback=true,"
            "handoffAudio=none)",
            "load(url=https://media.example/v.m3u8?x=1,autoPlay=true,wantsPlayback=true,"
            "handoffAudio=none)",
            // Not a valid URL: loaded by path.
            "load(path=https://media.example/a b.mp4,autoPlay=true,wantsPlayback=true,"
            "handoffAudio=none)",
            "load(url=file:///media/clip.mkv,autoPlay=true,wantsPlayback=true,handoffAudio=none)"));
    // The current path is that of the last load, given as a plain path although the engine was
    // handed a file URL.
    EXPECT_EQ(engine->currentPath(), "/media/clip.mkv");
}

TEST_F(PlaybackControllerTest, AFileThePlayerOpensLoadsByItsURLAsItStands) {
    EXPECT_EQ(
        controller->loadFile(MediaURL{"https://media.example/live.m3u8?token=abc"}, Level::debug),
        0);
    // The URL is already encoded and must not be encoded again, or %20 would turn into %2520 and
    // name another file.
    EXPECT_EQ(controller->loadFile(MediaURL{"file:///media/My%20Clip.mp4"}, Level::debug), 0);
    // A loadfile line names its own target, whatever the player has open.
    player.url = MediaURL{"https://media.example/live.m3u8?token=abc"};
    run("loadfile", {"/something/else.mp4"});
    EXPECT_THAT(engine->calls,
                ElementsAre("load(url=https://media.example/live.m3u8?token=abc,autoPlay=true,"
                            "wantsPlayback=true,handoffAudio=none)",
                            "load(url=file:///media/My%20Clip.mp4,autoPlay=true,wantsPlayback=true,"
                            "handoffAudio=none)",
                            "load(url=file:///something/else.mp4,autoPlay=true,wantsPlayback=true,"
                            "handoffAudio=none)"));
    // The log keeps the host and the kind of file but replaces the rest, so the query does not
    // appear, though the engine received it in full.
    EXPECT_TRUE(logged("[d] Run command: loadfile https://media.example/<m3u8>"));
    EXPECT_FALSE(logged("token"));

    // loadFile is a typed entry too, so it follows the same rule after the teardown: -1 and no
    // load.
    controller->playbackUninitRendering();
    engine->calls.clear();
    EXPECT_EQ(controller->loadFile(MediaURL{"file:///media/a.mp4"}, Level::debug), -1);
    EXPECT_THAT(engine->calls, IsEmpty());
}

// The conditions build up over four loads. Pause alone turns autoPlay off but leaves wantsPlayback
// on; with pauseWhenOpen added, both are off. A handoff, by audio or from the browser, turns both
// on again although the pause flag and the preference are still set.
TEST_F(PlaybackControllerTest, LoadfileFlagsFollowPauseAndHandoff) {
    controller->setFlag("pause", true, Level::debug);
    // Setting the flag already drove the engine, and those calls would come ahead of the loads in
    // the match.
    engine->calls.clear();
    run("loadfile", {"/a.mp4"});
    setPreference(Preference::Key::pauseWhenOpen, true);
    run("loadfile", {"/a.mp4"});
    player.handoffAudio = "https://cdn.example/audio.m4a";
    run("loadfile", {"/a.mp4"});
    // Removes the handoff audio so that the fourth load shows the browser handoff working by
    // itself.
    player.handoffAudio.reset();
    player.browserHandoff = true;
    run("loadfile", {"/a.mp4"});
    EXPECT_THAT(
        engine->calls,
        ElementsAre("load(url=file:///a.mp4,autoPlay=false,wantsPlayback=true,handoffAudio=none)",
                    "load(url=file:///a.mp4,autoPlay=false,wantsPlayback=false,handoffAudio=none)",
                    "load(url=file:///a.mp4,autoPlay=true,wantsPlayback=true,"
                    "handoffAudio=https://cdn.example/audio.m4a)",
                    "load(url=file:///a.mp4,autoPlay=true,wantsPlayback=true,handoffAudio=none)"));
}

// An answer of 0 means the load was accepted, not that it has begun: the engine sees nothing until
// the hook calls its continuation.
TEST_F(PlaybackControllerTest, LoadfileWaitsForItsHook) {
    std::function<void()> release;
    // The hook moves the continuation out and returns without calling it, which holds the load
    // back until the test lets it go.
    controller->addHook({"gate", [&](std::function<void()> next) { release = std::move(next); }});
    EXPECT_EQ(run("loadfile", {"/a.mp4"}), 0);
    EXPECT_THAT(engine->calls, IsEmpty());
    // Stops the test here if the hook never ran, since calling an empty std::function would throw.
    ASSERT_TRUE(release);
    release();
    EXPECT_EQ(engine->calls.size(), 1u);
}

// The results are not checked, because refused commands count as well: their log lines can carry
// the arguments just as those of accepted ones do.
TEST_F(PlaybackControllerTest, LogLinesShowLocationsOnlyInTheirSafeForm) {
    run("loadfile", {"/home/tester/private/holiday.mp4"});
    run("audio-add", {"https://cdn.example/secret/audio.m4a?sig=xyz"});
    run("video-add", {"/home/tester/private/holiday.mkv"});
    run("set", {"referrer", "https://site.example/page?id=42"});
    controller->command("sub-add /home/tester/private/holiday.srt", Level::debug);
    // The raw line is split at the blank after "Origin:", so the address is a word of its own and
    // must still be shortened when the line is logged.
    controller->command("set http-header-fields Origin: https://site.example/secret", Level::debug);
    // Goes through all captured lines, not just the "Run command" ones, so a warning that repeats
    // an argument is caught too.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("private"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("id=42"), std::string::npos) << line;
    }
    EXPECT_TRUE(logged("Run command: loadfile " + Logger::privacySafeURL(std::filesystem::path(
                                                      "/home/tester/private/holiday.mp4"))));
    // Guards against a local path being logged as if there were no location at all.
    EXPECT_FALSE(logged("Run command: loadfile none"));
}

}  // namespace
}  // namespace mirl::testing
