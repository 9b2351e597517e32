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
// without a Secret Service fails at once, and one that hangs gives a
// KeychainError once the timeout has passed, never blocking for good.
// Thread-safe. Nothing is logged, and passwords never
// appear in error texts.

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/keychain/keychain_error.h"
#include "platform/keychain/keychain_store.h"

namespace mirl::platform::keychain {

class Keychain final : public KeychainStore {
  public:
    explicit Keychain(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // An item whose secret is not UTF-8 text, or that has no account,
    // gives unexpectedData.
    std::optional<KeychainPassword> find(const KeychainQuery& query) const override;
    void add(const KeychainItem& item, std::string_view password) const override;
    bool update(const KeychainItem& item, std::string_view password) const override;

    // Removes every item matching the query; returns how many.
    int remove(const KeychainQuery& query) const;

  private:
    std::chrono::milliseconds timeout_;
};

}  // namespace mirl::platform::keychain
