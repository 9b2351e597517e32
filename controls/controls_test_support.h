/*
 * Gives the control tests a known starting point and short helpers for sending input. SetUp()
 * swaps the standard preference store for the case's own and TearDown() undoes that, so stored
 * values do not pass from one case to the next. The input helpers deliver events directly and
 * return once they have been handled.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "controls/player_controls_model.h"
#include "foundation/ui/foundation_ui_test_support.h"
#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"

namespace mirl::testing {

// Widget tests: one offscreen application, a fresh in-memory preference store
// per case and a model without a player (its actions reach no one).
class ControlsWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        platform::defaults::UserDefaults::replaceStandardForTesting(store);
        // Comes after the swap, when the case's own store is already the standard one.
        Preference::registerDefaults();
        model = std::make_shared<PlayerControlsModel>(nullptr);
    }
    void TearDown() override {
        // The model goes first, while the case's store is still in place.
        model.reset();
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    }

    void loadMedia() {
        model->setHasMedia(true);
        model->setHasAudio(true);
        model->setDuration(100);
    }

    static void settle() { QApplication::processEvents(); }

    static void mouse(QWidget* widget, QEvent::Type type, QPointF at) {
        // A release reports the buttons still held afterwards, hence none.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    static void press(QWidget* w, QPointF at) { mouse(w, QEvent::MouseButtonPress, at); }
    static void drag(QWidget* w, QPointF at) { mouse(w, QEvent::MouseMove, at); }
    static void release(QWidget* w, QPointF at) { mouse(w, QEvent::MouseButtonRelease, at); }
    static bool key(QWidget* widget, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        // An event starts out accepted, so false means that the widget ignored it and no parent
        // took it.
        return event.isAccepted();
    }

    std::shared_ptr<platform::defaults::UserDefaults> store;
    std::shared_ptr<PlayerControlsModel> model;
};

}  // namespace mirl::testing
