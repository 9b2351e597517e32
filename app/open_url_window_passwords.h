#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "foundation/url.h"
#include "platform/dispatch/generation.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/http/network_credentials.h"
#include "platform/keychain/keychain_error.h"
#include "platform/keychain/keychain_store.h"

namespace mirl {

// The Open URL panel's saved passwords, looked up and saved on a thread of
// their own: a keyring can take seconds to answer (a keyring still to be
// made, a locked one that asks to be unlocked, a service that hangs until
// its timeout), and the panel must keep taking input meanwhile. Work runs
// in the order it was asked for, so a lookup after a save finds what was
// saved. Answers come back on the main queue. Main thread only.
class OpenURLWindowPasswords : public std::enable_shared_from_this<OpenURLWindowPasswords> {
  public:
    using Credential = platform::http::NetworkCredential;
    using Found = std::function<void(std::optional<Credential>)>;
    using Failed = std::function<void(const platform::keychain::KeychainError&)>;

    static std::shared_ptr<OpenURLWindowPasswords> make(
        std::shared_ptr<const platform::keychain::KeychainStore> keychain);
    ~OpenURLWindowPasswords();
    OpenURLWindowPasswords(const OpenURLWindowPasswords&) = delete;
    OpenURLWindowPasswords& operator=(const OpenURLWindowPasswords&) = delete;

    // Hands `found` what is saved for the URL's scheme, host and port, or
    // nothing when nothing is, or when the keyring cannot say. A later
    // lookUp() or forgetLookUp() drops the answer; a lookup dropped before
    // it started never reaches the keyring.
    void lookUp(const URL& url, Found found);
    void forgetLookUp();

    // Saves the credential for the URL's scheme, host and port. A save is
    // never dropped, as the user asked for it; `failed` gets the keyring's
    // refusal.
    void save(const URL& url, Credential credential, Failed failed);

    // Returns once the work asked for so far has run and posted its
    // answers. For tests that check what a late answer does.
    void finishQueuedWorkForTesting();

  private:
    explicit OpenURLWindowPasswords(
        std::shared_ptr<const platform::keychain::KeychainStore> keychain);

    std::shared_ptr<const platform::keychain::KeychainStore> keychain_;
    // Shared with the queued lookups, which skip the keyring once stale.
    std::shared_ptr<platform::dispatch::Generation> lookups_;
    // Last, so it is joined before the rest goes.
    platform::dispatch::SerialQueue queue_;
};

}  // namespace mirl
