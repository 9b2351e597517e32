/*
 * Blends a help label's text colour from its own palette and blends it again when the palette
 * changes. The constructor and changeEvent both end in applyColour, which writes the result back
 * into the label's palette.
 */
#include "foundation/ui/help_text_label.h"

#include <QEvent>

namespace mirl {

QColor secondaryTextColour(const QColor& background, const QColor& text) {
    // White behind black text gives 1 + (0 - 1) * 0.75 = 0.25 a channel.
    const auto mix = [](double from, double to) { return from + (to - from) * 0.75; };
    return QColor::fromRgbF(static_cast<float>(mix(background.redF(), text.redF())),
                            static_cast<float>(mix(background.greenF(), text.greenF())),
                            static_cast<float>(mix(background.blueF(), text.blueF())));
}

HelpTextLabel::HelpTextLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName("HelpText");
    setWordWrap(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    applyColour();
}

void HelpTextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColour();
}

void HelpTextLabel::applyColour() {
    QPalette colours = palette();
    const QColor wanted =
        secondaryTextColour(colours.color(QPalette::Window), colours.color(QPalette::Text));
    // setPalette raises another PaletteChange, which leads back here through changeEvent; this
    // return ends that loop.
    if (colours.color(QPalette::WindowText) == wanted) return;
    colours.setColor(QPalette::WindowText, wanted);
    setPalette(colours);
}

}  // namespace mirl
