// The window's life: made with the player, loaded when the first file
// opens, shown once the first video size is applied, closed by the user
// or the player, its widgets released before the application goes; and
// the settings it follows while it exists.

#include "window/main_window_controller.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/player_controls_model.h"
#include "engine/playback_engine.h"
#include "engine/player_render_surface.h"
#include "engine/ui/qt_subtitle_overlay.h"
#include "engine/ui/video_view.h"
#include "foundation/event_controller.h"
#include "foundation/media_url.h"
#include "foundation/notification_names.h"
#include "foundation/ui/utility_alerts.h"
#include "platform/dispatch/main_queue.h"
#include "player/playback_controller.h"
#include "player/player_core.h"
#include "window/media_protection_controller.h"
#include "window/player_drop_handler.h"
#include "window/player_drop_target.h"
#include "window/qt_media_protection_panels.h"
#include "window/screen_geometry.h"
#include "window/video_view_host.h"
#include "window/window_sizing.h"
#include "window/x11_window_hints.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using Key = Preference::Key;

// Adapts a plain function to the event controller's listener type and drops the event's arguments.
class BlockListener final : public EventCallable {
  public:
    explicit BlockListener(std::function<void()> block) : block_(std::move(block)) {}
    void call(const std::vector<std::any>&) override { block_(); }

  private:
    std::function<void()> block_;
};

}  // namespace

// Holds the window's frame as text; windowClosing writes it at each close.
const Preference::Key MainWindowController::lastPositionKey{"MainWindowLastPosition"};

// No window is made here. The callbacks read window_ when they are called, not now, so they can be
// handed over before loadWindow has run.
MainWindowController::MainWindowController(PlayerCore& player,
                                           std::shared_ptr<PlaybackEngine> engine,
                                           VideoViewFactory makeVideoView,
                                           PlaybackController& controller, bool printMessages)
    : player_(player),
      engine_(std::move(engine)),
      makeVideoView_(std::move(makeVideoView)),
      controller_(controller),
      printMessages_(printMessages),
      dispatch_(*this),
      subsystem_(Logger::makeSubsystem("window" + std::to_string(player.playerNumber()))),
      dropTarget_(std::make_unique<PlayerDropTarget>(
          player,
          [this] {
              Utility::showAlert("unsupported_url", std::nullopt, std::nullopt,
                                 Utility::AlertStyle::critical, window_);
          })),
      mediaProtection_(std::make_unique<MediaProtectionController>(
          player, std::make_shared<QtMediaProtectionPanels>(),
          [this]() -> QWidget* { return window_; }, [this] { updateLiquidControlsState(); })) {
    addKeyBindingCommands();
    addSideBarCommands();
    addSizingCommands();
}

MainWindowController::~MainWindowController() {
    // Without the application the widgets cannot be deleted safely; the
    // process is ending then anyway.
    if (QCoreApplication::instance()) releaseWidgets();
}

void MainWindowController::log(const std::string& message, Level level) {
    Logger::log(message, level, subsystem_);
}

// MARK: - Loading, showing and closing

void MainWindowController::loadWindow() {
    // showWindow calls this each time, so a second call must not build a second window or add the
    // listeners again.
    if (window_) return;
    // It has no parent widget to delete it; releaseWidgets does that, and the widgets inside go
    // with it.
    window_ = new MainWindow(*this);
    window_->setWindowTitle("Window");
    new PlayerDropHandler(*window_, *dropTarget_);
    window_->setMinimumSize(static_cast<int>(minSize.width), static_cast<int>(minSize.height));
    window_->resize(640, 360);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QWidget(window_);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    videoArea_ = area;
    addMenuBar();
    view_ = makeVideoView_(player_.playerNumber(), area);
    grid->addWidget(view_, 0, 0);
    view_->setUninitRendering([controller = &controller_] {
        // Players are never freed, so their controller outlives the view.
        controller->playbackUninitRendering();
    });
    // These panels are not put into the grid, so they lie over the picture instead of taking room
    // from it. They are made after the video view because Qt stacks later siblings on top.
    osd_ = new OSDPanel(area);
    bufferIndicator_ = new BufferIndicatorView(area);
    additionalInfo_ = new AdditionalInfoView(area);
    // Shared with the engine, which is told to let go of it in releaseWidgets before the widgets
    // are deleted.
    subtitleOverlay_ = std::make_shared<QtSubtitleOverlay>();
    engine_->setExternalSubtitleOverlay(subtitleOverlay_);
    // The host works on the view and its area by reference, so it has to be dropped before the
    // window is deleted. The subtitle view is asked for through a function because it can be null.
    viewHost_ = std::make_unique<VideoViewHost>(*view_, *area, [this] { return subtitleView(); });

    hideOSDTimer_ = new QTimer(window_);
    // Named so that a test can read the delay the settings gave it.
    hideOSDTimer_->setObjectName(QStringLiteral("hideOSDTimer"));
    hideOSDTimer_->setSingleShot(true);
    // With the window as parent and context, the timer ends with it and cannot call hideOSD
    // afterwards.
    QObject::connect(hideOSDTimer_, &QTimer::timeout, window_, [this] { hideOSD(); });

    // Made now, so that the window manager can say how large a frame it
    // will draw before the window is first placed.
    window_->winId();
    X11WindowHints::requestFrameExtents(*window_);
    // When no frame comes back, the window keeps the size set above.
    if (auto frame = windowFrameFromGeometry(std::nullopt, nullptr)) setWindowFrame(*frame);
    cachedScreenCount_ = static_cast<int>(QGuiApplication::screens().size());
    watchScreens();

    player_.events().addListener(EventController::Name::fileLoaded(), "main-window",
                                 std::make_shared<BlockListener>([this] { handleFileLoaded(); }));
    observers_.push_back(std::make_unique<NotificationObserverToken>(
        NotificationCenter::defaultCenter(),
        NotificationCenter::defaultCenter()->addObserver(
            notification_names::mirlMediaTitleChanged(),
            [this](const Notification& note) {
                // The cast gives null when the sender is not a player, and the title is then
                // refreshed to be sure. Only a notification known to come from another player is
                // skipped.
                const auto* sender = std::any_cast<PlayerCore*>(&note.object);
                if (!sender || *sender == &player_) updateTitle();
            },
            [](std::function<void()> block) {
                // The title is a widget's property, so the update is moved to the main queue
                // whichever thread sent the notification.
                platform::dispatch::MainQueue::post(std::move(block));
            })));
    if (player_.disableUI) hideUI(false);
    log("Player window has been loaded", Level::debug);
    player_.initVideo();
    // Sent after initVideo, so listeners run once the view is there and the video has been started
    // up.
    player_.events().emitEvent(EventController::Name::windowLoaded());
    forceDraw("window loaded", false);
    seekPreview_ = std::make_unique<SeekPreviewOverlay>(*videoArea_);
    const auto frameExtentsChanged = [this](std::uint32_t id) {
        // internalWinId() gives 0 without a native window, where winId() would create one just for
        // this comparison.
        if (window_ && id == window_->internalWinId()) keepFrameOnScreen();
    };
    desktopWatcher_ = std::make_unique<X11DesktopWatcher>(
        [this] { reassertEnhancedPinAfterSpaceChange(); }, frameExtentsChanged);
    updateBufferIndicatorView();
    // Comes last, so that a changed setting finds the window's widgets already made.
    observePreferences();
}

// MARK: - Settings

void MainWindowController::observePreferences() {
    // A key missing from this list never reaches preferenceDidChange from here, even if that
    // function has a branch for it.
    static const Key* const keys[] = {
        &Key::themeMaterial,
        &Key::alwaysFloatOnTop,
        &Key::maxVolume,
        &Key::useExactSeek,
        &Key::relativeSeekAmount,
        &Key::volumeScrollAmount,
        &Key::playbackSpeedScrollAmount,
        &Key::singleClickAction,
        &Key::doubleClickAction,
        &Key::horizontalScrollAction,
        &Key::verticalScrollAction,
        &Key::pinchAction,
        &Key::blackOutMonitor,
        &Key::useLegacyFullScreen,
        &Key::displayTimeAndBatteryInFullScreen,
        &Key::oscPosition,
        &Key::controlBarToolbarButtons,
        &Key::showRemainingTime,
    };
    // A weak token, so that a waiting block can tell whether the controller still exists without
    // keeping anything alive.
    const std::weak_ptr<char> alive = lifetime_;
    for (const Key* key : keys) {
        preferenceObservations_.push_back(
            Preference::observe(*key, [this, alive](const Key& changed) {
                // The change is applied on the main queue, a turn later. The token is checked when
                // the block runs, as the controller may have gone since it was posted.
                platform::dispatch::MainQueue::post([this, alive, changed] {
                    if (alive.lock()) preferenceDidChange(changed);
                });
            }));
    }
}

void MainWindowController::preferenceDidChange(const Key& key) {
    // Input settings are only cached values. Once refreshed they need no further work, so the key
    // stops here.
    if (inputPreferences_.refresh(key)) return;
    if (key == Key::themeMaterial) return applyTheme();
    if (key == Key::maxVolume) return applyMaxVolume();
    if (key == Key::alwaysFloatOnTop) {
        // A paused window floats once it plays; the player sees to that.
        if (player_.info().state() == PlayerState::playing)
            setWindowFloatingOnTop(Preference::boolValue(key), true);
        return;
    }
    if (key == Key::blackOutMonitor) {
        // Other monitors are black only during full screen; a window entering it counts, one
        // leaving does not.
        if (!fsState_.isFullscreen()) return;
        return Preference::boolValue(key) ? blackOutOtherMonitors() : removeBlackWindow();
    }
    if (key == Key::useLegacyFullScreen) return resetCollectionBehavior();
    if (key == Key::oscPosition) return setupOnScreenController();
    if (key == Key::controlBarToolbarButtons) return setupOSCToolbarButtons();
    if (key == Key::showRemainingTime) return applyRemainingTime();
    // Only switching off needs work here: the panel may be showing and must go at once.
    if (key == Key::displayTimeAndBatteryInFullScreen && !displayTimeAndBatteryInFullScreen() &&
        additionalInfo_) {
        additionalInfo_->hide();
    }
}

// Brings the volume under a new limit and never raises it. With the limit set to 100, a volume of
// 120 drops to 100 and one of 80 stays. A setting of 0 or less is taken as 1, so the maximum is
// never zero.
void MainWindowController::applyMaxVolume() {
    const double maximum =
        static_cast<double>(std::max<std::int64_t>(1, Preference::integer(Key::maxVolume)));
    // Through the player, which keeps its own figure and the remembered
    // volume in step at once.
    if (controller_.getDouble("volume") > maximum) player_.setVolume(maximum, true);
    // The control bar may not have been made yet. Its model keeps a volume of its own, which has
    // to come down as well.
    if (controlBar_) {
        PlayerControlsModel& model = controlBar_->model();
        model.setMaxVolume(maximum);
        if (model.volume() > maximum) model.setVolumeValue(maximum);
    }
    updateVolume();
}

bool MainWindowController::isVisible() const { return window_ && window_->isVisible(); }

void MainWindowController::showWindow() {
    // Must come first, since the lines below use window_ without a check.
    loadWindow();
    log("Showing window at " + ScreenGeometry::windowFrame(*window_).description(), Level::debug);
    updateTitle();
    // The bars' texts load the fonts, which the first picture does not need.
    player_.afterFirstPicture([this] { showFirstPictureOverlays(); });
    window_->show();
    applyAspectRatioHint();
    applyWindowPinning(std::nullopt);
    updateBufferIndicatorView();
    updateTimer();
}

// The window is shown before it is raised and activated, as both act on a visible window.
void MainWindowController::makeKeyAndOrderFront() {
    showWindow();
    window_->raise();
    window_->activateWindow();
}

// Closes from the program's side, so onUserClose is not called. Hiding sends no close event, which
// keeps windowClosing from running a second time through windowWillClose.
void MainWindowController::close() {
    if (!window_ || !window_->isVisible()) return;
    windowClosing();
    window_->hide();
}

void MainWindowController::windowWillClose() {
    windowClosing();
    // Runs after the clean-up, so the callback finds the window's frame saved and its state
    // windowed.
    if (onUserClose) onUserClose(*this);
}

// The clean-up shared by both ways of closing. The window is kept and can be shown again, so the
// state is put back to what a fresh showing expects.
void MainWindowController::windowClosing() {
    mediaProtection_->windowWillClose();
    shouldApplyInitialWindowSize_ = true;
    cancelStreamSave();
    destroyTimer();
    // Both tests are needed: a window animating back to its frame is no longer isFullscreen() but
    // still has to be restored.
    if (fsState_.isFullscreen() || fsState_.isAnimating()) {
        // A closed window comes back windowed.
        const auto prior = fsState_.priorWindowedFrame();
        removeBlackWindow();
        stopFadingAdditionalInfo();
        if (fsState_.legacy()) {
            // Legacy full screen is undone by giving the window its border back, the other kind by
            // leaving Qt's full-screen state.
            window_->setWindowFlag(Qt::FramelessWindowHint, false);
        } else {
            window_->showNormal();
        }
        // Set before the frame, so that code run by the resize already sees a windowed window.
        fsState_ = FullScreenState::windowed();
        if (prior) setWindowFrame(*prior);
    }
    // Saved after the restore above. A window closed in full screen with a prior frame of 640 by
    // 360 thus remembers that size and not the screen's.
    Preference::set(
        Preference::Value(WindowSizing::rectString(ScreenGeometry::windowFrame(*window_))),
        lastPositionKey);
    player_.events().emitEvent(EventController::Name::windowWillClose());
}

// Null before loadWindow and again after releaseWidgets.
PlaybackVideoView* MainWindowController::videoView() { return viewHost_.get(); }

VideoView* MainWindowController::videoWidget() const { return view_; }

QWidget* MainWindowController::subtitleView() const {
    return subtitleOverlay_ ? subtitleOverlay_->overlay().view() : nullptr;
}

// Takes things down in the reverse of their dependence: first what draws into the widgets or
// refers to them, then the window with its children. A second call finds no window and returns.
void MainWindowController::releaseWidgets() {
    if (!window_) return;
    removeBlackWindow();
    desktopWatcher_.reset();
    // Rendering has to end while the view still exists.
    if (view_) view_->uninit();
    // The engine must stop using the overlay before its widget is deleted.
    engine_->setExternalSubtitleOverlay(nullptr);
    viewHost_.reset();
    seekPreview_.reset();
    controlBar_.reset();
    // Deletes the video area and the panels in it too, so the helpers that refer to them are reset
    // above.
    delete window_.data();
    subtitleOverlay_.reset();
}

void MainWindowController::handleFileLoaded() {
    updateTitle();
    // Only streams report their cache; a file after a stream clears it.
    if (!player_.info().isNetworkResource) showBufferIndicator(std::nullopt);
    // A drag on the slider that began in the last file must not carry over to this one.
    if (controlBar_) controlBar_->model().resetScrubbing();
    updatePlayTime(true, true);
}

// A local file shows its last path part, so "/films/a.mp4" gives "a.mp4"; with no address the
// title is empty.
void MainWindowController::updateTitle() {
    if (!window_) return;
    std::string title;
    const auto& url = player_.info().currentURL();
    if (player_.info().isNetworkResource) {
        // Before the engine names the stream (and after it failed), the
        // address's name, never its whole path.
        title = player_.playback()
                    .getString("media-title")
                    .value_or(url ? media_url::shownName(url->absoluteString()) : std::string());
    } else if (url) {
        title = url->lastPathComponent();
    }
    window_->setWindowTitle(QString::fromStdString(title));
    updateLiquidControlsState();
}

// Asks for a new picture when none would come by itself. With always false it acts only when
// paused or when there is no moving video; always lifts that condition but not the check for a
// stopping player or a missing view.
void MainWindowController::forceDraw(const std::string& reason, bool always) {
    const PlayerState state = player_.info().state();
    // Relies on the order of PlayerState: stopping and whatever is declared after it count as too
    // late to draw.
    if (state >= PlayerState::stopping || !view_) return;
    const auto video = player_.info().currentTrack(PlaybackTrack::TrackType::video);
    // No video track is treated like a still image, as neither brings a run of new frames.
    const bool image = !video || video->fields().isImage;
    if (!always && state != PlayerState::paused && !image) return;
    log("Forcing drawing, " + reason, Level::debug);
    view_->renderSurface()->requestFrameUpdate(true);
}

}  // namespace mirl
