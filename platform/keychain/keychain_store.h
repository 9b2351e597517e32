#pragma once

// What a caller needs of the store of saved passwords, so the one that
// blocks or fails can be stood in for: the libsecret store (Keychain) in the
// application, a controlled one in tests.
//
// Calls may block for as long as the store takes to answer (an unlock
// prompt, a service that is starting or hangs), so callers that serve a
// window make them off the main thread. Implementations are safe to call
// from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/keychain/keychain_error.h"

namespace mirl::platform::keychain {

struct KeychainItem {
    std::string service;  // also the item's label when it is added
    std::string account;
    std::optional<std::string> server;
    std::optional<int> port;
    std::optional<std::string> protocol;

    bool isInternetPassword() const { return server.has_value() || port.has_value(); }
    bool operator==(const KeychainItem&) const = default;
};

struct KeychainQuery {
    std::string service;
    std::optional<std::string> account;
    std::optional<std::string> server;
    std::optional<int> port;
    std::optional<std::string> protocol;

    bool isInternetPassword() const { return server.has_value() || port.has_value(); }
    bool operator==(const KeychainQuery&) const = default;
};

struct KeychainPassword {
    KeychainItem item;
    std::string password;
};

class KeychainStore {
  public:
    virtual ~KeychainStore() = default;

    // The first item matching the query, with its password; absent when
    // none matches. Throws KeychainError when the store cannot answer.
    virtual std::optional<KeychainPassword> find(const KeychainQuery& query) const = 0;

    // Adds a new item; duplicateItem when one with exactly these
    // attributes exists already.
    virtual void add(const KeychainItem& item, std::string_view password) const = 0;

    // Replaces the password of the item with exactly these attributes.
    // Returns false when there is no such item (nothing is added).
    virtual bool update(const KeychainItem& item, std::string_view password) const = 0;
};

}  // namespace mirl::platform::keychain
