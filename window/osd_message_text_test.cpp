/*
 * Checks the message texts and accessories against their English wording, and the rendering of
 * time templates. Most kinds go through one table; separate tests cover what needs its own setup,
 * such as a changed maximum volume, a track or a message that yields nothing. Messages are built
 * with the OSDMessage factories and passed through the fixture's helper, which unwraps the
 * optional result.
 */
#include "window/osd_message_text.h"

#include <gtest/gtest.h>

#include <clocale>

#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

using Kind = OSDMessage::Kind;
using Status = PlaybackInfo::LoopStatus;

// Builds on the preferences fixture because the volume message reads the maximum volume
// preference.
class OSDMessageTextTest : public PreferencesTest {
  protected:
    // Unwraps a message that is expected to have a text. EXPECT_TRUE does not stop the test, so an
    // empty result is replaced by an empty pair; the caller's comparisons then run without reading
    // an empty optional.
    static std::pair<std::string, OSDType> shown(const OSDMessage& message) {
        auto result = OSDMessageText::message(message);
        EXPECT_TRUE(result);
        return result.value_or(std::pair<std::string, OSDType>{});
    }
};

TEST_F(OSDMessageTextTest, EveryKindHasItsTextAndAccessory) {
    // Spelled out here, not shared with the code under test, so that a change to the placeholders
    // makes the table fail.
    const std::string time = "{{position}} / {{duration}}";
    struct Case {
        OSDMessage message;
        std::string text;
        OSDType type;
    };
    // The rows include the edges as well as the plain wording. Volume 33.6 is rounded in the text
    // but not in the bar, and its 0.336 relies on a maximum volume of 100. Delays of -12, 25 and
    // 1234.5 seconds lie beyond the bar's 10 and stop at its ends, and 1.123456789 is cut to six
    // decimals by rounding.
    const Case cases[] = {
        {OSDMessage::fileStart("clip.mp4"), "clip.mp4", OSDType::textOnly()},
        {OSDMessage::custom("Hello"), "Hello", OSDType::textOnly()},
        {OSDMessage::volume(33.6), "Volume: 34", OSDType::progressBar(0.336)},
        {OSDMessage::speed(1.25), "Speed: 1.25x", OSDType::textOnly()},
        {OSDMessage::speed(2), "Speed: 2x", OSDType::textOnly()},
        {OSDMessage::aspect("Default"), "Aspect Ratio: Default", OSDType::textOnly()},
        {OSDMessage::aspect("default"), "Aspect Ratio: default", OSDType::textOnly()},
        {OSDMessage::audioDelay(0), "Audio Delay: No Delay", OSDType::progressBar(0.5)},
        {OSDMessage::audioDelay(-12), "Audio Delay: 12s Earlier", OSDType::progressBar(0)},
        {OSDMessage::subDelay(-0.5), "Subtitle Delay: 0.5s Earlier", OSDType::progressBar(0.475)},
        {OSDMessage::subDelay(1234.5), "Subtitle Delay: 1,234.5s Later", OSDType::progressBar(1)},
        {OSDMessage::secondSubDelay(25), "Secondary Subtitle Delay: 25s Later",
         OSDType::progressBar(1)},
        {OSDMessage::secondSubDelay(0), "Secondary Subtitle Delay: No Delay",
         OSDType::progressBar(0.5)},
        {OSDMessage::subScale(1.123456789), "Subtitle Scale: 1.123457x", OSDType::textOnly()},
        {OSDMessage::subPos(95), "Subtitle Position: 95", OSDType::progressBar(0.95)},
        {OSDMessage::secondSubPos(50), "Secondary Subtitle Position: 50",
         OSDType::progressBar(0.5)},
        {OSDMessage::abLoop(Status::cleared), "AB-Loop: Cleared", OSDType::textOnly()},
        {OSDMessage::abLoop(Status::aSet), "AB-Loop: A", OSDType::timeText(time)},
        {OSDMessage::abLoop(Status::bSet), "AB-Loop: B", OSDType::timeText(time)},
        {OSDMessage::abLoopUpdate(Status::bSet, 75), "AB-Loop: B",
         OSDType::timeText("01:15 / {{duration}}")},
        {OSDMessage::customWithDetail("Title", "Detail"), "Title", OSDType::detailText("Detail")},
        {OSDMessage::plain(Kind::pause), "Pause", OSDType::timeText(time)},
        {OSDMessage::plain(Kind::resume), "Resume", OSDType::timeText(time)},
        {OSDMessage::plain(Kind::subHidden), "Subtitles Hidden", OSDType::textOnly()},
        {OSDMessage::plain(Kind::subVisible), "Subtitles Visible", OSDType::textOnly()},
        {OSDMessage::plain(Kind::secondSubHidden), "Second Subtitles Hidden", OSDType::textOnly()},
        {OSDMessage::plain(Kind::secondSubVisible), "Second Subtitles Visible",
         OSDType::textOnly()},
        {OSDMessage::plain(Kind::mute), "Mute", OSDType::textOnly()},
        {OSDMessage::plain(Kind::unMute), "Unmute", OSDType::textOnly()},
        {OSDMessage::plain(Kind::stop), "Stop", OSDType::textOnly()},
        {OSDMessage::plain(Kind::fileError), "Error reading file", OSDType::textOnly()},
        {OSDMessage::plain(Kind::networkError), "Network error", OSDType::textOnly()},
        {OSDMessage::plain(Kind::canceled), "Canceled", OSDType::textOnly()},
        {OSDMessage::plain(Kind::cannotConnect), "Cannot connect", OSDType::textOnly()},
        {OSDMessage::plain(Kind::timedOut), "Timed out", OSDType::textOnly()},
        {OSDMessage::plain(Kind::fileLoop), "Enable file looping", OSDType::textOnly()},
        {OSDMessage::plain(Kind::noLoop), "Disable loop", OSDType::textOnly()},
    };
    // The fields are compared one by one so that a failure shows which of them differs, with the
    // expected text naming the row.
    for (const Case& c : cases) {
        const auto [text, type] = shown(c.message);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(type.kind, c.type.kind) << c.text;
        EXPECT_EQ(type.text, c.type.text) << c.text;
        // Bar values come from divisions such as 9.5 / 20, so a tiny rounding difference is
        // allowed.
        EXPECT_NEAR(type.value, c.type.value, 1e-9) << c.text;
    }
}

TEST_F(OSDMessageTextTest, SeekShowsItsTextOverTheTimeline) {
    OSDMessage seek = OSDMessage::seek(0.25);
    // The factory is given only the fraction; the text is set by hand because message() passes a
    // seek's text through unchanged.
    seek.text = "00:01:00 / 00:04:00";
    const auto [text, type] = shown(seek);
    EXPECT_EQ(text, "00:01:00 / 00:04:00");
    EXPECT_EQ(type, OSDType::timelineBar(0.25));
}

TEST_F(OSDMessageTextTest, TheVolumeBarFollowsTheMaximumVolume) {
    // Raising the maximum to 200 makes 150 fill 150 / 200 = 0.75, which a double holds exactly, so
    // the check needs no tolerance.
    Preference::set(platform::defaults::Value(std::int64_t{200}), Preference::Key::maxVolume);
    EXPECT_EQ(shown(OSDMessage::volume(150)).second.value, 0.75);
}

TEST_F(OSDMessageTextTest, TracksAreNamedByTheirKind) {
    PlaybackTrack::Fields fields;
    fields.type = PlaybackTrack::TrackType::audio;
    fields.title = "Commentary";
    // The title is taken from readableTitle itself, so this checks the "Audio: " prefix and not
    // how titles are composed.
    EXPECT_EQ(shown(OSDMessage::track(PlaybackTrack(fields))).first,
              "Audio: " + PlaybackTrack(fields).readableTitle());
    // The second subtitle type has no word of its own: the text must start with the ordinary
    // subtitle word, and the error must also be logged.
    fields.type = PlaybackTrack::TrackType::secondSub;
    const auto [text, type] = shown(OSDMessage::track(PlaybackTrack(fields)));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check.
    EXPECT_EQ(text.rfind("Subtitle: ", 0), 0u);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "[mirl][e] Invalid subtitle track type: secondSub"),
        lines.end());
}

TEST_F(OSDMessageTextTest, ALoopUpdateWithoutAPointHasNoText) {
    // Calls message() directly, since shown() would report the expected empty result as a failure.
    EXPECT_FALSE(OSDMessageText::message(OSDMessage::abLoopUpdate(Status::cleared, 3)));
}

TEST_F(OSDMessageTextTest, TimeTemplatesShowUnknownTimesAsDashes) {
    // 65 seconds is 1 minute 5, and only the missing duration turns into dashes.
    EXPECT_EQ(OSDMessageText::renderTimeTemplate("{{position}} / {{duration}}", 65, std::nullopt),
              "01:05 / --:--:--");
    // A template that does not render is shown as written.
    EXPECT_EQ(OSDMessageText::renderTimeTemplate("{{position", 1, 2), "{{position");
}

}  // namespace
}  // namespace mirl
