/*
 * Checks how a track is built from an engine node and how it is turned into text. One helper gives
 * the smallest node that still counts as a track, and the node tests add, change or remove single
 * entries of it. The text tests mostly fill the fields directly, because a node without figures
 * yields zeros while fields built by hand can stay empty.
 */
#include "player/playback_track.h"

#include <gtest/gtest.h>

#include <any>

namespace mirl {
namespace {

using Type = PlaybackTrack::TrackType;

// Holds the id, the type and the five flags that fromNode demands. One flag is true, so a test can
// tell a flag that was read from a default.
TrackEntry flagsOnly(const std::string& type) {
    return {{"id", std::int64_t{2}}, {"type", type},     {"default", false}, {"forced", false},
            {"image", false},        {"selected", true}, {"external", false}};
}

TEST(PlaybackTrackTest, NodeWithOnlyFlagsStoresZeroFigures) {
    const auto track = PlaybackTrack::fromNode(flagsOnly("sub"));
    ASSERT_TRUE(track.has_value());
    const auto& f = track->fields();
    EXPECT_EQ(f.id, 2);
    EXPECT_EQ(f.type, Type::sub);
    EXPECT_TRUE(f.isSelected);
    // Absent whole-number figures come back as present zeros, while absent texts and the frame
    // rate stay empty.
    for (const auto& figure :
         {f.srcId, f.demuxW, f.demuxH, f.demuxChannelCount, f.demuxSamplerate}) {
        EXPECT_EQ(figure, std::optional<std::int64_t>(0));
    }
    EXPECT_FALSE(f.title || f.lang || f.codec || f.demuxFps);
}

TEST(PlaybackTrackTest, NodesThatAreNoTrack) {
    auto numberFlag = flagsOnly("audio");
    // A flag has to be a bool; the number 1 in its place makes the node no track.
    numberFlag["default"] = std::int64_t{1};
    auto capitalType = flagsOnly("Audio");
    auto noId = flagsOnly("audio");
    noId.erase("id");
    auto missingFlag = flagsOnly("video");
    missingFlag.erase("external");
    for (const auto& node : {numberFlag, capitalType, noId, missingFlag, TrackEntry{}}) {
        EXPECT_FALSE(PlaybackTrack::fromNode(node).has_value());
    }
    // An id of the wrong kind differs from an absent one: the text "3" still gives a track, with
    // id 0.
    auto textId = flagsOnly("audio");
    textId["id"] = std::string("3");
    EXPECT_EQ(PlaybackTrack::fromNode(textId)->id(), 0);
}

TEST(PlaybackTrackTest, InfoStringJoinsItsParts) {
    PlaybackTrack::Fields f;
    f.id = 1;
    f.type = Type::audio;
    f.lang = "eng";
    f.title = "Main";
    f.codec = "aac";
    f.demuxChannelCount = 2;
    f.demuxSamplerate = 48000;
    f.isDefault = true;
    EXPECT_EQ(PlaybackTrack(f).infoString(), "[English] Main aac, 2ch, 48kHz (Default)");
    f.lang = "und";
    f.isDefault = false;
    EXPECT_EQ(PlaybackTrack(f).infoString(), "Main aac, 2ch, 48kHz");
    f.lang = "zzz";
    EXPECT_EQ(PlaybackTrack(f).infoString(), "Main aac, 2ch, 48kHz");
}

TEST(PlaybackTrackTest, VideoSizeShowsOnlyWhenBothFiguresArePresent) {
    auto node = flagsOnly("video");
    node["demux-fps"] = 23.976;
    // Both sizes were stored as 0 and are shown; below, a width without a height shows no size.
    EXPECT_EQ(PlaybackTrack::fromNode(node)->infoString(), "0\u00D70, 23.976fps");
    PlaybackTrack::Fields f;
    f.type = Type::video;
    f.codec = "h264";
    f.demuxW = 1920;
    EXPECT_EQ(PlaybackTrack(f).infoString(), "h264");
}

TEST(PlaybackTrackTest, TitlesAndKinds) {
    PlaybackTrack::Fields f;
    f.id = 3;
    f.type = Type::audio;
    f.codec = "ass";
    EXPECT_FALSE(PlaybackTrack(f).isAssSub());
    f.type = Type::secondSub;
    EXPECT_TRUE(PlaybackTrack(f).isAssSub());
    f.codec = "dvb_subtitle";
    EXPECT_TRUE(PlaybackTrack(f).isImageSub());
    f.codec.reset();
    EXPECT_EQ(PlaybackTrack(f).readableTitle(), "#3 ");
    EXPECT_FALSE(PlaybackTrack::emptyTrack(Type::secondSub).title().has_value());
    EXPECT_EQ(PlaybackTrack::emptyTrack(Type::sub).title(), "<None>");
    // Compares addresses, so the entry has to be one shared object per type.
    EXPECT_EQ(&PlaybackTrack::emptyTrack(Type::audio), &PlaybackTrack::emptyTrack(Type::audio));
}

TEST(PlaybackTrackTest, DescriptionListsPresentFieldsByName) {
    PlaybackTrack::Fields f;
    f.id = 4;
    f.type = Type::video;
    f.codec = "h264";
    f.demuxFps = 25;
    EXPECT_EQ(PlaybackTrack(f).description(),
              "Track #4\n  type: video\n  codec: \"h264\"\n  demuxFps: 25.0\n"
              "  isAlbumart: false\n  isDefault: false\n  isExternal: false\n"
              "  isForced: false\n  isImage: false\n  isSelected: false");
}

}  // namespace
}  // namespace mirl
