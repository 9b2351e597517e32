/*
 * Lays out, measures and paints the subtitle text. Measuring and painting share one layout
 * routine, so a box sized from the measured height holds just what is drawn. The setters store a
 * value and ask for a repaint only when it changed, and painting then works from the stored text,
 * look and alignment with the widget's own font.
 */
#include "subtitles/ui/subtitle_text_layer.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <functional>

namespace mirl {

namespace {

// Lays the paragraphs of `text` out in lines of `width` and calls
// `visit(layout, top)` for each paragraph's finished layout.
void layOut(const QString& text, double width, const QFont& font, Qt::Alignment alignment,
            const std::function<void(QTextLayout&, double top)>& visit) {
    // `top` runs on across paragraphs, so each line's position is absolute and layouts drawn at
    // one common point stack by themselves. The visitor gets the value after the paragraph's last
    // line, its foot. Splitting keeps empty parts, so a blank line remains a paragraph.
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    double top = 0;
    for (const QString& paragraph : text.split('\n')) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // Leading must be switched on and the width set before height() is read: the width
            // decides which text the line takes.
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(0, top));
            top += line.height();
        }
        layout.endLayout();
        if (visit) visit(layout, top);
    }
}

}  // namespace

SubtitleTextLayer::SubtitleTextLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void SubtitleTextLayer::setLook(const Look& look) {
    if (look == look_) return;
    look_ = look;
    QWidget::update();
}

void SubtitleTextLayer::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    QWidget::update();
}

// Each visit overwrites the height with the foot of its paragraph, so the last one leaves the
// total.
double SubtitleTextLayer::measuredHeight(const QString& text, double width, const QFont& font) {
    double height = 0;
    layOut(text, width, font, Qt::AlignHCenter, [&](QTextLayout&, double top) { height = top; });
    return height;
}

// Takes the width the text really uses in each line, not the width offered, so a box can shrink to
// its text.
double SubtitleTextLayer::measuredWidth(const QString& text, double width, const QFont& font) {
    double widest = 0;
    layOut(text, width, font, Qt::AlignHCenter, [&](QTextLayout& layout, double) {
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    });
    return widest;
}

void SubtitleTextLayer::setAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    QWidget::update();
}

void SubtitleTextLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look_.background.alpha() > 0) painter.fillRect(rect(), look_.background);
    painter.setPen(look_.text);
    painter.setFont(font());
    // Text taller than the layer is clipped at its bottom, as the layer
    // masks to its bounds.
    const double height = measuredHeight(text_, width(), font());
    // Centres the text vertically but never starts above the layer: 30 high in 40 starts at 5,
    // while 50 in 40 starts at 0 and keeps its first line.
    const double offset = std::max(0.0, (QWidget::height() - height) / 2);
    layOut(text_, width(), font(), alignment_, [&](QTextLayout& layout, double) {
        const QPointF at(0, offset);
        const bool shadowed = look_.shadowOffset > 0 && look_.shadow.alpha() > 0;
        if (look_.outlineWidth <= 0 && !shadowed) return layout.draw(&painter, at);
        QPainterPath glyphs;
        // Glyph shapes are relative to their own origin, so each is moved to its place in the
        // layout and then by the same offset as plain text.
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const auto indexes = run.glyphIndexes();
            const auto positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                glyphs.addPath(raw.pathForGlyph(indexes[i]).translated(positions[i] + at));
        }
        const auto outlinePen = [&](const QColor& color) {
            // A pen straddles the path, so it is twice the outline width to leave the full width
            // outside the glyph.
            return QPen(color, 2 * look_.outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        };
        if (shadowed) {
            const QPainterPath shadow = glyphs.translated(look_.shadowOffset, look_.shadowOffset);
            // A pen of width 0 still draws a hairline in Qt, so without an outline the stroke is
            // skipped.
            if (look_.outlineWidth > 0) painter.strokePath(shadow, outlinePen(look_.shadow));
            painter.fillPath(shadow, look_.shadow);
        }
        // Stroked under the glyphs, so only its outer half shows.
        if (look_.outlineWidth > 0) painter.strokePath(glyphs, outlinePen(look_.outline));
        layout.draw(&painter, at);
    });
}

}  // namespace mirl
