#pragma once

#include <QColor>
#include <QWidget>

namespace mirl {

// A colour well drawn as a round swatch; a click opens the colour chooser.
class RoundedColorWell : public QWidget {
    Q_OBJECT
  public:
    explicit RoundedColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool isMouseDown() const { return isMouseDown_; }

  signals:
    void colorChanged(const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QColor color_ = Qt::white;
    bool isMouseDown_ = false;
};

}  // namespace mirl
