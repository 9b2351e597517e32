#pragma once

#include <QColor>
#include <QPushButton>
#include <QRectF>

namespace mirl {

// The guide window's buttons: a rounded blue bezel inset by 2 points with
// a soft black shadow, a lighter blue while pressed, and a white title.
class GuideWindowButtonCell final : public QPushButton {
  public:
    explicit GuideWindowButtonCell(const QString& title, QWidget* parent = nullptr);

    // The bezel inside the button's frame.
    static QRectF bezelRect(const QRectF& frame);
    // The system blue, or, pressed, the same blue lightened by 0.1.
    static QColor fillColor(bool pressed);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace mirl
