#pragma once
// The controller of one player's window for the player's whole life: it
// builds the window when the first file opens, sizes and places it for each
// video, shows on-screen messages, turns keys, clicks, drags and the wheel
// into player actions and key bindings, enters and leaves full screen (with
// black windows over the other screens when asked) and floats on top.
// Closing the window stops the player and keeps the controller. Main thread
// only.

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/quick_setting_view_controller.h"
#include "foundation/cg_rect.h"
#include "foundation/geometry_def.h"
#include "foundation/menu_tag.h"
#include "foundation/notification_center.h"
#include "key-bindings/key_mapping.h"
#include "network-media/media_save_task.h"
#include "network-media/stream_save_session.h"
#include "network-media/ui/save_stream_panel.h"
#include "platform/defaults/user_defaults.h"
#include "player/player_window.h"
#include "preferences/preference.h"
#include "window/additional_info_view.h"
#include "window/buffer_indicator_view.h"
#include "window/control_bar_host.h"
#include "window/full_screen_state.h"
#include "window/key_binding_dispatch.h"
#include "window/main_window.h"
#include "window/osd_panel.h"
#include "window/seek_preview_overlay.h"
#include "window/side_bar_view.h"
#include "window/status_panel_text.h"
#include "window/ui_animation_state.h"
#include "window/window_command_handlers.h"
#include "window/window_input_preferences.h"
#include "window/window_sizing.h"
#include "window/x11_desktop_watcher.h"

class QMenuBar;
class QScreen;
class QTimer;
class QVariantAnimation;

namespace mirl {

class ExternalSubtitleOverlay;
class MediaProtectionController;
class PlaybackController;
class PlaybackEngine;
class PlayerDropTarget;
class PlayerCore;
class QtSubtitleOverlay;
class VideoView;
class VideoViewHost;

class MainWindowController final : public PlayerWindow,
                                   private MainWindow::Delegate,
                                   private KeyBindingDispatch::Window,
                                   private StreamSaveSessionDelegate {
  public:
    // Makes the view that presents the engine's pictures, inside `parent`;
    // whoever made the engine knows what it draws with.
    using VideoViewFactory = std::function<VideoView*(int playerNumber, QWidget* parent)>;

    // With printMessages the texts of on-screen messages also go to
    // standard error, for running without a screen.
    MainWindowController(PlayerCore& player, std::shared_ptr<PlaybackEngine> engine,
                         VideoViewFactory makeVideoView, PlaybackController& controller,
                         bool printMessages);
    ~MainWindowController() override;
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;

    // The smallest window.
    static constexpr CGSize minSize{120, 80};

    // The user closed the window (not the player hiding it).
    std::function<void(MainWindowController&)> onUserClose;
    // What the application offers the window's commands; an unset one makes
    // its command answer false.
    std::function<void()> onQuit;
    // The main menu's actions on this window's player that key commands
    // name too: the current file to the Trash, or deleted for good (which
    // asks first), and live captions.
    std::function<void(bool hard)> onDeleteCurrentFile;
    std::function<void()> onToggleLiveCaptions;

    // The application's menu bar for the top of the window: made when the
    // window loads, at once when it has. The video keeps its size (the
    // window grows by the bar) and full screen hides the bar. A desktop
    // with a global menu bar shows the menus there instead.
    void setMenuBarFactory(std::function<QMenuBar*(QWidget& window)> make);
    QMenuBar* menuBar() const;

    // The player's view of the window.
    bool loaded() const override { return window_ != nullptr; }
    void loadWindow() override;
    bool pendingShow() const override { return pendingShow_; }
    void setPendingShow(bool pendingShow) override { pendingShow_ = pendingShow; }
    bool isVisible() const override;
    void showWindow() override;
    void makeKeyAndOrderFront() override;
    void close() override;
    PlaybackVideoView* videoView() override;
    bool isFullScreen() const override { return fsState_.isFullscreen(); }
    bool isVideoLoaded() const override { return isVideoLoaded_; }
    void displayOSD(const OSDMessage& message, bool autoHide, std::optional<float> forcedTimeout,
                    const std::any& accessoryView, const std::any& context) override;
    bool isUITimerNeeded() const override;
    void updateNetworkState() override;
    bool displayTimeAndBatteryInFullScreen() const override;
    bool isAdditionalInfoVisible() const override;
    void updateAdditionalInfo() override;
    // The indicator as the window opens: a stream says it is opening.
    void updateBufferIndicatorView();
    // The time and thumbnail over the seek bar for a pointer move at the
    // position (window coordinates); hidden off the bar and while a button
    // is held.
    void refreshSeekTimeAndThumbnail(QPoint positionInWindow, Qt::MouseButtons buttons);
    SeekPreviewOverlay* seekPreview() const { return seekPreview_.get(); }
    // The control bar's seek bar; none before loading.
    QWidget* seekBar() const;
    void forceDraw(const std::string& reason, bool always) override;
    void reloadQuickSettingsView() override;
    void handleVideoSizeChange() override;
    void toggleWindowFullScreen() override;
    bool isOntop() const override { return isOntop_; }
    bool isEnhancedPinned() const override { return isEnhancedPinned_; }
    void setWindowFloatingOnTop(bool onTop, bool updateOnTopStatus) override;
    // Floating over every desktop, above ordinary on-top.
    void toggleEnhancedPin();
    // After a desktop switch the pinned window comes to the front again, at
    // once and once more a moment later, when the window manager has
    // finished restacking.
    void reassertEnhancedPinAfterSpaceChange();
    void orderEnhancedPinnedWindowOnActiveSpace();
    // Level and desktops from the on-top and pinning state; without a value
    // the window's own on-top state counts.
    void applyWindowPinning(std::optional<bool> ordinaryOnTop);
    bool isFloating() const;
    // The desktops the window may join, as a collection behaviour; set
    // whenever the pinning or the full-screen kind changes.
    std::uint32_t collectionBehavior() const { return collectionBehavior_; }
    // The control bar's share of the player's UI synchronisation.
    void updatePlayTime(bool withDuration, bool andProgressBar) override;
    void updatePlayButtonState(bool paused) override;
    void updateVolume() override;
    void refreshLiquidControlsFromPlayback(const std::string& source) override;

    // Key bindings, from the window's keys or the application's media keys.
    bool handleKeyBinding(const KeyMapping& keyBinding);
    // The bindings the main menu's items would take before the window: true
    // when one of them acted.
    bool performMenuKeyEquivalent(const KeyMapping& keyBinding);
    void abLoop() override;

    // Sizing.
    std::optional<CGRect> windowFrameFromGeometry(std::optional<CGSize> newSize, QScreen* screen);
    QScreen* determineScreenToUse();
    void updateWindowParametersForPlayback(std::optional<CGRect> frame);
    void setWindowScale(double scale);
    // What the window-size menu items do, each by its tag.
    void menuChangeWindowSize(menu_tag::WindowSize size);

    // Full screen. The window system's steps are public so that its
    // reports (including failures) reach the same state machine.
    const FullScreenState& fsState() const { return fsState_; }
    void windowWillEnterFullScreen(bool legacy);
    void windowDidEnterFullScreen();
    void windowDidFailToEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    void windowDidFailToExitFullScreen();
    void blackOutOtherMonitors();
    void removeBlackWindow();
    const std::vector<QPointer<QWidget>>& blackWindows() const { return blackWindows_; }

    // Overlays.
    UIAnimationState animationState() const { return animationState_; }
    UIAnimationState osdAnimationState() const { return osdAnimationState_; }
    void hideOSD();
    void showUI();
    void hideUI(bool force);
    void hideUIAndCursor();

    // The quick settings side bar.
    enum class SideBarViewType { hidden, settings };
    using TabViewType = QuickSettingViewController::TabViewType;
    // Shows the panel on the tab (video when none); the tab already shown
    // hides the bar when hideIfAlreadyShown.
    void showSettingsSidebar(std::optional<TabViewType> tab, bool force = false,
                             bool hideIfAlreadyShown = true);
    void hideSideBar(bool animate);
    UIAnimationState sidebarAnimationState() const { return sidebarAnimationState_; }
    SideBarViewType sideBarStatus() const { return sideBarStatus_; }
    QuickSettingViewController* quickSettingView();

    PlayerCore& player() { return player_; }
    QWidget* widget() const { return window_; }
    VideoView* videoWidget() const;
    QWidget* subtitleView() const;
    // The subtitle overlay and the press's point in its container's
    // coordinates; none while no subtitle is drawn.
    ExternalSubtitleOverlay* subtitleOverlayAt(QPointF positionInWindow, QPointF& inContainer,
                                               QRectF& containerBounds) const;
    OSDPanel* osdPanel() const { return osd_; }
    BufferIndicatorView* bufferIndicator() const { return bufferIndicator_; }
    AdditionalInfoView* additionalInfoView() const { return additionalInfo_; }
    // The control bar, title bar and progress line; none before loading.
    ControlBarHost* controlBar() const { return controlBar_.get(); }
    // Protect and restore of the playing file.
    MediaProtectionController& mediaProtection() { return *mediaProtection_; }
    // Files, folders, URLs and text dropped onto the window.
    PlayerDropTarget& dropTarget() { return *dropTarget_; }
    // Deletes the window's widgets while the application is still there to
    // own them; the player's windows outlive the event loop.
    void releaseWidgets();

    // The control bar's save: cancels the running save, or starts one.
    void toggleStreamSave();
    // The headers the player fetches the playing stream with.
    std::map<std::string, std::string> playbackRequestHeaders() const;
    // The running save; none when none runs.
    const MediaSaveTask* streamDownload() const { return streamSave_->task(); }
    // How the window asks where to save; tests answer in its place.
    std::function<void(const std::string& suggestedName, bool allowEncryption, QWidget* sheet,
                       SaveStreamPanel::Completion)>
        saveStreamPanel = SaveStreamPanel::request;

  private:
    // The window's frame as it last closed, which picks the screen of the
    // next window.
    static const Preference::Key lastPositionKey;

    // MainWindow::Delegate
    bool keyDown(QKeyEvent& event) override;
    void mouseDown(QMouseEvent& event) override;
    void mouseDragged(QMouseEvent& event) override;
    void mouseUp(QMouseEvent& event, int clickCount) override;
    void mouseMoved(QMouseEvent& event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void scrollWheel(QWheelEvent& event) override;
    void windowDidResize() override;
    void windowDidMove() override;
    void windowStateChanged(Qt::WindowStates oldState) override;
    void magnify(QNativeGestureEvent& event) override;
    void windowActivationChanged(bool active) override;
    void windowDidChangeScreen() override;
    void windowWillClose() override;

    // KeyBindingDispatch::Window
    bool runWindowCommand(const WindowCommand& command) override;
    void quitLater() override;
    std::optional<std::int32_t> runPlaybackCommand(const std::string& rawAction) override;
    void log(const std::string& message, Logger::Level level) override;

    // The settings the window follows while it exists; a change reaches
    // preferenceDidChange on the main queue.
    void observePreferences();
    void preferenceDidChange(const Preference::Key& key);
    // The menu bar in the colours of the theme setting.
    void applyTheme();
    // A lowered maximum lowers a louder volume to it at once.
    void applyMaxVolume();
    void addMenuBar();
    void showMenuBar(bool shown);
    void setFsState(FullScreenState state);
    void legacyAnimateToFullscreen();
    void legacyAnimateToWindowed(const CGRect& priorFrame);
    void setWindowFrameForLegacyFullScreen();
    void handleFileLoaded();
    void updateTitle();
    CGSize videoSizeInPoints(CGSize videoSize, const QScreen& screen) const;
    void setWindowFrame(const CGRect& frame);
    // Back inside the screen, title bar and all, once the window manager
    // has said how large its frame around the window is, unless the window
    // was placed knowing it.
    void keepFrameOnScreen();
    void applyAspectRatioHint();
    // True when it resized the window, which reports that resize itself.
    bool keepAspectAtMinimumSize();
    void performMouseAction(Preference::MouseClickAction action);
    // Clicks and the wheel over the bars are the bars' own.
    bool isOverControls(QPoint positionInWindow) const;
    // Over the bar's seek bar the wheel seeks and over its volume button it
    // changes the volume, whatever the scroll actions say.
    std::optional<Preference::ScrollAction> scrollOverride(QPoint positionInWindow);
    void createTimer();
    void destroyTimer();
    void updateTimer();
    void setOSDViews(const OSDMessage& message);
    void layOutOverlays();
    // Keeps the subtitles' default place above the control bar while shown.
    void updateSubtitleBottomInset();
    bool showInFileManager();
    // The window commands each section performs.
    void addKeyBindingCommands();
    void addSideBarCommands();
    void addSizingCommands();
    void setupLiquidControls();
    // The bar's position, toolbar and time label as the settings say.
    void setupOnScreenController();
    void setupOSCToolbarButtons();
    void applyRemainingTime();
    // Full screen and the quick settings light their toolbar buttons.
    void updateOSCToolbarButtons();
    void toolBarButtonAction(preference::ToolBarButton button);
    // The bars, and the message that waited for the first picture.
    void showFirstPictureOverlays();
    void updateLiquidControlsState();
    ControlBarHost::WindowFacts windowFacts() const;
    void fadeBars(bool show);
    void setFadedOpacity(double opacity);
    void setFadedVisible(bool visible);
    void startFadingAdditionalInfo();
    void stopFadingAdditionalInfo();
    void showBufferIndicator(const std::optional<StatusPanelText::Indicator>& indicator);
    void relayOutTimedMessage();
    void showSideBar();
    void slideSideBar(bool in, bool animate);
    void setSideBarStatus(SideBarViewType status);
    void setFloating(bool floating);
    void resetCollectionBehavior();
    void suspendPinningForFullScreen();
    void windowDidMiniaturize();
    void windowDidDeminiaturize();
    void watchScreens();
    void screensChanged();
    void windowClosing();
    void beginStreamSave();
    void cancelStreamSave();
    // The save's reports, on the bar and on screen.
    void streamSavePreparing() override;
    std::optional<std::string> streamSaveTitle() override;
    void chooseStreamSaveDestination(const std::string& suggestedName, bool allowEncryption,
                                     DestinationChosen done) override;
    void streamSaveProgressed(std::optional<double> fraction) override;
    void streamSaved(const std::filesystem::path& file) override;
    void streamSaveCancelled() override;
    void streamSaveFailed(const std::string& description) override;
    // The bar shows what the media playing now allows again.
    void streamSaveEnded();
    void showSaveMessage(const std::string& text);

    PlayerCore& player_;
    std::shared_ptr<PlaybackEngine> engine_;
    VideoViewFactory makeVideoView_;
    PlaybackController& controller_;
    const bool printMessages_;
    KeyBindingDispatch dispatch_;
    WindowCommandHandlers commandHandlers_;
    Logger::Subsystem subsystem_;

    QPointer<MainWindow> window_;
    std::function<QMenuBar*(QWidget& window)> makeMenuBar_;
    QPointer<QMenuBar> menuBar_;
    QPointer<QWidget> videoArea_;
    QPointer<VideoView> view_;
    QPointer<OSDPanel> osd_;
    QPointer<BufferIndicatorView> bufferIndicator_;
    QPointer<AdditionalInfoView> additionalInfo_;
    // The info panel fades with the controls while in full screen.
    bool additionalInfoFades_ = false;
    QPointer<QTimer> hideOSDTimer_;
    QPointer<QTimer> hideControlTimer_;
    QPointer<QTimer> singleClickTimer_;
    QPointer<QTimer> enhancedPinReorderRetry_;
    std::unique_ptr<X11DesktopWatcher> desktopWatcher_;
    QPointer<QVariantAnimation> osdFade_;
    std::shared_ptr<QtSubtitleOverlay> subtitleOverlay_;
    std::unique_ptr<VideoViewHost> viewHost_;
    std::unique_ptr<ControlBarHost> controlBar_;
    std::unique_ptr<SeekPreviewOverlay> seekPreview_;
    QPointer<QVariantAnimation> barFade_;
    QPointer<SideBarView> sideBar_;
    QPointer<QuickSettingViewController> quickSettings_;
    QPointer<QVariantAnimation> sideBarSlide_;
    // How far the side bar stands out of the window's right edge.
    int sideBarOffset_ = 0;
    UIAnimationState sidebarAnimationState_ = UIAnimationState::hidden;
    SideBarViewType sideBarStatus_ = SideBarViewType::hidden;
    std::vector<std::unique_ptr<NotificationObserverToken>> observers_;
    std::vector<platform::defaults::UserDefaults::Observation> preferenceObservations_;
    WindowInputPreferences inputPreferences_;
    std::uint32_t collectionBehavior_ = 0;
    std::vector<QPointer<QWidget>> blackWindows_;

    bool pendingShow_ = false;
    bool isVideoLoaded_ = false;
    // Set by a size change while the file has loaded but not yet played;
    // the next play-button update enters full screen if the settings ask.
    bool fullScreenOnFirstPlay_ = false;
    bool isOntop_ = false;
    bool isEnhancedPinned_ = false;
    bool pinningSuspendedForFullScreen_ = false;
    bool shouldApplyInitialWindowSize_ = true;
    bool isProgrammaticVideoSizeResize_ = false;
    bool isPausedDueToInactive_ = false;
    bool isPausedDueToMiniaturization_ = false;
    // The pinch under way: magnification so far and at the last step.
    double magnification_ = 0;
    double lastMagnification_ = 0;
    bool pinchToggled_ = false;
    CGRect frameWhenStartedPinching_;
    bool isShowingPersistentOSD_ = false;
    std::any osdContext_;
    std::optional<GeometryDef> cachedGeometry_;
    // The video's display size, which user resizes keep the shape of.
    std::optional<std::pair<std::int64_t, std::int64_t>> aspectRatio_;
    // The manager's border the window was last placed knowing.
    std::optional<WindowSizing::FrameInsets> placedWithInsets_;
    std::optional<OSDMessage> osdLastMessage_;
    // Until the window's first picture is up, the latest message waits (its
    // text would load the fonts before the picture).
    struct PendingOSD {
        OSDMessage message;
        bool autoHide = true;
        std::optional<float> forcedTimeout;
    };
    bool awaitingFirstPicture_ = true;
    std::optional<PendingOSD> pendingOSD_;
    FullScreenState fsState_ = FullScreenState::windowed();
    UIAnimationState animationState_ = UIAnimationState::shown;
    UIAnimationState osdAnimationState_ = UIAnimationState::hidden;
    std::optional<QPoint> mousePosRelatedToWindow_;
    bool isDragging_ = false;
    // A press on the drawn subtitle drags the subtitle, not the window.
    bool isDraggingSubtitle_ = false;
    bool isMouseInWindow_ = false;
    bool isMomentumScrollingAllowed_ = false;
    // The axis of the scroll under way, and whether it paused the player.
    std::optional<Qt::Orientation> scrollDirection_;
    bool wasPlayingBeforeSeeking_ = false;
    int mouseExitEnterCount_ = 0;
    int cachedScreenCount_ = 0;
    bool screensWatched_ = false;
    // The save of the playing stream, reporting to the window.
    std::unique_ptr<StreamSaveSession> streamSave_ =
        std::make_unique<StreamSaveSession>(static_cast<StreamSaveSessionDelegate&>(*this));
    // Callbacks that may run after the window is gone (the settings'
    // changes) hold this weakly, in place of the window.
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
    std::unique_ptr<PlayerDropTarget> dropTarget_;
    // Last, so that a job still running when the window goes is stopped
    // while everything it reports to still exists.
    std::unique_ptr<MediaProtectionController> mediaProtection_;
};

}  // namespace mirl
