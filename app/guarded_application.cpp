/*
 * Catches what an event handler throws inside notify, the virtual call through which Qt delivers
 * each event, so the exception ends there and does not unwind the loop.
 */
#include "app/guarded_application.h"

#include <exception>

namespace mirl {

GuardedApplication::GuardedApplication(int& argc, char** argv, Report report)
    : QApplication(argc, argv), report_(std::move(report)) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (report_) report_(std::string("An event could not be handled: ") + error.what());
    } catch (...) {
        if (report_) report_("An event could not be handled.");
    }
    // False tells the sender that the event was not handled.
    return false;
}

}  // namespace mirl
