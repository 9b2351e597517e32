// Subtitles in the real window over a real player, controller and engine:
// the media's own text track chosen as the menus choose it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/quick_setting_view_controller.h"
#include "engine/ui/av_player_render_surface.h"
#include "engine/ui/video_view.h"
#include "foundation/media_url.h"
#include "platform/defaults/user_defaults.h"
#include "platform/media/testing/test_media.h"
#include "player/controller_playback.h"
#include "preferences/preference.h"
#include "subtitles/directory_listing.h"
#include "subtitles/local_subtitle_matcher.h"
#include "subtitles/ui/external_subtitle_overlay.h"
#include "subtitles/ui/subtitle_text_layer.h"
#include "window/control_bar_host.h"
#include "window/main_window_controller.h"
#include "window/osd_panel.h"
#include "window/window_test_support.h"

namespace mirl::testing {
namespace {

// Runs a callback as each paint of the watched widget begins.
class PaintWatcher final : public QObject {
  public:
    explicit PaintWatcher(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) onPaint_();
        return false;
    }

  private:
    std::function<void()> onPaint_;
};

class WindowSubtitlesTest : public PlayerWindowTest {
  protected:
    // The text the window's subtitle layer shows now; empty while hidden.
    std::string shownSubtitle(MainWindowController& window) const {
        QWidget* view = window.subtitleView();
        if (!view || view->isHidden() || view->parentWidget() == nullptr) return {};
        const auto* text = view->findChild<SubtitleTextLayer*>();
        return text && !text->isHidden() ? text->text().toStdString() : std::string();
    }
    // Opens the clip, chooses its text track and pauses in its second cue,
    // the controls faded out as while watching (shown, they lift the text).
    MainWindowController& pausedInTheSecondCue() {
        auto& window = open(platform::media::testing::testMediaPath("multi.mkv"));
        PlayerCore& player = window.player();
        EXPECT_TRUE(waitFor([&] { return embeddedSubtitleId(player) != 0; }));
        player.setTrack(embeddedSubtitleId(player), PlaybackTrack::TrackType::sub);
        EXPECT_TRUE(waitFor([&] { return shownSubtitle(window) == "Second cue"; }, 30));
        player.playback().engine().setPaused(true);
        window.hideUI(true);
        EXPECT_TRUE(waitFor(
            [&] { return window.controlBar() && window.controlBar()->controlsView()->isHidden(); },
            10));
        return window;
    }
    // The pixels of the subtitle layer in this colour, give or take.
    static int pixelsNear(const QImage& image, QColor color) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) < 40 &&
                    std::abs(c.green() - color.green()) < 40 &&
                    std::abs(c.blue() - color.blue()) < 40 && c.alpha() > 200)
                    ++count;
            }
        }
        return count;
    }
    void expectTheMatchersChoiceShown(const std::string& priorityWords);
    std::int64_t embeddedSubtitleId(PlayerCore& player) const {
        for (const auto& track : player.info().trackList(PlaybackTrack::TrackType::sub)) {
            if (!track.externalFilename()) return track.id();
        }
        return 0;
    }
};

// Four subtitle files beside the clip and one in a Subs folder, each
// saying which it is: once the folder matching and the automatic loader
// have both run, the file the matcher puts first is the one drawn and the
// one the menus tick.
void WindowSubtitlesTest::expectTheMatchersChoiceShown(const std::string& priorityWords) {
    for (const std::string name :
         {"clip.chs.eng.srt", "clip.eng.srt", "clip.srt", "Subs/clip.zzz.srt"}) {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << "1\n00:00:00,000 --> 00:00:30,000\nfrom " << name << "\n";
    }
    platform::defaults::UserDefaults::standard().set("subAutoLoadPriorityString",
                                                     platform::defaults::Value(priorityWords));
    const auto matched = LocalSubtitleMatcher::matchedSubtitles(media_url::fileURL(clip.string()));
    ASSERT_GE(matched.size(), 3u);
    const auto relative = [&](const std::string& path) {
        return std::filesystem::path(path).lexically_relative(folder).string();
    };
    const std::string chosen = relative(DirectoryListing::localPath(matched.front()).value_or(""));

    auto& window = open(clip);
    PlayerCore& player = window.player();
    window.hideUI(true);
    ASSERT_TRUE(waitFor(
        [&] { return player.info().trackList(PlaybackTrack::TrackType::sub).size() >= 3; }));
    // The loader runs 0.8 s after the file loaded; what it does shows on a
    // later turn.
    ASSERT_TRUE(waitFor([&] { return !player.subtitleAutoLoadPending(); }));
    waitFor([] { return false; }, 1.5);
    EXPECT_EQ(shownSubtitle(window), "from " + chosen);
    const auto ticked = player.info().currentTrack(PlaybackTrack::TrackType::sub);
    ASSERT_TRUE(ticked && ticked->externalFilename());
    EXPECT_EQ(relative(*ticked->externalFilename()), chosen);
}

TEST_F(WindowSubtitlesTest, OfSeveralMatchingFilesTheMatchersChoiceIsDrawnAndTicked) {
    expectTheMatchersChoiceShown("");
}

TEST_F(WindowSubtitlesTest, WithPriorityWordsTheMatchersChoiceIsDrawnAndTicked) {
    expectTheMatchersChoiceShown("chs, eng");
}

TEST_F(WindowSubtitlesTest, TheMatroskaSubRipTrackChosenShowsItsCueAtTwoSeconds) {
    auto& window = pausedInTheSecondCue();
    ASSERT_EQ(shownSubtitle(window), "Second cue");
    PlayerCore& player = window.player();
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

// The subtitle delay the menus, keys and quick settings set moves the
// media's own text track as it moves a file's: at 2.25 s, paused, the cue
// shown is the one whose shifted times hold it (cues at 0.5-1.5 s and
// 2-3 s). Each row differs from the one before, so waiting for it proves
// the change arrived.
// A press on the drawn text and a drag move the text, not the window, and
// is no click on the video; the text stays where it was dropped.
TEST_F(WindowSubtitlesTest, PressingOnTheSubtitleAndDraggingMovesTheSubtitle) {
    using Click = Preference::MouseClickAction;
    Preference::set(platform::defaults::Value(static_cast<std::int64_t>(Click::pause)),
                    Preference::Key::singleClickAction);
    Preference::set(platform::defaults::Value(static_cast<std::int64_t>(Click::none)),
                    Preference::Key::doubleClickAction);
    auto& window = pausedInTheSecondCue();
    PlayerCore& player = window.player();
    ASSERT_TRUE(waitFor([&] { return player.info().state() == PlayerState::paused; }));
    QWidget& widget = *window.widget();
    QWidget* view = window.subtitleView();
    const QRect before = view->geometry();
    const QPoint start = view->mapTo(&widget, view->rect().center());
    const QPoint end = start + QPoint(-10, -50);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 5; ++step) {
        send(QEvent::MouseMove, start + (end - start) * step / 5, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->geometry().topLeft(), before.topLeft() + QPoint(-10, -50))
        << "the text did not follow the drag";
    waitFor([] { return false; }, 0.6);
    EXPECT_EQ(view->geometry().topLeft(), before.topLeft() + QPoint(-10, -50))
        << "the next layout put the text back";
    EXPECT_EQ(player.info().state(), PlayerState::paused) << "the drag was taken for a click";

    // Away from the text a click is still one on the video.
    const QPoint elsewhere(8, widget.height() / 3);
    send(QEvent::MouseButtonPress, elsewhere, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, elsewhere, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return player.info().state() == PlayerState::playing; }, 10));
}

TEST_F(WindowSubtitlesTest, TheSubtitleDelayShiftsTheEmbeddedTrackShown) {
    auto& window = pausedInTheSecondCue();
    PlayerCore& player = window.player();
    auto& engine = player.playback().engine();
    engine.seek(2.25, true, nullptr);
    ASSERT_TRUE(waitFor([&] { return std::abs(engine.currentTime() - 2.25) < 0.05; }, 10));
    struct Row {
        double delay;
        std::string shown;
    };
    for (const Row& row : {Row{1.0, "First cue"}, Row{0.5, ""}, Row{-0.5, "Second cue"},
                           Row{-1.0, ""}, Row{0.0, "Second cue"}}) {
        SCOPED_TRACE(row.delay);
        player.setSubDelay(row.delay, true);
        EXPECT_TRUE(waitFor([&] { return shownSubtitle(window) == row.shown; }, 10))
            << shownSubtitle(window);
        // The player's copy follows the engine's announcement a turn later.
        EXPECT_TRUE(waitFor([&] { return player.info().subDelay == row.delay; }, 10));
    }
}

// The Subtitles pane's text settings, one stored before the window opens
// (as after a restart) and two changed while it shows a cue, reach what the
// layer draws, and the quick settings show them.
TEST_F(WindowSubtitlesTest, TheStoredTextSettingsChangeTheDrawnSubtitle) {
    Preference::set(Preference::Value("1.0/0.0/0.0/1.0"), Preference::Key::subTextColorString);
    auto& window = pausedInTheSecondCue();
    auto* layer = window.subtitleView()->findChild<SubtitleTextLayer*>();
    ASSERT_TRUE(layer);
    ASSERT_TRUE(waitFor([&] { return layer->look().text == QColor(Qt::red); }, 10));
    EXPECT_GT(pixelsNear(layer->grab().toImage(), Qt::red), 20);
    const double usualSize = layer->font().pointSizeF();
    EXPECT_EQ(layer->look().outlineWidth, 0);

    Preference::set(Preference::Value(72.0f), Preference::Key::subTextSize);
    Preference::set(Preference::Value(5.0f), Preference::Key::subBorderSize);
    ASSERT_TRUE(waitFor([&] { return layer->look().outlineWidth > 0; }, 10));
    EXPECT_NEAR(layer->font().pointSizeF() / usualSize, 72.0 / 55.0, 0.01);

    // The quick settings show the values in force.
    window.showSettingsSidebar(QuickSettingViewController::TabViewType::sub);
    QComboBox* size = nullptr;
    QComboBox* border = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            size = window.quickSettingView()->findChild<QComboBox*>("subTextSize");
            border = window.quickSettingView()->findChild<QComboBox*>("subTextBorderWidth");
            return size && border && window.quickSettingView()->isVisible();
        },
        10));
    EXPECT_EQ(size->currentText().toStdString(), "72");
    EXPECT_EQ(border->currentText().toStdString(), "5");
}

// The pane's Position, stored before the window opens and changed while a
// cue shows, and the sub-pos command, move the drawn text up and down.
TEST_F(WindowSubtitlesTest, ThePositionSettingAndTheSubPosCommandMoveTheDrawnText) {
    Preference::set(Preference::Value(40.0f), Preference::Key::subPos);
    auto& window = pausedInTheSecondCue();
    const QWidget* view = window.subtitleView();
    const auto gap = [&] {  // from the text's foot to the foot of the video area
        return view->parentWidget()->height() - 1 - view->geometry().bottom();
    };
    const double height = view->parentWidget()->height();
    const int atForty = gap();
    EXPECT_NEAR(atForty, height * (0.4 * 0.16 + 0.04), 3);

    Preference::set(Preference::Value(100.0f), Preference::Key::subPos);
    ASSERT_TRUE(waitFor([&] { return gap() > atForty; }, 10));
    EXPECT_NEAR(gap() - atForty, height * 0.6 * 0.16, 3);

    auto& playback = static_cast<ControllerPlayback&>(window.player().playback());
    ASSERT_EQ(playback.controller().command("set sub-pos 0", Level::debug), 0);
    ASSERT_TRUE(waitFor([&] { return gap() < atForty; }, 10));
    EXPECT_NEAR(gap(), height * 0.04, 3);
    EXPECT_EQ(shownSubtitle(window), "Second cue");

    // The quick settings' Position slider, which hands the player a whole
    // number.
    window.showSettingsSidebar(QuickSettingViewController::TabViewType::sub);
    QSlider* slider = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* candidate : window.quickSettingView()->findChildren<QSlider*>()) {
                if (candidate->accessibleName() == "Subtitle position") slider = candidate;
            }
            return slider != nullptr;
        },
        10));
    slider->setValue(40);
    EXPECT_TRUE(waitFor([&] { return std::abs(gap() - atForty) <= 2; }, 10))
        << gap() << " " << atForty;
}

// The pane's alignment and margins, one stored before the window opens (as
// after a restart) and the rest changed while a cue shows, place the drawn
// text: kept to the left at its margin, then at the top, then the right.
TEST_F(WindowSubtitlesTest, TheAlignmentAndMarginsPlaceTheDrawnText) {
    Preference::set(Preference::Value(0), Preference::Key::subAlignX);
    auto& window = pausedInTheSecondCue();
    const QWidget* view = window.subtitleView();
    const QWidget* area = view->parentWidget();
    const double unit = area->height() / 550.0;
    const auto text = [&] { return view->findChild<SubtitleTextLayer*>()->geometry(); };
    ASSERT_TRUE(waitFor([&] { return std::abs(view->x() - 25 * unit) < 2; }, 10)) << view->x();
    EXPECT_LT(view->width(), area->width() / 2);
    EXPECT_EQ(text().width(), view->width() - 16);

    Preference::set(Preference::Value(80.0f), Preference::Key::subMarginX);
    ASSERT_TRUE(waitFor([&] { return std::abs(view->x() - 80 * unit) < 2; }, 10)) << view->x();

    Preference::set(Preference::Value(0), Preference::Key::subAlignY);
    Preference::set(Preference::Value(40.0f), Preference::Key::subMarginY);
    ASSERT_TRUE(waitFor([&] { return std::abs(view->y() - 40 * unit) < 2; }, 10)) << view->y();

    Preference::set(Preference::Value(2), Preference::Key::subAlignX);
    ASSERT_TRUE(waitFor(
        [&] { return std::abs(area->width() - view->geometry().right() - 1 - 80 * unit) < 2; }, 10))
        << view->geometry().right();
    EXPECT_EQ(shownSubtitle(window), "Second cue");
}

// The pane's shadow colour, stored before the window opens, and its shadow
// size, letter spacing and scale-with-window, changed while a cue shows,
// reach what the layer draws.
TEST_F(WindowSubtitlesTest, TheShadowSpacingAndScaleSettingsChangeTheDrawnSubtitle) {
    Preference::set(Preference::Value("1.0/0.0/0.0/1.0"), Preference::Key::subShadowColorString);
    Preference::set(Preference::Value(0), Preference::Key::subAlignX);  // box as wide as the text
    auto& window = pausedInTheSecondCue();
    const QWidget* view = window.subtitleView();
    auto* layer = view->findChild<SubtitleTextLayer*>();
    ASSERT_TRUE(layer);
    EXPECT_EQ(pixelsNear(layer->grab().toImage(), Qt::red), 0);

    Preference::set(Preference::Value(8.0f), Preference::Key::subShadowSize);
    ASSERT_TRUE(waitFor([&] { return layer->look().shadowOffset > 0; }, 10));
    EXPECT_GT(pixelsNear(layer->grab().toImage(), Qt::red), 20);

    const int narrow = view->width();
    Preference::set(Preference::Value(12.0f), Preference::Key::subSpacing);
    ASSERT_TRUE(waitFor([&] { return view->width() > narrow + 20; }, 10))
        << narrow << " " << view->width();

    const double height = view->parentWidget()->height();
    const double scaled = layer->font().pointSizeF();
    Preference::set(Preference::Value(false), Preference::Key::subScaleWithWindow);
    const double expected = scaled * ExternalSubtitleOverlay::fontSizeFor(1, 720) /
                            ExternalSubtitleOverlay::fontSizeFor(1, height);
    ASSERT_NE(ExternalSubtitleOverlay::fontSizeFor(1, 720),
              ExternalSubtitleOverlay::fontSizeFor(1, height))
        << "the window's height must size the text apart from the reference";
    EXPECT_TRUE(waitFor([&] { return std::abs(layer->font().pointSizeF() - expected) < 0.01; }, 10))
        << layer->font().pointSizeF() << " " << expected;
    EXPECT_EQ(shownSubtitle(window), "Second cue");
}

// While the control bar shows across the foot of the video, the subtitle
// at its lowest place sits above the bar, not under or over it; once the
// bar fades out the text returns to its place.
TEST_F(WindowSubtitlesTest, TheShownControlBarKeepsTheSubtitleAboveIt) {
    Preference::set(Preference::Value(0.0f), Preference::Key::subPos);
    auto& window = pausedInTheSecondCue();
    ASSERT_TRUE(window.controlBar());
    const QWidget* bar = window.controlBar()->controlsView();
    const QWidget* view = window.subtitleView();
    ASSERT_TRUE(bar && view);
    ASSERT_EQ(bar->parentWidget(), view->parentWidget());
    const double height = view->parentWidget()->height();
    const auto gap = [&] { return view->parentWidget()->height() - 1 - view->geometry().bottom(); };

    ASSERT_TRUE(waitFor([&] { return std::abs(gap() - height * 0.04) < 3; }, 10)) << gap();

    window.showUI();
    ASSERT_TRUE(waitFor([&] { return !bar->isHidden(); }, 10));
    EXPECT_TRUE(waitFor([&] { return !view->geometry().intersects(bar->geometry()); }, 10))
        << "subtitle " << view->geometry().y() << "+" << view->geometry().height() << ", bar top "
        << bar->geometry().top();
    EXPECT_GT(bar->height(), height * 0.04);
    EXPECT_EQ(view->geometry().bottom() + 1, bar->geometry().top());
    EXPECT_EQ(shownSubtitle(window), "Second cue");

    window.hideUI(true);
    EXPECT_TRUE(waitFor([&] { return bar->isHidden() && std::abs(gap() - height * 0.04) < 3; }, 10))
        << gap();
}

// A subtitle file added to a playing clip is the one the message names and
// the player counts as chosen.
TEST_F(WindowSubtitlesTest, AnAddedSubtitleFileIsTheTrackTheMessageAndThePlayerName) {
    auto& window = open(clip);
    PlayerCore& player = window.player();
    const auto subtitles = folder / "clip.en.srt";
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:05,000\nFrom the file\n";
    player.loadExternalSubFile(MediaURL{media_url::fileURL(subtitles.string())}, false);
    const auto shown = [&] { return window.osdPanel()->label()->text().toStdString(); };
    ASSERT_TRUE(waitFor([&] { return shown().starts_with("Subtitle: "); }, 10)) << shown();
    // The player's copy of the track list follows the engine's announcement
    // on a later turn of the main queue.
    ASSERT_TRUE(waitFor(
        [&] { return player.info().currentTrack(PlaybackTrack::TrackType::sub).has_value(); }, 10));
    const auto chosen = player.info().currentTrack(PlaybackTrack::TrackType::sub);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->externalFilename(), subtitles.string());
    EXPECT_EQ(shown(), "Subtitle: " + chosen->readableTitle());
    EXPECT_NE(chosen->id(), 0);
    EXPECT_TRUE(waitFor([&] { return shownSubtitle(window) == "From the file"; }, 10));
}

// The encoding chosen in the Subtitle menu is the one the file is read in:
// the same Latin-1 bytes read as Cyrillic once Windows-1251 is chosen, and
// as German again once Latin-1 is, as the menu's reload does.
TEST_F(WindowSubtitlesTest, TheChosenEncodingIsTheOneTheSubtitleFileIsReadIn) {
    auto& window = open(clip);
    PlayerCore& player = window.player();
    const auto subtitles = folder / "clip.de.srt";
    std::ofstream(subtitles, std::ios::binary) << "1\n00:00:00,000 --> 00:00:30,000\nGr\xfc\xdf"
                                                  "e aus M\xfc"
                                                  "nchen, sch\xf6"
                                                  "ne Tage\n";
    player.loadExternalSubFile(MediaURL{media_url::fileURL(subtitles.string())}, false);
    ASSERT_TRUE(waitFor([&] { return !shownSubtitle(window).empty(); }, 10));
    for (const auto& choice : std::vector<std::pair<std::string, std::string>>{
             {"WINDOWS-1251",
              "Gr\u044c\u042f"
              "e aus M\u044c"
              "nchen, sch\u0446"
              "ne Tage"},
             {"ISO-8859-1",
              "Gr\u00fc\u00df"
              "e aus M\u00fc"
              "nchen, sch\u00f6"
              "ne Tage"},
         }) {
        const std::string& text = choice.second;
        SCOPED_TRACE(choice.first);
        player.setSubEncoding(choice.first);
        player.reloadAllSubs();
        EXPECT_TRUE(waitFor([&] { return shownSubtitle(window) == text; }, 10))
            << shownSubtitle(window);
    }
}

// Subtitles matched in the clip's folder are added once the matching ends,
// which on a busy machine is after the clip's own tracks are listed; the
// first subtitle track is then chosen, and that is the file just added, not
// the track whose id is 1 (the video's), which took the text off the screen.
TEST_F(WindowSubtitlesTest, AFileMatchedAfterTheTracksAreListedStaysShownAsTheFirstSubtitle) {
    auto& window = open(clip);
    PlayerCore& player = window.player();
    ASSERT_TRUE(waitFor(
        [&] { return !player.info().trackList(PlaybackTrack::TrackType::video).empty(); }, 10));
    const auto subtitles = folder / "clip.srt";
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:30,000\nMatched\n";
    player.loadExternalSubFile(MediaURL{media_url::fileURL(subtitles.string())}, false);
    ASSERT_TRUE(waitFor([&] { return shownSubtitle(window) == "Matched"; }, 10));

    player.selectFirstSubtitleTrack();
    EXPECT_EQ(shownSubtitle(window), "Matched");
    const auto file = [&] { return player.info().currentTrack(PlaybackTrack::TrackType::sub); };
    ASSERT_TRUE(waitFor([&] { return file().has_value(); }, 10));
    EXPECT_EQ(file()->externalFilename(), subtitles.string());
    // Later ticks of the clock draw it still.
    const double from = player.playback().engine().currentTime();
    ASSERT_TRUE(waitFor([&] { return player.playback().engine().currentTime() > from + 0.3; }, 10));
    EXPECT_EQ(shownSubtitle(window), "Matched");
}

// A cue comes and goes with the pictures, not with the engine's heartbeat:
// every picture the video view paints carries the cue of its time span
// (1/25 s), and no other: a cue that starts within a picture's span is on
// it, one that ends within it is off. Starts and ends fall on a picture's
// time and inside a span.
TEST_F(WindowSubtitlesTest, EveryPaintedPictureCarriesTheCueOfItsTimeSpan) {
    auto& window = open(clip);
    PlayerCore& player = window.player();
    window.hideUI(true);
    const auto subtitles = folder / "timed.srt";
    std::ofstream(subtitles) << "1\n00:00:01,100 --> 00:00:01,600\nFirst\n\n"
                             << "2\n00:00:02,200 --> 00:00:02,710\nSecond\n";
    player.loadExternalSubFile(MediaURL{media_url::fileURL(subtitles.string())}, false);
    auto& engine = player.playback().engine();
    const auto seekTo = [&](double time) {
        bool landed = false;
        engine.seek(time, true, [&] { landed = true; });
        return waitFor([&] { return landed; }, 20);
    };
    // Paused in the first cue until the file's cues are in, then played
    // from before it.
    engine.setPaused(true);
    ASSERT_TRUE(seekTo(1.3));
    ASSERT_TRUE(waitFor([&] { return shownSubtitle(window) == "First"; }, 20));
    ASSERT_TRUE(seekTo(0.5));
    engine.setPaused(false);

    struct Paint {
        double time;
        std::string text;
    };
    std::vector<Paint> paints;
    VideoView* video = window.videoWidget();
    const auto surface = std::dynamic_pointer_cast<AVPlayerRenderSurface>(video->renderSurface());
    ASSERT_TRUE(surface);
    PaintWatcher watcher([&] {
        if (const auto& image = surface->imageTaken())
            paints.push_back({image->time.seconds(), shownSubtitle(window)});
    });
    video->installEventFilter(&watcher);
    ASSERT_TRUE(waitFor([&] { return !paints.empty() && paints.back().time > 3.0; }, 30));
    video->removeEventFilter(&watcher);

    const auto cueOf = [](double time) -> std::string {
        const double last = time + 0.04 - 1e-4;  // the last instant of the picture's span
        if (1.1 <= last && last < 1.6) return "First";
        if (2.2 <= last && last < 2.71) return "Second";
        return "";
    };
    int carrying = 0;
    for (const auto& paint : paints) {
        if (paint.time < 0.6) continue;  // pictures of before the seek
        SCOPED_TRACE("picture at " + std::to_string(paint.time));
        EXPECT_EQ(paint.text, cueOf(paint.time));
        if (!paint.text.empty()) ++carrying;
    }
    EXPECT_GT(carrying, 4) << "the cues were on the screen";
}

}  // namespace
}  // namespace mirl::testing
