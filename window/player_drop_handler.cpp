/*
 * Filters a window's events so that drags and drops over it become questions to the drop target. A
 * hovering drag is answered by the target's accept and a drop by its open, both fed with content
 * read from the event's mime data. No drag state is kept between events, so the data is read again
 * on every move.
 */
#include "window/player_drop_handler.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace mirl {

// The window is the QObject parent and deletes the handler with itself, while the target is held
// by reference and must outlive the handler.
PlayerDropHandler::PlayerDropHandler(QWidget& window, PlayerDropTarget& target)
    : QObject(&window), window_(&window), target_(target) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

DropContent PlayerDropHandler::contentOf(const QMimeData& data) {
    DropContent content;
    if (data.hasUrls()) {
        std::vector<std::string> files;
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
        }
        if (!files.empty()) {
            content.fileNames = std::move(files);
        } else if (!data.urls().isEmpty()) {
            content.url = data.urls().front().toString().toStdString();
        }
    }
    if (data.hasText()) content.text = data.text().trimmed().toStdString();
    return content;
}

bool PlayerDropHandler::isFromOwnWindow(QObject* source) const {
    // Compares top-level windows, so a drag begun in a child view counts as the window's own. A
    // drag from another application has a null source and gives false.
    auto* widget = qobject_cast<QWidget*>(source);
    return widget && window_ && widget->window() == window_->window();
}

bool PlayerDropHandler::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const bool accepted =
                drag->mimeData() &&
                target_.accept(contentOf(*drag->mimeData()), isFromOwnWindow(drag->source()));
            if (accepted) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const bool opened = drop->mimeData() && target_.open(contentOf(*drop->mimeData()));
            if (opened) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace mirl
