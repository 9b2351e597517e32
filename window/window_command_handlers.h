#pragma once

// The player window's handler of each window command, by the word of its
// row: every section of the window controller adds the handlers of the
// commands it performs, so a new command is its row and its handler.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace mirl {

class WindowCommandHandlers {
  public:
    // True when the command was performed; false when the window cannot
    // perform it now (the handler logs why).
    using Handler = std::function<bool()>;

    // `word` must be a row's word, handled once: anything else is a fault
    // in the program, thrown as std::logic_error when the window is made.
    void add(std::string_view word, Handler handler);
    // None when no section performs the command.
    const Handler* find(std::string_view word) const;

  private:
    std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace mirl
