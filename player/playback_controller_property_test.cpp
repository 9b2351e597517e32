/*
 * Checks how named properties are read and written through the controller. Reads are answered from
 * stored values, seeded at the start or set later, and go to the engine for names the store does
 * not hold; track ids and nodes such as the track list come from the engine even after a set.
 * Writes check the value's type or convert text, then pass the result on, with engine->calls
 * recording what arrived and in what order. The closing tests cover privacy mode, startup
 * preferences and the table of properties that key bindings may name.
 */
#include <gmock/gmock.h>

#include "key-bindings/key_binding_data_loader.h"
#include "player/playback_property_table.h"
#include "player/testing/playback_controller_test_support.h"

namespace mirl::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The engine is given values that differ from the seeds, so an answer of false for pause or 100
// for volume proves the seed was used: the engine's 0.3 would have read as 30.
TEST_F(PlaybackControllerTest, SeededValuesAnswerWithoutTheEngine) {
    engine->paused = true;
    engine->volumeValue = 0.3f;
    EXPECT_FALSE(controller->getFlag("pause"));
    EXPECT_DOUBLE_EQ(controller->getDouble("volume"), 100.0);
    EXPECT_DOUBLE_EQ(controller->getDouble("speed"), 1.0);
    EXPECT_TRUE(controller->getFlag("save-position-on-quit"));
    EXPECT_TRUE(controller->getFlag("resume-playback"));
    EXPECT_FALSE(controller->getFlag("fullscreen"));
    EXPECT_FALSE(controller->getFlag("ontop"));
    EXPECT_EQ(controller->activeRenderBackend(), "avplayer");
    EXPECT_EQ(controller->subsystem().rawValue, "avp0");
}

TEST_F(PlaybackControllerTest, TrackIdsAreAlwaysTheEnginesOwn) {
    // The engine changes them by itself (a new media, a subtitle file found
    // for it): a value set earlier never hides what it plays.
    engine->vid = 1;
    engine->aid = 2;
    engine->sid = 7;
    engine->secondSid = 0;
    // The set is forwarded as selectTrack(3,sid), yet the read below returns the engine's 7. The
    // stored 3 must not win.
    controller->setInt("sid", 3, Level::debug);
    controller->setInt("aid", 3, Level::debug);
    EXPECT_EQ(controller->getInt("vid"), 1);
    EXPECT_EQ(controller->getInt("aid"), 2);
    EXPECT_EQ(controller->getInt("sid"), 7);
    EXPECT_EQ(controller->getInt("secondary-sid"), 0);
    EXPECT_THAT(engine->calls, Contains("selectTrack(3,sid)"));
}

// None of these names has been set beforehand, which is why the engine's values show through.
// Unknown names give a neutral answer and no error: 0, false or nullopt, depending on the getter.
TEST_F(PlaybackControllerTest, EngineAnswersWhatTheStoreDoesNotHold) {
    engine->width = 1920;
    engine->height = 1080;
    engine->secondSid = 3;
    engine->bufferingState = 55;
    engine->cacheTime = 12;
    engine->durationValue = 100;
    engine->currentTimeValue = 30;
    engine->abA = 2;
    engine->abB = 4;
    engine->subPosValue = 90;
    engine->eof = true;
    engine->idle = false;
    engine->pausedForCacheValue = true;
    engine->muted = true;
    engine->loopFileValue = "inf";
    engine->currentPathValue = "https://media.example/show/episode.m3u8";

    EXPECT_EQ(controller->getInt("dwidth"), 1920);
    EXPECT_EQ(controller->getInt("height"), 1080);
    EXPECT_EQ(controller->getInt("secondary-sid"), 3);
    EXPECT_EQ(controller->getInt("cache-buffering-state"), 55);
    EXPECT_EQ(controller->getInt("demuxer-cache-time"), 12);
    EXPECT_EQ(controller->getInt("unknown"), 0);
    EXPECT_DOUBLE_EQ(controller->getDouble("duration/full"), 100);
    EXPECT_DOUBLE_EQ(controller->getDouble("playback-time"), 30);
    // Duration minus current time: 100 - 30 = 70.
    EXPECT_DOUBLE_EQ(controller->getDouble("playtime-remaining"), 70);
    EXPECT_DOUBLE_EQ(controller->getDouble("ab-loop-b"), 4);
    EXPECT_DOUBLE_EQ(controller->getDouble("sub-pos"), 90);
    EXPECT_DOUBLE_EQ(controller->getDouble("window-scale"), 1);
    EXPECT_DOUBLE_EQ(controller->getDouble("audio-delay"), 0);
    EXPECT_DOUBLE_EQ(controller->getDouble("unknown"), 0);
    EXPECT_TRUE(controller->getFlag("eof-reached"));
    EXPECT_FALSE(controller->getFlag("idle-active"));
    EXPECT_TRUE(controller->getFlag("paused-for-cache"));
    EXPECT_TRUE(controller->getFlag("mute"));
    EXPECT_FALSE(controller->getFlag("deinterlace"));
    EXPECT_FALSE(controller->getFlag("unknown"));
    EXPECT_EQ(controller->getString("stream-open-filename"),
              "https://media.example/show/episode.m3u8");
    // With no forced title, the last part of the path serves as the title.
    EXPECT_EQ(controller->getString("media-title"), "episode.m3u8");
    EXPECT_EQ(controller->getString("current-ao"), "auto");
    EXPECT_EQ(controller->getString("loop-file"), "inf");
    EXPECT_EQ(controller->getString("playback-configuration"), "AVPlayerEngine (AVFoundation)");
    EXPECT_EQ(controller->getString("unknown"), std::nullopt);

    // The position is now past the duration of 100. The difference of -30 is held at 0, so a
    // remaining time is not negative.
    engine->currentTimeValue = 130;
    EXPECT_DOUBLE_EQ(controller->getDouble("time-remaining"), 0);
    // Without a path there is nothing to derive a title from, so both reads give nullopt instead
    // of empty text.
    engine->currentPathValue.reset();
    EXPECT_EQ(controller->getString("media-title"), std::nullopt);
    EXPECT_EQ(controller->getString("path"), std::nullopt);
}

// The expected list is exact, so a set with no entry there is one the engine did not receive.
// Volume is scaled from 0-100 to 0-1, so 50 arrives as 0.5.
TEST_F(PlaybackControllerTest, SettersApplyOnlyValuesOfTheExpectedType) {
    controller->setFlag("mute", true, Level::debug);
    controller->setDouble("volume", 50, Level::debug);
    // Volume accepts a whole number as well as a double, giving setVolume(0.25).
    controller->setInt("volume", 25, Level::debug);
    controller->setDouble("speed", 1.5, Level::debug);
    // Speed accepts a double but not an int, so this leaves no second setRate in the list.
    controller->setInt("speed", 2, Level::debug);
    controller->setDouble("ab-loop-a", 3, Level::debug);
    controller->setDouble("ab-loop-b", 9, Level::debug);
    controller->setDouble("secondary-sub-delay", -1, Level::debug);
    controller->setDouble("secondary-sub-pos", 80, Level::debug);
    controller->setInt("secondary-sub-pos", 20, Level::debug);  // whole, as the player gives it
    controller->setInt("vid", 2, Level::debug);
    controller->setInt("secondary-sid", 5, Level::debug);
    // A track id must come as an int. This double selects no track, though it is stored and can be
    // read back below.
    controller->setDouble("aid", 3, Level::debug);
    controller->setFlag("secondary-sub-visibility", false, Level::debug);
    controller->setString("force-media-title", "My Title", Level::debug);
    EXPECT_THAT(engine->calls,
                ElementsAre("setMuted(true)", "setVolume(0.5)", "setVolume(0.25)", "setRate(1.5)",
                            "setABLoopA(3.0)", "setABLoopB(9.0)", "setSubDelay(-1.0,secondary)",
                            "setSubPos(80.0,secondary)", "setSubPos(20.0,secondary)",
                            "selectTrack(2,vid)", "selectTrack(5,secondSub)",
                            "setSecondSubVisible(false)", "setForcedTitle(My Title)"));
    EXPECT_EQ(controller->getString("media-title"), "My Title");
    // A set replaces the earlier value whatever its type.
    EXPECT_EQ(controller->getInt("aid"), engine->aid);
    // getInt passes over the store for a track id and asks the engine, while getDouble returns the
    // stored 3.
    EXPECT_DOUBLE_EQ(controller->getDouble("aid"), 3);
}

// Text for a flag, a number or a track id (a launch option, a link's) is
// converted and applied; text that is no such value is refused and changes
// nothing. Text properties and names the engine does not know take any text.
TEST_F(PlaybackControllerTest, TextForAFlagOrANumberIsConverted) {
    struct Case {
        std::string name, text;
        // 0 when the text was accepted, -1 when it was refused.
        std::int32_t status;
        std::vector<std::string> calls;
    };
    // Accepted numbers are clamped, not refused: volume 250 becomes 100 and arrives as 1.0, and
    // sub-scale 50 arrives as 10. A negative speed is refused outright. For a track id, "no" means
    // 0. Pausing also tells the engine about the next item, before the current one. The last two
    // rows are stored with no engine call.
    const Case cases[] = {
        {"volume", "50", 0, {"setVolume(0.5)"}},
        {"volume", "250", 0, {"setVolume(1.0)"}},
        {"speed", "1.5", 0, {"setRate(1.5)"}},
        {"pause", "yes", 0, {"setNextItemPaused(true)", "setPaused(true)"}},
        {"mute", "yes", 0, {"setMuted(true)"}},
        {"sid", "4", 0, {"selectTrack(4,sid)"}},
        {"sid", "no", 0, {"selectTrack(0,sid)"}},
        {"sub-scale", "50", 0, {"setSubScale(10.0)", "refreshExternalSubtitleOverlay"}},
        {"volume", "abc", -1, {}},
        {"speed", "-1", -1, {}},
        {"pause", "on", -1, {}},
        {"sid", "first", -1, {}},
        {"referrer", "abc", 0, {"setReferrer(abc)"}},
        {"keep-open", "abc", 0, {}},
        {"no-such-property", "abc", 0, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name + "=" + row.text);
        // Rows share one controller, so the calls are cleared to compare each row with its own
        // list. Stored values do carry over from row to row, and the checks after the loop depend
        // on that.
        engine->calls.clear();
        EXPECT_EQ(controller->setString(row.name, row.text, Level::debug), row.status);
        EXPECT_THAT(engine->calls, ElementsAreArray(row.calls));
    }
    // Refused text changes nothing that was there.
    EXPECT_DOUBLE_EQ(controller->getDouble("volume"), 100);
    // The refusal is logged as a warning that names the property and quotes the text.
    EXPECT_TRUE(logged("[w] Refused to set volume: \"abc\" is not a number"));
    EXPECT_EQ(controller->getString("keep-open"), "abc");
    EXPECT_EQ(controller->getString("no-such-property"), "abc");
}

// The engine's range is 0.1 to 10, so 50 arrives as 10.0 and 0.01 as 0.1. The store keeps the
// value as given, which is why 0.01 reads back. Both sets also refresh the external subtitle
// overlay, after the scale is applied.
TEST_F(PlaybackControllerTest, SubScaleIsClampedForTheEngineOnly) {
    controller->setDouble("sub-scale", 50, Level::debug);
    controller->setDouble("sub-scale", 0.01, Level::debug);
    EXPECT_THAT(engine->calls, ElementsAre("setSubScale(10.0)", "refreshExternalSubtitleOverlay",
                                           "setSubScale(0.1)", "refreshExternalSubtitleOverlay"));
    EXPECT_DOUBLE_EQ(controller->getDouble("sub-scale"), 0.01);
}

TEST_F(PlaybackControllerTest, RequestDetailsReachTheEngine) {
    controller->setString("referrer", "https://site.example/page?id=1", Level::debug);
    controller->setString("referrer", "", Level::debug);
    controller->setString("user-agent", "Agent/1", Level::debug);
    // The line is split at the colon into a name and a value, and Origin is passed on. The Cookie
    // line that follows produces no engine call.
    controller->setString("http-header-fields", "Origin: https://site.example", Level::debug);
    controller->setString("http-header-fields", "Cookie: a=b", Level::debug);
    // A referrer that is not text clears the one in use, hence the final setReferrer(none).
    controller->setInt("referrer", 3, Level::debug);
    EXPECT_THAT(engine->calls,
                ElementsAre("setReferrer(https://site.example/page?id=1)", "setReferrer(none)",
                            "setUserAgent(Agent/1)", "setHTTPHeader(Origin,https://site.example)",
                            "setReferrer(none)"));
    // Referrers, user agents and header values can carry private details, so none of these
    // fragments may turn up in the log, even at debug level.
    EXPECT_FALSE(logged("page"));
    EXPECT_FALSE(logged("id=1"));
    EXPECT_FALSE(logged("Agent/1"));
    EXPECT_FALSE(logged("a=b"));
}

// The device reads "auto" before anything is set. A device is named by text, so the int set in
// between must not reach the engine.
TEST_F(PlaybackControllerTest, TheChosenAudioDeviceReachesTheEngineAndReadsBack) {
    EXPECT_EQ(controller->getString("audio-device"), "auto");
    controller->setString("audio-device", "pulse/usb", Level::debug);
    controller->setInt("audio-device", 3, Level::debug);
    EXPECT_THAT(engine->calls, ElementsAre("setAudioDevice(pulse/usb)"));
    controller->setString("audio-device", "auto", Level::debug);
    EXPECT_EQ(controller->getString("audio-device"), "auto");
}

TEST_F(PlaybackControllerTest, SpeedZeroPausesAndKeepsTheRate) {
    controller->setDouble("speed", 1.5, Level::debug);
    // Runs the queued work of the first set and then clears both records, so the checks below see
    // the effects of speed 0 alone.
    drain();
    engine->calls.clear();
    player.calls.clear();
    // A rate of zero is turned into a pause and is not stored. Speed still reads 1.5, which is the
    // rate the engine has again after pause is lifted.
    controller->setDouble("speed", 0, Level::debug);
    EXPECT_THAT(engine->calls, ElementsAre("setPaused(true)"));
    EXPECT_TRUE(controller->getFlag("pause"));
    EXPECT_DOUBLE_EQ(controller->getDouble("speed"), 1.5);
    drain();
    EXPECT_THAT(player.calls, ElementsAre("pauseChanged(true)"));
    controller->setFlag("pause", false, Level::debug);
    EXPECT_EQ(engine->playbackRateValue, 1.5f);
}

// A node is a std::any, and any_cast matches the exact stored type. The pointer form gives null on
// a mismatch, so the test fails cleanly instead of throwing.
TEST_F(PlaybackControllerTest, NodesComeFromTheEngine) {
    engine->tracks = {TrackEntry{{"id", std::int64_t{1}}, {"type", std::string("video")}}};
    // Stored text under the same name must not replace the engine's list; if it did, the cast
    // below would give null.
    controller->setString("track-list", "stored", Level::debug);
    const auto node = controller->getNode("track-list");
    const auto* tracks = std::any_cast<std::vector<TrackEntry>>(&node);
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->size(), 1u);
    const auto devices = controller->getNode("audio-device-list");
    using DeviceList = std::vector<std::map<std::string, std::any>>;
    ASSERT_NE(std::any_cast<DeviceList>(&devices), nullptr);
    EXPECT_TRUE(controller->getNode("demuxer-cache-state").has_value());
    // A name without a value gives an empty std::any, not an error.
    EXPECT_FALSE(controller->getNode("never-set").has_value());
    EXPECT_EQ(std::any_cast<bool>(controller->getNode("ontop")), false);
}

// The count is "inf" at state 2 and "0" at state 1, so a loop with one point set does not count as
// looping.
TEST_F(PlaybackControllerTest, AbLoopCountNeedsBothPoints) {
    engine->abState = 1;
    EXPECT_EQ(controller->getString("ab-loop-count"), "0");
    engine->abState = 2;
    EXPECT_EQ(controller->getString("ab-loop-count"), "inf");
    controller->setString("force-media-title", "", Level::debug);
    engine->currentPathValue = "/media/clip.mp4";
    EXPECT_EQ(controller->getString("media-title"), "clip.mp4");
}

// The two switches start out different, save-position on and resume off, so the test can tell
// restoring the earlier values from simply turning both on.
TEST_F(PlaybackControllerTest, PrivacyModeSavesAndRestoresTheResumeSwitches) {
    controller->setString("resume-playback", "no", Level::debug);
    controller->setPrivacyModeEnabled(true);
    // Enabling twice must not save again. A second save would record both switches as off, and
    // save-position-on-quit would stay off after privacy mode ends.
    controller->setPrivacyModeEnabled(true);
    EXPECT_FALSE(controller->getFlag("save-position-on-quit"));
    EXPECT_FALSE(controller->getFlag("resume-playback"));
    controller->setPrivacyModeEnabled(false);
    EXPECT_TRUE(controller->getFlag("save-position-on-quit"));
    EXPECT_FALSE(controller->getFlag("resume-playback"));
    lines.clear();
    // Privacy mode is already off, so this has nothing to restore and must not write a log line.
    controller->setPrivacyModeEnabled(false);
    EXPECT_THAT(lines, IsEmpty());
}

// Startup turns preferences into ordinary property sets: a soft volume of 70 is logged as 70.0 and
// reaches the engine as 0.7. Volume goes first, then the subtitle position, then the user agent.
TEST_F(PlaybackControllerTest, PlaybackInitAppliesThePreferences) {
    setPreference(Preference::Key::softVolume, std::int64_t{70});
    setPreference(Preference::Key::keepOpenOnFileEnd, false);
    setPreference(Preference::Key::userAgent, std::string("Agent/2"));
    setPreference(Preference::Key::incognitoMode, false);
    controller->playbackInit();
    // The subtitle position follows the pane's setting.
    EXPECT_THAT(engine->calls,
                ElementsAre("setVolume(0.7)", "setSubPos(100.0,primary)", "setUserAgent(Agent/2)"));
    EXPECT_EQ(controller->getString("keep-open"), "no");
    EXPECT_TRUE(controller->getFlag("resume-playback"));
    EXPECT_TRUE(logged("[v] Set property: volume=70.0"));
    EXPECT_TRUE(logged("[v] Applied user preferences to AVPlayerEngine"));
    EXPECT_TRUE(logged("[d] Initializing AVPlayerEngine"));

    // Once enabled, the initial volume takes precedence over the soft volume of 70 that is still
    // set, so the engine gets 0.4. Incognito mode now turns resume off as part of the same
    // startup.
    setPreference(Preference::Key::enableInitialVolume, true);
    setPreference(Preference::Key::initialVolume, std::int64_t{40});
    setPreference(Preference::Key::incognitoMode, true);
    // Clears the first startup's calls, as the second one repeats the subtitle position and the
    // user agent.
    engine->calls.clear();
    controller->playbackInit();
    EXPECT_THAT(engine->calls,
                ElementsAre("setVolume(0.4)", "setSubPos(100.0,primary)", "setUserAgent(Agent/2)"));
    EXPECT_FALSE(controller->getFlag("resume-playback"));
}

// The binding editor offers only what a binding's line can change, as the
// kind of value the editor asks for.
TEST(PlaybackPropertyTableTest, EveryPropertyTheBindingEditorOffersIsOneCommandsCanName) {
    using Offered = KeyBindingDataLoader::PropertyKind;
    using Kind = PlaybackPropertyTable::Kind;
    const auto offered = KeyBindingDataLoader::offeredProperties();
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_FALSE(offered.empty());
    for (const auto& property : offered) {
        const auto* row = PlaybackPropertyTable::find(property.name);
        // Must stop the test here, because the next statement reads through row.
        ASSERT_NE(row, nullptr) << property.name;
        // The editor knows three kinds. Whatever the table holds besides flag and text counts as a
        // number, so a new kind that is not numeric needs its own branch here.
        const Offered kind = row->kind == Kind::flag   ? Offered::flag
                             : row->kind == Kind::text ? Offered::text
                                                       : Offered::number;
        EXPECT_EQ(kind, property.kind) << property.name;
    }
}

}  // namespace
}  // namespace mirl::testing
