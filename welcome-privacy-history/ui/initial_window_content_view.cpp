/*
 * Turns drags and drops over the window into calls on a player. The verdict reached when a drag
 * enters is kept and repeated for each move, while a drop reads the data afresh and asks for the
 * player again. Listeners hear false once the drag leaves or drops, so a highlight tied to them
 * ends either way.
 */
#include "welcome-privacy-history/ui/initial_window_content_view.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/dispatch/main_queue.h"
#include "welcome-privacy-history/ui/welcome_drop.h"

namespace mirl {

using platform::dispatch::MainQueue;

namespace {

// Copy, or nothing.
void answer(QDropEvent& event, bool accepted) {
    if (accepted) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

}  // namespace

InitialWindowContentView::InitialWindowContentView(std::function<PlayerCore*()> player)
    : player_(std::move(player)) {
    // Qt sends drag events only to widgets that accept drops.
    setAcceptDrops(true);
}

WelcomeDrop InitialWindowContentView::dropFrom(const QMimeData& data) {
    WelcomeDrop drop;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            drop.fileNames.push_back(url.toLocalFile().toStdString());
        } else if (url.isValid()) {
            drop.urls.push_back(url.toString().toStdString());
        }
    }
    if (data.hasText()) drop.text = data.text().trimmed().toStdString();
    return drop;
}

void InitialWindowContentView::report(bool acceptable) {
    if (onDragStateChanged) onDragStateChanged(acceptable);
}

void InitialWindowContentView::dragEnterEvent(QDragEnterEvent* event) {
    MainQueue::assertMainThread("InitialWindowContentView::dragEnterEvent");
    // Without its player the window has nobody to open anything.
    dragAcceptable_ = player_() && dropFrom(*event->mimeData()).isAcceptable();
    answer(*event, dragAcceptable_);
    report(dragAcceptable_);
}

void InitialWindowContentView::dragMoveEvent(QDragMoveEvent* event) {
    answer(*event, dragAcceptable_);
    report(dragAcceptable_);
}

void InitialWindowContentView::dragLeaveEvent(QDragLeaveEvent* event) {
    report(false);
    QWidget::dragLeaveEvent(event);
}

void InitialWindowContentView::dropEvent(QDropEvent* event) {
    MainQueue::assertMainThread("InitialWindowContentView::dropEvent");
    // Fetched once, so the null check and the opening use the same player.
    PlayerCore* player = player_();
    const bool opened = player && dropFrom(*event->mimeData()).openIn(*player);
    report(false);
    answer(*event, opened);
}

}  // namespace mirl
