#pragma once
// Drags over a player window, on Qt: turns the drag's data into the drop
// target's terms and answers with a copy or nothing. Installed on the
// window, which then accepts drops for all of its views.

#include <QObject>
#include <QPointer>

#include "window/player_drop_target.h"

class QMimeData;
class QWidget;

namespace mirl {

class PlayerDropHandler final : public QObject {
  public:
    PlayerDropHandler(QWidget& window, PlayerDropTarget& target);

    // Local files as file names; else the first URL; else the text.
    static DropContent contentOf(const QMimeData& data);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool isFromOwnWindow(QObject* source) const;

    QPointer<QWidget> window_;
    PlayerDropTarget& target_;
};

}  // namespace mirl
