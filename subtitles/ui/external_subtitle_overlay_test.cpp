/*
 * Exercises the subtitle overlay through its public side: a test sets fields or the style, loads
 * cues, calls update with a time and the container's bounds, and reads back the font size, frame,
 * text and real widgets. Cues given in memory can be shown at once, while files are read on
 * workers, so those tests run the main loop until the load ends. Frames count y up from the
 * container's foot, but mouse points and widget geometry count down from its top, which is why so
 * many checks convert with 720 - y.
 */
#include "subtitles/ui/external_subtitle_overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QWidget>
#include <chrono>
#include <fstream>

#include "platform/dispatch/run_loop.h"
#include "subtitles/testing/subtitle_test_environment.h"
#include "subtitles/ui/subtitle_text_layer.h"

namespace mirl {
namespace {

using namespace std::chrono_literals;
using platform::dispatch::RunLoop;
using SubtitleSupport::Cue;

// Each test gets a fresh overlay in a 1280 by 720 container. Style, scale, delay and a dragged
// place last for the whole test, so a case in a loop starts from whatever the case before it left
// set.
class ExternalSubtitleOverlayTest : public testing::SubtitleTestEnvironment {
  protected:
    void SetUp() override {
        SubtitleTestEnvironment::SetUp();
        // The overlay reads files on workers; its timers run on real time.
        platform::dispatch::MainQueue::setClock(nullptr);
        // Qt allows one application object per process and needs it before the first widget. The
        // first test to run makes it, and later ones find it through instance().
        if (QApplication::instance() == nullptr) {
            // QApplication keeps referring to argc and argv for as long as it lives, which is
            // longer than this call, so they are static rather than locals.
            static int argc = 1;
            static char name[] = "overlay-test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        container_ = std::make_unique<QWidget>();
        container_->resize(1280, 720);
        overlay_ = std::make_unique<ExternalSubtitleOverlay>();
        // As Qt parent, the container deletes its child widgets when it goes, which is what fixes
        // the order in TearDown.
        overlay_->view()->setParent(container_.get());
    }
    void TearDown() override {
        // The overlay goes first, while its view still exists; destroying the container first
        // would delete the view under it.
        overlay_.reset();
        container_.reset();
        SubtitleTestEnvironment::TearDown();
    }

    // Writes a file with a single cue from 1 s to 5 s and returns its path. Writing the same name
    // again replaces the content, which lets a test change a file behind the overlay's back. The
    // temporary stream closes at the end of its statement, so the text is on disk before the path
    // is returned.
    std::string writeSRT(const std::string& name, const std::string& text) {
        const std::string file = path(name);
        std::filesystem::create_directories(root_);
        std::ofstream(file) << "1\n00:00:01,000 --> 00:00:05,000\n" << text << "\n";
        return file;
    }
    // Starts a file load and runs the main loop until the overlay reports it finished, for at most
    // 5 s. The result is delivered through that loop, so a plain sleep would not do. ASSERT_TRUE
    // leaves only this helper on a timeout; the calling test is marked failed but carries on.
    void loadAndWait(const std::string& file, bool preservePosition = false) {
        overlay_->load(file, std::nullopt, preservePosition);
        ASSERT_TRUE(RunLoop::runUntil([&] { return !overlay_->isLoading(); }, 5s));
    }
    // Loads one cue lasting from 0 to 10 s and updates at 1 s, so the text is on screen when this
    // returns, with no loop to run. Passing another width or height than the last call acts as a
    // resize of the container.
    void showCue(const std::string& text, double width, double height) {
        overlay_->load(std::vector<Cue>{{0, 10, text}}, "cues");
        overlay_->update(1, QRectF(0, 0, width, height));
    }

    std::unique_ptr<QWidget> container_;
    std::unique_ptr<ExternalSubtitleOverlay> overlay_;
};

TEST_F(ExternalSubtitleOverlayTest, FontSizeFollowsContainerHeightAndScale) {
    struct Case {
        double scale;
        double height;
        double size;
    } cases[] = {{1, 720, 21.6}, {1, 300, 14},     {1, 1080, 24},
                 {2, 720, 43.2}, {0.2, 720, 10.8}, {5, 1080, 72}};
    for (const Case& c : cases) {
        overlay_->scale = c.scale;
        showCue("Hello", 1280, c.height);
        EXPECT_NEAR(overlay_->fontSize(), c.size, 1e-9) << c.scale << " at " << c.height;
        EXPECT_NEAR(ExternalSubtitleOverlay::fontSizeFor(c.scale, c.height), c.size, 1e-9);
    }
}

// The text settings: the defaults give the usual look (white, a soft black
// edge, no outline); the size and the border count from 55 and 3, in step
// with the window.
TEST_F(ExternalSubtitleOverlayTest, TheStyleSetsSizeColoursAndBorder) {
    // Up to 3 the border is only a soft edge, with a blur of 8 * border / 3, so 1.5 gives 4.
    // Beyond 3 the blur stays at 8 and the excess becomes a solid outline: 6 leaves 3, scaled by
    // 21.6 / 55 to about 1.18 pixels.
    struct Case {
        double fontSize, borderSize, height;
        double size, outline, blur;
    } cases[] = {{55, 3, 720, 21.6, 0, 8},
                 {110, 3, 720, 43.2, 0, 8},
                 {100, 0, 1080, 24 * 100.0 / 55, 0, 0},
                 {55, 6, 720, 21.6, 3 * 21.6 / 55, 8},
                 {55, 1.5, 720, 21.6, 0, 4}};
    auto* layer = overlay_->view()->findChild<SubtitleTextLayer*>();
    ASSERT_TRUE(layer);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fontSize) + " " + std::to_string(c.borderSize));
        overlay_->style.fontSize = c.fontSize;
        overlay_->style.borderSize = c.borderSize;
        showCue("Hello", 1280, c.height);
        EXPECT_NEAR(overlay_->fontSize(), c.size, 1e-9);
        EXPECT_NEAR(layer->look().outlineWidth, c.outline, 1e-9);
        const auto* edge = dynamic_cast<QGraphicsDropShadowEffect*>(layer->graphicsEffect());
        // The effect must stay installed even with a border of 0; it is switched off, not removed.
        ASSERT_TRUE(edge);
        EXPECT_EQ(edge->isEnabled(), c.blur > 0);
        if (c.blur > 0) {
            EXPECT_NEAR(edge->blurRadius(), c.blur, 1e-9);
        }
    }
    EXPECT_EQ(layer->look().text, QColor(Qt::white));
    EXPECT_EQ(layer->look().background.alpha(), 0);
    // Style colours are red, green, blue and alpha from 0 to 1, so this is opaque yellow.
    overlay_->style.textColor = {1, 1, 0, 1};
    overlay_->style.borderColor = {0, 0, 1, 1};
    overlay_->style.backgroundColor = {0, 0, 0, 0.5};
    showCue("Hello", 1280, 720);
    EXPECT_EQ(layer->look().text, QColor(Qt::yellow));
    EXPECT_EQ(layer->look().outline, QColor(Qt::blue));
    EXPECT_NEAR(layer->look().background.alphaF(), 0.5, 0.01);
    // The soft edge takes the border colour just as the solid outline does, so both have to follow
    // a change.
    const auto* edge = dynamic_cast<QGraphicsDropShadowEffect*>(layer->graphicsEffect());
    EXPECT_EQ(edge->color().blue(), 255);
}

// The shadow is an offset copy in its colour, spacing widens the text, and
// without scaling with the window the text keeps the size of a 720-high one.
TEST_F(ExternalSubtitleOverlayTest, ShadowSpacingAndFixedSize) {
    auto* layer = overlay_->view()->findChild<SubtitleTextLayer*>();
    ASSERT_TRUE(layer);
    // Counts nearly pure, nearly opaque red pixels in a rendering of the layer. The tight limits
    // leave out the white text, the black edge and most blended pixels at glyph borders, so only
    // the red shadow set below can raise the count.
    const auto redPixels = [&] {
        const QImage image = layer->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200;
            }
        }
        return count;
    };
    showCue("Hello", 1280, 720);
    EXPECT_EQ(redPixels(), 0);
    overlay_->style.shadowColor = {1, 0, 0, 1};
    showCue("Hello", 1280, 720);
    EXPECT_EQ(redPixels(), 0) << "a shadow of size 0 draws nothing";
    overlay_->style.shadowSize = 8;
    showCue("Hello", 1280, 720);
    // Shadow size and spacing are scaled like the border, in 55ths of the font size: 8 becomes
    // about 3.14 pixels.
    EXPECT_NEAR(layer->look().shadowOffset, 8 * 21.6 / 55, 1e-9);
    EXPECT_GT(redPixels(), 20);

    // A line width of 1000 keeps the word on one line, so the two measurements differ only by the
    // spacing.
    const double plain = SubtitleTextLayer::measuredWidth("Hello", 1000, overlay_->fontFor(720));
    overlay_->style.spacing = 10;
    EXPECT_NEAR(overlay_->fontFor(720).letterSpacing(), 10 * 21.6 / 55, 0.01);
    // Spacing 10 adds about 3.9 pixels per letter. The four gaps inside the word at 3 pixels each
    // make a deliberately low bound of 12, which leaves room for rounding in the font engine.
    EXPECT_GT(SubtitleTextLayer::measuredWidth("Hello", 1000, overlay_->fontFor(720)),
              plain + 4 * 3);

    // With scaling off both heights give 21.6, the size for 720; with it on, 480 gives 14.4 and
    // 1080 reaches the limit of 24.
    struct Case {
        bool scales;
        double height, size;
    } cases[] = {{true, 480, 14.4}, {true, 1080, 24}, {false, 480, 21.6}, {false, 1080, 21.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scales) + " " + std::to_string(c.height));
        overlay_->style.scaleWithWindow = c.scales;
        showCue("Hello", 1280, c.height);
        EXPECT_NEAR(overlay_->fontSize(), c.size, 1e-9);
    }
}

// The width fits the smaller of 90% of the container and the container less 40: 1280 gives 1152,
// while 300 gives 260 because 90% would be 270.
TEST_F(ExternalSubtitleOverlayTest, WidthAndDefaultPlace) {
    showCue("Hello", 1280, 720);
    EXPECT_DOUBLE_EQ(overlay_->currentFrame().width(), 1152);
    EXPECT_DOUBLE_EQ(overlay_->currentFrame().x(), (1280 - 1152) / 2.0);
    EXPECT_EQ(overlay_->view()->geometry().width(), 1152);
    showCue("Hello", 300, 720);
    EXPECT_DOUBLE_EQ(overlay_->currentFrame().width(), 260);
    EXPECT_TRUE(overlay_->isShown());

    // The foot rises from 4% of the height at position 0 to 20% at 100, and positions outside that
    // range are held to its ends. At 720 that is 28.8 to 144, with 86.4 halfway; -5 acts as 0 and
    // 250 as 100.
    struct Case {
        double position;
        double bottom;
    } cases[] = {{100, 144}, {0, 28.8}, {-5, 28.8}, {250, 144}, {50, 86.4}};
    for (const Case& c : cases) {
        overlay_->verticalPosition = c.position;
        showCue("Hello", 1280, 720);
        EXPECT_NEAR(overlay_->currentFrame().y(), c.bottom, 1e-9) << c.position;
        // In the widget's own coordinates the bottom edge is that far up.
        const QRect geometry = overlay_->view()->geometry();
        EXPECT_NEAR(geometry.y() + geometry.height(), 720 - c.bottom, 1.0) << c.position;
    }
}

// Alignment keeps the box to a side or the middle of the container, the
// margins (in 550ths of its height) away from the edges; kept to a side the
// box is as wide as its text. Frames are y up: y is the foot's height.
TEST_F(ExternalSubtitleOverlayTest, AlignmentAndMarginsPlaceTheBox) {
    using X = SubtitleStyle::AlignX;
    using Y = SubtitleStyle::AlignY;
    // One margin unit in pixels, about 1.31 here. A vertical margin of 22 therefore comes to 28.8,
    // the same foot that position 0 gives in the test above.
    const double unit = 720.0 / 550.0;
    struct Case {
        X alignX;
        Y alignY;
        double marginX, marginY;
        const char* expectX;  // "left", "centre", "right"
        const char* expectY;  // "top", "middle", "foot"
    } cases[] = {
        {X::left, Y::bottom, 25, 22, "left", "foot"},
        {X::right, Y::bottom, 40, 60, "right", "foot"},
        {X::center, Y::top, 25, 30, "centre", "top"},
        {X::left, Y::top, 0, 0, "left", "top"},
        {X::right, Y::center, 10, 22, "right", "middle"},
    };
    overlay_->verticalPosition = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expectX) + "/" + c.expectY);
        overlay_->style.alignX = c.alignX;
        overlay_->style.alignY = c.alignY;
        overlay_->style.marginX = c.marginX;
        overlay_->style.marginY = c.marginY;
        showCue("Hello", 1280, 720);
        const QRectF frame = overlay_->currentFrame();
        const std::string x = c.expectX, y = c.expectY;
        // A centred box keeps the full 1152 whatever its horizontal margin, so the margin of 25 in
        // that case must have no effect.
        if (x == "centre") {
            EXPECT_DOUBLE_EQ(frame.width(), 1152);
            EXPECT_DOUBLE_EQ(frame.x(), (1280 - 1152) / 2.0);
        } else {
            // The box has shrunk to the text: far below 1152, yet wider than the 16 pixels of side
            // padding alone.
            EXPECT_LT(frame.width(), 400);
            EXPECT_GT(frame.width(), 16);
        }
        if (x == "left") {
            EXPECT_NEAR(frame.left(), c.marginX * unit, 1e-6);
        }
        if (x == "right") {
            EXPECT_NEAR(1280 - frame.right(), c.marginX * unit, 1e-6);
        }
        if (y == "foot") {
            EXPECT_NEAR(frame.y(), c.marginY * unit, 1e-6);
        }
        if (y == "top") {
            // With y counted up, the gap above the box is what remains of 720 after its foot and
            // its height.
            EXPECT_NEAR(720 - frame.y() - frame.height(), c.marginY * unit, 1e-6);
        }
        if (y == "middle") {
            EXPECT_NEAR(frame.y() + frame.height() / 2, 360, 1e-6);
        }
        // The widget stands where the frame says.
        const QRect geometry = overlay_->view()->geometry();
        EXPECT_NEAR(geometry.x(), frame.x(), 1.0);
        // QRect::bottom() is the last row inside the rectangle, one less than y + height, hence
        // the + 1. The tolerance of a pixel covers rounding the frame to whole pixels.
        EXPECT_NEAR(geometry.bottom() + 1, 720 - frame.y(), 1.0);
    }
}

// Text is trimmed, and if it is higher than two lines it is cut to the longest prefix that still
// fits with three dots added. The cut is checked against the same height estimate that the overlay
// offers publicly.
TEST_F(ExternalSubtitleOverlayTest, LongTextIsCutToTwoLines) {
    const QFont font = overlay_->fontFor(720);
    // The box for a 1280 container less 8 pixels of padding on each side, which is the width the
    // overlay lays text out in; another value here would make the cut differ from the displayed
    // text compared below.
    const double width = 1152 - 16;
    const double twoLines = ExternalSubtitleOverlay::maxTwoLineTextHeight(font);
    const QString fits = "  A short line\n";
    EXPECT_EQ(overlay_->limitedSubtitleText(fits, width, font), "A short line");
    const QString threeLines = "First line\nSecond line\nThird line";
    const QString cut = overlay_->limitedSubtitleText(threeLines, width, font);
    // The longest prefix that fits: one character of the third line more
    // would make three lines.
    EXPECT_EQ(cut, "First line\nSecond line...");
    EXPECT_LE(ExternalSubtitleOverlay::estimatedTextHeight(cut, width, font), twoLines);
    EXPECT_GT(
        ExternalSubtitleOverlay::estimatedTextHeight("First line\nSecond line\nT...", width, font),
        twoLines);
    // One long line wraps inside words, and is cut the same way.
    const QString paragraph = QString("word ").repeated(200);
    const QString cutParagraph = overlay_->limitedSubtitleText(paragraph, width, font);
    EXPECT_TRUE(cutParagraph.endsWith("...")) << cutParagraph.toStdString();
    EXPECT_LE(ExternalSubtitleOverlay::estimatedTextHeight(cutParagraph, width, font), twoLines);
    EXPECT_GT(cutParagraph.size(), 20);
    // A width of 0 leaves nothing to lay out in, and the text comes back uncut.
    EXPECT_EQ(overlay_->limitedSubtitleText("abc", 0, font), "abc");
    // When not even one character fits before the dots, the dots come back alone.
    EXPECT_EQ(overlay_->limitedSubtitleText(QString("x").repeated(50), 1, font), "...");

    showCue(threeLines.toStdString(), 1280, 720);
    EXPECT_EQ(overlay_->displayedText(), cut);
    // The box is the text height plus 8 pixels of padding, so cut text gives the highest box and a
    // single line a lower one.
    EXPECT_DOUBLE_EQ(overlay_->currentFrame().height(), twoLines + 8);
    showCue("One line", 1280, 720);
    EXPECT_LT(overlay_->currentFrame().height(), twoLines + 8);
}

// Loading a path that is already loaded does not read it again, unless the delay has changed
// since. A failed load still ends: it empties the cues, calls cuesLoaded once and logs one line.
TEST_F(ExternalSubtitleOverlayTest, FilesLoadInTheBackgroundAndOnlyOnce) {
    const std::string first = writeSRT("a.srt", "First text");
    loadAndWait(first);
    ASSERT_EQ(overlay_->cues().size(), 1u);
    EXPECT_EQ(overlay_->cues()[0].text, "First text");
    writeSRT("a.srt", "Changed on disk");
    loadAndWait(first);  // the same path keeps its cues
    EXPECT_EQ(overlay_->cues()[0].text, "First text");
    // The cue starts at 1 s in the file, so the delay of 2 puts it at 3. The new text proves that
    // the file was read again and not merely shifted in memory.
    overlay_->delay = 2;
    loadAndWait(first, true);  // a new delay is read again at once
    EXPECT_EQ(overlay_->cues()[0].start, 3);
    EXPECT_EQ(overlay_->cues()[0].text, "Changed on disk");

    int notified = 0;
    overlay_->cuesLoaded = [&] { ++notified; };
    loadAndWait(path("missing.srt"));
    EXPECT_TRUE(overlay_->cues().empty());
    EXPECT_EQ(notified, 1);
    overlay_->update(2, QRectF(0, 0, 1280, 720));
    EXPECT_FALSE(overlay_->isShown());
    EXPECT_EQ(logLinesContaining("Subtitle file not shown: <local-").size(), 1u);
}

// Loads can finish in any order, so only the result of the latest request may be kept, and clear()
// has to cancel a pending one in the same way.
TEST_F(ExternalSubtitleOverlayTest, ALoadReplacedBeforeItArrivesIsDropped) {
    const std::string first = writeSRT("a.srt", "First");
    const std::string second = writeSRT("b.srt", "Second");
    overlay_->load(first, std::nullopt, false);
    overlay_->load(second, std::nullopt, false);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !overlay_->isLoading(); }, 5s));
    // Loading has already ended for the second file; the extra time gives a late result from the
    // first a chance to arrive and wrongly replace it.
    RunLoop::runFor(100ms);
    ASSERT_EQ(overlay_->cues().size(), 1u);
    EXPECT_EQ(overlay_->cues()[0].text, "Second");
    overlay_->load(first, std::nullopt, false);
    overlay_->clear();
    RunLoop::runFor(200ms);
    EXPECT_TRUE(overlay_->cues().empty());
    EXPECT_FALSE(overlay_->loadedPath().has_value());
}

// A dragged place is held inside the container and survives a resize that comes during the drag,
// but not one that comes after the button is released.
TEST_F(ExternalSubtitleOverlayTest, DraggingStopsAtTheEdgesAndResizingReturnsHome) {
    const QRectF bounds(0, 0, 1280, 720);
    showCue("Drag me", 1280, 720);
    const QRectF frame = overlay_->currentFrame();
    // A point inside the shown subtitle, in the container's widget coordinates.
    const QPointF inside(frame.center().x(), 720 - frame.center().y());
    EXPECT_FALSE(overlay_->handleMouseDown(QPointF(5, 5), bounds));
    ASSERT_TRUE(overlay_->handleMouseDown(inside, bounds));
    EXPECT_TRUE(overlay_->isDragging());
    // Far up and to the left in widget coordinates. The origin has y counted up, so it stops at x
    // 0 and at 720 less the box height.
    EXPECT_TRUE(overlay_->handleMouseDragged(inside + QPointF(-5000, -5000), bounds));
    ASSERT_TRUE(overlay_->userOrigin().has_value());
    EXPECT_DOUBLE_EQ(overlay_->userOrigin()->x(), 0);
    EXPECT_DOUBLE_EQ(overlay_->userOrigin()->y(), 720 - frame.height());  // the top edge
    EXPECT_EQ(overlay_->view()->geometry().top(), 0);
    // A resize during the drag keeps the dragged place.
    overlay_->update(1, QRectF(0, 0, 1000, 700));
    EXPECT_TRUE(overlay_->userOrigin().has_value());
    overlay_->handleMouseUp();
    EXPECT_FALSE(overlay_->isDragging());
    // The same bounds as in the update before, so this is no resize and the place must stay. The
    // return to 1280 by 720 below is the real one.
    overlay_->update(1, QRectF(0, 0, 1000, 700));
    EXPECT_TRUE(overlay_->userOrigin().has_value());
    // A resize after it returns the subtitle to its default place.
    overlay_->update(1, bounds);
    EXPECT_FALSE(overlay_->userOrigin().has_value());
    EXPECT_NEAR(overlay_->currentFrame().y(), 144, 1e-9);
}

TEST_F(ExternalSubtitleOverlayTest, ClicksOutsideOrWhileHiddenFallThrough) {
    const QRectF bounds(0, 0, 1280, 720);
    EXPECT_FALSE(overlay_->handleMouseDown(QPointF(640, 600), bounds));  // nothing loaded
    showCue("Text", 1280, 720);
    const QRectF frame = overlay_->currentFrame();
    // The lower and left edges belong to the subtitle, the upper and right do not.
    EXPECT_TRUE(overlay_->contains(QPointF(frame.left(), 720 - frame.y() - 0.001)));
    EXPECT_FALSE(overlay_->contains(QPointF(frame.right(), 720 - frame.y() - 1)));
    // QRectF::bottom() is y + height, which in a y-up frame is the upper edge of the subtitle.
    EXPECT_FALSE(overlay_->contains(QPointF(frame.left() + 1, 720 - frame.bottom())));
    overlay_->update(20, bounds);  // no cue at 20 s
    EXPECT_FALSE(overlay_->isShown());
    EXPECT_FALSE(overlay_->handleMouseDown(QPointF(640, 600), bounds));
    // While hidden the frame is empty, so there is nothing for a click to hit.
    EXPECT_EQ(overlay_->currentFrame(), QRectF());
    overlay_->update(1, bounds);
    // Hiding by hand outlasts updates: the cue is due at 1 s, but update may not bring it back.
    overlay_->setVisible(false);
    EXPECT_FALSE(overlay_->isShown());
    overlay_->update(1, bounds);
    EXPECT_FALSE(overlay_->isShown());
    overlay_->setVisible(true);
    overlay_->clear();
    EXPECT_FALSE(overlay_->isShown());
    EXPECT_TRUE(overlay_->cues().empty());
}

// The last argument of load decides whether a dragged place carries over to another file: true
// keeps it, false drops it.
TEST_F(ExternalSubtitleOverlayTest, AnotherPathForgetsTheDraggedPlace) {
    const QRectF bounds(0, 0, 1280, 720);
    const std::string first = writeSRT("a.srt", "First");
    const std::string second = writeSRT("b.srt", "Second");
    loadAndWait(first);
    overlay_->update(2, bounds);
    const QRectF frame = overlay_->currentFrame();
    ASSERT_TRUE(
        overlay_->handleMouseDown(QPointF(frame.center().x(), 720 - frame.center().y()), bounds));
    overlay_->handleMouseDragged(QPointF(frame.center().x(), 100), bounds);
    overlay_->handleMouseUp();
    ASSERT_TRUE(overlay_->userOrigin().has_value());
    loadAndWait(second, true);
    EXPECT_TRUE(overlay_->userOrigin().has_value());
    loadAndWait(first, false);
    EXPECT_FALSE(overlay_->userOrigin().has_value());
}

// In live caption mode the newest cue stays up past its end, so that text does not flicker between
// captions. Updates come often, so showing and hiding are each logged once per change, not once
// per update.
TEST_F(ExternalSubtitleOverlayTest, LiveCaptionsHoldAndLogOncePerText) {
    const QRectF bounds(0, 0, 1280, 720);
    overlay_->liveCaptionMode = true;
    overlay_->load(std::vector<Cue>{{2, 9, "earlier"}, {10, 11, "newest"}}, "live-caption");
    EXPECT_EQ(overlay_->loadedPath(), "live-caption");
    // The newest cue ends at 11 but must still be shown at 12 and 14.9; it is gone at 15.
    for (const double t : {10.5, 12.0, 14.9}) {
        overlay_->update(t, bounds);
        EXPECT_TRUE(overlay_->isShown()) << t;
        EXPECT_EQ(overlay_->displayedText(), "newest") << t;
    }
    overlay_->update(15, bounds);
    EXPECT_FALSE(overlay_->isShown());
    overlay_->update(16, bounds);
    // Three updates showed the text and two found it hidden, yet each state has one line, with the
    // time of the first. The 6 is the length of "newest"; the text itself is not in the matched
    // line.
    EXPECT_EQ(logLinesContaining("[live-caption][d] overlay show t=10.50 characters=6").size(), 1u);
    EXPECT_EQ(logLinesContaining("overlay show t=").size(), 1u);
    EXPECT_EQ(logLinesContaining("[live-caption][v] overlay hidden at t=15.00 cueCount=2").size(),
              1u);
    EXPECT_EQ(logLinesContaining("overlay hidden at t=").size(), 1u);
}

}  // namespace
}  // namespace mirl
