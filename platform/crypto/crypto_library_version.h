#pragma once

#include <string>

namespace mirl::platform::crypto {

// The OpenSSL this process runs on, as the library reports it at run time
// ("OpenSSL 3.0.15 3 Sep 2024").
std::string cryptoLibraryVersion();

}  // namespace mirl::platform::crypto
