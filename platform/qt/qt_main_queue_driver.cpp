#include "platform/qt/qt_main_queue_driver.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>

namespace mirl::platform::qt {
namespace {

const QEvent::Type drainEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

QtMainQueueDriver::QtMainQueueDriver() {
    dispatch::MainQueue::assertMainThread("QtMainQueueDriver");
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadlineTimer_, &QTimer::timeout, this, [this] { drain(); });
    dispatch::MainQueue::setDriver(this);
}

QtMainQueueDriver::~QtMainQueueDriver() { dispatch::MainQueue::setDriver(nullptr); }

void QtMainQueueDriver::wake() {
    // Many posts between two turns of the loop need only one event.
    if (wakePending_.exchange(true)) return;
    QCoreApplication::postEvent(this, new QEvent(drainEventType));
}

void QtMainQueueDriver::customEvent(QEvent* event) {
    if (event->type() != drainEventType) return QObject::customEvent(event);
    drain();
}

void QtMainQueueDriver::drain() {
    wakePending_ = false;
    dispatch::MainQueue::runReady();
    // Work posted by what just ran woke us again; Qt handles its other
    // events in between, so a busy queue never starves the interface.
    armTimer();
}

void QtMainQueueDriver::armTimer() {
    const auto deadline = dispatch::MainQueue::nextDeadline();
    if (!deadline) {
        deadlineTimer_.stop();
        return;
    }
    const auto clock = dispatch::MainQueue::clock();
    if (!clock->isRealTime()) {
        // A manual clock moves only when told to, and wakes us when it does.
        deadlineTimer_.stop();
        return;
    }
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock->now());
    deadlineTimer_.start(
        static_cast<int>(std::clamp<std::int64_t>(remaining.count(), 0, INT32_MAX)));
}

}  // namespace mirl::platform::qt
