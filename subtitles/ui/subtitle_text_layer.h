#pragma once
// Draws the overlay's text: lines centred or kept to one side, in the text colour, optionally
// outlined and on a background, wrapped at word boundaries and inside words
// that are wider than a line. The height it measures is the height it draws.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPaintEvent;

namespace mirl {

class SubtitleTextLayer final : public QWidget {
  public:
    explicit SubtitleTextLayer(QWidget* parent = nullptr);

    // Colours and the solid outline around each glyph (in pixels; 0 for
    // none). The soft edge around the text is the layer's effect.
    struct Look {
        QColor text = Qt::white;
        QColor background = Qt::transparent;
        QColor outline = Qt::black;
        double outlineWidth = 0;
        // The text and its outline again, this many pixels down and right,
        // under them; a clear colour or 0 draws none.
        QColor shadow = Qt::transparent;
        double shadowOffset = 0;
        bool operator==(const Look&) const = default;
    };
    void setLook(const Look& look);
    const Look& look() const { return look_; }

    // The side each line keeps to; centred by default.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void clear() { setText(QString()); }

    // The height of the text laid out in lines of `width` with the font; each
    // line is ascent + descent + leading high.
    static double measuredHeight(const QString& text, double width, const QFont& font);
    // The width of its widest line laid out so.
    static double measuredWidth(const QString& text, double width, const QFont& font);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    Look look_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
};

}  // namespace mirl
