#pragma once

// Saved passwords in the desktop's Secret Service (GNOME Keyring, KWallet
// and others) through libsecret.
//
// An item is an internet password when it names a server or a port, else
// a generic password; the kind is part of every query, so the two never
// match each other. A query matches the items that carry every attribute
// it gives (absent attributes match anything); add and update address the
// one item whose attributes are exactly those given, so an update never
// touches another account of the same server and port.
//
// Every operation is synchronous and bounded by the timeout: a session
// without a Secret Service, or one that hangs, gives a KeychainError
// instead of blocking. Thread-safe. Nothing is logged, and passwords never
// appear in error texts.

#include <chrono>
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
};

struct KeychainPassword {
    KeychainItem item;
    std::string password;
};

class Keychain {
  public:
    explicit Keychain(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The first item matching the query, with its password; absent when
    // none matches. An item whose secret is not UTF-8 text, or that has no
    // account, gives unexpectedData.
    std::optional<KeychainPassword> find(const KeychainQuery& query) const;

    // Adds a new item; duplicateItem when one with exactly these
    // attributes exists already.
    void add(const KeychainItem& item, std::string_view password) const;

    // Replaces the password of the item with exactly these attributes.
    // Returns false when there is no such item (nothing is added).
    bool update(const KeychainItem& item, std::string_view password) const;

    // Removes every item matching the query; returns how many.
    int remove(const KeychainQuery& query) const;

  private:
    std::chrono::milliseconds timeout_;
};

}  // namespace mirl::platform::keychain
