/*
 * Turns an on-screen message into the words to show and the accessory beneath them, in the current
 * language. A single switch over the message kind picks the text, and small helpers handle the
 * kinds that share wording, such as delays, tracks and loop points. Time accessories leave here as
 * templates with placeholders; renderTimeTemplate fills them in a separate step, so the same
 * message can be rendered again as playback moves on. Nothing is kept between calls, but the
 * language strings and the maximum volume preference are read each time.
 */
#include "window/osd_message_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/double_extensions.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/video_time.h"
#include "platform/mustache/mustache_template.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

using Kind = OSDMessage::Kind;
using Result = std::pair<std::string, OSDType>;

// Both placeholders stay unfilled in the result of message(); renderTimeTemplate replaces them by
// these exact names.
const char* const kPositionAndDuration = "{{position}} / {{duration}}";

std::string text(const std::string& key, const std::string& english) {
    return Localization::string(key, english);
}

// The argument takes the place of %@ in the looked-up string: "Speed: %@x" with "1.25" gives
// "Speed: 1.25x".
std::string formatted(const std::string& key, const std::string& english,
                      const std::string& argument) {
    return Localization::format(text(key, english), {argument});
}

// 0 in the middle of -bound...bound.
double toPercent(double value, double bound) {
    // The value is shifted so that -bound becomes 0, then clipped to the bar's ends. With a bound
    // of 10, -0.5 gives 9.5 / 20 = 0.475, 25 gives 1 and -12 gives 0.
    return std::min(std::max(value + bound, 0.0), 2 * bound) / (2 * bound);
}

// The three delay messages differ only in their keys and English words.
Result delay(const std::string& keyPrefix, const std::string& title, double seconds) {
    // Zero has its own wording because it is neither later nor earlier; 0.5 is also what toPercent
    // gives for 0.
    if (seconds == 0) {
        return {text(keyPrefix + ".nodelay", title + ": No Delay"), OSDType::progressBar(0.5)};
    }
    // The sign is dropped here since the words Later and Earlier carry it; the bar below still
    // needs the signed value.
    const std::string magnitude = groupedStringUpTo6Decimals(std::fabs(seconds));
    const OSDType bar = OSDType::progressBar(toPercent(seconds, 10));
    if (seconds > 0)
        return {formatted(keyPrefix + ".later", title + ": %@s Later", magnitude), bar};
    return {formatted(keyPrefix + ".earlier", title + ": %@s Earlier", magnitude), bar};
}

// Names the kind of track in front of its title. A missing track counts as a subtitle, and
// secondSub is logged as an error but still gets the subtitle word, so the message is shown either
// way.
std::string trackKind(const std::optional<PlaybackTrack>& track) {
    const auto type = track ? track->type() : PlaybackTrack::TrackType::sub;
    switch (type) {
        case PlaybackTrack::TrackType::audio:
            return text("track.audio", "Audio");
        case PlaybackTrack::TrackType::video:
            return text("track.video", "Video");
        case PlaybackTrack::TrackType::secondSub:
            Logger::log("Invalid subtitle track type: secondSub", Logger::Level::error);
            break;
        case PlaybackTrack::TrackType::sub:
            break;
    }
    return text("track.sub", "Subtitle");
}

// Serves both loop kinds. With update false the position stays a placeholder; with update true the
// position is written in from message.value, so 75 gives "01:15 / {{duration}}" and only the
// duration is left to render.
std::optional<Result> loopMessage(const OSDMessage& message, bool update) {
    using Status = PlaybackInfo::LoopStatus;
    if (message.loopStatus == Status::cleared) {
        if (!update)
            return Result{text("osd.abloop.clear", "AB-Loop: Cleared"), OSDType::textOnly()};
        Logger::log(
            "Attempt to display invalid OSD message, type: .abLoopUpdate value: .cleared "
            "position " +
                VideoTime(message.value).stringRepresentationWithPrecision(0),
            Logger::Level::error);
        return std::nullopt;
    }
    // Cleared has already returned, so a status other than aSet is titled as point B.
    const std::string title = message.loopStatus == Status::aSet
                                  ? text("osd.abloop.a", "AB-Loop: A")
                                  : text("osd.abloop.b", "AB-Loop: B");
    const std::string time =
        update ? VideoTime(message.value).stringRepresentationWithPrecision(0) + " / {{duration}}"
               : std::string(kPositionAndDuration);
    return Result{title, OSDType::timeText(time)};
}

}  // namespace

std::string OSDMessageText::volumeText(double percent) {
    // "%.0f" rounds to a whole number, 33.6 to "34", and prints no decimal separator, so the C
    // locale cannot change the result.
    char number[64];
    std::snprintf(number, sizeof number, "%.0f", percent);
    return number;
}

// The switch has no default, which lets compilers warn when a new kind is added without a case.
// How message.value is read depends on the kind: a fraction for seek, seconds for delays, a
// percentage for volume and the subtitle positions.
std::optional<std::pair<std::string, OSDType>> OSDMessageText::message(const OSDMessage& message) {
    const double value = message.value;
    switch (message.kind) {
        case Kind::fileStart:
        case Kind::custom:
            return Result{message.text, OSDType::textOnly()};
        case Kind::seek:
            return Result{message.text, OSDType::timelineBar(value)};
        case Kind::volume: {
            const double maxVolume = Preference::doubleValue(Preference::Key::maxVolume);
            // The bar is relative to the maximum volume: 150 of 200 fills 0.75. A maximum of 0 or
            // less gives an empty bar instead of a division by zero.
            return Result{formatted("osd.volume", "Volume: %@", volumeText(value)),
                          OSDType::progressBar(maxVolume > 0 ? value / maxVolume : 0)};
        }
        case Kind::speed:
            return Result{formatted("osd.speed", "Speed: %@x", groupedStringUpTo6Decimals(value)),
                          OSDType::textOnly()};
        case Kind::aspect: {
            // Only the exact word "Default" is translated; other names, including "default", are
            // shown as they came.
            const std::string name = message.text == "Default"
                                         ? text("quicksetting.item_default", "Default")
                                         : message.text;
            return Result{formatted("osd.aspect", "Aspect Ratio: %@", name), OSDType::textOnly()};
        }
        case Kind::audioDelay:
            return delay("osd.audio_delay", "Audio Delay", value);
        case Kind::subDelay:
            return delay("osd.sub_delay", "Subtitle Delay", value);
        case Kind::secondSubDelay:
            return delay("osd.sub_second_delay", "Secondary Subtitle Delay", value);
        case Kind::subScale:
            return Result{formatted("osd.subtitle_scale", "Subtitle Scale: %@x",
                                    groupedStringUpTo6Decimals(value)),
                          OSDType::textOnly()};
        case Kind::secondSubPos:
            return Result{formatted("osd.sub_second_pos", "Secondary Subtitle Position: %@",
                                    groupedStringUpTo6Decimals(value)),
                          OSDType::progressBar(value / 100)};
        // The fraction is not clipped here, so a position above 100 gives more than 1;
        // OSDPanel::show clamps it before drawing.
        case Kind::subPos:
            return Result{formatted("osd.subtitle_pos", "Subtitle Position: %@",
                                    groupedStringUpTo6Decimals(value)),
                          OSDType::progressBar(value / 100)};
        case Kind::abLoop:
            return loopMessage(message, false);
        case Kind::abLoopUpdate:
            return loopMessage(message, true);
        case Kind::track: {
            // Without a track the title is empty and the text ends after the colon, as "Subtitle:
            // ".
            const std::string title = message.trackInfo ? message.trackInfo->readableTitle() : "";
            return Result{trackKind(message.trackInfo) + ": " + title, OSDType::textOnly()};
        }
        case Kind::customWithDetail:
            return Result{message.text, OSDType::detailText(message.detail)};
        case Kind::pause:
            return Result{text("osd.pause", "Pause"), OSDType::timeText(kPositionAndDuration)};
        case Kind::resume:
            return Result{text("osd.resume", "Resume"), OSDType::timeText(kPositionAndDuration)};
        case Kind::subHidden:
            return Result{text("osd.sub_hidden", "Subtitles Hidden"), OSDType::textOnly()};
        case Kind::subVisible:
            return Result{text("osd.sub_visible", "Subtitles Visible"), OSDType::textOnly()};
        case Kind::secondSubHidden:
            return Result{text("osd.sub_second_hidden", "Second Subtitles Hidden"),
                          OSDType::textOnly()};
        case Kind::secondSubVisible:
            return Result{text("osd.sub_second_visible", "Second Subtitles Visible"),
                          OSDType::textOnly()};
        case Kind::mute:
            return Result{text("osd.mute", "Mute"), OSDType::textOnly()};
        case Kind::unMute:
            return Result{text("osd.unmute", "Unmute"), OSDType::textOnly()};
        case Kind::stop:
            return Result{text("osd.stop", "Stop"), OSDType::textOnly()};
        case Kind::fileError:
            return Result{text("osd.file_error", "Error reading file"), OSDType::textOnly()};
        case Kind::networkError:
            return Result{text("osd.network_error", "Network error"), OSDType::textOnly()};
        case Kind::canceled:
            return Result{text("osd.canceled", "Canceled"), OSDType::textOnly()};
        case Kind::cannotConnect:
            return Result{text("osd.cannot_connect", "Cannot connect"), OSDType::textOnly()};
        case Kind::timedOut:
            return Result{text("osd.timed_out", "Timed out"), OSDType::textOnly()};
        case Kind::fileLoop:
            return Result{text("osd.file_loop", "Enable file looping"), OSDType::textOnly()};
        case Kind::noLoop:
            return Result{text("osd.no_loop", "Disable loop"), OSDType::textOnly()};
    }
    // Reached only by a kind that has no case above.
    return std::nullopt;
}

std::string OSDMessageText::renderTimeTemplate(const std::string& text,
                                               const std::optional<double>& position,
                                               const std::optional<double>& duration) {
    // An absent time becomes dashes, while 0 is a known time and is formatted like the others.
    auto timeText = [](const std::optional<double>& seconds) {
        return seconds ? VideoTime(*seconds).stringRepresentationWithPrecision(0)
                       : std::string("--:--:--");
    };
    const auto compiled = platform::mustache::MustacheTemplate::compile(text);
    // An unclosed tag such as "{{position" does not compile, and the text is then returned
    // unchanged.
    if (!compiled) return text;
    return compiled->render({{"position", timeText(position)}, {"duration", timeText(duration)}});
}

}  // namespace mirl
