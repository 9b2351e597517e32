#include "app/stand_in_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QVBoxLayout>

#include "app/stand_in_player_core.h"
#include "engine/av_player_engine.h"
#include "engine/video_view.h"
#include "player/playback_controller.h"

namespace mirl {

StandInWindow::StandInWindow(bool quitAtEnd)
    : quitAtEnd_(quitAtEnd), engine_(AVPlayerEngine::create()) {
    setWindowTitle("MirlPlay");
    resize(960, 540);
    view_ = new VideoView(engine_, 0, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    player_ = std::make_unique<StandInPlayerCore>(*view_);
    player_->onFileEnded = [this](bool loaded) {
        if (quitAtEnd_) QApplication::exit(loaded ? 0 : 1);
    };
    controller_ = PlaybackController::create(*player_, engine_);
    view_->setUninitRendering([weak = std::weak_ptr<PlaybackController>(controller_)] {
        if (const auto controller = weak.lock()) controller->playbackUninitRendering();
    });
    controller_->playbackInit();
    controller_->playbackInitRendering();
}

StandInWindow::~StandInWindow() { tearDown(); }

void StandInWindow::open(const std::string& path) {
    setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName() + " — MirlPlay");
    controller_->command(PlaybackCommand("loadfile"), {path}, false, Logger::Level::debug, nullptr);
}

void StandInWindow::closeEvent(QCloseEvent* event) {
    tearDown();
    event->accept();
    QApplication::quit();
}

// The view's teardown detaches the surface and shuts the engine down; the
// controller goes before the player it refers to.
void StandInWindow::tearDown() {
    if (!controller_) return;
    view_->uninit();
    controller_.reset();
}

}  // namespace mirl
