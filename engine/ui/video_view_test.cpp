// The video view over a real engine playing a generated clip with the null
// audio output: pictures arrive at the view's size, aspect-fit, and are
// painted on black; teardown runs once.
#include "engine/ui/video_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <thread>

#include "engine/av_player_engine.h"
#include "engine/ui/av_player_render_surface.h"
#include "platform/dispatch/main_queue.h"
#include "platform/media/testing/test_media.h"
#include "platform/qt/qt_main_queue_driver.h"

namespace mirl {
namespace {

class VideoViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "video_view_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);  // offscreen in tests
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
    }

    // Runs Qt's loop (and with it the main queue) until `done` holds, at
    // most ten seconds.
    template <class Done>
    bool runUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static QApplication* application;
    platform::qt::QtMainQueueDriver driver;
    std::shared_ptr<AVPlayerEngine> engine =
        AVPlayerEngine::create(platform::media::PlayerAudio::null);
};

QApplication* VideoViewTest::application = nullptr;

TEST_F(VideoViewTest, PaintsTheClipAspectFitOnBlack) {
    VideoView view(engine, 1);
    view.resize(200, 100);
    view.show();
    auto surface = std::static_pointer_cast<AVPlayerRenderSurface>(view.renderSurface());
    surface->attach(view);
    EXPECT_TRUE(surface->isAttached());
    // The 10-second clip: it is still playing when the view is resized, even
    // on a slow machine.
    engine->load(platform::media::testing::testMediaPath("long.mp4"), true, true, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return surface->currentImage() != nullptr; }));

    // 320x240 fitted into 200x100 device pixels.
    const auto image = surface->currentImage();
    EXPECT_EQ(image->height, 100);
    EXPECT_NEAR(image->width, 133, 1);

    // Let the queued repaint run, then look at what the view shows.
    QApplication::processEvents();
    const QImage shown = view.grab().toImage();
    ASSERT_EQ(shown.width(), 200);
    // The bars are black to the picture's edge, every pixel of them.
    const int left = (200 - image->width + 1) / 2;
    int unpainted = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            if ((x < left || x >= left + image->width) && shown.pixelColor(x, y) != Qt::black)
                ++unpainted;
        }
    }
    EXPECT_EQ(unpainted, 0);
    // The test pattern is colourful in the middle, never all black.
    int lit = 0;
    for (int x = 40; x < 160; x += 8) {
        if (shown.pixelColor(x, 50) != QColor(Qt::black)) ++lit;
    }
    EXPECT_GT(lit, 5);

    // A bigger view asks for bigger pictures.
    view.resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(view.pixelSize().width, 400 * view.devicePixelRatioF());
    ASSERT_TRUE(runUntil([&] { return surface->currentImage()->width == 400; }));
    EXPECT_EQ(surface->currentImage()->height, 300);

    engine->stop();
}

TEST_F(VideoViewTest, PicturesReplacedBeforeTheViewPaintsCountAsDropped) {
    VideoView view(engine, 1);
    view.resize(160, 120);
    view.show();
    auto surface = std::static_pointer_cast<AVPlayerRenderSurface>(view.renderSurface());
    surface->attach(view);
    engine->load(platform::media::testing::testMediaPath("long.mp4"), true, true, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return engine->currentTime() > 0.2; }));
    const auto before = engine->droppedFrameCount();
    // A busy main thread paints nothing for a second of 25 fps video.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_GE(engine->droppedFrameCount() - before, 10);
    engine->stop();
    const auto stats = engine->avPlayer().statistics();
    EXPECT_EQ(engine->droppedFrameCount(), stats.framesDropped + stats.framesNotShown);
}

TEST_F(VideoViewTest, ADetachedSurfaceGetsNoNewPictures) {
    VideoView view(engine, 1);
    view.resize(160, 120);
    auto surface = std::static_pointer_cast<AVPlayerRenderSurface>(view.renderSurface());
    surface->attach(view);
    surface->detach();
    surface->detach();
    EXPECT_FALSE(surface->isAttached());
    engine->load(platform::media::testing::testMediaPath("basic.mp4"), true, true, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return engine->currentTime() > 0.3; }));
    EXPECT_EQ(surface->currentImage(), nullptr);
    engine->stop();
}

TEST_F(VideoViewTest, TeardownRunsOnceWhetherCalledOrNot) {
    int teardowns = 0;
    {
        VideoView view(engine, 1);
        view.setUninitRendering([&] { ++teardowns; });
        EXPECT_FALSE(view.isUninited());
        view.uninit();
        view.uninit();
        EXPECT_TRUE(view.isUninited());
    }
    EXPECT_EQ(teardowns, 1);
    {
        VideoView view(engine, 2);
        view.setUninitRendering([&] { ++teardowns; });
    }
    EXPECT_EQ(teardowns, 2);
}

}  // namespace
}  // namespace mirl
