#pragma once

// The welcome window's main area: over two slowly circling glows, the
// application's icon, name and tagline, the drop zone, the three open
// buttons and a bottom bar with the privacy indicator and keyboard hints.

#include <QWidget>
#include <array>

#include "welcome-privacy-history/ui/endless_phase.h"
#include "welcome-privacy-history/ui/welcome_view_context.h"

namespace mirl {

class DropZoneCard;
class PillButton;

class WelcomeMainContent final : public QWidget {
  public:
    static const std::array<QColor, 4>& gradientColors();

    explicit WelcomeMainContent(WelcomeViewContext context, QWidget* parent = nullptr);
    ~WelcomeMainContent() override;

    const EndlessPhase& gradientPhase() const { return gradientPhase_; }
    DropZoneCard& dropZone() const { return *dropZone_; }
    // Open File, Open URL, Open Web.
    const std::array<PillButton*, 3>& buttons() const { return buttons_; }
    bool privacyIndicatorShown() const;
    // What lies behind the glows: opaque under reduced transparency.
    QColor backgroundColor() const;
    // Reduce motion may have changed: the glows start or stop.
    void updateGradientAnimation();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* bottomBar();

    WelcomeViewContext context_;
    EndlessPhase gradientPhase_;
    DropZoneCard* dropZone_;
    std::array<PillButton*, 3> buttons_{};
    QWidget* privacyIndicator_ = nullptr;
    WelcomeModel::ObserverId observer_;
};

}  // namespace mirl
