/*
 * Copies OpenSSL's own version text into a string for the caller.
 */
#include "platform/crypto/crypto_library_version.h"

#include <openssl/crypto.h>

namespace mirl::platform::crypto {

std::string cryptoLibraryVersion() { return OpenSSL_version(OPENSSL_VERSION); }

}  // namespace mirl::platform::crypto
