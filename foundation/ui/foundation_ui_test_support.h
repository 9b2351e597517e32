#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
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

}  // namespace mirl::testing
