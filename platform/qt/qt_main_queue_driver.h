#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>

#include "platform/dispatch/main_queue.h"

namespace mirl::platform::qt {

// Turns the main queue from Qt's event loop: posted closures run as Qt
// events on the main thread, delayed ones when a Qt timer reaches the main
// queue's next deadline. Create it on the main thread after the
// QCoreApplication; it installs itself and uninstalls when destroyed.
class QtMainQueueDriver final : public QObject, public dispatch::MainQueueDriver {
  public:
    QtMainQueueDriver();
    ~QtMainQueueDriver() override;

    void wake() override;

  protected:
    void customEvent(QEvent* event) override;

  private:
    void drain();
    void armTimer();

    QTimer deadlineTimer_;
    std::atomic<bool> wakePending_{false};
};

}  // namespace mirl::platform::qt
