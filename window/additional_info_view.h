#pragma once
// The panel at the top right of a full-screen video with the clock, the
// media's title and the battery's charge. It fades with the controls and
// passes the mouse through.

#include <QFrame>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;

namespace mirl {

class AdditionalInfoView final : public QFrame {
  public:
    explicit AdditionalInfoView(QWidget* parent);

    void setClock(const QString& time);
    void setTitle(const QString& title);
    // Without a charge the battery line collapses and keeps its last text.
    void setBattery(const std::optional<QString>& charge);
    void setOpacity(double opacity);

    QLabel* clockLabel() const { return clock_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* batteryLabel() const { return battery_; }

  private:
    QLabel* clock_;
    QLabel* title_;
    QLabel* battery_;
    QGraphicsOpacityEffect* opacity_;
};

}  // namespace mirl
