#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/url.h"
#include "platform/http/network_credentials.h"
#include "platform/keychain/keychain_store.h"

namespace mirl {

// The rules of the Open URL panel, free of widgets: what a typed address
// becomes, and what a player opens directly (streams, media files) rather
// than as a web page through the page resolvers.
class OpenURLWindowController {
  public:
    OpenURLWindowController() = delete;

    static bool isLikelyDirectMedia(const URL& url);

    // What the three fields make. The URL never carries the user name or
    // password: they come out beside it, from the fields or, when the
    // fields are empty, from the address's own user information. A
    // password without a user name is dropped. `hasScheme` is false when
    // "http://" was put in front of the text (or nothing was typed).
    struct GetURLResult {
        std::optional<URL> url;
        bool hasScheme = false;
        std::optional<platform::http::NetworkCredential> credential;
    };
    static GetURLResult getURL(std::string_view text, std::string_view user,
                               std::string_view password);

    // The panel's look while typing: an empty field is no error; an address
    // with a host can be opened (with the "http://" prefix shown when it
    // will be added); anything else is shown in red with Open disabled.
    // A valid address comes with the URL it makes.
    enum class FieldState { empty, valid, invalid };
    struct Validation {
        FieldState state = FieldState::empty;
        bool showsPrefix = false;
        std::optional<URL> url;
    };
    static Validation validate(std::string_view text);

    // Saved passwords, per scheme, host and effective port: a password
    // saved for https is never offered to http or to another port. Each
    // call waits for the keyring, so the panel makes them off the main
    // thread.
    static platform::keychain::KeychainQuery savedPasswordQuery(const URL& url);
    // Nothing when nothing is saved or the keyring cannot say.
    static std::optional<platform::http::NetworkCredential> savedCredential(
        const platform::keychain::KeychainStore& keychain, const URL& url);
    // Nothing is saved for a URL without a host or a credential without a
    // user name. Throws KeychainError with the keyring's reason when it
    // refuses.
    static void saveCredential(const platform::keychain::KeychainStore& keychain, const URL& url,
                               const platform::http::NetworkCredential& credential);
};

}  // namespace mirl
