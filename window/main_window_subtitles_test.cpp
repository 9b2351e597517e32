// Subtitles in the real window over a real player, controller and engine:
// the media's own text track chosen as the menus choose it.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "engine/video_view.h"
#include "platform/media/testing/test_media.h"
#include "subtitles/subtitle_text_layer.h"
#include "window/main_window_controller.h"
#include "window/window_test_support.h"

namespace mirl::testing {
namespace {

class WindowSubtitlesTest : public PlayerWindowTest {
  protected:
    // The text the window's subtitle layer shows now; empty while hidden.
    std::string shownSubtitle(MainWindowController& window) const {
        QWidget* view = window.subtitleView();
        if (!view || view->isHidden() || view->parentWidget() == nullptr) return {};
        const auto* text = view->findChild<SubtitleTextLayer*>();
        return text && !text->isHidden() ? text->text().toStdString() : std::string();
    }
    std::int64_t embeddedSubtitleId(PlayerCore& player) const {
        for (const auto& track : player.info().trackList(PlaybackTrack::TrackType::sub)) {
            if (!track.externalFilename()) return track.id();
        }
        return 0;
    }
};

TEST_F(WindowSubtitlesTest, TheMatroskaSubRipTrackChosenShowsItsCueAtTwoSeconds) {
    auto& window = open(platform::media::testing::testMediaPath("multi.mkv"));
    PlayerCore& player = window.player();
    ASSERT_TRUE(waitFor([&] { return embeddedSubtitleId(player) != 0; }));
    const auto sid = embeddedSubtitleId(player);
    player.setTrack(sid, PlaybackTrack::TrackType::sub);
    ASSERT_TRUE(waitFor([&] { return shownSubtitle(window) == "Second cue"; }, 30));
    player.playback().engine().setPaused(true);
    const double t = player.playback().engine().currentTime();
    EXPECT_GE(t, 2.0);
    EXPECT_LT(t, 3.05);
    // Over the picture, in its lower part.
    const QWidget* view = window.subtitleView();
    EXPECT_EQ(view->parentWidget(), window.videoWidget()->parentWidget());
    EXPECT_GT(view->geometry().top(), view->parentWidget()->height() / 2);

    // "<None>" takes it away.
    player.setTrack(0, PlaybackTrack::TrackType::sub);
    waitFor([] { return false; }, 0.6);
    EXPECT_EQ(shownSubtitle(window), "");
}

}  // namespace
}  // namespace mirl::testing
