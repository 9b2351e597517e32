/*
 * Drives whole welcome windows through their controller and checks the model, the views and the
 * launch gate against each other. The delegate only records its calls, the animator moves only
 * when a test advances it, and the accessibility switches are plain fields of the fixture. A
 * typical test makes a gate, builds a controller on it, shows the window if needed, acts, and then
 * compares state. The last tests cover which dropped content is accepted and how a drag reaches
 * the model.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <fstream>

#include "player/testing/player_core_test_support.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"
#include "welcome-privacy-history/ui/drop_zone_card.h"
#include "welcome-privacy-history/ui/endless_phase.h"
#include "welcome-privacy-history/ui/initial_window_content_view.h"
#include "welcome-privacy-history/ui/initial_window_controller.h"
#include "welcome-privacy-history/ui/pill_button.h"
#include "welcome-privacy-history/ui/privacy_onboarding_sheet.h"
#include "welcome-privacy-history/ui/privacy_status_badge.h"
#include "welcome-privacy-history/ui/sidebar_nav_row.h"
#include "welcome-privacy-history/ui/toggle_switch.h"
#include "welcome-privacy-history/ui/welcome_drop.h"
#include "welcome-privacy-history/ui/welcome_main_content.h"
#include "welcome-privacy-history/ui/welcome_sidebar.h"
#include "welcome-privacy-history/ui/welcome_test_support.h"
#include "welcome-privacy-history/ui/welcome_view.h"

namespace mirl::testing {
namespace {

using Phase = PrivacyLaunchCoordinator::Phase;

// Owns the fakes that the controllers refer to. The controllers are locals of the test bodies, so
// they are gone before these members are.
class WelcomeWindowTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is made.
        testApplication();
        PlayerCoreTest::SetUp();
        animator = std::make_shared<ManualAnimator>();
    }

    // The accessibility callbacks capture the fixture, so flipping a field changes what existing
    // windows read without building them again. All controllers of one test share the animator,
    // whose loop counts therefore span all their windows.
    std::unique_ptr<InitialWindowController> makeController(PrivacyLaunchCoordinator& gate) {
        InitialWindowController::Dependencies dependencies{
            animator,
            {.reduceMotion = [this] { return reduceMotion; },
             .reduceTransparency = [this] { return reduceTransparency; }},
            {.incognitoMode = [] { return Preference::boolValue(Preference::Key::incognitoMode); },
             .playerForOpenWeb = []() -> PlayerCore& { return PlayerCore::firstPlayer(); },
             .shortVersion = "1.2.3"}};
        return std::make_unique<InitialWindowController>(PlayerCore::firstPlayer(), gate,
                                                         appDelegate, std::move(dependencies));
    }

    // A gate on a first launch whose marker writes are counted.
    std::unique_ptr<PrivacyLaunchCoordinator> freshGate() {
        // The marker answers false even after a write, so every gate made here begins as on a
        // first launch, and only the counter shows that a write took place.
        return std::make_unique<PrivacyLaunchCoordinator>(
            PrivacyLaunchCoordinator::OnboardingMarker{[] { return false; },
                                                       [this] { ++markerWrites; }});
    }

    // Sends the key straight to the widget, so the test does not depend on which widget has the
    // focus. No release follows.
    static void press(QWidget& widget, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&widget, &down);
    }

    RecordingAppDelegate appDelegate;
    std::shared_ptr<ManualAnimator> animator;
    // Open windows read these two through callbacks, but what they have already started or drawn
    // follows only after accessibilityChanged().
    bool reduceMotion = false;
    bool reduceTransparency = false;
    int markerWrites = 0;
};

TEST_F(WelcomeWindowTest, ANewControllerIsLoadedWithTheModelAtRest) {
    // Both values are tried, so a model that ignored the preference and kept a fixed default would
    // fail one round.
    for (const bool incognito : {true, false}) {
        setPreference(Preference::Key::incognitoMode, incognito);
        auto gate = freshGate();
        auto controller = makeController(*gate);
        EXPECT_TRUE(controller->loaded());
        EXPECT_FALSE(controller->model().isDragOver());
        EXPECT_FALSE(controller->model().showPrivacyOnboarding());
        EXPECT_EQ(controller->model().privacyOn(), incognito);
        EXPECT_EQ(controller->model().versionString(), "v1.2.3");
        EXPECT_EQ(controller->window().windowTitle(), "MirlPlay");
        EXPECT_EQ(controller->window().minimumSize(), QSize(760, 480));
        // Building a controller leaves the gate alone; it is showing the window that starts the
        // onboarding.
        EXPECT_EQ(gate->phase(), Phase::pending);
    }
}

TEST_F(WelcomeWindowTest, ShowingOnAFirstLaunchPresentsTheOnboardingOnEveryWelcomeWindow) {
    auto gate = freshGate();
    auto first = makeController(*gate);
    first->showWindow();
    EXPECT_EQ(gate->phase(), Phase::presenting);
    EXPECT_TRUE(first->model().showPrivacyOnboarding());
    // This has to be an ASSERT, since the next line dereferences the sheet, which is null until it
    // is first wanted.
    ASSERT_TRUE(first->view().isOnboardingSheetVisible());
    EXPECT_EQ(first->view().onboardingSheet()->windowModality(), Qt::WindowModal);

    // A second player's window while the sheet is up shows it too.
    auto second = makeController(*gate);
    second->showWindow();
    // The gate was presenting already and stays so; the second window joins the onboarding under
    // way instead of starting another.
    EXPECT_EQ(gate->phase(), Phase::presenting);
    EXPECT_TRUE(second->view().isOnboardingSheetVisible());

    // Continue on one ends the onboarding; on the other it only dismisses.
    gate->enqueue({"file:///v/a.mp4"});
    // The file queued above waits in the gate while the sheet is up. It arrives here when Continue
    // completes the onboarding.
    std::vector<PrivacyLaunchCoordinator::DeferredMediaOpen> flushed;
    gate->setOnFlush([&](auto opens) { flushed = std::move(opens); });
    first->view().onboardingSheet()->continueButton().click();
    EXPECT_EQ(gate->phase(), Phase::completed);
    EXPECT_EQ(markerWrites, 1);
    // The size is asserted first because the next line indexes the vector.
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(*flushed[0].filesValue(), std::vector<std::string>{"file:///v/a.mp4"});
    EXPECT_FALSE(first->view().isOnboardingSheetVisible());
    EXPECT_FALSE(first->model().showPrivacyOnboarding());
    second->view().onboardingSheet()->continueButton().click();
    EXPECT_FALSE(second->view().isOnboardingSheetVisible());
    // The count is still 1: the gate was completed by the first window, so the second Continue
    // writes no further marker.
    EXPECT_EQ(markerWrites, 1);
}

TEST_F(WelcomeWindowTest, WithTheOnboardingCompletedShowingNeverPresentsTheSheet) {
    auto gate = freshGate();
    // The onboarding is finished before the window exists, as on any launch after the first.
    gate->finishOnboarding();
    auto controller = makeController(*gate);
    controller->showWindow();
    EXPECT_TRUE(controller->window().isVisible());
    EXPECT_FALSE(controller->model().showPrivacyOnboarding());
    // A null pointer, not merely a hidden sheet: the view creates the sheet only once the model
    // wants it.
    EXPECT_EQ(controller->view().onboardingSheet(), nullptr);
}

TEST_F(WelcomeWindowTest, ReturnContinuesAndEscapeLeavesTheSheetUp) {
    auto gate = freshGate();
    auto controller = makeController(*gate);
    controller->showWindow();
    PrivacyOnboardingSheet& sheet = *controller->view().onboardingSheet();
    // Return is sent to the sheet below, not to the button, so it is the default button that has
    // to answer it.
    EXPECT_TRUE(sheet.continueButton().isDefault());
    // The onboarding must end by a decision, so Escape may change neither the sheet nor the phase
    // of the gate.
    press(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(gate->phase(), Phase::presenting);

    // Open Privacy Center, however often, changes neither the sheet nor the gate.
    sheet.openCenterButton().click();
    // The second click shows that the first neither disabled the button nor ended the onboarding.
    sheet.openCenterButton().click();
    EXPECT_EQ(appDelegate.calls, (std::vector<std::string>{"privacy center", "privacy center"}));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(gate->phase(), Phase::presenting);

    press(sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(gate->phase(), Phase::completed);
    // Neither button touched privacy mode.
    EXPECT_EQ(appDelegate.calls.size(), 2u);
}

TEST_F(WelcomeWindowTest, ReloadingRereadsOnlyPrivacyMode) {
    setPreference(Preference::Key::incognitoMode, true);
    auto gate = freshGate();
    auto controller = makeController(*gate);
    // A change made elsewhere shows at the next reload, not before.
    setPreference(Preference::Key::incognitoMode, false);
    // The model still holds the copy it took when it was built with the preference on.
    EXPECT_TRUE(controller->model().privacyOn());
    controller->loadLastPlaybackInfo();
    EXPECT_FALSE(controller->model().privacyOn());
    // The preference is flipped back so that reloadData() too has a change to pick up; both entry
    // points must re-read it.
    setPreference(Preference::Key::incognitoMode, true);
    controller->reloadData();
    EXPECT_TRUE(controller->model().privacyOn());
    EXPECT_FALSE(controller->model().showPrivacyOnboarding());
    EXPECT_EQ(gate->phase(), Phase::pending);
    // Re-reading is not switching: no call to setPrivacyMode() or any other service was recorded.
    EXPECT_TRUE(appDelegate.calls.empty());
}

TEST_F(WelcomeWindowTest, TheBadgeSwitchChangesPrivacyModeAndTheBadgeAtOnce) {
    setPreference(Preference::Key::incognitoMode, true);
    auto gate = freshGate();
    auto controller = makeController(*gate);
    WelcomeView& view = controller->view();
    PrivacyStatusBadge& badge = view.sidebar().badge();
    // These checks fix the starting state, so that the ones after the click prove a change.
    EXPECT_EQ(badge.stateText(), "No traces recorded");
    EXPECT_EQ(badge.shieldSymbol(), "lock.shield.fill");
    EXPECT_EQ(badge.modeSwitch().accessibleDescription(), "On");
    EXPECT_TRUE(view.mainContent().privacyIndicatorShown());

    // The fake delegate records the switch but leaves the preference on. The badge can therefore
    // follow only because setPrivacy() updates the model itself, not because the preference was
    // read again.
    badge.modeSwitch().click();
    EXPECT_EQ(appDelegate.calls, std::vector<std::string>{"privacy off"});
    EXPECT_FALSE(controller->model().privacyOn());
    EXPECT_EQ(badge.stateText(), "History may be saved");
    EXPECT_EQ(badge.shieldSymbol(), "shield.slash");
    EXPECT_EQ(badge.modeSwitch().accessibleDescription(), "Off");
    EXPECT_FALSE(badge.modeSwitch().isChecked());
    // The indicator in the main area watches the same model, so it goes along with the badge.
    EXPECT_FALSE(view.mainContent().privacyIndicatorShown());
}

TEST_F(WelcomeWindowTest, RowsAndButtonsActThroughTheModel) {
    auto gate = freshGate();
    auto controller = makeController(*gate);
    WelcomeView& view = controller->view();
    const auto& rows = view.sidebar().rows();
    // The loop below indexes the list of shortcuts by row, so the count has to match first.
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::optional<std::string>> shortcuts{"Ctrl+O", "Ctrl+Shift+O", std::nullopt,
                                                            std::nullopt, "Ctrl+,"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->shortcut(), shortcuts[i]) << rows[i]->text().toStdString();
        rows[i]->click();
    }
    // The three buttons repeat the first three rows, and so must add the same three calls in the
    // same order.
    for (PillButton* button : view.mainContent().buttons()) button->click();
    const std::string web = std::string("web ") + WelcomeModel::webStartPage;
    // Five calls come from the rows and three from the buttons. Comparing the whole list also
    // catches a click that acts twice or in the wrong place.
    EXPECT_EQ(appDelegate.calls,
              (std::vector<std::string>{"open file", "open url", web, "privacy center",
                                        "preferences", "open file", "open url", web}));
    // The player comes from the environment's playerForOpenWeb, which makeController() points at
    // the first player.
    EXPECT_EQ(appDelegate.webPlayer, &PlayerCore::firstPlayer());
    EXPECT_TRUE(view.mainContent().buttons()[0]->isPrimary());
    EXPECT_FALSE(view.mainContent().buttons()[1]->isPrimary());
}

TEST_F(WelcomeWindowTest, ReducedMotionStopsEveryEndlessAnimationAtPhaseZero) {
    auto gate = freshGate();
    // With the onboarding completed, showing the window brings up no sheet, and the test sees the
    // window alone.
    gate->finishOnboarding();
    auto controller = makeController(*gate);
    controller->showWindow();
    WelcomeView& view = controller->view();
    const auto phases = [&] {
        return std::vector<const EndlessPhase*>{&view.sidebar().badge().pulse(),
                                                &view.mainContent().gradientPhase(),
                                                &view.mainContent().dropZone().dashPhase()};
    };
    // The three loops are the badge's pulse, the glows and the dashes of the drop zone.
    EXPECT_EQ(animator->liveLoops(), 3);
    animator->advanceLoops(0.5);
    for (const EndlessPhase* phase : phases()) {
        EXPECT_TRUE(phase->isRunning());
        EXPECT_GT(phase->value(), 0);
    }
    // The dashes run from 0 to 26, so half the way is 13.
    EXPECT_DOUBLE_EQ(view.mainContent().dropZone().dashPhase().value(), 13);

    reduceMotion = true;
    controller->accessibilityChanged();
    // A stopped phase lets go of its animation, and the manual animator then counts that run as no
    // longer live.
    EXPECT_EQ(animator->liveLoops(), 0);
    for (const EndlessPhase* phase : phases()) {
        EXPECT_FALSE(phase->isRunning());
        // Stopping also returns to 0 from the halfway values above, so a still window has one
        // defined look.
        EXPECT_EQ(phase->value(), 0);
    }
    // Nothing grows under the pointer or a drag either.
    PillButton& button = *view.mainContent().buttons()[0];
    button.setHovering(true);
    EXPECT_EQ(button.scale(), 1.0);
    DropZoneCard& card = view.mainContent().dropZone();
    card.setHovering(true);
    controller->model().setDragOver(true);
    EXPECT_EQ(card.cardScale(), 1.0);
    EXPECT_EQ(card.iconScale(), 1.0);
    EXPECT_EQ(view.sidebar().badge().shieldScale(), 1.0);

    reduceMotion = false;
    controller->accessibilityChanged();
    // Allowing motion again starts all three anew without the window being shown again.
    EXPECT_EQ(animator->liveLoops(), 3);
}

TEST(EndlessPhaseTest, HoldsItsValueOnStepsAndThroughAPause) {
    auto animator = std::make_shared<ManualAnimator>();
    int changes = 0;
    // The phase runs to 26 in steps of 0.5, and the callback counts how often the drawn value
    // changes.
    EndlessPhase phase(animator, {.to = 26, .durationMs = 4000}, 0.5, [&] { ++changes; });
    phase.restart(false);
    // Ticks finer than a step change nothing that is drawn.
    for (const double fraction : {0.001, 0.005, 0.009}) animator->advanceLoops(fraction);
    // The furthest tick, 0.009 of 26, is 0.234 and so stays on the step at 0.
    EXPECT_EQ(phase.value(), 0);
    EXPECT_EQ(changes, 0);
    // This fraction is 13.1 of 26, which the steps of 0.5 bring to 13. The jump over many steps
    // still counts as one change.
    animator->advanceLoops(0.5 + 0.1 / 26);
    EXPECT_DOUBLE_EQ(phase.value(), 13);
    EXPECT_EQ(changes, 1);

    phase.setPaused(true);
    EXPECT_EQ(animator->pausedLoops(), 1);
    // The animator passes over paused runs, so the value must stay at 13.
    animator->advanceLoops(0.9);
    EXPECT_DOUBLE_EQ(phase.value(), 13);
    // A restart while paused starts over at 0, still paused.
    phase.restart(false);
    EXPECT_EQ(phase.value(), 0);
    // The restart replaced the earlier run instead of adding one, and the new run took over the
    // pause.
    EXPECT_EQ(animator->liveLoops(), 1);
    EXPECT_EQ(animator->pausedLoops(), 1);
    phase.setPaused(false);
    EXPECT_EQ(animator->pausedLoops(), 0);
    animator->advanceLoops(0.25);
    // A quarter of 26 is 6.5, which lies on a step and is therefore shown exactly.
    EXPECT_DOUBLE_EQ(phase.value(), 6.5);
}

TEST_F(WelcomeWindowTest, AWindowOffScreenHoldsEveryEndlessAnimationWhereItWas) {
    auto gate = freshGate();
    gate->finishOnboarding();
    auto controller = makeController(*gate);
    controller->showWindow();
    // Window state reaches the controller through events, so they are delivered before anything is
    // measured; the same holds after each change below.
    QApplication::processEvents();
    WelcomeView& view = controller->view();
    // The pointers are taken once and used to the end: closing and showing again keeps the same
    // phase objects.
    const std::vector<const EndlessPhase*> phases{&view.sidebar().badge().pulse(),
                                                  &view.mainContent().gradientPhase(),
                                                  &view.mainContent().dropZone().dashPhase()};
    const auto values = [&] {
        std::vector<double> result;
        for (const EndlessPhase* phase : phases) result.push_back(phase->value());
        return result;
    };
    animator->advanceLoops(0.5);
    const std::vector<double> halfway = values();
    ASSERT_EQ(animator->pausedLoops(), 0);

    QWidget& window = controller->window();
    window.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_EQ(animator->pausedLoops(), 3);
    animator->advanceLoops(0.75);
    EXPECT_EQ(values(), halfway);
    // Each start of an animation appends a run, so an unchanged count after the restore proves a
    // resume and not a restart.
    const std::size_t runs = animator->runs.size();
    window.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(animator->pausedLoops(), 0);
    // Restored, they go on from where they were instead of starting over.
    EXPECT_EQ(animator->runs.size(), runs);
    EXPECT_EQ(values(), halfway);

    controller->close();
    QApplication::processEvents();
    // Closing hides the window but keeps the controller and its views, so the loops are held like
    // those of a minimised window.
    EXPECT_EQ(animator->pausedLoops(), 3);
    animator->advanceLoops(0.75);
    EXPECT_EQ(values(), halfway);
    // Shown again, the window comes on screen anew: every loop from 0.
    controller->showWindow();
    QApplication::processEvents();
    // Still three and not six: the restarted loops took the place of the held ones.
    EXPECT_EQ(animator->liveLoops(), 3);
    EXPECT_EQ(animator->pausedLoops(), 0);
    EXPECT_EQ(values(), std::vector<double>(3, 0.0));
}

// What a step of the dashes repaints holds everything the step changes, at
// rest and grown under the pointer.
TEST_F(WelcomeWindowTest, AStepOfTheDashesRepaintsOnlyTheRingItChanges) {
    auto gate = freshGate();
    auto controller = makeController(*gate);
    DropZoneCard& card = controller->view().mainContent().dropZone();
    card.resize(520, 110);
    // What the opaque main area does under it: each repaint starts afresh.
    card.setAutoFillBackground(true);
    // The window is not shown in this test, so this call makes sure that the dash loop runs.
    card.updateDashAnimation();
    // Only the given region is painted; the pixels outside it keep what the image held before.
    const auto render = [&](QImage& image, const QRegion& region) {
        card.render(&image, QPoint(), region);
    };
    for (const bool hovering : {false, true}) {
        card.setHovering(hovering);
        // The growth under the pointer is brought to its end first, so that the dashes alone
        // differ between the two pictures.
        animator->finishChanges();
        QImage before(card.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is filled before anything is compared.
        before.fill(Qt::black);
        animator->advanceLoops(0.1);
        render(before, QRegion(card.rect()));
        animator->advanceLoops(0.3);
        QImage whole = before;
        render(whole, QRegion(card.rect()));
        // If both phases looked alike, the comparison below would pass for any region, even an
        // empty one.
        ASSERT_NE(whole, before);
        // This starts from the old picture and repaints just the ring. It can equal the full
        // repaint only if the ring covers every pixel that changed.
        QImage ring = before;
        render(ring, card.dashRing());
        EXPECT_EQ(ring, whole) << "hovering " << hovering;
        // A region of the whole card would pass the comparison too; leaving out the centre rules
        // that out.
        EXPECT_FALSE(card.dashRing().contains(card.rect().center()));
    }
}

TEST_F(WelcomeWindowTest, HoverAndDragGrowTheCardAndItsSymbolWithMotion) {
    auto gate = freshGate();
    auto controller = makeController(*gate);
    DropZoneCard& card = controller->view().mainContent().dropZone();
    EXPECT_EQ(card.hintText(), "Drop files or URLs here to play");
    EXPECT_EQ(card.symbol(), "arrow.down.doc");
    card.setHovering(true);
    controller->model().setDragOver(true);
    // Growth is animated, so the scales reach their targets only when the changes are finished by
    // hand.
    animator->finishChanges();
    EXPECT_DOUBLE_EQ(card.cardScale(), 1.01);
    EXPECT_DOUBLE_EQ(card.iconScale(), 1.15);
    EXPECT_EQ(card.hintText(), "Release to play");
    EXPECT_EQ(card.symbol(), "arrow.down.doc.fill");
    // The pointer is still over the card here; only the drag ends. The symbol shrinks back all the
    // same, so its growth belongs to the drag and not to hovering.
    controller->model().setDragOver(false);
    animator->finishChanges();
    EXPECT_DOUBLE_EQ(card.iconScale(), 1.0);
}

TEST_F(WelcomeWindowTest, ReducedTransparencyPaintsOpaqueBackgrounds) {
    auto gate = freshGate();
    auto controller = makeController(*gate);
    WelcomeView& view = controller->view();
    EXPECT_LT(view.sidebar().backgroundColor().alphaF(), 1);
    EXPECT_LT(view.mainContent().backgroundColor().alphaF(), 1);
    WelcomeMainContent& main = view.mainContent();
    // The window lays its content out again on the switch: sized so that
    // the layout gives the content the size drawn here (the window's first
    // size is bounded by the screen).
    controller->window().resize(840, 520);
    main.resize(600, 520);
    const auto rendered = [&] {
        QImage image(main.size(), QImage::Format_RGB32);
        main.render(&image);
        return image;
    };
    // Kept as the reference for both comparisons below. Nothing advances the animator, so the
    // phases cannot cause a difference.
    const QImage translucent = rendered();
    reduceTransparency = true;
    // The colours ask the switch on each call and change at once, whereas the drawn background
    // needs accessibilityChanged().
    EXPECT_EQ(view.sidebar().backgroundColor(), view.sidebar().palette().color(QPalette::Window));
    EXPECT_EQ(main.backgroundColor(), QColor::fromRgbF(0.10f, 0.08f, 0.22f));
    // The background drawn for the last repaint is not kept past the switch.
    controller->accessibilityChanged();
    EXPECT_NE(rendered(), translucent);
    reduceTransparency = false;
    controller->accessibilityChanged();
    // Going back has to give the first picture pixel for pixel, so nothing of the opaque drawing
    // may remain.
    EXPECT_EQ(rendered(), translucent);
}

// Each of the three builders fills one field of the drop and leaves the others as they are by
// default, so a case tests one kind of content alone.
class WelcomeDropTest : public WelcomeWindowTest {
  protected:
    static WelcomeDrop files(std::vector<std::string> names) {
        WelcomeDrop drop;
        drop.fileNames = std::move(names);
        return drop;
    }
    static WelcomeDrop urls(std::vector<std::string> urls) {
        WelcomeDrop drop;
        drop.urls = std::move(urls);
        return drop;
    }
    static WelcomeDrop text(std::string text) {
        WelcomeDrop drop;
        drop.text = std::move(text);
        return drop;
    }
    // Creates missing parent folders and writes a single letter. No case can therefore depend on
    // real media data, only on names and folder structure.
    std::filesystem::path touch(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path;
    }
};

TEST_F(WelcomeDropTest, OnlyWhatAPlayerCanOpenIsAccepted) {
    const auto folder = caseFolder("welcome-drop-");
    const auto clip = touch(folder / "clip.mp4");
    const auto notes = touch(folder / "notes.txt");
    touch(folder / "season" / "deep" / "episode.mkv");
    touch(folder / "subs" / "movie.srt");
    std::filesystem::create_directories(folder / "empty");
    // The disc folder holds no file at all, so it can be accepted only for its BDMV folder.
    std::filesystem::create_directories(folder / "disc" / "BDMV");
    struct Case {
        std::string name;
        WelcomeDrop drop;
        bool acceptable;
    };
    // One playable entry is enough, even after one that is not. The path given as text is not
    // created by this test, so it is judged as text.
    const Case cases[] = {
        {"playable file", files({clip.string()}), true},
        {"other file", files({notes.string()}), false},
        {"other then playable", files({notes.string(), clip.string()}), true},
        {"folder with media deep inside", files({(folder / "season").string()}), true},
        {"folder with subtitles", files({(folder / "subs").string()}), true},
        {"empty folder", files({(folder / "empty").string()}), false},
        {"disc folder", files({(folder / "disc").string()}), true},
        {"a URL", urls({"https://example.com/v.m3u8"}), true},
        {"URL text", text("https://example.com/watch"), true},
        {"absolute path text", text("/media/film.mkv"), true},
        {"plain text", text("just some words"), false},
        {"nothing", WelcomeDrop(), false},
    };
    // The case's name is printed on failure, since the line number is the same for all of them.
    for (const auto& c : cases) EXPECT_EQ(c.drop.isAcceptable(), c.acceptable) << c.name;
    std::filesystem::remove_all(folder);
}

TEST_F(WelcomeDropTest, ADragOverTheWindowLightsTheDropZoneOnlyWhenAcceptable) {
    const auto folder = caseFolder("welcome-drag-");
    const auto clip = touch(folder / "clip.mp4");
    const auto notes = touch(folder / "notes.txt");
    auto gate = freshGate();
    auto controller = makeController(*gate);
    QWidget& window = controller->window();
    // Sends a drag-enter event for one file straight to the window and tells whether it was
    // accepted. The file travels as a file URL, and the data lives until the event has been
    // handled.
    const auto drag = [&](const std::filesystem::path& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        return enter.isAccepted();
    };
    // The refused drag comes first, while the model is at rest, so a wrongly lit drop zone cannot
    // be left over from the accepted one.
    EXPECT_FALSE(drag(notes));
    EXPECT_FALSE(controller->model().isDragOver());
    EXPECT_TRUE(drag(clip));
    EXPECT_TRUE(controller->model().isDragOver());
    // Leaving without a drop has to clear the state as well, or the drop zone would stay lit.
    QDragLeaveEvent leave;
    QApplication::sendEvent(&window, &leave);
    EXPECT_FALSE(controller->model().isDragOver());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mirl::testing
