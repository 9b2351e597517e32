#pragma once

#include <QWidget>

namespace mirl {

// The thin bar under an on-screen message (a seek or volume message shows
// its fraction with it): an accent-coloured fill in a rounded track, 4
// points clear above and below.
class FixedProgressBar : public QWidget {
  public:
    static constexpr int paddingY = 4;

    explicit FixedProgressBar(QWidget* parent = nullptr);

    double doubleValue() const { return doubleValue_; }
    void setDoubleValue(double value);
    // The filled rectangle for the current size and value.
    QRectF filledRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double doubleValue_ = 0.5;
};

}  // namespace mirl
