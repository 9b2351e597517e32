// The engine's track list, track selection and external subtitles, on
// generated clips played with the null audio output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/av_player_engine.h"
#include "engine/testing/engine_test_fixtures.h"
#include "foundation/media_url.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/test_media.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::media::testing::testMediaPath;
using ::testing::ElementsAre;

// Records what the engine asks of the overlay, with the settings in force.
class RecordingOverlay final : public SubtitleOverlay {
  public:
    void load(const std::string& path, std::optional<double>, bool preserve) override {
        calls.push_back("load " + path + (preserve ? " keep" : "") +
                        " delay=" + std::to_string(delay));
    }
    void clear() override { calls.push_back("clear"); }
    void setVisible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
    void resetUserPosition() override { calls.push_back("reset"); }
    void update(double, const CGRect&) override { ++updates; }
    std::optional<CGRect> hostBounds() const override { return CGRect(0, 0, 640, 360); }

    std::vector<std::string> calls;
    int updates = 0;
};

std::string text(const TrackEntry& entry, const std::string& key) {
    const auto found = entry.find(key);
    if (found == entry.end()) return "<none>";
    if (const auto* s = std::any_cast<std::string>(&found->second)) return *s;
    return "<not text>";
}
std::optional<bool> flag(const TrackEntry& entry, const std::string& key) {
    const auto found = entry.find(key);
    if (found == entry.end()) return std::nullopt;
    if (const auto* b = std::any_cast<bool>(&found->second)) return *b;
    return std::nullopt;
}
std::optional<double> number(const TrackEntry& entry, const std::string& key) {
    const auto found = entry.find(key);
    if (found == entry.end()) return std::nullopt;
    if (const auto* d = std::any_cast<double>(&found->second)) return *d;
    if (const auto* i = std::any_cast<std::int64_t>(&found->second)) return double(*i);
    return std::nullopt;
}

class EngineTracksTest : public testing::ScratchEngineTest {
  protected:
    EngineTracksTest() : ScratchEngineTest("mirl-engine-tracks-") {}

    void SetUp() override {
        ScratchEngineTest::SetUp();
        overlay = std::make_shared<RecordingOverlay>();
        engine->setExternalSubtitleOverlay(overlay);
    }

    // Loads a clip paused and waits for its complete track list.
    void open(const std::string& path) {
        const auto before = count("track-list");
        engine->load(path, false, false, std::nullopt);
        ASSERT_TRUE(waitFor("track-list", before + 1)) << path;
    }
    std::vector<std::int64_t> ids(const std::string& type) const {
        std::vector<std::int64_t> result;
        for (const auto& e : engine->trackList())
            if (text(e, "type") == type) result.push_back(nodeValueAsInt(e.at("id")));
        return result;
    }
    std::vector<std::int64_t> selectedIds() const {
        std::vector<std::int64_t> result;
        for (const auto& e : engine->trackList())
            if (flag(e, "selected").value_or(false)) result.push_back(nodeValueAsInt(e.at("id")));
        return result;
    }
    std::string writeFile(const std::string& name, const std::string& content) {
        const auto path = (scratch / name).string();
        std::ofstream(path) << content;
        return path;
    }

    std::shared_ptr<RecordingOverlay> overlay;
};

// ---- track list

struct ExpectedEntry {
    std::int64_t id;
    std::string type, title, lang, codec;
    std::optional<double> fps;
    bool selected;
};

TEST_F(EngineTracksTest, AMultiTrackClipListsEveryTrackWithOneIdCounter) {
    open(testMediaPath("multi.mp4"));
    const auto list = engine->trackList();
    // The selections are what plays: the picture, the audio the file marks
    // as its default, no subtitles. Ids run across all types.
    const std::vector<ExpectedEntry> expected = {
        {1, "video", "", "und", "avc1", 25.0, true},
        {2, "audio", "English", "en", "<none>", std::nullopt, true},
        {3, "audio", "German", "de", "<none>", std::nullopt, false},
        {4, "sub", "English", "en", "subrip", std::nullopt, false},
    };
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = list[i];
        const auto& x = expected[i];
        EXPECT_EQ(nodeValueAsInt(e.at("id")), x.id);
        EXPECT_EQ(text(e, "type"), x.type);
        EXPECT_EQ(text(e, "title"), x.title);
        EXPECT_EQ(text(e, "lang"), x.lang);
        EXPECT_EQ(text(e, "codec"), x.codec);
        EXPECT_EQ(number(e, "demux-fps"), x.fps);
        EXPECT_EQ(flag(e, "selected"), x.selected);
        EXPECT_EQ(flag(e, "external"), false);
        EXPECT_EQ(flag(e, "default"), false);
        EXPECT_EQ(flag(e, "forced"), false);
        EXPECT_EQ(flag(e, "image"), false);
    }
    EXPECT_EQ(number(list[0], "demux-w"), 320);
    EXPECT_EQ(number(list[0], "demux-h"), 240);
    EXPECT_EQ(flag(list[0], "switchable"), true);
    EXPECT_EQ(flag(list[0], "albumart"), false);
    // The audio streams' own figures: mono at 48 kHz.
    for (const std::size_t audio : {1u, 2u}) {
        EXPECT_EQ(number(list[audio], "demux-channel-count"), 1);
        EXPECT_EQ(number(list[audio], "demux-samplerate"), 48000);
    }
    EXPECT_EQ(engine->selectedAid(), 2);
    EXPECT_DOUBLE_EQ(engine->videoFrameRate(), 25.0);
    // The loaded file is reported once, whether by the pass or the item.
    ASSERT_TRUE(waitFor("loaded"));
    drain();
    EXPECT_EQ(count("loaded"), 1u);
}

TEST_F(EngineTracksTest, ClipsOfOtherShapesGiveTheirOwnEntries) {
    struct Case {
        std::string clip;
        std::vector<std::string> types;
        std::vector<std::string> codecs;
        std::optional<bool> videoAlbumArt;
        std::optional<std::int64_t> videoWidth;
    };
    const std::vector<Case> cases = {
        // One audio stream is no rendition choice: it is listed from its
        // track, with the track's codec.
        {"basic.mp4", {"video", "audio"}, {"avc1", "mp4a"}, false, 320},
        // Rotated by its display matrix: the size as shown.
        {"rotated.mp4", {"video", "audio"}, {"avc1", "mp4a"}, false, 240},
        {"audio.m4a", {"audio"}, {"mp4a"}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        open(testMediaPath(c.clip));
        const auto list = engine->trackList();
        std::vector<std::string> types, codecs;
        for (const auto& e : list) {
            types.push_back(text(e, "type"));
            codecs.push_back(text(e, "codec"));
        }
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(codecs, c.codecs);
        if (c.videoWidth) {
            EXPECT_EQ(number(list[0], "demux-w"), double(*c.videoWidth));
            EXPECT_EQ(flag(list[0], "albumart"), c.videoAlbumArt);
        }
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(nodeValueAsInt(list[i].at("id")), std::int64_t(i + 1));
    }
}

TEST_F(EngineTracksTest, ANewerLoadWinsOverAnOlderPass) {
    engine->load(testMediaPath("multi.mp4"), false, false, std::nullopt);
    open(testMediaPath("basic.mp4"));
    drain();
    EXPECT_EQ(count("track-list"), 1u);
    EXPECT_EQ(engine->trackList().size(), 2u);
    engine->stop();
    EXPECT_TRUE(engine->trackList().empty());
}

// ---- track selection

std::optional<std::int32_t> selectedOptionTrack(const AVPlayerEngine& engine,
                                                platform::media::MediaCharacteristic c) {
    const auto option = engine.currentItem()->selectedMediaOption(c);
    if (!option) return std::nullopt;
    return option->trackId;
}

TEST_F(EngineTracksTest, CyclingAudioWalksTheAudioEntriesAndSwitchesTheRendition) {
    open(testMediaPath("multi.mp4"));
    ASSERT_EQ(ids("audio"), (std::vector<std::int64_t>{2, 3}));
    using platform::media::MediaCharacteristic;
    // The stream each audio id stands for: the entries follow the group's
    // option order, so the first audio id is the first audio stream.
    struct Step {
        int direction;
        std::int64_t aid;
    };
    // The initial audio id 1 is no audio entry: it counts as the first
    // position, so forward goes to the second entry. Cycling wraps.
    const std::vector<Step> steps = {{+1, 3}, {+1, 2}, {+1, 3}, {-1, 2}, {-1, 3}};
    std::int32_t firstStream = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.aid);
        const auto mark = delegate->events.size();
        engine->cycleTrack("audio", step.direction);
        EXPECT_EQ(engine->selectedAid(), step.aid);
        EXPECT_THAT(eventsSince(mark), ElementsAre("aid", "track-list"));
        EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1, step.aid}));
        const auto stream = selectedOptionTrack(*engine, MediaCharacteristic::audible);
        ASSERT_TRUE(stream);
        if (step.aid == 2) firstStream = *stream;
        if (step.aid == 3 && firstStream != 0) {
            EXPECT_GT(*stream, firstStream);
        }
    }
    EXPECT_NE(firstStream, 0);
}

TEST_F(EngineTracksTest, CyclingSubtitlesAndTypesWithoutEntries) {
    open(testMediaPath("multi.mp4"));
    // A single subtitle entry: either direction selects it.
    for (int direction : {+1, -1, +1}) {
        engine->cycleTrack("sub", direction);
        EXPECT_EQ(engine->selectedSid(), 4);
    }
    EXPECT_TRUE(selectedOptionTrack(*engine, platform::media::MediaCharacteristic::legible));

    open(testMediaPath("audio.m4a"));
    const auto mark = delegate->events.size();
    const auto sid = engine->selectedSid();
    // No subtitle entries at all, and a type that does not cycle: nothing
    // changes and nothing is announced.
    engine->cycleTrack("sub", +1);
    engine->cycleTrack("video", +1);
    EXPECT_EQ(engine->selectedSid(), sid);
    EXPECT_TRUE(eventsSince(mark).empty());
}

TEST_F(EngineTracksTest, SelectingByTypeSetsTheFieldAnnouncesAndActs) {
    open(testMediaPath("multi.mp4"));
    using platform::media::MediaCharacteristic;
    struct Case {
        std::string type;
        std::int64_t id;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"vid", 1, {"vid", "track-list"}}, {"aid", 3, {"aid", "track-list"}},
        {"sid", 4, {"sid", "track-list"}}, {"secondSub", 4, {"secondary-sid", "track-list"}},
        {"Sid", 9, {"track-list"}},  // types compare exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto mark = delegate->events.size();
        engine->selectTrack(c.id, c.type);
        EXPECT_EQ(eventsSince(mark), c.events);
    }
    EXPECT_EQ(engine->selectedVid(), 1);
    EXPECT_EQ(engine->selectedAid(), 3);
    EXPECT_EQ(engine->selectedSid(), 4);
    EXPECT_EQ(engine->selectedSecondSid(), 4);
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1, 3, 4}));
    EXPECT_TRUE(selectedOptionTrack(*engine, MediaCharacteristic::legible));

    // Subtitles off: the embedded rendition is switched off.
    engine->selectTrack(0, "sid");
    EXPECT_FALSE(selectedOptionTrack(*engine, MediaCharacteristic::legible));
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1, 3}));

    // No audio is a muted player; choosing audio again does not unmute.
    ASSERT_FALSE(engine->isMuted());
    engine->selectTrack(0, "aid");
    EXPECT_TRUE(engine->isMuted());
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1}));
    engine->selectTrack(2, "aid");
    EXPECT_TRUE(engine->isMuted());
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(EngineTracksTest, SelectionsWithoutAnItemAnnounceNothingAndTakeEffectAtTheNextLoad) {
    open(testMediaPath("multi.mp4"));
    engine->selectTrack(2, "aid");
    engine->stop();
    const auto mark = delegate->events.size();
    // Chosen before the next media is in (a launch option does this).
    engine->selectTrack(3, "aid");
    engine->cycleTrack("audio", +1);
    EXPECT_EQ(engine->selectedAid(), 3);
    EXPECT_TRUE(eventsSince(mark).empty());

    // The next media starts with that choice, in effect.
    open(testMediaPath("multi.mp4"));
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1, 3}));
    const auto stream = selectedOptionTrack(*engine, platform::media::MediaCharacteristic::audible);
    EXPECT_EQ(stream, 3);
    engine->selectTrack(2, "aid");
    EXPECT_NE(selectedOptionTrack(*engine, platform::media::MediaCharacteristic::audible), stream);
}

TEST_F(EngineTracksTest, AChoiceThatNamesNoTrackOfTheNextMediaBecomesWhatItPlays) {
    // Audio 3 and subtitle 4 of the first file; the next has video 1 and
    // audio 2 only: it plays its own audio and shows no subtitle.
    open(testMediaPath("multi.mp4"));
    engine->selectTrack(3, "aid");
    engine->selectTrack(4, "sid");
    engine->stop();
    open(testMediaPath("basic.mp4"));
    EXPECT_EQ(engine->selectedVid(), 1);
    EXPECT_EQ(engine->selectedAid(), 2);
    EXPECT_EQ(engine->selectedSid(), 0);
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1, 2}));
    // Audio alone: no picture to choose, its one audio track at id 1.
    engine->stop();
    open(testMediaPath("audio.m4a"));
    EXPECT_EQ(engine->selectedVid(), 0);
    EXPECT_EQ(engine->selectedAid(), 1);
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(number(engine->trackList().front(), "demux-channel-count"), 1);
    EXPECT_EQ(number(engine->trackList().front(), "demux-samplerate"), 44100);
    // No audio, chosen by the user, stays chosen.
    engine->selectTrack(0, "aid");
    engine->stop();
    open(testMediaPath("basic.mp4"));
    EXPECT_EQ(engine->selectedAid(), 0);
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1}));
}

// ---- preferred languages

// A clip with English and French audio (in that order, English the file's
// default) and English and French subtitles, made in the scratch folder.
std::string makeTwoLanguageClip(const fs::path& folder) {
    const auto cue = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << "1\n00:00:00,200 --> 00:00:01,800\n" << text << "\n";
        return (folder / name).string();
    };
    const std::string english = cue("en.srt", "Hello"), french = cue("fr.srt", "Bonjour");
    const auto clip = (folder / "two-languages.mkv").string();
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 "
        "-f lavfi -i sine=frequency=880:duration=2 -i '" +
        english + "' -i '" + french +
        "' -map 0:v -map 1:a -map 2:a -map 3:s -map 4:s -c:v libx264 -preset ultrafast "
        "-pix_fmt yuv420p -c:a aac -ac 1 -c:s srt -metadata:s:a:0 language=eng "
        "-metadata:s:a:1 language=fre -metadata:s:s:0 language=eng -metadata:s:s:1 language=fre "
        "-disposition:a:0 default -disposition:a:1 0 '" +
        clip + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return clip;
}

// At load the Codec pane's audio languages and the Subtitles pane's
// subtitle languages pick the tracks, earliest listed language first; a
// track chosen before the media came in (a launch option) stays chosen.
TEST_F(EngineTracksTest, ThePreferredLanguagesPickTheTracksAtLoadUnlessATrackWasChosen) {
    const auto store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
    platform::defaults::UserDefaults::replaceStandardForTesting(store);
    const std::string clip = makeTwoLanguageClip(scratch);
    // Ids: video 1, audio 2 (eng) and 3 (fre), subtitles 4 (eng) and 5 (fre).
    struct Case {
        std::string audioLanguages, subtitleLanguages;
        std::optional<std::int64_t> chosenAid, chosenSid;
        std::int64_t aid, sid;
    };
    const std::vector<Case> cases{
        {"", "", {}, {}, 2, 0},       {"fr", "fr", {}, {}, 3, 5},
        {"fre", "fre", {}, {}, 3, 5}, {"de, fr,en", "ger,en,fr", {}, {}, 3, 4},
        {"de", "ja", {}, {}, 2, 0},   {"FR-ca", "EN", {}, {}, 3, 4},
        {"fr", "fr", 2, 4, 2, 4},
    };
    using platform::media::MediaCharacteristic;
    std::map<std::int64_t, std::int32_t> streamOfAid;
    for (const auto& c : cases) {
        SCOPED_TRACE("audio \"" + c.audioLanguages + "\", subtitles \"" + c.subtitleLanguages +
                     "\"");
        Preference::set(Preference::Value(c.audioLanguages), Preference::Key::audioLanguage);
        Preference::set(Preference::Value(c.subtitleLanguages), Preference::Key::subLang);
        engine->stop();
        // What the previous case played is no choice for this one.
        engine->selectTrack(2, "aid");
        engine->selectTrack(0, "sid");
        open(testMediaPath("basic.mp4"));
        engine->stop();
        if (c.chosenAid) engine->selectTrack(*c.chosenAid, "aid");
        if (c.chosenSid) engine->selectTrack(*c.chosenSid, "sid");
        open(clip);
        EXPECT_EQ(engine->selectedAid(), c.aid);
        EXPECT_EQ(engine->selectedSid(), c.sid);
        std::vector<std::int64_t> selected{1, c.aid};
        if (c.sid) selected.push_back(c.sid);
        EXPECT_EQ(selectedIds(), selected);
        // What plays is what is chosen: one stream for each audio id, a
        // subtitle stream only with a subtitle chosen.
        const auto stream = selectedOptionTrack(*engine, MediaCharacteristic::audible);
        ASSERT_TRUE(stream);
        EXPECT_EQ(streamOfAid.emplace(c.aid, *stream).first->second, *stream);
        EXPECT_EQ(selectedOptionTrack(*engine, MediaCharacteristic::legible).has_value(),
                  c.sid != 0);
    }
    EXPECT_EQ(streamOfAid.size(), 2u);
    EXPECT_NE(streamOfAid[2], streamOfAid[3]);
    platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
}

// ---- external subtitles

constexpr const char* kThreeCues =
    "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n"
    "3\n00:00:05,000 --> 00:00:06,000\nThree\n";

TEST_F(EngineTracksTest, AnAddedFileGetsTheNextIdAndShows) {
    open(testMediaPath("multi.mp4"));
    engine->selectTrack(4, "sid");
    const auto srt = writeFile("Movie.en.srt", kThreeCues);
    const auto mark = delegate->events.size();
    overlay->calls.clear();

    ASSERT_EQ(engine->addExternalSubtitle(srt), 0);
    EXPECT_THAT(eventsSince(mark), ElementsAre("track-list", "sid"));
    const auto list = engine->trackList();
    ASSERT_EQ(list.size(), 5u);
    const auto& entry = list.back();
    EXPECT_EQ(nodeValueAsInt(entry.at("id")), 5);
    EXPECT_EQ(text(entry, "type"), "sub");
    EXPECT_EQ(text(entry, "title"), "Movie.en");
    EXPECT_EQ(text(entry, "lang"), "und");
    EXPECT_EQ(text(entry, "codec"), "subrip");
    EXPECT_EQ(text(entry, "external-filename"), srt);
    EXPECT_EQ(flag(entry, "external"), true);
    EXPECT_EQ(engine->selectedSid(), 5);
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1, 2, 5}));
    EXPECT_EQ(engine->activeExternalSubtitlePath(), srt);
    EXPECT_TRUE(engine->hasSupportedExternalSubtitle());
    // Shown, loaded, then laid out at once (the layout shows it again).
    EXPECT_THAT(overlay->calls, ElementsAre("show", "load " + srt + " delay=0.000000", "show"));
    EXPECT_GT(overlay->updates, 0);
    // The embedded subtitle gives way to the file.
    EXPECT_FALSE(selectedOptionTrack(*engine, platform::media::MediaCharacteristic::legible));

    // The same file again: still one entry, active again. A WebVTT file
    // comes after it.
    ASSERT_EQ(engine->addExternalSubtitle(srt), 0);
    const auto vtt = writeFile("second.VTT", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n");
    ASSERT_EQ(engine->addExternalSubtitle(vtt), 0);
    EXPECT_EQ(ids("sub"), (std::vector<std::int64_t>{4, 5, 6}));
    EXPECT_EQ(text(engine->trackList().back(), "codec"), "webvtt");
    EXPECT_EQ(text(engine->trackList().back(), "title"), "second");
    EXPECT_EQ(engine->selectedSid(), 6);

    // Choosing the embedded subtitle again leaves the files known but none
    // active.
    overlay->calls.clear();
    engine->selectTrack(4, "sid");
    EXPECT_FALSE(engine->activeExternalSubtitlePath());
    EXPECT_THAT(overlay->calls, ElementsAre("clear"));
    EXPECT_TRUE(selectedOptionTrack(*engine, platform::media::MediaCharacteristic::legible));
    engine->selectTrack(5, "sid");
    EXPECT_EQ(engine->activeExternalSubtitlePath(), srt);
}

// A file added while the container's properties are still being read (the
// player adds the subtitles found beside a file as soon as it can) is
// listed once, after the media's own tracks, and the load is reported with
// the ids the list keeps.
TEST_F(EngineTracksTest, AFileAddedBeforeTheTracksAreKnownIsListedOnceAfterThem) {
    const auto srt = writeFile("early.srt", kThreeCues);
    std::vector<std::size_t> entriesWhenLoaded;
    delegate->onLoaded = [&] { entriesWhenLoaded.push_back(engine->trackList().size()); };
    engine->load(testMediaPath("multi.mp4"), false, false, std::nullopt);
    // The item is in as soon as it is made; the properties' pass over the
    // container reports later, from a worker.
    ASSERT_TRUE(RunLoop::runUntil([&] { return engine->currentItem() != nullptr; },
                                  std::chrono::seconds(10)));
    ASSERT_EQ(engine->addExternalSubtitle(srt), 0);
    ASSERT_TRUE(waitFor("loaded"));
    RunLoop::runUntilIdle();

    EXPECT_EQ(ids("sub"), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(text(engine->trackList().back(), "external-filename"), srt);
    EXPECT_EQ(engine->selectedSid(), 5);
    EXPECT_EQ(entriesWhenLoaded, (std::vector<std::size_t>{5}));
}

TEST_F(EngineTracksTest, RefusedFilesChangeNothing) {
    open(testMediaPath("basic.mp4"));
    ::setenv("HOME", scratch.c_str(), 1);
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"/subs/a.ass", -1}, {"/subs/a.SSA", -1}, {"/subs/a.txt", -1}, {"/subs/noext", -1}};
    for (const auto& [path, result] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(engine->addExternalSubtitle(path), result);
    }
    EXPECT_EQ(engine->trackList().size(), 2u);
    EXPECT_FALSE(engine->hasSupportedExternalSubtitle());

    // A home-relative path is stored expanded; a missing file is still
    // listed (the overlay shows nothing for it).
    ASSERT_EQ(engine->addExternalSubtitle("~/a.srt"), 0);
    EXPECT_EQ(text(engine->trackList().back(), "external-filename"), (scratch / "a.srt").string());
    EXPECT_EQ(nodeValueAsInt(engine->trackList().back().at("id")), 3);
    EXPECT_FALSE(engine->stepSubtitle(1));
}

TEST_F(EngineTracksTest, RemovingReloadsAndTheListLosesTheFile) {
    open(testMediaPath("basic.mp4"));
    const auto a = writeFile("a.srt", kThreeCues);
    const auto b = writeFile("b.srt", kThreeCues);
    ASSERT_EQ(engine->addExternalSubtitle(a), 0);
    ASSERT_EQ(engine->addExternalSubtitle(b), 0);
    ASSERT_EQ(engine->selectedSid(), 4);

    // A file that is not active: the list keeps it until the reload's pass;
    // the active one is then found under its new id and shown again.
    auto before = count("track-list");
    engine->removeExternalSubtitle(a);
    EXPECT_EQ(ids("sub"), (std::vector<std::int64_t>{3, 4}));
    ASSERT_TRUE(waitFor("track-list", before + 1));
    EXPECT_EQ(ids("sub"), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(engine->selectedSid(), 3);
    EXPECT_EQ(selectedIds(), (std::vector<std::int64_t>{1, 2, 3}));
    // "sid" follows the pass's "track-list".
    const auto& events = delegate->events;
    const auto last = std::find(events.rbegin(), events.rend(), "track-list");
    ASSERT_NE(last, events.rbegin());
    EXPECT_EQ(*std::prev(last), "sid");
    // The overlay is shown again when the reloaded item draws, which may
    // come before or after the pass: what it was last given is what counts.
    const auto lastGiven = [&] {
        const auto& calls = overlay->calls;
        const auto given = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) {
            return call != "show" && call != "hide";
        });
        return given == calls.rend() ? std::string() : *given;
    };
    EXPECT_EQ(lastGiven(), "load " + b + " delay=0.000000");

    // The active file: the overlay clears at once.
    before = count("track-list");
    engine->removeExternalSubtitle(b);
    EXPECT_EQ(lastGiven(), "clear");
    EXPECT_FALSE(engine->activeExternalSubtitlePath());
    ASSERT_TRUE(waitFor("track-list", before + 1));
    EXPECT_TRUE(ids("sub").empty());
    EXPECT_FALSE(engine->hasSupportedExternalSubtitle());
}

TEST_F(EngineTracksTest, VisibilityDelayAndPositionReachTheOverlay) {
    open(testMediaPath("basic.mp4"));
    const auto srt = writeFile("a.srt", kThreeCues);
    engine->setSubVisibility(false);
    overlay->calls.clear();
    ASSERT_EQ(engine->addExternalSubtitle(srt), 0);
    // Hidden: active and selected, but nothing drawn.
    EXPECT_EQ(engine->selectedSid(), 3);
    EXPECT_THAT(overlay->calls, ElementsAre("clear"));
    overlay->calls.clear();
    engine->setSubVisibility(true);
    EXPECT_THAT(overlay->calls, ElementsAre("show", "load " + srt + " delay=0.000000"));

    overlay->calls.clear();
    auto mark = delegate->events.size();
    engine->setSubDelay(1.5, true);
    EXPECT_THAT(overlay->calls, ElementsAre("load " + srt + " keep delay=1.500000"));
    engine->setSubDelay(2, false);
    EXPECT_DOUBLE_EQ(overlay->delay, 2);
    EXPECT_DOUBLE_EQ(engine->subDelay(), 1.5);
    EXPECT_THAT(eventsSince(mark), ElementsAre("sub-delay", "secondary-sub-delay"));

    overlay->calls.clear();
    mark = delegate->events.size();
    const int updates = overlay->updates;
    engine->setSubPos(80, true);
    engine->setSubPos(20, false);
    EXPECT_DOUBLE_EQ(overlay->verticalPosition, 80);
    // The text shown moves at once, not at the next tick.
    EXPECT_THAT(overlay->calls, ElementsAre("reset", "show"));
    EXPECT_EQ(overlay->updates, updates + 1);
    EXPECT_THAT(eventsSince(mark), ElementsAre("sub-pos", "secondary-sub-pos"));
}

TEST_F(EngineTracksTest, SteppingAndSeekingMoveToCueStarts) {
    open(testMediaPath("long.mp4"));
    const auto srt = writeFile("a.srt", kThreeCues);
    ASSERT_EQ(engine->addExternalSubtitle(srt), 0);
    const auto seekTo = [&](double t) {
        engine->seek(t, true, nullptr);
        ASSERT_TRUE(
            RunLoop::runUntil([&] { return !engine->isSeeking(); }, std::chrono::seconds(20)));
        ASSERT_NEAR(engine->currentTime(), t, 0.05);
    };
    struct Case {
        double from;
        std::int64_t by;
        std::optional<double> to;  // none: no cue that way
    };
    const std::vector<Case> cases = {
        {0, +1, 1},   {0.98, +1, 3},
        {3.5, +1, 5}, {5.5, +1, std::nullopt},
        {3.5, -1, 1}, {1.02, -1, std::nullopt},
        {5.5, -3, 3}, {2, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.by));
        seekTo(c.from);
        EXPECT_EQ(engine->stepSubtitle(c.by), c.to.has_value());
        if (c.to) seekTo(*c.to);
    }
    // Seeking to the cue of the moment: inside one, its start; between
    // two, nothing.
    seekTo(3.5);
    EXPECT_TRUE(engine->seekToCurrentSubtitle());
    ASSERT_TRUE(RunLoop::runUntil([&] { return !engine->isSeeking(); }, std::chrono::seconds(20)));
    EXPECT_NEAR(engine->currentTime(), 3, 0.05);
    seekTo(2.5);
    EXPECT_FALSE(engine->seekToCurrentSubtitle());
}

TEST_F(EngineTracksTest, TheAutomaticLoaderSeesTheMediaAndAttachesFoundFiles) {
    EXPECT_FALSE(engine->subtitleAutoLoadIsActive());
    open(testMediaPath("basic.mp4"));
    EXPECT_TRUE(engine->subtitleAutoLoadIsActive());
    EXPECT_EQ(engine->subtitleMediaContext().title, "basic");
    EXPECT_EQ(engine->subtitleMediaContext().url, media_url::fileURL(testMediaPath("basic.mp4")));
    engine->setForcedTitle("Shown Title");
    EXPECT_EQ(engine->subtitleMediaContext().title, "Shown Title");

    // A missing file changes nothing; a found one is added and shown even
    // when subtitles were hidden.
    engine->subtitleAutoLoadAttach(media_url::fileURL((scratch / "missing.srt").string()));
    EXPECT_EQ(engine->trackList().size(), 2u);
    engine->setSubVisibility(false);
    const auto srt = writeFile("basic.srt", kThreeCues);
    engine->subtitleAutoLoadAttach(media_url::fileURL(srt));
    EXPECT_EQ(engine->activeExternalSubtitlePath(), srt);
    EXPECT_TRUE(engine->subVisible());
    EXPECT_EQ(engine->selectedSid(), 3);
}

}  // namespace
}  // namespace mirl
