#pragma once
// The side bar at the right edge of a player window that holds the quick
// settings panel. It takes the clicks and the wheel over it, so they never
// reach the window's click and scroll actions.

#include <QWidget>

namespace mirl {

class SideBarView final : public QWidget {
  public:
    explicit SideBarView(QWidget* parent);

    // Holds `panel` alone, filling the bar.
    void setPanel(QWidget* panel);
    QWidget* panel() const { return panel_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QWidget* panel_ = nullptr;
};

}  // namespace mirl
