// The guide window over a fake page view, on the offscreen platform: its
// loading, shown and failed states, the one view every show reuses, the
// navigation it allows, and its blue buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include "app/guide_window_button_cell.h"
#include "app/guide_window_controller.h"

namespace mirl {
namespace {

using LoadState = GuideWindowController::LoadState;

// Stands in for the web module's view: it records what the window asks of it and loads nothing, so
// a test decides when a load ends by calling the delegate itself.
class FakePageView final : public GuidePageView {
  public:
    // The widget is owned by its parent, the window's container, and not by this object.
    explicit FakePageView(QWidget* parent) : widget_(new QWidget(parent)) {}
    QWidget* widget() override { return widget_; }
    void setDelegate(Delegate* delegate) override { delegate_ = delegate; }
    void load(const std::string& url) override { loads.push_back(url); }
    void stop() override { ++stops; }

    // Public so that tests can answer as the page would. The controller inherits the delegate
    // interface privately, which makes this pointer their way to those methods.
    Delegate* delegate_ = nullptr;
    std::vector<std::string> loads;
    int stops = 0;

  private:
    QWidget* widget_;
};

class GuideWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // static storage sees to that.
        static int argc = 1;
        static char name[] = "guide_window_test";
        static char* argv[] = {name, nullptr};
        // A process can have only one application object, so an existing one is used again.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // The factories capture the fixture and write to its fields, so the window must not outlive
    // the test. The default timeout is long enough not to interfere with tests that end the load
    // themselves.
    std::unique_ptr<GuideWindowController> makeWindow(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) {
        GuideWindowController::Options options;
        options.productPage = "https://mirl.example/player/";
        options.siteRoot = "https://mirl.example/";
        options.makePageView = [this](QWidget* parent) {
            ++viewsMade;
            auto view = std::make_unique<FakePageView>(parent);
            // Kept before ownership moves to the window; the pointer is good only while that
            // window lives.
            view_ = view.get();
            return view;
        };
        options.openInBrowser = [this](const std::string& url) { opened.push_back(url); };
        options.loadTimeout = timeout;
        return std::make_unique<GuideWindowController>(std::move(options));
    }

    // Checks that exactly the widget belonging to the state is visible. isVisible is also false
    // when an ancestor is hidden, so this is meaningful only while the window itself is shown. In
    // the none state it expects all three hidden.
    void expectState(GuideWindowController& window, LoadState state) {
        EXPECT_EQ(window.loadState(), state);
        EXPECT_EQ(window.highlightsLoadingIndicator()->isVisible(), state == LoadState::loading);
        EXPECT_EQ(window.highlightsLoadingFailedBox()->isVisible(), state == LoadState::failed);
        if (view_) {
            EXPECT_EQ(view_->widget()->isVisible(), state == LoadState::shown);
        }
    }

    FakePageView* view_ = nullptr;
    // Tells a reused view from a new one: it must stay at 1 over several shows.
    int viewsMade = 0;
    std::vector<std::string> opened;
};

// Goes through loading, shown, closed, loading again, failed and shown again with one window.
TEST_F(GuideWindowTest, EveryShowLoadsTheProductPageIntoTheSameView) {
    auto window = makeWindow();
    window->show({GuideWindowController::Page::highlights});
    EXPECT_EQ(window->windowTitle(), "Highlights");
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(view_, nullptr);
    EXPECT_EQ(view_->loads, std::vector<std::string>{"https://mirl.example/player/"});
    expectState(*window, LoadState::loading);

    view_->delegate_->didFinish();
    expectState(*window, LoadState::shown);

    window->continueBtnAction();
    EXPECT_FALSE(window->isVisible());
    window->show({GuideWindowController::Page::highlights});
    EXPECT_EQ(viewsMade, 1);
    // One load for each of the two shows so far, both on the same view.
    EXPECT_EQ(view_->loads.size(), 2u);
    EXPECT_EQ(view_->widget()->parentWidget(), window->highlightsContainerView());
    expectState(*window, LoadState::loading);

    // A failure shows the box; the next show loads afresh without it.
    view_->delegate_->didFail();
    expectState(*window, LoadState::failed);
    window->show({GuideWindowController::Page::highlights});
    expectState(*window, LoadState::loading);
    view_->delegate_->didFinish();
    expectState(*window, LoadState::shown);
}

// Asks the window's delegate directly, in the order cancel, allow, browser, and checks after each
// group what was handed to the browser.
TEST_F(GuideWindowTest, OnlyTheSiteLoadsInTheWindow) {
    auto window = makeWindow();
    window->show({GuideWindowController::Page::highlights});
    GuidePageView::Delegate& delegate = *view_->delegate_;
    EXPECT_FALSE(delegate.decidePolicyFor(std::nullopt, true));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(delegate.decidePolicyFor("https://mirl.example/player/features", true));
    EXPECT_TRUE(delegate.decidePolicyFor("https://mirl.example/frame", false));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(delegate.decidePolicyFor("https://other.example/page", true));
    EXPECT_EQ(opened, std::vector<std::string>{"https://other.example/page"});
    // A frame of another site stays out of the page and out of the browser.
    EXPECT_FALSE(delegate.decidePolicyFor("https://ads.example/frame", false));
    // Still the one address from the main frame request before.
    EXPECT_EQ(opened.size(), 1u);

    // The button's action opens the product page, not the site root.
    window->visitMirlWebsite();
    EXPECT_EQ(opened.back(), "https://mirl.example/player/");
}

// The fake never answers, so the 20 millisecond timer is what ends the load. The wait of up to 10
// seconds is only an upper bound for a slow machine.
TEST_F(GuideWindowTest, APageThatDoesNotLoadInTimeFails) {
    auto window = makeWindow(std::chrono::milliseconds(20));
    window->show({GuideWindowController::Page::highlights});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->loadState() == LoadState::failed; }, 10000));
    expectState(*window, LoadState::failed);
    // The window has to tell the view to give up, and do so once.
    EXPECT_EQ(view_->stops, 1);
}

TEST_F(GuideWindowTest, WithoutAWebViewTheFailureShows) {
    GuideWindowController::Options options;
    options.productPage = "https://mirl.example/player/";
    options.siteRoot = "https://mirl.example/";
    // The factory exists but yields nothing, as when the web module cannot be loaded. The window
    // must then fail at once, without passing through a spinner.
    options.makePageView = [](QWidget*) { return std::unique_ptr<GuidePageView>(); };
    GuideWindowController window(std::move(options));
    window.show({GuideWindowController::Page::highlights});
    EXPECT_EQ(window.loadState(), LoadState::failed);
    EXPECT_TRUE(window.highlightsLoadingFailedBox()->isVisible());
    EXPECT_FALSE(window.highlightsLoadingIndicator()->isVisible());
}

TEST_F(GuideWindowTest, ButtonsAreRoundedBlueWithWhiteTitles) {
    // Two points come off every side, so 100 by 30 becomes 96 by 26.
    EXPECT_EQ(GuideWindowButtonCell::bezelRect(QRectF(0, 0, 100, 30)), QRectF(2, 2, 96, 26));
    EXPECT_EQ(GuideWindowButtonCell::fillColor(false), QColor(0, 122, 255));
    const QColor pressed = GuideWindowButtonCell::fillColor(true);
    EXPECT_NEAR(pressed.redF(), 0.1, 0.01);
    // Green is 122 / 255 * 0.9 + 0.1, about 0.53; blue is already full and stays there.
    EXPECT_NEAR(pressed.greenF(), 122 / 255.0 * 0.9 + 0.1, 0.01);
    EXPECT_NEAR(pressed.blueF(), 1.0, 0.01);

    GuideWindowButtonCell button("Continue");
    button.resize(120, 36);
    const auto render = [&button] {
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // transparent corners checked below.
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage image = render();
    // Inside the bezel blue, outside it (past the shadow) nothing.
    EXPECT_EQ(QColor(image.pixel(6, 18)), QColor(0, 122, 255));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // Antialiasing blends the edges of the letters, so the search asks for just one fully white
    // pixel anywhere.
    bool white = false;
    for (int x = 0; x < image.width() && !white; ++x) {
        for (int y = 0; y < image.height() && !white; ++y)
            white = QColor(image.pixel(x, y)) == QColor(Qt::white);
    }
    EXPECT_TRUE(white);
    // Sets the pressed look without a mouse event, so no click is emitted.
    button.setDown(true);
    image = render();
    const QColor pressedPixel(image.pixel(6, 18));
    // One step of tolerance allows for rounding when the colour is stored in 8 bits.
    EXPECT_NEAR(pressedPixel.red(), pressed.red(), 1);
    EXPECT_NEAR(pressedPixel.green(), pressed.green(), 1);
    EXPECT_NEAR(pressedPixel.blue(), pressed.blue(), 1);
}

}  // namespace
}  // namespace mirl
