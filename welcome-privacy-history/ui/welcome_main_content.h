#pragma once

// The welcome window's main area: over two slowly circling glows, the
// application's icon, name and tagline, the drop zone, the three open
// buttons and a bottom bar with the privacy indicator and keyboard hints.

#include <QImage>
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
    // The window went off screen or came back: the glows hold or go on.
    void setAnimationPaused(bool paused);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // What the background was last drawn for.
    struct BackgroundKey {
        QSize pixels;
        double phase = 0;
        bool opaque = false;
        bool operator==(const BackgroundKey&) const = default;
    };

    QWidget* bottomBar();
    // The fills and glows at the current phase, drawn once per step.
    const QImage& background();
    void paintBackground(QPainter& painter) const;

    WelcomeViewContext context_;
    EndlessPhase gradientPhase_;
    QImage background_;
    QImage reducedBackground_;
    BackgroundKey backgroundKey_;
    DropZoneCard* dropZone_;
    std::array<PillButton*, 3> buttons_{};
    QWidget* privacyIndicator_ = nullptr;
    WelcomeModel::ObserverId observer_;
};

}  // namespace mirl
