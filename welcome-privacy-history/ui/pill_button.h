#pragma once

// One of the welcome window's three large open buttons: a symbol and a
// title on a capsule, accent-filled for the primary one. Unless motion is
// reduced it grows a little under the pointer.

#include <QAbstractButton>
#include <memory>
#include <string>

#include "welcome-privacy-history/ui/welcome_view_context.h"

namespace mirl {

class PillButton final : public QAbstractButton {
  public:
    PillButton(WelcomeViewContext context, std::string icon, const QString& title, bool isPrimary,
               QWidget* parent = nullptr);

    bool isPrimary() const { return isPrimary_; }
    bool hovering() const { return hovering_; }
    double scale() const { return scale_; }
    QSize sizeHint() const override;
    void setHovering(bool hovering);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    WelcomeViewContext context_;
    std::string icon_;
    bool isPrimary_;
    bool hovering_ = false;
    double scale_ = 1;
    std::unique_ptr<Animator::Running> scaling_;
};

}  // namespace mirl
