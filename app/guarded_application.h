#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace mirl {

// The application object of MirlPlay. An event whose handling throws (a
// thread or memory that could not be had in a paint, a key press or a
// timer) fails that one event: the failure is reported and the event loop
// goes on, where an exception leaving the loop would end the program with
// nothing saved. Main thread.
class GuardedApplication : public QApplication {
  public:
    using Report = std::function<void(const std::string&)>;

    GuardedApplication(int& argc, char** argv, Report report);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    Report report_;
};

}  // namespace mirl
