#include "window/main_window_controller.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "controls/control_bar_layout.h"
#include "controls/liquid_icon_button.h"
#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/player_title_bar_view.h"
#include "controls/seek_slider_view.h"
#include "engine/av_player_engine.h"
#include "engine/player_render_surface.h"
#include "engine/qt_subtitle_overlay.h"
#include "engine/video_view.h"
#include "foundation/application_commands.h"
#include "foundation/event_controller.h"
#include "foundation/localization.h"
#include "foundation/media_url.h"
#include "foundation/notification_names.h"
#include "foundation/ui/color_extensions.h"
#include "foundation/ui/utility_alerts.h"
#include "foundation/video_time.h"
#include "key-bindings/key_code_helper.h"
#include "key-bindings/ui/qt_key_event.h"
#include "platform/dispatch/main_queue.h"
#include "player/playback_controller.h"
#include "player/player_core.h"
#include "player/plugin_input_manager.h"
#include "preferences/accessibility_preferences.h"
#include "preferences/preference.h"
#include "window/additional_info_view.h"
#include "window/buffer_indicator_view.h"
#include "window/media_protection_controller.h"
#include "window/osd_message_text.h"
#include "window/osd_panel.h"
#include "window/player_drop_handler.h"
#include "window/player_drop_target.h"
#include "window/qt_media_protection_panels.h"
#include "window/screen_geometry.h"
#include "window/video_view_host.h"
#include "window/window_pinning.h"
#include "window/window_sizing.h"
#include "window/x11_window_hints.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using Key = Preference::Key;

const Preference::Key kLastPositionKey{"MainWindowLastPosition"};

class BlockListener final : public EventCallable {
  public:
    explicit BlockListener(std::function<void()> block) : block_(std::move(block)) {}
    void call(const std::vector<std::any>&) override { block_(); }

  private:
    std::function<void()> block_;
};

std::string sizeText(CGSize size) {
    return "(" + std::to_string(size.width) + ", " + std::to_string(size.height) + ")";
}

// Seconds per scroll unit by amount, trackpad and wheel; the volume factor
// (trackpad only) and the relative speed factor. Index 0 gives 0.
constexpr std::array<double, 5> kSeekTrackpad = {0, 0.05, 0.1, 0.25, 0.5};
constexpr std::array<double, 5> kSeekWheel = {0, 0.5, 1, 2, 4};
constexpr std::array<double, 5> kVolumeTrackpad = {0, 0.25, 0.5, 0.75, 1.0};
constexpr std::array<double, 5> kSpeed = {0, 0.001, 0.002, 0.005, 0.01};

// An amount outside the tables' range takes the nearest entry.
double factor(const std::array<double, 5>& table, std::int64_t amount) {
    return table[static_cast<std::size_t>(std::clamp<std::int64_t>(amount, 0, 4))];
}

// Whether the point of the window lies on the view, which is shown.
bool liesOn(const QWidget* view, const QWidget& window, QPoint positionInWindow) {
    return view && view->isVisible() &&
           view->rect().contains(view->mapFrom(&window, positionInWindow));
}

// The axis a scroll moves along: that of the larger of its deltas; none when
// it moves along neither.
std::optional<Qt::Orientation> scrollAxis(QPoint delta) {
    if (delta.isNull()) return std::nullopt;
    return std::abs(delta.x()) >= std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
}

}  // namespace

MainWindowController::MainWindowController(PlayerCore& player,
                                           std::shared_ptr<AVPlayerEngine> engine,
                                           PlaybackController& controller, bool printMessages)
    : player_(player),
      engine_(std::move(engine)),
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
          [this]() -> QWidget* { return window_; }, [this] { updateLiquidControlsState(); })) {}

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
    if (window_) return;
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
    view_ = new VideoView(engine_, player_.playerNumber(), area);
    grid->addWidget(view_, 0, 0);
    view_->setUninitRendering([controller = &controller_] {
        // Players are never freed, so their controller outlives the view.
        controller->playbackUninitRendering();
    });
    osd_ = new OSDPanel(area);
    bufferIndicator_ = new BufferIndicatorView(area);
    additionalInfo_ = new AdditionalInfoView(area);
    subtitleOverlay_ = std::make_shared<QtSubtitleOverlay>();
    engine_->setExternalSubtitleOverlay(subtitleOverlay_);
    viewHost_ = std::make_unique<VideoViewHost>(*view_, *area, [this] { return subtitleView(); });

    hideOSDTimer_ = new QTimer(window_);
    hideOSDTimer_->setSingleShot(true);
    QObject::connect(hideOSDTimer_, &QTimer::timeout, window_, [this] { hideOSD(); });

    // Made now, so that the window manager can say how large a frame it
    // will draw before the window is first placed.
    window_->winId();
    X11WindowHints::requestFrameExtents(*window_);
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
                const auto* sender = std::any_cast<PlayerCore*>(&note.object);
                if (!sender || *sender == &player_) updateTitle();
            },
            [](std::function<void()> block) {
                platform::dispatch::MainQueue::post(std::move(block));
            })));
    if (player_.disableUI) hideUI(false);
    log("Player window has been loaded", Level::debug);
    player_.initVideo();
    player_.events().emitEvent(EventController::Name::windowLoaded());
    forceDraw("window loaded", false);
    seekPreview_ = std::make_unique<SeekPreviewOverlay>(*videoArea_);
    const auto frameExtentsChanged = [this](std::uint32_t id) {
        if (window_ && id == window_->internalWinId()) keepFrameOnScreen();
    };
    desktopWatcher_ = std::make_unique<X11DesktopWatcher>(
        [this] { reassertEnhancedPinAfterSpaceChange(); }, frameExtentsChanged);
    updateBufferIndicatorView();
    observePreferences();
}

// MARK: - Settings

void MainWindowController::observePreferences() {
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
    };
    const std::weak_ptr<char> alive = lifetime_;
    for (const Key* key : keys) {
        preferenceObservations_.push_back(
            Preference::observe(*key, [this, alive](const Key& changed) {
                platform::dispatch::MainQueue::post([this, alive, changed] {
                    if (alive.lock()) preferenceDidChange(changed);
                });
            }));
    }
}

void MainWindowController::preferenceDidChange(const Key& key) {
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
        if (!fsState_.isFullscreen()) return;
        return Preference::boolValue(key) ? blackOutOtherMonitors() : removeBlackWindow();
    }
    if (key == Key::useLegacyFullScreen) return resetCollectionBehavior();
    if (key == Key::displayTimeAndBatteryInFullScreen && !displayTimeAndBatteryInFullScreen() &&
        additionalInfo_) {
        additionalInfo_->hide();
    }
}

void MainWindowController::applyTheme() {
    if (!menuBar_) return;
    // A stored value that names no theme counts as dark.
    const auto theme = ColorExtensions::appearance(static_cast<ColorExtensions::Theme>(
        Preference::enumValue<Preference::Theme>(Key::themeMaterial)));
    menuBar_->setPalette(theme.value_or(QApplication::palette()));
}

void MainWindowController::applyMaxVolume() {
    const double maximum =
        static_cast<double>(std::max<std::int64_t>(1, Preference::integer(Key::maxVolume)));
    // Through the player, which keeps its own figure and the remembered
    // volume in step at once.
    if (controller_.getDouble("volume") > maximum) player_.setVolume(maximum, true);
    if (controlBar_) {
        PlayerControlsModel& model = controlBar_->model();
        model.setMaxVolume(maximum);
        if (model.volume() > maximum) model.setVolumeValue(maximum);
    }
    updateVolume();
}

void MainWindowController::setMenuBarFactory(std::function<QMenuBar*(QWidget& window)> make) {
    makeMenuBar_ = std::move(make);
    addMenuBar();
}

QMenuBar* MainWindowController::menuBar() const { return menuBar_; }

void MainWindowController::addMenuBar() {
    if (!window_ || !makeMenuBar_ || menuBar_) return;
    menuBar_ = makeMenuBar_(*window_);
    if (!menuBar_) return;
    // The window's black is the video's background, not the bar's.
    applyTheme();
    window_->layout()->setMenuBar(menuBar_);
    menuBar_->setVisible(!fsState_.isFullscreen());
    // The video keeps its size: the window grows downwards by the bar.
    if (!fsState_.isFullscreen()) {
        window_->resize(window_->width(),
                        window_->height() + ScreenGeometry::menuBarHeight(*window_));
    }
}

void MainWindowController::showMenuBar(bool shown) {
    if (menuBar_) menuBar_->setVisible(shown);
}

// MARK: - Control bar

void MainWindowController::setupLiquidControls() {
    if (!window_ || !videoArea_ || controlBar_) return;
    // The picture that is waiting is shown before the bars are made.
    if (view_) view_->repaint();
    controlBar_ = std::make_unique<ControlBarHost>(player_, *videoArea_, window_->width());
    PlayerControlsModel& model = controlBar_->model();
    // The window outlives the bar it owns, so the actions may refer to it.
    model.onToggleFullScreen = [this] { toggleWindowFullScreen(); };
    model.onToggleOnTop = [this] { setWindowFloatingOnTop(!isOntop_, true); };
    model.onEncryptCurrentMedia = [this] { mediaProtection_->startCurrentMediaProtection(); };
    model.onRestoreCurrentMedia = [this] { mediaProtection_->startCurrentMediaRestoration(); };
    model.onSaveCurrentMedia = [this] { toggleStreamSave(); };
    model.onSubtitles = [this] { showSettingsSidebar(TabViewType::sub); };
    model.onToggleEnhancedOnTop = [this] { toggleEnhancedPin(); };
    // The centre is the application's: the action outlives this window.
    model.onPrivacyCenter = [] { ApplicationCommands::showPrivacyCenter(); };
    updateLiquidControlsState();
    updateVolume();
    updatePlayTime(true, true);
    // The bars join the fade state the window is in.
    if (animationState_ == UIAnimationState::hidden ||
        animationState_ == UIAnimationState::willHide) {
        setFadedOpacity(0);
        setFadedVisible(false);
    }
    layOutOverlays();
}

void MainWindowController::showFirstPictureOverlays() {
    awaitingFirstPicture_ = false;
    setupLiquidControls();
    if (const auto pending = std::exchange(pendingOSD_, std::nullopt)) {
        displayOSD(pending->message, pending->autoHide, pending->forcedTimeout, {}, {});
    }
}

ControlBarHost::WindowFacts MainWindowController::windowFacts() const {
    return {window_ ? window_->windowTitle().toStdString() : std::string(), isOntop_,
            isEnhancedPinned_, streamDownload_ && streamDownload_->isRunning(),
            mediaProtection_->controlState()};
}

void MainWindowController::updateLiquidControlsState() {
    mediaProtection_->controlsWillRefresh();
    if (controlBar_) controlBar_->updateState(windowFacts());
}

void MainWindowController::refreshLiquidControlsFromPlayback(const std::string&) {
    if (controlBar_) controlBar_->refreshFromPlayback(windowFacts());
}

void MainWindowController::updatePlayTime(bool, bool) {
    if (!loaded()) return;
    refreshLiquidControlsFromPlayback("tick");
    if (osdAnimationState_ == UIAnimationState::shown) relayOutTimedMessage();
}

// A shown seek, pause or resume message follows the position.
void MainWindowController::relayOutTimedMessage() {
    if (!osdLastMessage_) return;
    const PlaybackInfo& info = player_.info();
    switch (osdLastMessage_->kind) {
        case OSDMessage::Kind::seek: {
            auto text = [](const std::optional<VideoTime>& time) {
                return time ? time->stringRepresentationWithPrecision(0) : std::string("--:--:--");
            };
            OSDMessage seek = OSDMessage::seek(
                info.videoPosition && info.videoDuration && info.videoDuration->second > 0
                    ? info.videoPosition->second / info.videoDuration->second
                    : 1.0);
            seek.text = text(info.videoPosition) + " / " + text(info.videoDuration);
            return setOSDViews(seek);
        }
        case OSDMessage::Kind::pause:
        case OSDMessage::Kind::resume:
            return setOSDViews(*osdLastMessage_);
        default:
            return;
    }
}

void MainWindowController::updatePlayButtonState(bool paused) {
    if (controlBar_) controlBar_->updatePaused(paused, windowFacts());
}

void MainWindowController::updateVolume() {
    if (controlBar_) controlBar_->updateVolume();
}

void MainWindowController::watchScreens() {
    if (screensWatched_) return;
    screensWatched_ = true;
    auto* app = qGuiApp;
    QObject::connect(app, &QGuiApplication::screenAdded, window_, [this] { screensChanged(); });
    QObject::connect(app, &QGuiApplication::screenRemoved, window_, [this] {
        // Qt still lists the screen while it announces its removal.
        QTimer::singleShot(0, window_, [this] { screensChanged(); });
    });
}

void MainWindowController::screensChanged() {
    const int count = static_cast<int>(QGuiApplication::screens().size());
    const bool changed = count != cachedScreenCount_;
    if (fsState_.isFullscreen() && changed && Preference::boolValue(Key::blackOutMonitor)) {
        removeBlackWindow();
        blackOutOtherMonitors();
    }
    cachedScreenCount_ = count;
    if (changed && fsState_.isFullscreen() && fsState_.legacy()) {
        setWindowFrameForLegacyFullScreen();
    }
}

bool MainWindowController::isVisible() const { return window_ && window_->isVisible(); }

void MainWindowController::showWindow() {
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

void MainWindowController::makeKeyAndOrderFront() {
    showWindow();
    window_->raise();
    window_->activateWindow();
}

void MainWindowController::close() {
    if (!window_ || !window_->isVisible()) return;
    windowClosing();
    window_->hide();
}

void MainWindowController::windowWillClose() {
    windowClosing();
    if (onUserClose) onUserClose(*this);
}

void MainWindowController::windowClosing() {
    mediaProtection_->windowWillClose();
    shouldApplyInitialWindowSize_ = true;
    cancelStreamSave();
    destroyTimer();
    if (fsState_.isFullscreen() || fsState_.isAnimating()) {
        // A closed window comes back windowed.
        const auto prior = fsState_.priorWindowedFrame();
        removeBlackWindow();
        stopFadingAdditionalInfo();
        if (fsState_.legacy()) {
            window_->setWindowFlag(Qt::FramelessWindowHint, false);
        } else {
            window_->showNormal();
        }
        fsState_ = FullScreenState::windowed();
        if (prior) setWindowFrame(*prior);
    }
    Preference::set(
        Preference::Value(WindowSizing::rectString(ScreenGeometry::windowFrame(*window_))),
        kLastPositionKey);
    player_.events().emitEvent(EventController::Name::windowWillClose());
}

PlaybackVideoView* MainWindowController::videoView() { return viewHost_.get(); }

VideoView* MainWindowController::videoWidget() const { return view_; }

QWidget* MainWindowController::subtitleView() const {
    return subtitleOverlay_ ? subtitleOverlay_->overlay().view() : nullptr;
}

void MainWindowController::releaseWidgets() {
    if (!window_) return;
    removeBlackWindow();
    desktopWatcher_.reset();
    if (view_) view_->uninit();
    engine_->setExternalSubtitleOverlay(nullptr);
    viewHost_.reset();
    seekPreview_.reset();
    controlBar_.reset();
    delete window_.data();
    subtitleOverlay_.reset();
}

void MainWindowController::handleFileLoaded() {
    updateTitle();
    // Only streams report their cache; a file after a stream clears it.
    if (!player_.info().isNetworkResource) showBufferIndicator(std::nullopt);
    if (controlBar_) controlBar_->model().resetScrubbing();
    updatePlayTime(true, true);
}

void MainWindowController::updateTitle() {
    if (!window_) return;
    std::string title;
    const auto& url = player_.info().currentURL();
    if (player_.info().isNetworkResource) {
        // Before the engine names the stream (and after it failed), the
        // address's name, never its whole path.
        title = player_.playback()
                    .getString("media-title")
                    .value_or(url ? media_url::shownName(url->absoluteString) : std::string());
    } else if (url) {
        title = media_url::lastPathComponent(url->absoluteString);
    }
    window_->setWindowTitle(QString::fromStdString(title));
    updateLiquidControlsState();
}

void MainWindowController::forceDraw(const std::string& reason, bool always) {
    const PlayerState state = player_.info().state();
    if (state >= PlayerState::stopping || !view_) return;
    const auto video = player_.info().currentTrack(PlaybackTrack::TrackType::video);
    const bool image = !video || video->fields().isImage;
    if (!always && state != PlayerState::paused && !image) return;
    log("Forcing drawing, " + reason, Level::debug);
    view_->renderSurface()->requestFrameUpdate(true);
}

// MARK: - Sizing

CGSize MainWindowController::videoSizeInPoints(CGSize videoSize, const QScreen& screen) const {
    const double ratio = screen.devicePixelRatio();
    if (!Preference::boolValue(Key::usePhysicalResolution) || ratio <= 0) return videoSize;
    return videoSize.multiply(1 / ratio);
}

void MainWindowController::setWindowFrame(const CGRect& frame) {
    if (!window_) return;
    ScreenGeometry::setWindowFrame(*window_, frame);
    applyAspectRatioHint();
}

// A manager that does not say before the window shows how large its frame
// will be says it once it frames the window.
void MainWindowController::keepFrameOnScreen() {
    if (!window_ || !window_->isVisible() || window_->isMaximized() ||
        fsState_.stateCase() != FullScreenState::Case::windowed) {
        return;
    }
    QScreen* screen = ScreenGeometry::defaultScreen(*window_);
    if (!screen) return;
    const CGRect frame = ScreenGeometry::windowFrame(*window_);
    const CGRect kept = frame.constrain(ScreenGeometry::visibleFrame(*screen, *window_));
    if (kept == frame) return;
    log("Constrained window frame to be in screen: " + kept.description(), Level::debug);
    isProgrammaticVideoSizeResize_ = true;
    setWindowFrame(kept);
    isProgrammaticVideoSizeResize_ = false;
    updateWindowParametersForPlayback(kept);
}

// Full screen takes the screen's shape.
void MainWindowController::applyAspectRatioHint() {
    if (!window_ || !aspectRatio_ || fsState_.stateCase() != FullScreenState::Case::windowed) {
        return;
    }
    X11WindowHints::setAspectRatio(*window_, static_cast<int>(aspectRatio_->first),
                                   static_cast<int>(aspectRatio_->second),
                                   ScreenGeometry::menuBarHeight(*window_));
}

std::optional<CGRect> MainWindowController::windowFrameFromGeometry(std::optional<CGSize> newSize,
                                                                    QScreen* screen) {
    if (!window_) return std::nullopt;
    if (!cachedGeometry_) cachedGeometry_ = player_.getGeometry();
    if (!cachedGeometry_) return std::nullopt;
    if (!screen) screen = ScreenGeometry::defaultScreen(*window_);
    if (!screen) return std::nullopt;
    const auto frame =
        WindowSizing::frameFromGeometry(*cachedGeometry_, ScreenGeometry::windowFrame(*window_),
                                        newSize, ScreenGeometry::visibleFrame(*screen, *window_));
    if (!frame) log("Ignoring a window geometry whose numbers are too large", Level::warning);
    return frame;
}

QScreen* MainWindowController::determineScreenToUse() {
    if (window_ && window_->isVisible() && window_->screen()) {
        log("Window is currently showing screen " + window_->screen()->name().toStdString(),
            Level::debug);
        return window_->screen();
    }
    QScreen* fallback =
        window_ ? ScreenGeometry::defaultScreen(*window_) : QGuiApplication::primaryScreen();
    const auto stored = Preference::string(kLastPositionKey);
    if (!stored) {
        log("MainWindowLastPosition not found, using default screen", Level::debug);
        return fallback;
    }
    const auto rect = WindowSizing::parseRectString(*stored);
    if (!rect) {
        log("MainWindowLastPosition " + *stored + " is not a frame, using default screen",
            Level::warning);
        return fallback;
    }
    const std::string point =
        "(" + std::to_string(rect->origin.x) + ", " + std::to_string(rect->origin.y) + ")";
    const auto index = WindowSizing::screenContaining(ScreenGeometry::screenFrames(), rect->origin);
    if (!index) {
        log("MainWindowLastPosition " + point + " is not within any screens, using default screen",
            Level::debug);
        return fallback;
    }
    log("MainWindowLastPosition " + point + " matched", Level::debug);
    return QGuiApplication::screens().at(static_cast<qsizetype>(*index));
}

void MainWindowController::handleVideoSizeChange() {
    if (!window_) return;
    PlaybackInfo& info = player_.info();
    QScreen* screen =
        info.justStartedFile ? determineScreenToUse() : ScreenGeometry::defaultScreen(*window_);
    if (!screen) return;
    const auto [width, height] = player_.videoSizeForDisplay();
    if (width <= 0 || height <= 0) {
        log("Ignoring a video size of " + std::to_string(width) + "x" + std::to_string(height),
            Level::warning);
        return;
    }
    aspectRatio_ = {width, height};
    WindowSizing::VideoSizeChange change;
    change.videoSize = {static_cast<double>(width), static_cast<double>(height)};
    change.videoSizeInPoints = videoSizeInPoints(change.videoSize, *screen);
    change.usePhysicalResolution = Preference::boolValue(Key::usePhysicalResolution);
    change.justStartedFile = info.justStartedFile;
    change.justOpenedFile = info.justOpenedFile;
    change.shouldApplyInitialWindowSize = shouldApplyInitialWindowSize_;
    change.timing = Preference::enumValue<Preference::ResizeWindowTiming>(Key::resizeWindowTiming);
    change.option = Preference::enumValue<Preference::ResizeWindowOption>(Key::resizeWindowOption);
    change.visibleFrame = ScreenGeometry::visibleFrame(*screen, *window_);
    change.windowFrame = ScreenGeometry::windowFrame(*window_);
    change.referenceFrame = fsState_.priorWindowedFrame().value_or(change.windowFrame);
    if (!cachedGeometry_) cachedGeometry_ = player_.getGeometry();
    change.geometry = cachedGeometry_;
    const auto decision = WindowSizing::decideVideoSizeChange(change);
    for (const std::string& line : decision.logLines) log(line, Level::debug);
    shouldApplyInitialWindowSize_ = false;

    CGRect reported = decision.frame;
    if (fsState_.isFullscreen()) {
        log("In full screen mode, setting prior window frame", Level::debug);
        fsState_.setPriorWindowedFrame(decision.frame);
    } else {
        reported = decision.frame.constrain(change.visibleFrame);
        if (reported != decision.frame) {
            log("Constrained window frame to be in screen: " + reported.description(),
                Level::debug);
        }
        log("Setting window frame to: " + reported.description(), Level::debug);
        // The window system moves the window in one step; there is no
        // animation to wait for.
        isProgrammaticVideoSizeResize_ = true;
        setWindowFrame(reported);
        isProgrammaticVideoSizeResize_ = false;
        updateWindowParametersForPlayback(reported);
    }
    if (!isVideoLoaded_) {
        player_.generateThumbnails();
        isVideoLoaded_ = true;
    }
    player_.events().emitEvent(EventController::Name::windowSizeAdjusted(), {reported});
}

void MainWindowController::updateWindowParametersForPlayback(std::optional<CGRect> frame) {
    if (!window_ || !player_.info().videoWidth) return;
    const double frameWidth = frame ? frame->size.width : window_->width();
    const auto scale = WindowSizing::windowScale(frameWidth, *player_.info().videoWidth);
    if (!scale) return;
    player_.info().cachedWindowScale = *scale;
    player_.playback().setDouble("window-scale", *scale, Level::debug);
}

void MainWindowController::setWindowScale(double scale) {
    if (!window_ || fsState_.stateCase() != FullScreenState::Case::windowed) return;
    QScreen* screen = ScreenGeometry::defaultScreen(*window_);
    if (!screen) return;
    const auto [width, height] = player_.videoSizeForDisplay();
    const CGSize video =
        videoSizeInPoints({static_cast<double>(width), static_cast<double>(height)}, *screen);
    const CGRect frame =
        WindowSizing::frameForScale(ScreenGeometry::windowFrame(*window_), video, scale,
                                    ScreenGeometry::visibleFrame(*screen, *window_));
    setWindowFrame(frame);
    log("Window scale changed to " + sizeText(frame.size), Level::debug);
}

void MainWindowController::menuChangeWindowSize(int tag) {
    if (!window_ || fsState_.isFullscreen()) return;
    QScreen* screen = ScreenGeometry::defaultScreen(*window_);
    if (!screen) return;
    const CGRect visible = ScreenGeometry::visibleFrame(*screen, *window_);
    const CGRect frame = ScreenGeometry::windowFrame(*window_);
    switch (tag) {
        case 0:
            return setWindowScale(0.5);
        case 1:
            return setWindowScale(1);
        case 2:
            return setWindowScale(2);
        case 3: {
            const CGSize size = visible.size.shrink(frame.size);
            const CGRect centred(visible.origin.x + (visible.size.width - frame.size.width) / 2,
                                 visible.origin.y + (visible.size.height - frame.size.height) / 2,
                                 frame.size.width, frame.size.height);
            return setWindowFrame(centred.centeredResize(size));
        }
        case 10:
        case 11: {
            const double width = frame.size.width + (tag == 11 ? 25 : -25);
            const CGSize size =
                minSize.satisfyMinSizeWithSameAspectRatio({width, width / frame.size.aspect()});
            return setWindowFrame(frame.centeredResize(size));
        }
        default:
            return;
    }
}

void MainWindowController::windowDidResize() {
    if (controlBar_) controlBar_->updateBarWidth(window_->width());
    layOutOverlays();
    if (isProgrammaticVideoSizeResize_ || !window_) return;
    if (fsState_.isAnimating()) {
        forceDraw("window resized during animated enter or exit full screen", false);
    } else if (view_ && !view_->renderSurface()->inLiveResize()) {
        forceDraw("window resized", false);
    }
    // With the hosted bar the player hears of no resize.
    if (controlBar_) return updateLiquidControlsState();
    player_.events().emitEvent(EventController::Name::windowResized(),
                               {ScreenGeometry::windowFrame(*window_)});
}

void MainWindowController::windowDidMove() {
    if (isProgrammaticVideoSizeResize_ || !window_) return;
    player_.events().emitEvent(EventController::Name::windowMoved(),
                               {ScreenGeometry::windowFrame(*window_)});
}

void MainWindowController::windowDidChangeScreen() {
    player_.events().emitEvent(EventController::Name::windowScreenChanged());
}

void MainWindowController::windowActivationChanged(bool active) {
    if (active) {
        PlayerCore::setLastActive(player_);
        NotificationCenter::defaultCenter()->post(notification_names::mirlMainWindowChanged(),
                                                  true);
        if (fsState_.isFullscreen() && Preference::boolValue(Key::blackOutMonitor)) {
            blackOutOtherMonitors();
        }
        player_.events().emitEvent(EventController::Name::windowMainStatusChanged(), {true});
        if (Preference::boolValue(Key::pauseWhenInactive) && isPausedDueToInactive_) {
            player_.resume();
            isPausedDueToInactive_ = false;
        }
        return;
    }
    NotificationCenter::defaultCenter()->post(notification_names::mirlMainWindowChanged(), false);
    if (Preference::boolValue(Key::blackOutMonitor)) removeBlackWindow();
    player_.events().emitEvent(EventController::Name::windowMainStatusChanged(), {false});
    if (Preference::boolValue(Key::pauseWhenInactive) &&
        player_.info().state() == PlayerState::playing) {
        player_.pause();
        isPausedDueToInactive_ = true;
    }
}

// MARK: - Full screen

void MainWindowController::setFsState(FullScreenState state) {
    fsState_ = state;
    if (isActive(player_.info().state()) && !fsState_.isAnimating()) {
        player_.playback().setFlag("fullscreen", fsState_.isFullscreen(), Level::debug);
    }
}

void MainWindowController::toggleWindowFullScreen() {
    if (!window_) Logger::fatal("make sure the window exists before animating");
    switch (fsState_.stateCase()) {
        case FullScreenState::Case::animating:
            log(std::string(fsState_.legacy() ? "Mirl" : "The window system") + " is currently " +
                    (fsState_.toFullscreen() ? "entering" : "exiting") +
                    " full screen mode, ignoring request to toggle full screen mode",
                Level::debug);
            return;
        case FullScreenState::Case::windowed:
            if (Preference::boolValue(Key::useLegacyFullScreen)) {
                log("Will enter legacy full screen mode", Level::debug);
                legacyAnimateToFullscreen();
                return;
            }
            log("Requesting the window system enter full screen mode", Level::debug);
            windowWillEnterFullScreen(false);
            window_->showFullScreen();
            return;
        case FullScreenState::Case::fullscreen:
            if (fsState_.legacy()) {
                log("Will exit legacy full screen mode", Level::debug);
                legacyAnimateToWindowed(*fsState_.priorWindowedFrame());
                return;
            }
            log("Requesting the window system exit full screen mode", Level::debug);
            windowWillExitFullScreen();
            window_->showNormal();
            return;
    }
}

void MainWindowController::windowStateChanged(Qt::WindowStates oldState) {
    if (!window_) return;
    const bool minimized = window_->isMinimized();
    if (minimized != oldState.testFlag(Qt::WindowMinimized)) {
        return minimized ? windowDidMiniaturize() : windowDidDeminiaturize();
    }
    const bool nowFullScreen = window_->isFullScreen();
    if (nowFullScreen && fsState_.toFullscreen() && !fsState_.legacy()) {
        windowDidEnterFullScreen();
    } else if (!nowFullScreen && (oldState & Qt::WindowFullScreen) && !fsState_.legacy() &&
               fsState_.stateCase() != FullScreenState::Case::windowed) {
        windowDidExitFullScreen();
    }
}

void MainWindowController::windowWillEnterFullScreen(bool legacy) {
    log("Entering full screen mode", Level::debug);
    if (viewHost_) viewHost_->displayActive();
    if (seekPreview_) seekPreview_->hide();
    suspendPinningForFullScreen();
    setFsState(FullScreenState::animating(true, legacy, ScreenGeometry::windowFrame(*window_)));
    showMenuBar(false);
}

void MainWindowController::windowDidEnterFullScreen() {
    log("Entered full screen mode", Level::debug);
    FullScreenState state = fsState_;
    state.finishAnimating();
    setFsState(state);
    forceDraw("entered full screen mode", false);
    if (Preference::boolValue(Key::blackOutMonitor)) blackOutOtherMonitors();
    if (displayTimeAndBatteryInFullScreen()) startFadingAdditionalInfo();
    if (player_.info().state() == PlayerState::paused) {
        if (Preference::boolValue(Key::playWhenEnteringFullScreen)) {
            player_.resume();
        } else if (viewHost_) {
            viewHost_->displayIdle();
        }
    }
    updateWindowParametersForPlayback(std::nullopt);
    updateAdditionalInfo();
    player_.events().emitEvent(EventController::Name::windowFullScreenChanged(), {true});
    NotificationCenter::defaultCenter()->post(notification_names::mirlFullscreenChanged(), {},
                                              {{"enable", true}});
}

void MainWindowController::windowDidFailToEnterFullScreen() {
    log("The window system failed to enter full screen mode! Restoring previous windowed state",
        Level::warning);
    if (!(fsState_.toFullscreen() && !fsState_.legacy())) {
        log("Unable to restore windowed state: " + fsState_.description(), Level::error);
        return;
    }
    FullScreenState state =
        FullScreenState::animating(false, false, *fsState_.priorWindowedFrame());
    state.finishAnimating();
    setFsState(state);
    showMenuBar(true);
    pinningSuspendedForFullScreen_ = false;
    applyWindowPinning(std::nullopt);
    forceDraw("failed to enter full screen mode", false);
}

void MainWindowController::windowWillExitFullScreen() {
    log("Exiting full screen mode", Level::debug);
    if (viewHost_) viewHost_->displayActive();
    if (seekPreview_) seekPreview_->hide();
    stopFadingAdditionalInfo();
    FullScreenState state = fsState_;
    state.startAnimatingToWindow();
    setFsState(state);
}

void MainWindowController::windowDidExitFullScreen() {
    log("Exited full screen mode", Level::debug);
    if (fsState_.isFullscreen()) {
        log("The window system exited full screen mode without informing Mirl", Level::warning);
        fsState_ = FullScreenState::animating(false, fsState_.legacy(),
                                              fsState_.priorWindowedFrame().value_or(CGRect()));
    }
    const auto prior = fsState_.priorWindowedFrame();
    FullScreenState state = fsState_;
    state.finishAnimating();
    setFsState(state);
    showMenuBar(true);
    if (prior && window_) {
        // The window system may still be restoring its own idea of the
        // frame; the remembered one (perhaps changed by a new video size
        // meanwhile) wins.
        setWindowFrame(*prior);
        QTimer::singleShot(0, window_, [this, frame = *prior] {
            if (fsState_.stateCase() == FullScreenState::Case::windowed) setWindowFrame(frame);
        });
    }
    if (Preference::boolValue(Key::blackOutMonitor)) removeBlackWindow();
    if (player_.info().state() == PlayerState::paused && viewHost_) viewHost_->displayIdle();
    pinningSuspendedForFullScreen_ = false;
    applyWindowPinning(std::nullopt);
    if (!isActive(player_.info().state())) return;
    showUI();
    updateTimer();
    forceDraw("exited full screen mode", false);
    if (Preference::boolValue(Key::pauseWhenLeavingFullScreen) &&
        player_.info().state() == PlayerState::playing) {
        player_.pause();
    }
    updateWindowParametersForPlayback(std::nullopt);
    player_.events().emitEvent(EventController::Name::windowFullScreenChanged(), {false});
    NotificationCenter::defaultCenter()->post(notification_names::mirlFullscreenChanged(), {},
                                              {{"enable", false}});
}

void MainWindowController::windowDidFailToExitFullScreen() {
    log("The window system failed to exit full screen mode! Restoring full screen state",
        Level::error);
    if (!(fsState_.isAnimating() && !fsState_.toFullscreen() && !fsState_.legacy())) {
        log("Unable to restore full screen state: " + fsState_.description(), Level::error);
        return;
    }
    FullScreenState state = FullScreenState::animating(true, false, *fsState_.priorWindowedFrame());
    state.finishAnimating();
    setFsState(state);
    showMenuBar(false);
    pinningSuspendedForFullScreen_ = true;
    if (displayTimeAndBatteryInFullScreen()) startFadingAdditionalInfo();
    updateAdditionalInfo();
    forceDraw("failed to exit full screen mode", false);
}

void MainWindowController::legacyAnimateToFullscreen() {
    if (!window_) Logger::fatal("make sure the window exists before animating");
    windowWillEnterFullScreen(true);
    window_->setWindowFlag(Qt::FramelessWindowHint, true);
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFrameForLegacyFullScreen();
    window_->show();
    windowDidEnterFullScreen();
}

void MainWindowController::setWindowFrameForLegacyFullScreen() {
    if (!window_) return;
    if (QScreen* screen = ScreenGeometry::defaultScreen(*window_)) {
        window_->setGeometry(screen->geometry());
    }
}

void MainWindowController::legacyAnimateToWindowed(const CGRect& priorFrame) {
    if (!window_) Logger::fatal("make sure the window exists before animating");
    windowWillExitFullScreen();
    window_->setWindowFlag(Qt::FramelessWindowHint, false);
    setWindowFrame(priorFrame);
    window_->show();
    windowDidExitFullScreen();
}

void MainWindowController::blackOutOtherMonitors() {
    removeBlackWindow();
    QScreen* own = window_ ? window_->screen() : nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == own) continue;
        auto* black =
            new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                     Qt::WindowDoesNotAcceptFocus);
        black->setAttribute(Qt::WA_ShowWithoutActivating);
        black->setAttribute(Qt::WA_DeleteOnClose);
        black->setAutoFillBackground(true);
        QPalette palette = black->palette();
        palette.setColor(QPalette::Window, Qt::black);
        black->setPalette(palette);
        black->setScreen(screen);
        black->setGeometry(screen->geometry());
        black->show();
        blackWindows_.emplace_back(black);
    }
}

void MainWindowController::removeBlackWindow() {
    // Deleted from the event loop: the window system may still have events
    // of a window just shown (its activation) on their way.
    for (const QPointer<QWidget>& black : blackWindows_) {
        if (!black) continue;
        black->hide();
        black->deleteLater();
    }
    blackWindows_.clear();
}

// MARK: - On top

void MainWindowController::setWindowFloatingOnTop(bool onTop, bool updateOnTopStatus) {
    // Full screen suspends floating; the request is not remembered either.
    if (!window_ || fsState_.isFullscreen()) return;
    if (updateOnTopStatus) {
        isOntop_ = onTop;
        player_.playback().setFlag("ontop", onTop, Level::debug);
    }
    applyWindowPinning(onTop);
}

void MainWindowController::applyWindowPinning(std::optional<bool> ordinaryOnTop) {
    updateLiquidControlsState();
    if (controlBar_) controlBar_->model().refreshStyledButtons();
    if (fsState_.isFullscreen() || !window_) return;
    const int level = WindowPinning::windowLevel(ordinaryOnTop.value_or(isOntop_),
                                                 isEnhancedPinned_, pinningSuspendedForFullScreen_);
    setFloating(level > WindowPinning::normalLevel);
    resetCollectionBehavior();
}

// X11 knows one level above ordinary windows: both on-top strengths use it.
// A widget given new flags makes its window-system window anew (a new id,
// unmapped and mapped again, its size hints lost); the window's own flags
// change the manager's state of the live window instead.
void MainWindowController::setFloating(bool floating) {
    Qt::WindowFlags flags = window_->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == floating) return;
    flags.setFlag(Qt::WindowStaysOnTopHint, floating);
    window_->overrideWindowFlags(flags);
    if (QWindow* handle = window_->windowHandle()) handle->setFlags(flags);
}

void MainWindowController::resetCollectionBehavior() {
    if (fsState_.isFullscreen() || !window_) return;
    collectionBehavior_ = WindowPinning::windowCollectionBehavior(
        isEnhancedPinned_, Preference::boolValue(Key::useLegacyFullScreen),
        pinningSuspendedForFullScreen_);
    X11WindowHints::setSticky(*window_, collectionBehavior_ & WindowPinning::canJoinAllSpaces);
}

void MainWindowController::suspendPinningForFullScreen() {
    pinningSuspendedForFullScreen_ = true;
    setFloating(false);
    resetCollectionBehavior();
}

void MainWindowController::toggleEnhancedPin() {
    isEnhancedPinned_ = !isEnhancedPinned_;
    const std::string text =
        isEnhancedPinned_
            ? Localization::string("osd.enhanced_ontop_on", "Always on Top Across Desktops: On")
            : Localization::string("osd.enhanced_ontop_off", "Always on Top Across Desktops: Off");
    displayOSD(OSDMessage::custom(text), true, std::nullopt, {}, {});
    if (!isEnhancedPinned_ && window_) window_->raise();
    if (!isEnhancedPinned_ && enhancedPinReorderRetry_) delete enhancedPinReorderRetry_.data();
    applyWindowPinning(std::nullopt);
}

void MainWindowController::reassertEnhancedPinAfterSpaceChange() {
    orderEnhancedPinnedWindowOnActiveSpace();
    if (enhancedPinReorderRetry_) delete enhancedPinReorderRetry_.data();
    if (!window_) return;
    auto* retry = new QTimer(window_);
    enhancedPinReorderRetry_ = retry;
    retry->setSingleShot(true);
    QObject::connect(retry, &QTimer::timeout, window_, [this, retry] {
        orderEnhancedPinnedWindowOnActiveSpace();
        retry->deleteLater();
    });
    retry->start(200);
}

void MainWindowController::orderEnhancedPinnedWindowOnActiveSpace() {
    if (!isEnhancedPinned_ || pinningSuspendedForFullScreen_ || fsState_.isFullscreen() ||
        !window_ || !window_->isVisible() || window_->isMinimized()) {
        return;
    }
    log("Bringing the pinned window to the front of the desktop", Level::debug);
    applyWindowPinning(std::nullopt);
    window_->raise();
}

// MARK: - Key bindings

bool MainWindowController::keyDown(QKeyEvent& event) {
    const std::string key = KeyCodeHelper::normalizePlaybackKey(
        KeyCodeHelper::playbackKeyCode(QtKeyEvent::keyEvent(event)));
    bool handled = false;
    const std::map<std::string, std::any> arguments = {
        {"x", 0.0}, {"y", 0.0}, {"isRepeat", event.isAutoRepeat()}};
    PluginInputManager::handle(
        key, PluginInputManager::Event::keyDown, player_, {arguments},
        [&] {
            const auto& bindings = PlayerCore::keyBindings();
            const auto found = bindings.find(key);
            if (found == bindings.end()) return false;
            if (!performMenuKeyEquivalent(found->second)) handleKeyBinding(found->second);
            handled = true;
            return true;
        },
        [] {});
    return handled;
}

bool MainWindowController::performMenuKeyEquivalent(const KeyMapping& keyBinding) {
    // On the desktop these keys belong to the main menu's items, which take
    // them before the window does; until that menu exists the window answers
    // for the items as they would.
    if (keyBinding.isMirlCommand()) return false;
    const std::vector<std::string>& words = keyBinding.action();
    if (words.size() != 2 || words[0] != "cycle") return false;
    if (words[1] == "pause") {
        player_.togglePause();
    } else if (words[1] == "mute") {
        player_.toggleMute();
    } else if (words[1] == "ontop") {
        setWindowFloatingOnTop(!isOntop_, true);
    } else {
        return false;
    }
    return true;
}

bool MainWindowController::handleKeyBinding(const KeyMapping& keyBinding) {
    return dispatch_.handleKeyBinding(keyBinding);
}

void MainWindowController::abLoop() { player_.abLoop(); }

void MainWindowController::quitLater() {
    platform::dispatch::MainQueue::post([quit = onQuit] {
        if (quit) quit();
    });
}

std::optional<std::int32_t> MainWindowController::runPlaybackCommand(const std::string& rawAction) {
    return controller_.command(rawAction, Level::debug);
}

bool MainWindowController::handleMirlCommand(MirlCommand command) {
    auto run = [this, command](const std::function<void()>& action) {
        if (action) {
            action();
            return true;
        }
        log("The command " + std::string(rawValue(command)) + " is not available", Level::warning);
        return false;
    };
    switch (command) {
        case MirlCommand::openFile:
            ApplicationCommands::openFile();
            return true;
        case MirlCommand::openURL:
            ApplicationCommands::openURL(false);
            return true;
        case MirlCommand::biggerWindow:
            menuChangeWindowSize(11);
            return true;
        case MirlCommand::smallerWindow:
            menuChangeWindowSize(10);
            return true;
        case MirlCommand::fitToScreen:
            menuChangeWindowSize(3);
            return true;
        case MirlCommand::showCurrentFileInFinder:
            return showInFileManager();
        case MirlCommand::audioPanel:
            showSettingsSidebar(TabViewType::audio);
            return true;
        case MirlCommand::videoPanel:
            showSettingsSidebar(TabViewType::video);
            return true;
        case MirlCommand::subPanel:
            showSettingsSidebar(TabViewType::sub);
            return true;
        case MirlCommand::deleteCurrentFile:
        case MirlCommand::deleteCurrentFileHard:
            if (!onDeleteCurrentFile) return run({});
            onDeleteCurrentFile(command == MirlCommand::deleteCurrentFileHard);
            return true;
        case MirlCommand::toggleLiveCaptions:
            return run(onToggleLiveCaptions);
    }
    return false;
}

bool MainWindowController::showInFileManager() {
    const auto url = player_.info().currentURL();
    if (!url || player_.info().isNetworkResource) {
        log("No local file to show in the file manager", Level::warning);
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log("Cannot reach the file manager to show the file: no session bus", Level::warning);
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QString::fromStdString(url->absoluteString)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), window_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, window_, [this, watcher] {
        if (watcher->isError()) {
            log("The file manager did not show the file: " +
                    watcher->error().message().toStdString(),
                Level::warning);
        }
        watcher->deleteLater();
    });
    return true;
}

// MARK: - Mouse

void MainWindowController::mouseDown(QMouseEvent& event) {
    if (animationState_ == UIAnimationState::hidden && window_) window_->unsetCursor();
    if (event.button() != Qt::LeftButton) return;
    log("MainWindow mouseDown @ (" + std::to_string(event.position().x()) + ", " +
            std::to_string(event.position().y()) + ")",
        Level::verbose);
    mousePosRelatedToWindow_ = event.position().toPoint();
    isDragging_ = false;
}

void MainWindowController::mouseDragged(QMouseEvent& event) {
    if (fsState_.isFullscreen() || !mousePosRelatedToWindow_ || !window_) return;
    if (!isDragging_) {
        const QPoint moved = event.position().toPoint() - *mousePosRelatedToWindow_;
        if (std::hypot(moved.x(), moved.y()) <= 3) return;
        log("MainWindow mouseDrag: minimum dragging distance was met", Level::verbose);
        isDragging_ = true;
        if (QWindow* handle = window_->windowHandle()) handle->startSystemMove();
    }
}

bool MainWindowController::isOverControls(QPoint positionInWindow) const {
    if (!controlBar_ || !window_) return false;
    for (const QWidget* view : {controlBar_->controlsView(), controlBar_->titleBarView()}) {
        if (liesOn(view, *window_, positionInWindow)) return true;
    }
    return false;
}

void MainWindowController::mouseUp(QMouseEvent& event, int clickCount) {
    mousePosRelatedToWindow_.reset();
    if (event.button() != Qt::LeftButton && isOverControls(event.position().toPoint())) return;
    if (event.button() == Qt::RightButton) {
        return performMouseAction(
            Preference::enumValue<Preference::MouseClickAction>(Key::rightClickAction));
    }
    if (event.button() == Qt::MiddleButton) {
        return performMouseAction(
            Preference::enumValue<Preference::MouseClickAction>(Key::middleClickAction));
    }
    if (event.button() != Qt::LeftButton) return;
    if (isOverControls(event.position().toPoint())) {
        isDragging_ = false;
        return;
    }
    if (isDragging_) {
        isDragging_ = false;
        return;
    }
    // A click on the video while the side bar is open only closes it.
    if (clickCount <= 1 && sideBarStatus_ != SideBarViewType::hidden) return hideSideBar(true);
    const auto single = inputPreferences_.singleClickAction();
    const auto twice = inputPreferences_.doubleClickAction();
    if (clickCount == 1) {
        if (twice == Preference::MouseClickAction::none) return performMouseAction(single);
        if (singleClickTimer_) delete singleClickTimer_.data();
        singleClickTimer_ = new QTimer(window_);
        singleClickTimer_->setSingleShot(true);
        mouseExitEnterCount_ = 0;
        QObject::connect(singleClickTimer_, &QTimer::timeout, window_, [this, single] {
            // The pointer left and came back meanwhile: the click was not
            // meant to hide the controls.
            if (mouseExitEnterCount_ >= 2 && single == Preference::MouseClickAction::hideOSC)
                return;
            performMouseAction(single);
        });
        singleClickTimer_->start(QApplication::doubleClickInterval());
    } else if (clickCount == 2) {
        if (singleClickTimer_) delete singleClickTimer_.data();
        performMouseAction(twice);
    }
}

void MainWindowController::performMouseAction(Preference::MouseClickAction action) {
    switch (action) {
        case Preference::MouseClickAction::none:
            return;
        case Preference::MouseClickAction::fullscreen:
            return toggleWindowFullScreen();
        case Preference::MouseClickAction::pause:
            return player_.togglePause();
        case Preference::MouseClickAction::hideOSC:
            return hideUIAndCursor();
        case Preference::MouseClickAction::abLoop:
            return player_.abLoop();
        case Preference::MouseClickAction::resetSpeed:
            return player_.setSpeed(1);
    }
}

void MainWindowController::mouseMoved(QMouseEvent& event) {
    if (window_) window_->unsetCursor();
    refreshSeekTimeAndThumbnail(event.position().toPoint(), event.buttons());
    // A pointer already inside when the window appeared never entered it.
    isMouseInWindow_ = true;
    showUI();
    updateTimer();
}

void MainWindowController::mouseEntered() {
    ++mouseExitEnterCount_;
    isMouseInWindow_ = true;
    showUI();
    updateTimer();
}

void MainWindowController::mouseExited() {
    ++mouseExitEnterCount_;
    if (seekPreview_) seekPreview_->hide();
    isMouseInWindow_ = false;
    isMomentumScrollingAllowed_ = false;
    destroyTimer();
    hideUI(false);
}

QWidget* MainWindowController::seekBar() const {
    const auto* controls =
        controlBar_ ? static_cast<const PlayerControlsView*>(controlBar_->controlsView()) : nullptr;
    return controls ? controls->seekBar() : nullptr;
}

// Over the message panel or the side bar the pointer is not on the bar, even
// where they cover it.
void MainWindowController::refreshSeekTimeAndThumbnail(QPoint positionInWindow,
                                                       Qt::MouseButtons buttons) {
    if (!seekPreview_ || !window_ || !videoArea_) return;
    const auto covers = [&](const QWidget* view) {
        return liesOn(view, *window_, positionInWindow);
    };
    QWidget* bar = seekBar();
    const bool inSlider = buttons == Qt::NoButton && animationState_ != UIAnimationState::hidden &&
                          animationState_ != UIAnimationState::willHide && covers(bar);
    if (!inSlider || covers(osd_) || covers(sideBar_)) return seekPreview_->hide();
    seekPreview_->show(player_, *bar, videoArea_->mapFrom(window_, positionInWindow));
}

std::optional<Preference::ScrollAction> MainWindowController::scrollOverride(QPoint at) {
    if (!controlBar_ || !window_) return std::nullopt;
    const PlayerControlsModel& model = controlBar_->model();
    if (model.canSeek() && liesOn(seekBar(), *window_, at)) {
        if (Preference::boolValue(Key::disablePlaySliderScrolling)) return std::nullopt;
        return Preference::ScrollAction::seek;
    }
    const auto* controls = static_cast<const PlayerControlsView*>(controlBar_->controlsView());
    const QWidget* volume =
        controls ? controls->button(ControlBarLayout::Control::volume) : nullptr;
    if (model.hasAudio() && liesOn(volume, *window_, at)) {
        if (Preference::boolValue(Key::disableVolumeSliderScrolling)) return std::nullopt;
        return Preference::ScrollAction::volume;
    }
    return std::nullopt;
}

// A gesture (a trackpad's scroll from its start to its end) keeps the axis
// its first movement took; a wheel step without phases is a gesture of its
// own.
void MainWindowController::scrollWheel(QWheelEvent& event) {
    using Action = Preference::ScrollAction;
    const QPoint at = event.position().toPoint();
    const std::optional<Action> override = scrollOverride(at);
    if (!override && isOverControls(at)) return;

    const Qt::ScrollPhase phase = event.phase();
    // The glide after a gesture moves only while the pointer stays inside.
    if (!isMomentumScrollingAllowed_ && phase == Qt::ScrollMomentum) return;
    isMomentumScrollingAllowed_ = phase == Qt::ScrollEnd || isMouseInWindow_;

    const QPoint pixels = event.pixelDelta();
    const bool precise = !pixels.isNull();
    const bool trackpad = phase != Qt::NoScrollPhase;
    if (phase == Qt::ScrollBegin || !trackpad) scrollDirection_.reset();
    bool gestureStarts = false;
    if (!scrollDirection_ && phase != Qt::ScrollEnd) {
        scrollDirection_ = scrollAxis(precise ? pixels : event.angleDelta());
        gestureStarts = trackpad && scrollDirection_;
    }
    const bool horizontalAxis = scrollDirection_ == Qt::Horizontal;
    if (phase == Qt::ScrollEnd) scrollDirection_.reset();

    const Action action =
        override.value_or(horizontalAxis ? inputPreferences_.horizontalScrollAction()
                                         : inputPreferences_.verticalScrollAction());
    // A scroll-seek holds a playing player still until the fingers lift.
    if (gestureStarts && action == Action::seek && player_.info().state() == PlayerState::playing) {
        player_.pause();
        wasPlayingBeforeSeeking_ = true;
    }
    if (phase == Qt::ScrollEnd && wasPlayingBeforeSeeking_) {
        player_.resume();
        wasPlayingBeforeSeeking_ = false;
    }

    // A wheel notch counts 1 across and 2 down.
    const QPoint angle = event.angleDelta();
    double horizontal = precise ? pixels.x() : (angle.x() > 0 ? 1 : angle.x() < 0 ? -1 : 0);
    double vertical = precise ? pixels.y() : (angle.y() > 0 ? 2 : angle.y() < 0 ? -2 : 0);
    if (event.inverted()) {
        vertical = -vertical;
    } else {
        horizontal = -horizontal;
    }
    const double delta = horizontalAxis ? horizontal : vertical;
    if (delta == 0) return;
    switch (action) {
        case Action::volume: {
            const double scaled =
                trackpad ? delta * factor(kVolumeTrackpad, inputPreferences_.volumeScrollAmount())
                         : delta;
            player_.setVolume(player_.info().volume + scaled, true);
            return;
        }
        case Action::seek: {
            const double seconds = delta * factor(trackpad ? kSeekTrackpad : kSeekWheel,
                                                  inputPreferences_.relativeSeekAmount());
            player_.seekRelative(seconds, inputPreferences_.useExactSeek());
            return;
        }
        case Action::none:
            return;
        case Action::playbackSpeed: {
            const double speed = player_.info().playSpeed;
            const double step =
                delta * speed * factor(kSpeed, inputPreferences_.playbackSpeedScrollAmount());
            player_.setSpeed(std::round(std::clamp(speed + step, 0.05, 4.0) * 1000) / 1000);
            return;
        }
    }
}

// MARK: - Controls and cursor

void MainWindowController::createTimer() {
    if (!window_) return;
    hideControlTimer_ = new QTimer(window_);
    hideControlTimer_->setSingleShot(true);
    QObject::connect(hideControlTimer_, &QTimer::timeout, window_, [this] { hideUIAndCursor(); });
    const float seconds = Preference::floatValue(Key::controlBarAutoHideTimeout);
    hideControlTimer_->start(static_cast<int>(std::max(0.0f, seconds) * 1000));
}

void MainWindowController::destroyTimer() {
    if (hideControlTimer_) delete hideControlTimer_.data();
}

void MainWindowController::updateTimer() {
    destroyTimer();
    createTimer();
}

void MainWindowController::hideUIAndCursor() {
    hideUI(false);
    // Hidden until the pointer moves again.
    if (window_ && window_->underMouse()) window_->setCursor(Qt::BlankCursor);
}

void MainWindowController::hideUI(bool force) {
    if (!force && !Preference::boolValue(Key::enableControlBarAutoHide)) return;
    animationState_ = UIAnimationState::willHide;
    player_.refreshSyncUITimer();
    fadeBars(false);
}

void MainWindowController::showUI() {
    if (player_.disableUI || animationState_ == UIAnimationState::shown) return;
    animationState_ = UIAnimationState::willShow;
    player_.refreshSyncUITimer();
    fadeBars(true);
}

// A fade's end acts only while the state is still the one its start set,
// so the last request wins.
void MainWindowController::fadeBars(bool show) {
    const UIAnimationState expected =
        show ? UIAnimationState::willShow : UIAnimationState::willHide;
    const UIAnimationState done = show ? UIAnimationState::shown : UIAnimationState::hidden;
    if (barFade_) delete barFade_.data();
    if (!controlBar_ || !window_) {
        animationState_ = done;
        return;
    }
    if (show) setFadedVisible(true);
    if (!show && seekPreview_) seekPreview_->hide();
    const auto finish = [this, expected, done, show] {
        if (animationState_ != expected) return;
        setFadedOpacity(show ? 1 : 0);
        if (!show) setFadedVisible(false);
        animationState_ = done;
    };
    if (AccessibilityPreferences::animationsDisabled()) return finish();
    auto* fade = new QVariantAnimation(window_);
    barFade_ = fade;
    fade->setDuration(250);
    fade->setStartValue(show ? 0.0 : 1.0);
    fade->setEndValue(show ? 1.0 : 0.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, window_,
                     [this](const QVariant& value) { setFadedOpacity(value.toDouble()); });
    QObject::connect(fade, &QVariantAnimation::finished, window_, finish);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The bars, and in full screen the clock panel when it is wanted.
void MainWindowController::setFadedOpacity(double opacity) {
    if (controlBar_) controlBar_->setBarsOpacity(opacity);
    if (additionalInfo_ && additionalInfoFades_) additionalInfo_->setOpacity(opacity);
}

void MainWindowController::setFadedVisible(bool visible) {
    if (controlBar_) controlBar_->setBarsVisible(visible);
    if (!additionalInfo_ || !additionalInfoFades_) return;
    additionalInfo_->setVisible(visible && displayTimeAndBatteryInFullScreen());
    if (additionalInfo_->isVisible()) layOutOverlays();
}

// The clock panel joins the controls at their current state.
void MainWindowController::startFadingAdditionalInfo() {
    if (!additionalInfo_) return;
    additionalInfoFades_ = true;
    const bool hidden = animationState_ == UIAnimationState::hidden;
    additionalInfo_->setOpacity(hidden ? 0 : 1);
    setFadedVisible(!hidden);
}

void MainWindowController::stopFadingAdditionalInfo() {
    additionalInfoFades_ = false;
    if (additionalInfo_) additionalInfo_->hide();
}

// MARK: - Clock, battery and buffering

bool MainWindowController::displayTimeAndBatteryInFullScreen() const {
    return Preference::boolValue(Key::displayTimeAndBatteryInFullScreen);
}

bool MainWindowController::isAdditionalInfoVisible() const {
    return additionalInfo_ && additionalInfo_->isVisible();
}

void MainWindowController::updateAdditionalInfo() {
    if (!additionalInfo_) return;
    if (!displayTimeAndBatteryInFullScreen()) return additionalInfo_->hide();
    additionalInfo_->setClock(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
    const auto& url = player_.info().currentURL();
    if (url && !player_.info().isNetworkResource) {
        additionalInfo_->setTitle(
            QString::fromStdString(media_url::lastPathComponent(url->absoluteString)));
    } else {
        additionalInfo_->setTitle(window_ ? window_->windowTitle() : QString());
    }
    const auto battery = StatusPanelText::batteryText(PowerSource::getList());
    additionalInfo_->setBattery(battery ? std::optional<QString>(QString::fromStdString(*battery))
                                        : std::nullopt);
    layOutOverlays();
}

void MainWindowController::updateNetworkState() {
    showBufferIndicator(StatusPanelText::networkState(
        player_.info(), Preference::boolValue(Key::showBufferingThrobber),
        Preference::boolValue(Key::showSeekingThrobber)));
}

void MainWindowController::updateBufferIndicatorView() {
    if (!loaded()) return;
    showBufferIndicator(StatusPanelText::openingStream(player_.info().isNetworkResource));
}

void MainWindowController::showBufferIndicator(
    const std::optional<StatusPanelText::Indicator>& indicator) {
    if (!bufferIndicator_) return;
    if (!indicator) return bufferIndicator_->hide();
    bufferIndicator_->setTexts(QString::fromStdString(indicator->progress),
                               QString::fromStdString(indicator->detail));
    bufferIndicator_->show();
    layOutOverlays();
}

bool MainWindowController::isUITimerNeeded() const {
    auto up = [](UIAnimationState state) {
        return state == UIAnimationState::shown || state == UIAnimationState::willShow;
    };
    return up(animationState_) || up(osdAnimationState_);
}

// MARK: - On-screen messages

void MainWindowController::displayOSD(const OSDMessage& message, bool autoHide,
                                      std::optional<float> forcedTimeout,
                                      const std::any& accessoryView, const std::any& context) {
    if (!osd_) return;
    if (!player_.displayOSD && !message.alwaysEnabled()) return;
    if (isShowingPersistentOSD_) return;
    if (awaitingFirstPicture_ && !accessoryView.has_value()) {
        pendingOSD_ = PendingOSD{message, autoHide, forcedTimeout};
        return;
    }
    // A message shown now is newer than one still waiting for the picture.
    pendingOSD_.reset();
    hideOSDTimer_->stop();
    if (osdFade_) delete osdFade_.data();
    if (osdAnimationState_ != UIAnimationState::shown) {
        osdAnimationState_ = UIAnimationState::shown;
        player_.refreshSyncUITimer();
    }
    osd_->setTextSize(Preference::floatValue(Key::osdTextSize));
    setOSDViews(message);
    osd_->removeAccessoryView();
    if (const auto* view = std::any_cast<QWidget*>(&accessoryView); view && *view) {
        isShowingPersistentOSD_ = true;
        if (context.has_value()) osdContext_ = context;
        osd_->setAccessoryView(*view);
        (*view)->show();
    }
    layOutOverlays();
    if (!autoHide) return;
    const float seconds = forcedTimeout.value_or(Preference::floatValue(Key::osdAutoHideTimeout));
    hideOSDTimer_->start(static_cast<int>(std::max(0.0f, seconds) * 1000));
}

void MainWindowController::setOSDViews(const OSDMessage& message) {
    osdLastMessage_ = message;
    const auto shown = OSDMessageText::message(message);
    if (!shown) return;
    const auto& [text, type] = *shown;
    std::string accessory;
    if (type.kind == OSDType::Kind::detailText || type.kind == OSDType::Kind::timeText) {
        const PlaybackInfo& info = player_.info();
        accessory = OSDMessageText::renderTimeTemplate(
            type.text,
            info.videoPosition ? std::optional<double>(info.videoPosition->second) : std::nullopt,
            info.videoDuration ? std::optional<double>(info.videoDuration->second) : std::nullopt);
    }
    if (printMessages_ && (message.kind == OSDMessage::Kind::custom ||
                           message.kind == OSDMessage::Kind::customWithDetail)) {
        std::fprintf(stderr, "MirlPlay: %s%s%s\n", text.c_str(), accessory.empty() ? "" : "\n",
                     accessory.c_str());
    }
    osd_->show(QString::fromStdString(text), type, QString::fromStdString(accessory));
}

void MainWindowController::hideOSD() {
    // A hidden message must not come back once the picture is up.
    pendingOSD_.reset();
    if (!osd_) return;
    osdAnimationState_ = UIAnimationState::willHide;
    if (osdFade_) delete osdFade_.data();
    auto* fade = new QVariantAnimation(osd_);
    osdFade_ = fade;
    fade->setDuration(500);
    fade->setStartValue(osd_->opacity());
    fade->setEndValue(0.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, osd_,
                     [this](const QVariant& value) { osd_->setOpacity(value.toDouble()); });
    QObject::connect(fade, &QVariantAnimation::finished, osd_, [this] {
        if (osdAnimationState_ != UIAnimationState::willHide) return;
        osdAnimationState_ = UIAnimationState::hidden;
        osd_->hide();
        osd_->removeAccessoryView();
    });
    isShowingPersistentOSD_ = false;
    osdContext_.reset();
    player_.refreshSyncUITimer();
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindowController::layOutOverlays() {
    int sideBarCover = 0;
    if (sideBar_ && videoArea_) {
        sideBar_->setGeometry(videoArea_->width() - sideBar_->width() + sideBarOffset_, 0,
                              sideBar_->width(), videoArea_->height());
        sideBar_->raise();
        if (sideBar_->isVisible()) sideBarCover = std::max(0, sideBar_->width() - sideBarOffset_);
    }
    // Above the side bar: the title bar lies across its empty top, and the
    // control bar ends where it begins.
    if (controlBar_) controlBar_->layOut(sideBarCover);
    if (!osd_ || !videoArea_) return;
    const int titleBar = controlBar_ ? PlayerTitleBarView::preferredHeight : 0;
    if (bufferIndicator_ && bufferIndicator_->isVisible()) {
        bufferIndicator_->move((videoArea_->width() - bufferIndicator_->width()) / 2,
                               (videoArea_->height() - bufferIndicator_->height()) / 2);
        bufferIndicator_->raise();
    }
    if (additionalInfo_ && additionalInfo_->isVisible()) {
        additionalInfo_->move(videoArea_->width() - additionalInfo_->width() - 16, titleBar + 8);
        additionalInfo_->raise();
    }
    osd_->adjustSize();
    // Below the title bar, which the controls lay over the top of the video.
    const int top = controlBar_ ? PlayerTitleBarView::preferredHeight + 8 : 16;
    osd_->move(16, top);
    osd_->raise();
}

}  // namespace mirl

namespace mirl {

// MARK: - Side bar

QuickSettingViewController* MainWindowController::quickSettingView() {
    if (!quickSettings_ && videoArea_) {
        sideBar_ = new SideBarView(videoArea_);
        quickSettings_ = new QuickSettingViewController(player_, sideBar_);
        sideBar_->setPanel(quickSettings_);
    }
    return quickSettings_;
}

void MainWindowController::reloadQuickSettingsView() {
    if (quickSettings_ && quickSettings_->isViewLoaded()) quickSettings_->reload();
}

void MainWindowController::showSettingsSidebar(std::optional<TabViewType> tab, bool force,
                                               bool hideIfAlreadyShown) {
    if (sidebarAnimationState_ == UIAnimationState::willHide) return;
    if (sidebarAnimationState_ == UIAnimationState::willShow && !force) return;
    QuickSettingViewController* panel = quickSettingView();
    if (!panel) return;
    const TabViewType wanted = tab.value_or(TabViewType::video);
    if (sideBarStatus_ == SideBarViewType::settings) {
        if (panel->currentTab() != wanted) return panel->pleaseSwitchToTab(wanted);
        if (hideIfAlreadyShown) hideSideBar(true);
        return;
    }
    panel->pleaseSwitchToTab(wanted);
    showSideBar();
}

void MainWindowController::showSideBar() {
    if (!sideBar_ || !window_ || !videoArea_) return;
    sidebarAnimationState_ = UIAnimationState::willShow;
    const int width = static_cast<int>(std::min(0.8 * window_->width(), 360.0));
    sideBar_->resize(width, videoArea_->height());
    // The panel's tabs sit below the title bar laid over the video.
    quickSettings_->setDownShift(controlBar_ ? PlayerTitleBarView::preferredHeight : 0);
    sideBarOffset_ = width;
    layOutOverlays();
    sideBar_->show();
    slideSideBar(true, true);
}

void MainWindowController::hideSideBar(bool animate) {
    if (!sideBar_) return;
    sidebarAnimationState_ = UIAnimationState::willHide;
    slideSideBar(false, animate);
}

// The last request wins: a slide's end acts only while the state is still
// the one its start set.
void MainWindowController::slideSideBar(bool in, bool animate) {
    if (sideBarSlide_) delete sideBarSlide_.data();
    const UIAnimationState expected = in ? UIAnimationState::willShow : UIAnimationState::willHide;
    const int width = sideBar_->width();
    const auto finish = [this, expected, in, width] {
        if (sidebarAnimationState_ != expected || !sideBar_) return;
        sideBarOffset_ = in ? 0 : width;
        layOutOverlays();
        if (!in) sideBar_->hide();
        sidebarAnimationState_ = in ? UIAnimationState::shown : UIAnimationState::hidden;
        setSideBarStatus(in ? SideBarViewType::settings : SideBarViewType::hidden);
    };
    if (!animate || AccessibilityPreferences::animationsDisabled()) return finish();
    auto* slide = new QVariantAnimation(sideBar_);
    sideBarSlide_ = slide;
    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::InQuad);
    slide->setStartValue(sideBarOffset_);
    slide->setEndValue(in ? 0 : width);
    QObject::connect(slide, &QVariantAnimation::valueChanged, sideBar_,
                     [this](const QVariant& value) {
                         sideBarOffset_ = value.toInt();
                         layOutOverlays();
                     });
    QObject::connect(slide, &QVariantAnimation::finished, sideBar_, finish);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindowController::setSideBarStatus(SideBarViewType status) {
    sideBarStatus_ = status;
    NotificationCenter::defaultCenter()->post(notification_names::mirlSidebarStatusChanged());
}

}  // namespace mirl

namespace mirl {

bool MainWindowController::isFloating() const {
    return window_ && window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace mirl

namespace mirl {

void MainWindowController::windowDidMiniaturize() {
    if (Preference::boolValue(Key::pauseWhenMinimized) &&
        player_.info().state() == PlayerState::playing) {
        isPausedDueToMiniaturization_ = true;
        player_.pause();
    }
    player_.events().emitEvent(EventController::Name::windowMiniaturized());
}

void MainWindowController::windowDidDeminiaturize() {
    if (Preference::boolValue(Key::pauseWhenMinimized) && isPausedDueToMiniaturization_) {
        player_.resume();
        isPausedDueToMiniaturization_ = false;
    }
    player_.events().emitEvent(EventController::Name::windowDeminiaturized());
}

// A pinch resizes the window around its centre or toggles full screen,
// once per gesture, as the pinch action says.
void MainWindowController::magnify(QNativeGestureEvent& event) {
    using Pinch = Preference::PinchAction;
    const Pinch action = inputPreferences_.pinchAction();
    if (action == Pinch::none || !window_ || !QGuiApplication::primaryScreen()) return;
    switch (event.gestureType()) {
        case Qt::BeginNativeGesture:
            magnification_ = lastMagnification_ = 0;
            pinchToggled_ = false;
            frameWhenStartedPinching_ = ScreenGeometry::windowFrame(*window_);
            if (action == Pinch::windowSize && view_) view_->renderSurface()->setInLiveResize(true);
            return;
        case Qt::ZoomNativeGesture:
            break;
        case Qt::EndNativeGesture:
            if (action == Pinch::windowSize && view_) {
                updateWindowParametersForPlayback(std::nullopt);
                view_->renderSurface()->setInLiveResize(false);
            }
            return;
        default:
            return;
    }
    magnification_ += event.value();
    if (action == Pinch::fullscreen) {
        if (pinchToggled_) return;
        // Out enters full screen, in leaves it.
        const bool out = magnification_ > 0;
        if (fsState_.isFullscreen() != out) {
            pinchToggled_ = true;
            toggleWindowFullScreen();
        }
        return;
    }
    if (fsState_.isFullscreen()) return;
    const CGRect frame = ScreenGeometry::windowFrame(*window_);
    const double scale = magnification_ - lastMagnification_ + 1;
    const double width = frame.size.width * scale;
    const double height = width / frame.size.aspect();
    const double screenHeight =
        ScreenGeometry::visibleFrame(*QGuiApplication::primaryScreen()).size.height;
    if (height < screenHeight && height > minSize.height && width > minSize.width) {
        const CGRect& start = frameWhenStartedPinching_;
        setWindowFrame(CGRect(start.origin.x - (width - start.size.width) * 0.5,
                              start.origin.y - (height - start.size.height) * 0.5, width, height));
    }
    lastMagnification_ = magnification_;
}

}  // namespace mirl
