#pragma once

#include <QApplication>
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>

namespace mirl::testing {

// One offscreen application for the whole test binary.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "foundation_ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs `step` on the first modal or top-level dialog that appears.
inline void whenDialogShows(std::function<void(QWidget*)> step) {
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->inherits("QDialog")) dialog = widget;
            }
        }
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        step(dialog);
    });
    poll->start(10);
}

// The contrast ratio of two opaque colours as the web's accessibility
// guidelines define it: 1 for the same colour, 21 for black on white.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

}  // namespace mirl::testing
