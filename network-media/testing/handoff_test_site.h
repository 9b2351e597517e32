#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/http_request_head.h"
#include "platform/net/loopback_listener.h"

namespace mirl::testing {

// A web site on 127.0.0.1 for tests and benchmarks: serves the files of a
// folder (single byte ranges honoured), answers 403 to any request that
// lacks one of the headers it requires, and keeps a log of every request.
// Connections stay open for further requests, as on a real site.
class HandoffTestSite {
  public:
    struct Logged {
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string method;
        std::string header(const std::string& name) const;
    };

    enum class LoginScheme { basic, digest };

    // How the site takes its connections.
    struct Serving {
        // Connections the system holds for the site before it accepts them.
        int backlog = 64;
        // Ends every connection after one response (HTTP/1.0 without
        // keep-alive), as a simple server does.
        bool oneResponsePerConnection = false;
    };
    // The stock server of a scripting language: a queue of five, one
    // response per connection.
    static Serving smallBacklog();

    explicit HandoffTestSite(std::filesystem::path root);
    HandoffTestSite(std::filesystem::path root, Serving serving);
    // Lets held requests go before the listener waits for its connections.
    ~HandoffTestSite();

    std::string url(const std::string& path) const;
    std::string authority() const;

    // Requests without each of these headers get 403 from now on.
    void requireHeaders(std::vector<std::string> names);
    // Requests without this login, checked as a real server would, get 401
    // with a challenge in `scheme` from now on.
    void requireLogin(LoginScheme scheme, std::string user, std::string password);
    // `path` answers a redirect to `location`.
    void redirect(const std::string& path, std::string location);
    // `path` announces its whole length but the connection ends halfway.
    void cutShort(const std::string& path);
    // HEAD requests get 405 from now on, as on sites that serve GET only.
    void refuseHead();
    // Every response waits this long first.
    void setDelay(std::chrono::milliseconds delay);
    // Requests for `path` are answered only once release() is called.
    void hold(const std::string& path);
    void release();

    std::vector<Logged> log() const;
    // TCP connections accepted so far.
    std::size_t acceptedConnections() const;

  private:
    void serve(platform::net::SocketConnection& connection);
    // True when the whole response went out, so the connection can serve
    // another request.
    bool serveRequest(platform::net::SocketConnection& connection,
                      const platform::net::HttpRequestHead& request);
    struct Login {
        LoginScheme scheme;
        std::string user, password;
    };
    // The scheme to challenge in when the request lacks the login asked for.
    std::optional<LoginScheme> missingLogin(const platform::net::HttpRequestHead& request) const;
    static bool loggedIn(const Login& login, const platform::net::HttpRequestHead& request);
    bool serveFile(platform::net::SocketConnection& connection,
                   const platform::net::HttpRequestHead& request, const std::string& path);

    std::filesystem::path root_;
    const Serving serving_;
    mutable std::mutex mutex_;
    std::vector<std::string> required_;
    std::optional<Login> login_;
    std::map<std::string, std::string> redirects_;
    std::vector<std::string> cutShort_;
    bool refusesHead_ = false;
    std::chrono::milliseconds delay_{0};
    std::vector<std::string> held_;
    std::condition_variable released_;
    std::vector<Logged> log_;
    std::size_t connections_ = 0;
    // Last, so it stops before the state its handlers use goes.
    std::unique_ptr<platform::net::LoopbackListener> listener_;
};

}  // namespace mirl::testing
