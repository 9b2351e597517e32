/*
 * Converts between Qt colours and PlaybackColor, and supplies the palettes for the theme setting.
 * The string and contrast functions go through toPlaybackColor() and toQColor(), so PlaybackColor
 * alone decides the text format and the contrast rule.
 */
#include "foundation/ui/color_extensions.h"

#include <QWidget>

namespace mirl::ColorExtensions {

PlaybackColor toPlaybackColor(const QColor& color) {
    QColor rgb = color.toRgb();
    if (!rgb.isValid()) rgb = color;
    return PlaybackColor{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor toQColor(const PlaybackColor& color) {
    // Qt's float channels are clamped to 0...1 on construction.
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

std::string playbackColorString(const QColor& color) {
    return toPlaybackColor(color).playbackColorString();
}

std::optional<QColor> colorFromPlaybackColorString(const std::string& text) {
    auto color = PlaybackColor::fromPlaybackColorString(text);
    if (!color) return std::nullopt;
    return toQColor(*color);
}

QColor contrastingLabelColor(const QColor& color) {
    return toQColor(toPlaybackColor(color).contrastingLabelColor());
}

std::optional<QPalette> appearance(Theme mirlTheme) {
    switch (mirlTheme) {
        case Theme::system:
            return std::nullopt;
        case Theme::light: {
            QPalette light;
            light.setColor(QPalette::Window, QColor(236, 236, 236));
            light.setColor(QPalette::WindowText, Qt::black);
            light.setColor(QPalette::Base, Qt::white);
            light.setColor(QPalette::Text, Qt::black);
            light.setColor(QPalette::Button, QColor(236, 236, 236));
            light.setColor(QPalette::ButtonText, Qt::black);
            return light;
        }
        case Theme::dark: {
            QPalette dark;
            dark.setColor(QPalette::Window, QColor(40, 40, 40));
            dark.setColor(QPalette::WindowText, Qt::white);
            dark.setColor(QPalette::Base, QColor(30, 30, 30));
            dark.setColor(QPalette::Text, Qt::white);
            dark.setColor(QPalette::Button, QColor(55, 55, 55));
            dark.setColor(QPalette::ButtonText, Qt::white);
            return dark;
        }
    }
    // Reached when a number that names no theme, such as 1, was cast to Theme; it is treated like
    // system.
    return std::nullopt;
}

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

void applyAppearanceFor(QWidget* widget, const QPalette& palette,
                        const std::function<void()>& body) {
    // Taken as a copy before the palette is replaced. The body runs before this function returns
    // and has to leave the widget alive, because the old palette is set on it afterwards.
    QPalette saved = widget->palette();
    widget->setPalette(palette);
    body();
    widget->setPalette(saved);
}

}  // namespace mirl::ColorExtensions
