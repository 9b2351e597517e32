#include "foundation/keychain_access.h"

#include "platform/keychain/keychain.h"

namespace mirl {

namespace keychain = platform::keychain;

namespace {

KeychainAccess::KeychainError translated(const keychain::KeychainError& error) {
    using Code = KeychainAccess::KeychainError::Code;
    if (error.code() == keychain::KeychainError::Code::unexpectedData) {
        return KeychainAccess::KeychainError(Code::unexpectedData);
    }
    return KeychainAccess::KeychainError::unhandledError(error.description());
}

const keychain::Keychain& store() {
    static const keychain::Keychain& instance = *new keychain::Keychain();
    return instance;
}

}  // namespace

KeychainAccess::KeychainError::KeychainError(Code code, std::string message)
    : code_(code), message_(std::move(message)), description_(description()) {}

std::string KeychainAccess::KeychainError::description() const {
    switch (code_) {
        case Code::unhandledError:
            return "Keychain error: " + message_;
        case Code::noResult:
            return "No keychain item found.";
        case Code::unexpectedData:
            return "The keychain item holds unexpected data.";
    }
    return "Keychain error";
}

const KeychainAccess::ServiceName& KeychainAccess::ServiceName::httpAuth() {
    static const ServiceName& name = *new ServiceName{"Mirl Saved HTTP Password"};
    return name;
}

KeychainAccess::Credentials KeychainAccess::read(const std::optional<std::string>& username,
                                                 const ServiceName& forService,
                                                 const std::optional<std::string>& server,
                                                 const std::optional<int>& port) {
    keychain::KeychainQuery query{forService.rawValue, username, server, port, std::nullopt};
    try {
        auto found = store().find(query);
        if (!found) throw KeychainError(KeychainError::Code::noResult);
        return Credentials{found->item.account, found->password};
    } catch (const keychain::KeychainError& error) {
        throw translated(error);
    }
}

void KeychainAccess::write(const std::string& username, const std::string& password,
                           const ServiceName& forService, const std::optional<std::string>& server,
                           const std::optional<int>& port) {
    bool exists = true;
    try {
        read(username, forService, server, port);
    } catch (const KeychainError&) {
        exists = false;
    }
    keychain::KeychainItem item{forService.rawValue, username, server, port, std::nullopt};
    try {
        if (!exists) {
            store().add(item, password);
        } else if (!store().update(item, password)) {
            throw KeychainError(KeychainError::Code::noResult);
        }
    } catch (const keychain::KeychainError& error) {
        throw translated(error);
    }
}

}  // namespace mirl
