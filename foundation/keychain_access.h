#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace mirl {

// Saved user names and passwords, kept in the desktop's secret store.
class KeychainAccess {
  public:
    struct ServiceName {
        std::string rawValue;
        bool operator==(const ServiceName&) const = default;
        // "Mirl Saved HTTP Password": saved HTTP credentials.
        static const ServiceName& httpAuth();
    };

    class KeychainError : public std::exception {
      public:
        enum class Code { unhandledError, noResult, unexpectedData };
        explicit KeychainError(Code code, std::string message = {});
        static KeychainError unhandledError(std::string message) {
            return KeychainError(Code::unhandledError, std::move(message));
        }
        Code code() const { return code_; }
        // The store's own text for an unhandled error; empty otherwise.
        const std::string& message() const { return message_; }
        std::string description() const;
        const char* what() const noexcept override { return description_.c_str(); }
        bool operator==(const KeychainError& other) const {
            return code_ == other.code_ && message_ == other.message_;
        }

      private:
        Code code_;
        std::string message_;
        std::string description_;
    };

    struct Credentials {
        std::string username;
        std::string password;
        bool operator==(const Credentials&) const = default;
    };

    // The first item of the service (and account, server and port when
    // given); internet passwords when a server or port is given, else
    // generic ones. Throws noResult when nothing matches.
    static Credentials read(const std::optional<std::string>& username,
                            const ServiceName& forService, const std::optional<std::string>& server,
                            const std::optional<int>& port);
    // Adds the item, or, when one of that account exists, changes its
    // password. Other accounts of the same server and port stay as they are.
    static void write(const std::string& username, const std::string& password,
                      const ServiceName& forService, const std::optional<std::string>& server,
                      const std::optional<int>& port);
};

}  // namespace mirl
