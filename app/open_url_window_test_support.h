#pragma once

// The Open URL panel offscreen, with players over a recording shell, Qt's
// loop turning the main queue on a manual clock, and the alerts it shows
// read and closed as they come.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/open_url_window.h"
#include "app/open_url_window_passwords.h"
#include "platform/dispatch/main_queue.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {

class OpenURLWindowTestBase : public PlayerCoreTest {
  protected:
    // Made before any window and gone before the statics of Qt are.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "open_url_window_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
    }

    void SetUp() override {
        PlayerCoreTest::SetUp();
        driver_ = std::make_unique<platform::qt::QtMainQueueDriver>();
        // An alert runs its own loop until answered; this answers it, in
        // that loop as in the test's.
        QObject::connect(&alertReader_, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible()) continue;
                alerts.push_back(box->informativeText().toStdString());
                box->accept();
            }
        });
        alertReader_.start(1);
    }
    void TearDown() override {
        alertReader_.stop();
        driver_.reset();
        PlayerCoreTest::TearDown();
    }

    // Turns Qt's loop, and with it the main queue, until `done`. False
    // when it does not come within a bound far beyond any real wait: a
    // guard against a hung test, not a measure of speed.
    static bool runUntil(const std::function<bool()>& done) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Runs what is on the main queue now, and what that posts in turn.
    static void runPostedWork() {
        bool reached = false;
        platform::dispatch::MainQueue::post([&reached] { reached = true; });
        ASSERT_TRUE(runUntil([&] { return reached; }));
    }

    // Waits for the keyring work asked for so far and the answers it
    // posted.
    static void finishKeyringWork(OpenURLWindow& window) {
        window.passwords().finishQueuedWorkForTesting();
        runPostedWork();
    }

    // Lets typing pause long enough for the address to count as settled.
    void settle() {
        clock->advance(OpenURLWindow::addressSettleDelay);
        runPostedWork();
    }

    static void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    // What the players were asked to load, as the shell recorded it.
    bool someoneLoads(const std::string& url) const {
        for (const std::string& line : shell->transcript) {
            if (line.find("loadFile") != std::string::npos && line.find(url) != std::string::npos)
                return true;
        }
        return false;
    }

    static inline QApplication* application = nullptr;
    std::vector<std::string> alerts;

  private:
    std::unique_ptr<platform::qt::QtMainQueueDriver> driver_;
    QTimer alertReader_;
};

}  // namespace mirl::testing
