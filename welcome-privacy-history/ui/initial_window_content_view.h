#pragma once

// The welcome window itself: it holds the welcome view and takes drops of
// files, URLs and URL text anywhere on it. While a drag is over it, it
// tells whether its player could open what the drag carries; a drop hands
// that to the player.

#include <QWidget>
#include <functional>

class QMimeData;

namespace mirl {

class PlayerCore;
struct WelcomeDrop;

class InitialWindowContentView final : public QWidget {
  public:
    // `player` answers the player the window belongs to (none once gone).
    explicit InitialWindowContentView(std::function<PlayerCore*()> player);

    // Told whether the drag over the window is acceptable.
    std::function<void(bool)> onDragStateChanged;

    // What a drag's data carries.
    static WelcomeDrop dropFrom(const QMimeData& data);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void report(bool acceptable);

    std::function<PlayerCore*()> player_;
    // Decided when the drag enters: searching folders again on every move
    // would make a large one sluggish.
    bool dragAcceptable_ = false;
};

}  // namespace mirl
