#pragma once
// Raised by background file work whose ticket is no longer the player's
// current one (another file started, or the player stopped).
#include <stdexcept>
#include <string>

namespace mirl {

class TicketExpiredError : public std::exception {
  public:
    enum class Kind { ticketExpired };

    Kind kind() const { return Kind::ticketExpired; }
    std::string description() const { return "The background file task is no longer current."; }
    const char* what() const noexcept override {
        return "The background file task is no longer current.";
    }
    bool operator==(const TicketExpiredError&) const { return true; }
};

}  // namespace mirl
