#pragma once
// Draws the overlay's text: centred lines, white, wrapped at word
// boundaries and inside words that are wider than a line. The height it
// measures is the height it draws.
#include <QFont>
#include <QString>
#include <QWidget>

class QPaintEvent;

namespace mirl {

class SubtitleTextLayer final : public QWidget {
  public:
    explicit SubtitleTextLayer(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void clear() { setText(QString()); }

    // The height of the text laid out in lines of `width` with the font; each
    // line is ascent + descent + leading high.
    static double measuredHeight(const QString& text, double width, const QFont& font);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

}  // namespace mirl
