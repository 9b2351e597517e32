/*
 * Builds one table that ties each property name to what happens with it: how a value reaches the
 * engine, what the player is told after a change, and how the current value is read back. Small
 * helpers make the rows, and a later step adds what some rows have beyond their kind. Lookups go
 * by name or alias, and the parsers turn command text into values, refusing text they can't use
 * whole. Subtitle style, "ontop" and the aspect override take their value from the context's
 * store, so it must be stored before their handler runs.
 */
#include "player/playback_property_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "engine/playback_engine.h"
#include "foundation/media_url.h"
#include "player/playback_player_core.h"
#include "player/subtitle_style_options.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

using Kind = PlaybackPropertyTable::Kind;
using Row = PlaybackPropertyTable::Row;

// Stands for "no limit" on that side: clamping against it changes nothing, and a row with it on
// either side doesn't count as bounded.
constexpr double infinity = std::numeric_limits<double>::infinity();

using Context = PlaybackPropertyContext;
using Value = PlaybackPropertyValue;
using Apply = std::function<void(Context&, const Value&)>;
using Report = std::function<void(Context&)>;

// The common start of the row helpers. Whatever a helper doesn't set afterwards keeps the default
// that Row gives it.
Row row(std::string name, Kind kind, std::vector<std::string> aliases = {}) {
    Row made;
    made.name = std::move(name);
    made.kind = kind;
    made.aliases = std::move(aliases);
    return made;
}

// Each kind's behaviour takes a value of its own type; a value of another
// type reaches nothing.
Row flag(std::string name, std::function<void(Context&, bool)> apply = {}, Report report = {}) {
    Row made = row(std::move(name), Kind::flag);
    // Without this check an empty function would be wrapped in one that looks set, and calling it
    // would throw std::bad_function_call. "ontop" passes nullptr and so ends up with no apply at
    // all.
    if (apply) {
        made.apply = [apply = std::move(apply)](Context& context, const Value& value) {
            // No conversion happens here: the text "yes" is not a bool and is dropped, so a
            // command's text has to be parsed before it gets this far.
            if (const auto* flag = std::get_if<bool>(&value)) apply(context, *flag);
        };
    }
    made.report = std::move(report);
    return made;
}

// `wholeToo`: the player's own setters give a whole number (the volume and
// position sliders), where commands and settings give any number.
Row number(std::string name, double minimum = -infinity, double maximum = infinity,
           std::function<void(Context&, double)> apply = {}, Report report = {},
           bool wholeToo = false) {
    Row made = row(std::move(name), Kind::number);
    // The limits are only recorded. The apply below passes the number on as it comes, so a caller
    // that wants it in range has to use clamped() first.
    made.minimum = minimum;
    made.maximum = maximum;
    if (apply) {
        made.apply = [apply = std::move(apply), wholeToo](Context& context, const Value& value) {
            // A double always passes. A whole number passes only with wholeToo: 50 as an integer
            // reaches "volume" as 50.0, while an integer 2 for "speed" is dropped without a word.
            if (const auto* number = std::get_if<double>(&value)) {
                apply(context, *number);
            } else if (const auto* whole = std::get_if<std::int64_t>(&value); whole && wholeToo) {
                apply(context, static_cast<double>(*whole));
            }
        };
    }
    made.report = std::move(report);
    return made;
}

// A track row gets no apply of its own. The two type names can differ: "secondary-sid" is a "sub"
// track, but its engine type is "secondSub", which keeps it apart from "sid".
Row track(std::string name, std::vector<std::string> aliases, std::string type,
          std::string engineType, Report report) {
    Row made = row(std::move(name), Kind::trackId, std::move(aliases));
    made.trackType = std::move(type);
    made.engineTrackType = std::move(engineType);
    made.report = std::move(report);
    return made;
}

Row text(std::string name, std::vector<std::string> aliases = {},
         std::vector<std::string> cycle = {},
         std::function<void(Context&, const std::string&)> apply = {}, Report report = {}) {
    Row made = row(std::move(name), Kind::text, std::move(aliases));
    // The texts a cycle steps through, in this order. An empty list means the row names no such
    // values.
    made.cycle = std::move(cycle);
    if (apply) {
        made.apply = [apply = std::move(apply)](Context& context, const Value& value) {
            if (const auto* text = std::get_if<std::string>(&value)) apply(context, *text);
        };
    }
    made.report = std::move(report);
    return made;
}

// A text that reaches the engine as none when it is empty or not a text.
Row optionalText(std::string name, void (*apply)(Context&, std::optional<std::string>)) {
    Row made = row(std::move(name), Kind::text);
    // Unlike text(), this calls apply for a value of any type. An empty text therefore clears the
    // engine's setting instead of being ignored or stored as an empty one.
    made.apply = [apply](Context& context, const Value& value) {
        const auto* text = std::get_if<std::string>(&value);
        apply(context, text && !text->empty() ? std::optional(*text) : std::nullopt);
    };
    return made;
}

// The title the engine shows instead of the media's own: any text, the
// empty one too; none for a value that is not a text.
Row forcedTitle() {
    Row made = row("force-media-title", Kind::text);
    made.apply = [](Context& context, const Value& value) {
        const auto* text = std::get_if<std::string>(&value);
        // An empty text is handed over as a text here, not as none. The "media-title" row treats
        // an empty title differently and falls back to the media's name.
        context.engine.setForcedTitle(text ? std::optional(*text) : std::nullopt);
    };
    return made;
}

// A property only the engine announces, with what the player is told.
Row told(std::string name, std::vector<std::string> aliases, Report report) {
    Row made = row(std::move(name), Kind::text, std::move(aliases));
    // With commands off, find() hides the row while lookup() still returns it, so announcements
    // from the engine can be matched to a name that no command may set.
    made.commands = false;
    made.report = std::move(report);
    return made;
}

Kind styleKind(SubtitleStyleOptions::Kind kind) {
    // There is no default case, so a compiler that checks enum switches can point out a new kind
    // that isn't handled here. The return after the switch covers a value outside the enumerators.
    switch (kind) {
        case SubtitleStyleOptions::Kind::text:
            return Kind::text;
        case SubtitleStyleOptions::Kind::number:
            return Kind::number;
        case SubtitleStyleOptions::Kind::flag:
            return Kind::flag;
    }
    return Kind::text;
}

using Read = std::function<std::optional<Value>(const Context&)>;

// Takes the finished row by value and hands it back, so it can be wrapped around any of the other
// helpers inside the table's initialiser list.
Row reading(Row made, Read read) {
    made.read = std::move(read);
    return made;
}

// A property the player only reads from the engine (and may be told of).
Row engineValue(std::string name, std::vector<std::string> aliases, Read read, Report report = {}) {
    Row made = row(std::move(name), Kind::text, std::move(aliases));
    made.commands = false;
    made.read = std::move(read);
    made.report = std::move(report);
    return made;
}

Row withNode(Row made, std::function<std::any(const PlaybackEngine&)> node) {
    // Serves lists and other structures that are returned as std::any. Whoever unpacks one must
    // ask for exactly the type the engine call returned, or the any_cast fails.
    made.node = std::move(node);
    return made;
}

// A flag as the store keeps it: a flag, or a text that is "yes".
bool storedFlag(const PlaybackPropertyStore& store, const std::string& name) {
    // A name that was never set, or that holds a number, counts as off.
    const auto found = store.find(name);
    if (found == store.end()) return false;
    if (const auto* flag = std::get_if<bool>(&found->second)) return *flag;
    if (const auto* text = std::get_if<std::string>(&found->second)) return *text == "yes";
    return false;
}

}  // namespace

// Both sides must be finite: "sub-pos" with 0 to 100 is bounded, "volume" with 0 to infinity is
// not.
bool Row::isBounded() const { return std::isfinite(minimum) && std::isfinite(maximum); }

// The minimum must not be above the maximum, as std::clamp requires. For "speed", 0.001 becomes
// 0.01 and 250 becomes 100. A dynamicMaximum is not looked at here, so 500 for "volume" comes back
// as 500.
double Row::clamped(double value) const { return std::clamp(value, minimum, maximum); }

const std::vector<Row>& PlaybackPropertyTable::rows() {
    using Sync = PlaybackSyncUIOption;
    using OSD = PlaybackOSDMessage;
    using Maybe = std::optional<Value>;
    // Built once, on the first call, and constant from then on, so pointers to rows stay valid.
    // The builder must not call rows(), lookup() or find(), because entering a static's
    // initialiser again while it runs is undefined behaviour. That is why it searches `made`
    // itself.
    static const std::vector<Row> table = [] {
        std::vector<Row> made = {
            reading(flag(
                        "pause", [](Context& c, bool v) { c.engine.setPaused(v); },
                        [](Context& c) { c.player.pauseChanged(c.engine.isPausedFlag()); }),
                    [](const Context& c) -> Maybe { return c.engine.isPausedFlag(); }),
            reading(flag(
                        "mute", [](Context& c, bool v) { c.engine.setMuted(v); },
                        [](Context& c) {
                            c.player.syncUI(Sync::volume);
                            // The state comes from the engine and not from the value last set, so
                            // the player also learns the right one when the engine changed it by
                            // itself.
                            c.player.setMuted(c.engine.isMuted());
                            c.player.sendOSD(
                                {c.engine.isMuted() ? OSD::Kind::mute : OSD::Kind::unMute, {}});
                        }),
                    [](const Context& c) -> Maybe { return c.engine.isMuted(); }),
            flag("fullscreen",
                 [](Context& c, bool) {
                     // The wanted value is not passed on, so the player has to work out the new
                     // state itself. The deferred function captures nothing and gets the player as
                     // its argument, so it doesn't depend on this context still being there.
                     c.later([](PlaybackPlayerCore& player) { player.fullscreenChanged(); });
                 }),
            flag("ontop", nullptr,
                 [](Context& c) { c.player.ontopChanged(storedFlag(c.store, "ontop")); }),
            reading(
                flag(
                    "sub-visibility", [](Context& c, bool v) { c.engine.setSubVisibility(v); },
                    [](Context& c) { c.player.subVisibilityChanged(c.engine.subVisible(), true); }),
                [](const Context& c) -> Maybe { return c.engine.subVisible(); }),
            reading(flag(
                        "secondary-sub-visibility",
                        [](Context& c, bool v) { c.engine.setSecondSubVisible(v); },
                        [](Context& c) {
                            // The false marks the secondary subtitle. Both visibility rows report
                            // through the same player method, and this argument is all that tells
                            // them apart.
                            c.player.subVisibilityChanged(c.engine.secondSubVisible(), false);
                        }),
                    [](const Context& c) -> Maybe { return c.engine.secondSubVisible(); }),
            // The engine plays no slower than this; the volume's top is the
            // maxVolume preference.
            reading(number(
                        "speed", 0.01, 100,
                        [](Context& c, double v) { c.engine.setRate(static_cast<float>(v)); },
                        [](Context& c) { c.player.speedChanged(c.engine.playbackRate()); }),
                    [](const Context& c) -> Maybe {
                        // The speed goes into the engine as a float, so 1.1 may read back as about
                        // 1.10000002. Compare it with a tolerance, not for equality.
                        return static_cast<double>(c.engine.playbackRate());
                    }),
            reading(
                number(
                    "volume", 0, infinity,
                    [](Context& c, double v) { c.engine.setVolume(static_cast<float>(v / 100)); },
                    [](Context& c) {
                        // The engine's volume is a fraction and the player's a percentage: 130 is
                        // set as 1.3 and reported as about 130 again. Apply, report and read must
                        // all keep to this factor of 100.
                        const double percent = static_cast<double>(c.engine.volume()) * 100;
                        c.player.setVolume(percent);
                        c.player.syncUI(Sync::volume);
                        c.player.sendOSD({OSD::Kind::volume, {}, percent});
                    },
                    true),
                [](const Context& c) -> Maybe {
                    return static_cast<double>(c.engine.volume()) * 100;
                }),
            reading(number(
                        "audio-delay", -infinity, infinity,
                        [](Context& c, double v) { c.engine.setAudioDelay(v); },
                        [](Context& c) { c.player.audioDelayChanged(c.engine.audioDelay()); }),
                    [](const Context& c) -> Maybe { return c.engine.audioDelay(); }),
            reading(number(
                        "sub-delay", -infinity, infinity,
                        [](Context& c, double v) { c.engine.setSubDelay(v, true); },
                        [](Context& c) { c.player.subDelayChanged(c.engine.subDelay()); }),
                    [](const Context& c) -> Maybe { return c.engine.subDelay(); }),
            reading(number(
                        "secondary-sub-delay", -infinity, infinity,
                        [](Context& c, double v) { c.engine.setSubDelay(v, false); },
                        [](Context& c) {
                            c.player.secondarySubDelayChanged(c.engine.secondarySubDelay());
                        }),
                    [](const Context& c) -> Maybe { return c.engine.secondarySubDelay(); }),
            // From the top (0) to the bottom (100) of the picture.
            reading(
                number(
                    "sub-pos", 0, 100, [](Context& c, double v) { c.engine.setSubPos(v, true); },
                    [](Context& c) { c.player.subPosChanged(c.engine.subPos()); }, true),
                [](const Context& c) -> Maybe { return c.engine.subPos(); }),
            reading(
                number(
                    "secondary-sub-pos", 0, 100,
                    [](Context& c, double v) { c.engine.setSubPos(v, false); },
                    [](Context& c) { c.player.secondarySubPosChanged(c.engine.secondarySubPos()); },
                    true),
                [](const Context& c) -> Maybe { return c.engine.secondarySubPos(); }),
            reading(number(
                        "sub-scale", 0.1, 10,
                        [](Context& c, double v) {
                            // This row limits the value itself, so a caller that skipped clamped()
                            // can't get past the range: 25 becomes 10, and 0 becomes 0.1. The
                            // numbers repeat the row's own limits and have to change together with
                            // them.
                            c.engine.setSubScale(std::clamp(v, 0.1, 10.0));
                            // Comes after the new scale is set, so that the overlay is refreshed
                            // with that scale and not the one before.
                            c.engine.refreshExternalSubtitleOverlay(std::nullopt);
                        },
                        [](Context& c) { c.player.subScaleChanged(c.engine.subScale()); }),
                    [](const Context& c) -> Maybe { return c.engine.subScale(); }),
            reading(
                number(
                    "ab-loop-a", 0, infinity, [](Context& c, double v) { c.engine.setABLoopA(v); },
                    [](Context& c) { c.player.syncAbLoop(); }),
                [](const Context& c) -> Maybe { return c.engine.abLoopA(); }),
            reading(
                number(
                    "ab-loop-b", 0, infinity, [](Context& c, double v) { c.engine.setABLoopB(v); },
                    [](Context& c) { c.player.syncAbLoop(); }),
                [](const Context& c) -> Maybe { return c.engine.abLoopB(); }),
            // Where each file starts, in seconds; it takes the place of a
            // saved position.
            number("start", 0),
            // The tracks are those the engine plays: it changes them by
            // itself (a new media, a subtitle file found for it).
            reading(
                track("vid", {"video"}, "video", "vid", [](Context& c) { c.player.vidChanged(); }),
                [](const Context& c) -> Maybe { return c.engine.selectedVid(); }),
            reading(
                track("aid", {"audio"}, "audio", "aid", [](Context& c) { c.player.aidChanged(); }),
                [](const Context& c) -> Maybe { return c.engine.selectedAid(); }),
            reading(track("sid", {"sub"}, "sub", "sid", [](Context& c) { c.player.sidChanged(); }),
                    [](const Context& c) -> Maybe { return c.engine.selectedSid(); }),
            reading(track("secondary-sid", {}, "sub", "secondSub",
                          [](Context& c) { c.player.secondarySidChanged(); }),
                    [](const Context& c) -> Maybe { return c.engine.selectedSecondSid(); }),
            reading(text(
                        "loop-file", {"loop"}, {"no", "inf"},
                        [](Context& c, const std::string& v) { c.engine.setLoopFile(v); },
                        [](Context& c) { c.player.loopFileChanged(); }),
                    [](const Context& c) -> Maybe { return c.engine.loopFile(); }),
            text("keep-open", {}, {"no", "yes"}),
            forcedTitle(),
            optionalText("referrer",
                         [](Context& c, std::optional<std::string> v) {
                             c.engine.setReferrer(std::move(v));
                         }),
            optionalText("user-agent",
                         [](Context& c, std::optional<std::string> v) {
                             c.engine.setUserAgent(std::move(v));
                         }),
            text("http-header-fields", {}, {},
                 [](Context& c, const std::string& v) {
                     // Only a text that begins with exactly this prefix, capitals and space
                     // included, has an effect, and all that follows it becomes the header's
                     // value. "Origin: abc" sets "abc"; a text that starts with another header
                     // sets nothing.
                     static const std::string origin = "Origin: ";
                     if (v.starts_with(origin))
                         c.engine.setHTTPHeader("Origin", v.substr(origin.size()));
                 }),
            reading(text("audio-device", {}, {},
                         [](Context& c, const std::string& v) { c.engine.setAudioDevice(v); }),
                    [](const Context&) -> Maybe { return std::string("auto"); }),
            // "16:9", "2.35:1", or "-1" for the video's own shape.
            text(
                "video-aspect-override", {}, {},
                [](Context& c, const std::string& v) {
                    // 0 stands for the video's own shape. "16:9" gives about 1.78, while "-1" is
                    // not a positive number, so parseAspect returns none and 0 is set. Text that
                    // can't be read ends the same way.
                    c.engine.setVideoAspectOverride(parseAspect(v).value_or(0));
                },
                [](Context& c) {
                    // The engine was given only a ratio, which can't be turned back into "16:9",
                    // so the text comes from the store. A missing value, or one that isn't a text,
                    // is reported as "-1".
                    const auto found = c.store.find("video-aspect-override");
                    const auto* aspect =
                        found == c.store.end() ? nullptr : std::get_if<std::string>(&found->second);
                    c.player.videoAspectChanged(aspect ? *aspect : "-1");
                }),
            // A subtitle file's text encoding ("auto" detects it).
            text("sub-codepage", {}, {},
                 [](Context& c, const std::string& v) { c.engine.setSubtitleEncoding(v); }),
            text("save-position-on-quit", {}, {"no", "yes"}),
            text("resume-playback", {}, {"no", "yes"}),
        };
        // What some of the rows above are beyond their kind.
        const auto at = [&made](std::string_view name) -> Row& {
            // The result is used without a check for the end, so the name must be one of the rows
            // listed above. The reference points into `made` and is valid only until the vector
            // grows, so it has to be used before the style rows are added below.
            return *std::find_if(made.begin(), made.end(),
                                 [&](const Row& row) { return row.name == name; });
        };
        at("pause").nextItem = [](PlaybackEngine& engine, bool paused) {
            engine.setNextItemPaused(paused);
        };
        // Full screen is the window's own state, whatever was last set.
        at("fullscreen").playerState = [](PlaybackPlayerCore& player) {
            return player.isWindowFullScreen();
        };
        for (const char* name : {"mute", "sub-visibility", "secondary-sub-visibility"}) {
            at(name).engineIsCurrent = true;
        }
        // Speed 0 means "stop moving": a pause the player can see, while the
        // rate to resume at stays what it was. The engine plays forwards
        // only: a negative speed would be stored and read back while the
        // engine went on at its slowest.
        at("speed").zeroPauses = true;
        at("speed").refusesNegative = true;
        // A function and not a number, so that a changed preference counts the next time it is
        // asked. A negative preference becomes 0, which keeps the maximum from falling below the
        // row's minimum of 0.
        at("volume").dynamicMaximum = [] {
            return static_cast<double>(
                std::max<std::int64_t>(Preference::integer(Preference::Key::maxVolume), 0));
        };
        at("vid").switchable = false;
        at("aid").engineCycles = true;
        at("sid").engineCycles = true;
        for (const char* name : {"referrer", "http-header-fields", "force-media-title"}) {
            at(name).keptByOpens = true;
        }
        // The subtitle look: each setting of the Subtitles pane is the
        // default of one property, which the quick settings change for one
        // player ("sub-font" is a command's too).
        for (const SubtitleStyleOptions::Option& option : SubtitleStyleOptions::options()) {
            // The value passed in is ignored: the whole style is worked out again from the store.
            // The new value must therefore be in the store before apply is called, or the engine
            // gets the old look once more.
            const auto applyStyle = [](Context& c, const Value&) {
                c.engine.setSubtitleStyle(SubtitleStyleOptions::style(c.store));
            };
            // `made` grows during this loop, so the search also finds style rows added a moment
            // ago, and a property that is listed twice still gets one row.
            const auto known = std::find_if(made.begin(), made.end(), [&](const Row& row) {
                return row.name == option.property;
            });
            if (known != made.end()) {
                // Only apply is replaced. The row keeps its kind, limits, aliases and report, and
                // commands can still set it if they could before.
                known->apply = applyStyle;
                continue;
            }
            Row style = row(option.property, styleKind(option.kind));
            // Keeps find() from returning the row, so these settings reach the engine through
            // lookup() only.
            style.commands = false;
            style.apply = applyStyle;
            made.push_back(std::move(style));
        }
        // What the engine has and announces, and what the player is told.
        const Report videoChanged = [](Context& c) {
            // Shared by "video-params", "width" and "dwidth", so each of these that the engine
            // announces runs both calls. "height" has no report.
            c.player.needReloadQuickSettingsView();
            c.player.onVideoReconfig();
        };
        const Report timeChanged = [](Context& c) { c.player.syncUI(Sync::time); };
        const auto remaining = [](const Context& c) -> Maybe {
            // The position can pass the duration a little, and the duration may still be 0, so the
            // result is held at 0 or more: 120 - 45 gives 75, and 120 - 120.4 gives 0.
            return std::max(c.engine.duration() - c.engine.currentTime(), 0.0);
        };
        const auto path = [](const Context& c) -> Maybe {
            // With no current path the property has no value at all, which a caller can tell apart
            // from an empty text.
            if (auto current = c.engine.currentPath()) return std::move(*current);
            return std::nullopt;
        };
        const auto idle = [](const Context& c) -> Maybe { return c.engine.isIdle(); };
        // These rows are marked as text because they need some kind, not because of what they
        // hold: reads here also return numbers and flags. Go by the type of the returned value,
        // not by the row's kind.
        const std::vector<Row> engineValues = {
            withNode(told("audio-device-list", {},
                          [](Context& c) { c.player.audioDeviceListChanged(); }),
                     [](const PlaybackEngine& e) { return std::any(e.audioDevices()); }),
            told("video-params", {}, videoChanged),
            engineValue(
                "width", {}, [](const Context& c) -> Maybe { return c.engine.videoWidth(); },
                videoChanged),
            engineValue(
                "dwidth", {},
                [](const Context& c) -> Maybe { return c.engine.videoDisplayWidth(); },
                videoChanged),
            engineValue("height", {"dheight"},
                        [](const Context& c) -> Maybe { return c.engine.videoHeight(); }),
            withNode(told("track-list", {}, [](Context& c) { c.player.trackListChanged(); }),
                     [](const PlaybackEngine& e) { return std::any(e.trackList()); }),
            told("vf", {},
                 [](Context& c) {
                     c.player.vfChanged();
                     c.player.needReloadQuickSettingsView();
                 }),
            told("af", {}, [](Context& c) { c.player.afChanged(); }),
            engineValue(
                "media-title", {},
                [](const Context& c) -> Maybe {
                    // The title is chosen in three steps: a forced title that isn't empty, then
                    // the name made from the current path, then none. A stored title that isn't a
                    // text is skipped like a missing one.
                    const auto forced = c.store.find("force-media-title");
                    const auto* title = forced == c.store.end()
                                            ? nullptr
                                            : std::get_if<std::string>(&forced->second);
                    if (title && !title->empty()) return *title;
                    if (const auto current = c.engine.currentPath()) {
                        std::string name = media_url::shownName(*current);
                        if (!name.empty()) return name;
                    }
                    return std::nullopt;
                },
                [](Context& c) { c.player.mediaTitleChanged(); }),
            engineValue("idle-active", {}, idle,
                        [](Context& c) {
                            // The player hears of idleness only when it begins. A change back to
                            // playing passes here without a call.
                            if (c.engine.isIdle()) c.player.idleActiveChanged();
                        }),
            engineValue("core-idle", {}, idle),
            engineValue("eof-reached", {},
                        [](const Context& c) -> Maybe { return c.engine.eofReached(); }),
            engineValue(
                "duration", {"duration/full"},
                [](const Context& c) -> Maybe { return c.engine.duration(); },
                [](Context& c) {
                    // A duration of 0 does not overwrite the one the player already has, but the
                    // time display is refreshed either way.
                    if (c.engine.duration() > 0) c.player.setVideoDuration(c.engine.duration());
                    c.player.syncUI(Sync::time);
                }),
            engineValue(
                "time-pos", {"playback-time"},
                [](const Context& c) -> Maybe { return c.engine.currentTime(); }, timeChanged),
            engineValue("time-remaining",
                        {"time-remaining/full", "playtime-remaining", "playtime-remaining/full"},
                        remaining),
            engineValue(
                "paused-for-cache", {},
                [](const Context& c) -> Maybe { return c.engine.pausedForCache(); }, timeChanged),
            engineValue(
                "cache-buffering-state", {},
                [](const Context& c) -> Maybe { return c.engine.cacheBufferingState(); },
                timeChanged),
            engineValue(
                "demuxer-cache-time", {},
                [](const Context& c) -> Maybe { return c.engine.cacheTimeSeconds(); }, timeChanged),
            withNode(told("demuxer-cache-state", {}, timeChanged),
                     [](const PlaybackEngine& e) { return std::any(e.demuxerCacheState()); }),
            engineValue("frame-drop-count", {},
                        [](const Context& c) -> Maybe { return c.engine.droppedFrameCount(); }),
            engineValue("window-scale", {}, [](const Context&) -> Maybe { return 1.0; }),
            engineValue("current-ao", {},
                        [](const Context&) -> Maybe { return std::string("auto"); }),
            engineValue("path", {"filename", "stream-open-filename"}, path),
            engineValue("ab-loop-count", {},
                        [](const Context& c) -> Maybe {
                            return std::string(c.engine.abLoopState() == 2 ? "inf" : "0");
                        }),
            engineValue("playback-configuration", {},
                        [](const Context&) -> Maybe {
                            return std::string("AVPlayerEngine (AVFoundation)");
                        }),
            engineValue("hwdec", {},
                        [](const Context&) -> Maybe { return std::string("videotoolbox"); }),
        };
        // Added after the style rows. Since lookup() takes the first match, a style property with
        // the same name as one of these would hide it.
        made.insert(made.end(), engineValues.begin(), engineValues.end());
        return made;
    }();
    return table;
}

const Row* PlaybackPropertyTable::lookup(std::string_view name) {
    // Goes through the rows in table order and returns the first whose name or alias matches
    // exactly, so names and aliases should be unique across the table. The result also covers rows
    // that commands may not set; an unknown name gives null.
    for (const Row& row : rows()) {
        if (row.name == name ||
            std::find(row.aliases.begin(), row.aliases.end(), name) != row.aliases.end()) {
            return &row;
        }
    }
    return nullptr;
}

const Row* PlaybackPropertyTable::find(std::string_view name) {
    const Row* row = lookup(name);
    // "audio" gives the "aid" row through its alias, while "duration" gives null although lookup()
    // knows it. Callers can't tell from the null whether the name is unknown or just not open to
    // commands.
    return row && row->commands ? row : nullptr;
}

std::optional<bool> PlaybackPropertyTable::parseFlag(const std::string& text) {
    // Only these two spellings count, in lower case: "Yes", "true" and "1" all give none.
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

std::optional<double> PlaybackPropertyTable::parseNumber(const std::string& text) {
    // strtod skips leading white space by itself, so " 5" would pass without this check. The cast
    // is needed because isspace is undefined for negative char values.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // With the user's locale, a decimal comma would make "1.5" stop after the 1. The C locale is
    // created once and kept for the life of the process.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double value = ::strtod_l(text.c_str(), &end, cLocale);
    // The whole text must have been used, which refuses "1.5x" and "abc". What strtod itself
    // accepts still passes: "inf", "nan" and hexadecimal such as "0x10", and "1e999" becomes
    // infinity. A caller that needs a finite number has to check for it.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> PlaybackPropertyTable::parseAspect(const std::string& text) {
    const auto positive = [](const std::string& part) -> std::optional<double> {
        const auto value = parseNumber(part);
        // Needed because parseNumber lets infinity and NaN through. This also refuses 0, so the
        // division below never has a zero divisor.
        if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
        return value;
    };
    const auto colon = text.find(':');
    if (colon == std::string::npos) return positive(text);
    const auto width = positive(text.substr(0, colon));
    // Everything after the first colon must be a single number: "2.35:1" gives 2.35, while
    // "16:9:1" fails on "9:1" and "16:" fails on the empty part.
    const auto height = positive(text.substr(colon + 1));
    if (!width || !height) return std::nullopt;
    const double aspect = *width / *height;
    // Two finite parts can still give a quotient that isn't usable: 1e300:1e-300 overflows to
    // infinity, and the reverse sinks to 0.
    if (!std::isfinite(aspect) || aspect <= 0) return std::nullopt;
    return aspect;
}

std::optional<std::int64_t> PlaybackPropertyTable::parseInteger(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // One sign has been taken off already, so a lone "-" and a doubled sign such as "+-5" end
    // here.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Refuses a number too large for 64 unsigned bits as well as anything left over after the
    // digits, such as "12a" or "3.0". from_chars skips no white space, so " 7" fails too.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && magnitude > limit) return std::nullopt;
    // The negative side reaches one further than the positive: -9223372036854775808 is allowed,
    // +9223372036854775808 is not.
    if (negative && magnitude > limit + 1) return std::nullopt;
    // The sign is applied in unsigned arithmetic, which wraps, because negating the smallest value
    // as a signed number would overflow. For "-5", 0 - 5 wraps to 2^64 - 5, which converts to -5.
    if (negative) return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> PlaybackPropertyTable::parseTrackId(const std::string& text) {
    // "no" and "0" both mean no track. Negative numbers and other words, "auto" among them, give
    // none, which is not the same as 0.
    if (text == "no") return 0;
    const auto id = parseInteger(text);
    if (!id || *id < 0) return std::nullopt;
    return id;
}

bool PlaybackPropertyTable::carriesPrivateValue(std::string_view name) {
    // Compares the plain names only. None of these rows has an alias now; one that is added later
    // has to be listed here as well.
    return name == "referrer" || name == "user-agent" || name == "http-header-fields";
}

std::string PlaybackPropertyTable::unquoted(const std::string& word) {
    // The length check keeps a single quote mark from counting as both the opening and the closing
    // one. Just the outer pair goes: two quote marks alone give an empty text, and quotes or
    // backslashes inside stay as they are.
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        return word.substr(1, word.size() - 2);
    }
    return word;
}

}  // namespace mirl
