/*
 * Drives a real GuardedApplication with an object whose handler throws on demand. Each failure has
 * to yield a false result and one report, and a later event must still arrive. Events are both
 * sent directly and posted to the queue, so the two delivery paths are covered.
 */
#include "app/guarded_application.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace mirl {
namespace {

// Throws from its handler what the test hands it.
class Thrower : public QObject {
  public:
    std::function<void()> onEvent;
    int handled = 0;

  protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        // Counted before the callback runs, so an event that throws is counted too.
        ++handled;
        if (onEvent) onEvent();
        return true;
    }
};

TEST(GuardedApplicationTest, AnEventThatThrowsFailsAloneAndTheLoopGoesOn) {
    int argc = 1;
    char name[] = "guarded-application-test";
    char* argv[] = {name, nullptr};
    std::vector<std::string> reports;
    GuardedApplication application(argc, argv,
                                   [&](const std::string& text) { reports.push_back(text); });
    Thrower thrower;
    // The first two derive from std::exception and are reported with their what() text; the thrown
    // int reaches the catch-all.
    const std::vector<std::function<void()>> failures = {
        [] { throw std::bad_alloc(); },
        [] {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        },
        [] { throw 42; },
    };
    for (const auto& failure : failures) {
        thrower.onEvent = failure;
        QEvent event(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    }
    // Posted events go through the same door from the running loop.
    thrower.onEvent = [] { throw std::bad_alloc(); };
    // The queue takes ownership of a posted event, hence the heap allocation.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    thrower.onEvent = nullptr;
    QEvent fine(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&thrower, &fine));

    // Three sent failures, one posted failure and the one that succeeds.
    EXPECT_EQ(thrower.handled, 5);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NE(reports[0].find("An event could not be handled: "), std::string::npos);
    EXPECT_EQ(reports[2], "An event could not be handled.");
}

}  // namespace
}  // namespace mirl
