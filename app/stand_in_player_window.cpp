#include "app/stand_in_player_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "engine/av_player_engine.h"
#include "engine/player_render_surface.h"
#include "engine/qt_subtitle_overlay.h"
#include "engine/video_view.h"
#include "foundation/event_controller.h"
#include "player/osd_message.h"
#include "player/playback_controller.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/media_url.h"

namespace mirl {

namespace {

class FileLoadedListener final : public EventCallable {
  public:
    explicit FileLoadedListener(std::function<void()> block) : block_(std::move(block)) {}
    void call(const std::vector<std::any>&) override { block_(); }

  private:
    std::function<void()> block_;
};

}  // namespace

// The top-level widget; it tells a close by the user from the player hiding
// it.
class StandInPlayerWindow::Frame final : public QWidget {
  public:
    explicit Frame(StandInPlayerWindow& owner) : owner_(owner) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (owner_.onUserClose) owner_.onUserClose(owner_);
    }

  private:
    StandInPlayerWindow& owner_;
};

// The video view as the playback controller sees it. Pictures are painted
// as they arrive, so there is no display link to start, stop or idle.
class StandInPlayerWindow::ViewHost final : public PlaybackVideoView {
  public:
    explicit ViewHost(StandInPlayerWindow& window)
        : window_(window),
          surface_(std::make_shared<Surface>(*window.view_, window.view_->renderSurface())) {}

    std::shared_ptr<PlaybackRenderSurface> playerRenderSurface() override { return surface_; }
    void hostSubtitleOverlay() override {
        QWidget* overlay = window_.subtitleView();
        if (!overlay || !window_.videoArea_ || overlay->parentWidget() == window_.videoArea_) {
            return;
        }
        const bool shown = !overlay->isHidden();
        // Not in the layout: the overlay places itself around the cue it
        // shows, inside the video area.
        overlay->setParent(window_.videoArea_);
        overlay->raise();
        // Reparenting hides a widget; the overlay decides when it shows.
        overlay->setVisible(shown);
    }
    void displayActive() override {}
    void displayIdle() override {}
    void uninit() override {
        if (window_.view_) window_.view_->uninit();
    }

  private:
    class Surface final : public PlaybackRenderSurface {
      public:
        Surface(VideoView& view, std::shared_ptr<PlayerRenderSurface> surface)
            : view_(&view), surface_(std::move(surface)) {}
        void attach() override {
            if (view_) surface_->attach(*view_);
        }
        void detach() override { surface_->detach(); }

      private:
        QPointer<VideoView> view_;
        std::shared_ptr<PlayerRenderSurface> surface_;
    };

    StandInPlayerWindow& window_;
    std::shared_ptr<Surface> surface_;
};

StandInPlayerWindow::StandInPlayerWindow(PlayerCore& player, std::shared_ptr<AVPlayerEngine> engine,
                                         PlaybackController& controller, bool printMessages)
    : player_(player),
      engine_(std::move(engine)),
      controller_(controller),
      printMessages_(printMessages) {}

StandInPlayerWindow::~StandInPlayerWindow() {
    // Without the application the widgets cannot be deleted safely; the
    // process is ending then anyway.
    if (QCoreApplication::instance()) releaseWidgets();
}

void StandInPlayerWindow::loadWindow() {
    if (window_) return;
    auto* frame = new Frame(*this);
    frame->setWindowTitle("MirlPlay");
    frame->resize(960, 540);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QWidget(frame);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);

    window_ = frame;
    videoArea_ = area;
    view_ = new VideoView(engine_, player_.playerNumber(), area);
    grid->addWidget(view_, 0, 0);
    view_->setUninitRendering([controller = &controller_] {
        // Players are never freed, so their controller outlives the view.
        controller->playbackUninitRendering();
    });
    subtitleOverlay_ = std::make_shared<QtSubtitleOverlay>();
    engine_->setExternalSubtitleOverlay(subtitleOverlay_);
    viewHost_ = std::make_unique<ViewHost>(*this);

    player_.events().addListener(
        EventController::Name::fileLoaded(), "stand-in-window",
        std::make_shared<FileLoadedListener>([this] { handleFileLoaded(); }));
    player_.events().emit(EventController::Name::windowLoaded());
    player_.initVideo();
}

bool StandInPlayerWindow::isVisible() const { return window_ && window_->isVisible(); }

void StandInPlayerWindow::showWindow() {
    loadWindow();
    if (const auto& url = player_.info().currentURL()) {
        window_->setWindowTitle(
            QString::fromStdString(media_url::lastPathComponent(url->absoluteString)) +
            " — MirlPlay");
    }
    window_->show();
}

void StandInPlayerWindow::makeKeyAndOrderFront() {
    showWindow();
    window_->raise();
    window_->activateWindow();
}

void StandInPlayerWindow::close() {
    if (window_) window_->hide();
}

PlaybackVideoView* StandInPlayerWindow::videoView() { return viewHost_.get(); }

VideoView* StandInPlayerWindow::videoWidget() const { return view_; }

bool StandInPlayerWindow::isFullScreen() const { return window_ && window_->isFullScreen(); }

QWidget* StandInPlayerWindow::subtitleView() const {
    return subtitleOverlay_ ? subtitleOverlay_->overlay().view() : nullptr;
}

void StandInPlayerWindow::displayOSD(const OSDMessage& message, bool autoHide,
                                     std::optional<float> forcedTimeout, const std::any&,
                                     const std::any&) {
    std::string text = message.text;
    if (message.kind == OSDMessage::Kind::customWithDetail && !message.detail.empty()) {
        text += "\n" + message.detail;
    }
    if (text.empty() || !videoArea_) return;
    if (printMessages_ && (message.kind == OSDMessage::Kind::custom ||
                           message.kind == OSDMessage::Kind::customWithDetail)) {
        std::fprintf(stderr, "MirlPlay: %s\n", text.c_str());
    }
    if (!message_) {
        message_ = new QLabel(videoArea_);
        message_->setAttribute(Qt::WA_TransparentForMouseEvents);
        message_->setStyleSheet(
            "QLabel { color: white; background: rgba(0, 0, 0, 160); border-radius: 6px;"
            " padding: 6px 10px; }");
        messageTimer_ = new QTimer(message_);
        messageTimer_->setSingleShot(true);
        QObject::connect(messageTimer_, &QTimer::timeout, message_, &QWidget::hide);
    }
    QFont font = message_->font();
    font.setPixelSize(
        std::max(8, static_cast<int>(Preference::floatValue(Preference::Key::osdTextSize))));
    message_->setFont(font);
    message_->setText(QString::fromStdString(text));
    message_->adjustSize();
    message_->move(16, 16);
    message_->show();
    message_->raise();
    messageTimer_->stop();
    if (autoHide) {
        const float seconds =
            forcedTimeout.value_or(Preference::floatValue(Preference::Key::osdAutoHideTimeout));
        messageTimer_->start(static_cast<int>(std::max(0.1f, seconds) * 1000));
    }
}

QLabel* StandInPlayerWindow::messageLabel() const { return message_; }

// The first file with a picture sizes the window; from then on the player
// asks for each file's thumbnails itself.
void StandInPlayerWindow::handleFileLoaded() {
    if (videoLoaded_ || !window_) return;
    const auto width = player_.playback().getInt("width");
    const auto height = player_.playback().getInt("height");
    if (width <= 0 || height <= 0) return;
    videoLoaded_ = true;
    QSize size(static_cast<int>(width), static_cast<int>(height));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableSize() * 0.9;
        if (size.width() > room.width() || size.height() > room.height()) {
            size.scale(room, Qt::KeepAspectRatio);
        }
    }
    window_->resize(size.expandedTo(QSize(320, 180)));
    player_.generateThumbnails();
}

void StandInPlayerWindow::releaseWidgets() {
    if (!window_) return;
    if (view_) view_->uninit();
    engine_->setExternalSubtitleOverlay(nullptr);
    viewHost_.reset();
    delete window_.data();
    subtitleOverlay_.reset();
}

}  // namespace mirl
