#pragma once

#include <string>

namespace mirl {

// What an HTTP status that refused a request means to the user: a login
// asked for, a missing file, a forbidden one and a fault of the server
// each read differently.
class HttpStatusText {
  public:
    static std::string reason(int status);
};

}  // namespace mirl
