#pragma once

// The drop zone of the welcome window: a dashed card that lights up while
// an acceptable drag is over any part of the window (the window's content
// view takes the drop itself). Unless motion is reduced its dashes march
// round it, it grows a little under the pointer and its symbol grows while
// a drag is over it.

#include <QWidget>
#include <memory>

#include "welcome-privacy-history/ui/endless_phase.h"
#include "welcome-privacy-history/ui/welcome_view_context.h"

namespace mirl {

class DropZoneCard final : public QWidget {
  public:
    explicit DropZoneCard(WelcomeViewContext context, QWidget* parent = nullptr);
    ~DropZoneCard() override;

    const EndlessPhase& dashPhase() const { return dashPhase_; }
    QString hintText() const;
    std::string symbol() const;
    double cardScale() const { return cardScale_; }
    double iconScale() const { return iconScale_; }
    QColor borderColor() const;
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);
    // Reduce motion may have changed: the dashes start or stop.
    void updateDashAnimation();
    // The window went off screen or came back: the dashes hold or go on.
    void setAnimationPaused(bool paused);
    // What a step of the dashes repaints: the band round the card's edge.
    QRegion dashRing() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    // The card's outline as drawn, grown with the hover.
    QRectF cardRect() const;
    void modelChanged();
    // Animates `value` towards `target` unless motion is reduced.
    void animate(double& value, double target, int durationMs, Animator::Easing easing,
                 std::unique_ptr<Animator::Running>& running);

    WelcomeViewContext context_;
    EndlessPhase dashPhase_;
    bool hovering_ = false;
    bool wasDragOver_ = false;
    double cardScale_ = 1;
    double iconScale_ = 1;
    double textOpacity_ = 1;
    std::unique_ptr<Animator::Running> cardScaling_;
    std::unique_ptr<Animator::Running> iconScaling_;
    std::unique_ptr<Animator::Running> textFading_;
    WelcomeModel::ObserverId observer_;
};

}  // namespace mirl
