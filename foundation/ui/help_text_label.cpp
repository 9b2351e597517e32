#include "foundation/ui/help_text_label.h"

#include <QEvent>

namespace mirl {

namespace {

// Three quarters of the way from the window's colour to its text's: the
// placeholder colour (half way) reads at about 3:1 only.
QColor towards(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                            static_cast<float>(mix(from.greenF(), to.greenF())),
                            static_cast<float>(mix(from.blueF(), to.blueF())));
}

}  // namespace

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
        towards(colours.color(QPalette::Window), colours.color(QPalette::Text), 0.75);
    if (colours.color(QPalette::WindowText) == wanted) return;
    colours.setColor(QPalette::WindowText, wanted);
    setPalette(colours);
}

}  // namespace mirl
