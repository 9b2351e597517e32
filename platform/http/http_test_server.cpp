/*
 * Accepts loopback connections on one thread and gives each connection a thread of its own, which
 * reads one request head, counts it and sends the reply its path selects. mutex_ guards the
 * counts, the added responses, the stop flag and the lists of sockets and threads; changed_
 * signals both a new request and the stop. Sockets stay open until the destructor has joined the
 * threads that use them.
 */
#include "platform/http/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace mirl::platform::http {

namespace {

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has hung
// up, as a cancelled transfer does, into an error return instead of a SIGPIPE that would end the
// test process; the rest of the data is then dropped.
void sendAll(int socket, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// extraHeaders is pasted in as it is, so each header in it must end with its own CRLF. With sized
// false there is no Content-Length, and the client knows the body is over only when the
// connection's sending side shuts down.
std::string response(int status, const std::string& reason, const std::string& body,
                     const std::string& extraHeaders = {}, bool sized = true) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    if (sized) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += extraHeaders + "Connection: close\r\n\r\n" + body;
    return text;
}

// The leading CRLF keeps the name from matching inside a longer one. The match is case-sensitive
// and expects exactly one colon and space; a missing header gives the same empty string as an
// empty value.
std::string headerValue(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    // The 4 covers the CRLF before the name and the ": " after it: for "Range" the value starts 9
    // characters past the match.
    const std::size_t begin = at + name.size() + 4;
    return head.substr(begin, head.find("\r\n", begin) - begin);
}

// A socket bound to a loopback port the system picks; returns its port.
std::uint16_t bindLoopback(int socket) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // The order matters: getsockname() can report the chosen port only after bind() has assigned
    // it, and it overwrites the zero port in address.
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the test server cannot bind to 127.0.0.1");
    }
    return ntohs(address.sin_port);
}

}  // namespace

HttpTestServer::HttpTestServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = bindLoopback(listener_);
    if (::listen(listener_, 16) != 0) throw std::runtime_error("the test server cannot listen");
    unreachable_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unreachablePort_ = bindLoopback(unreachable_);
    // Started last, when the socket is already listening and both ports are known. A client may
    // connect as soon as the constructor returns, since the backlog holds it until it is accepted.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes handlers blocked in recv() or send(). Done under the lock together with stopping_,
        // so a connection is either in this list or turned away by acceptLoop().
        for (int client : clients_) ::shutdown(client, SHUT_RDWR);
    }
    changed_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // Joined before the handlers because this thread adds to handlers_ and clients_; after it
    // ends, both can be walked without the lock.
    acceptor_.join();
    for (std::thread& handler : handlers_) handler.join();
    for (int client : clients_) ::close(client);
    ::close(listener_);
    ::close(unreachable_);
}

std::string HttpTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string HttpTestServer::unreachableURL(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(unreachablePort_) + path;
}

void HttpTestServer::setResponse(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex_);
    // Replaces an earlier response for the path, and takes precedence over a built-in route, since
    // respond() looks here first.
    extraResponses_[path] = {status, std::move(body)};
}

bool HttpTestServer::waitForRequests(const std::string& path, int count) {
    std::unique_lock lock(mutex_);
    // The count runs from the server's start, so requests that arrived before the call are
    // included. Returns false if the count is still short after 60 seconds.
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return requests_[path] >= count; });
}

int HttpTestServer::requestCount(const std::string& path) {
    std::lock_guard lock(mutex_);
    return requests_[path];
}

void HttpTestServer::acceptLoop() {
    while (true) {
        // Waits without the lock, so handlers and callers can go on while no client connects.
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex_);
        if (client < 0 || stopping_) {
            if (client >= 0) ::close(client);
            return;
        }
        clients_.push_back(client);
        handlers_.emplace_back([this, client] { serve(client); });
    }
}

void HttpTestServer::serve(int client) {
    std::string head;
    char buffer[4096];
    // Reads up to the blank line that ends the head; a request body is not waited for. If the
    // client closes early, the loop ends with what has arrived.
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t pathBegin = head.find(' ');
    const std::size_t pathEnd = head.find(' ', pathBegin + 1);
    const std::string target = pathBegin == std::string::npos || pathEnd == std::string::npos
                                   ? std::string()
                                   : head.substr(pathBegin + 1, pathEnd - pathBegin - 1);
    // Routes and counts go by path; a query does not change the resource.
    const std::string path = target.substr(0, target.find('?'));
    {
        std::lock_guard lock(mutex_);
        // Counted before the reply, so waitForRequests() can return while the answer is still
        // being sent, and also for /silent, which gets none.
        ++requests_[path];
    }
    changed_.notify_all();
    respond(client, path, head);
    // The socket stays open until the server stops; closing it is shutdown's
    // job, so a handler never closes a number another connection reuses.
    ::shutdown(client, SHUT_WR);
}

void HttpTestServer::respond(int client, const std::string& path, const std::string& head) {
    const std::string big(4096, 'x');
    std::optional<std::pair<int, std::string>> extra;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = extraResponses_.find(path); found != extraResponses_.end()) {
            // Copied so that the lock is not held while sending.
            extra = found->second;
        }
    }
    if (extra) {
        sendAll(client, response(extra->first, "Response", extra->second));
    } else if (path == "/hello") {
        sendAll(client, response(200, "OK", "hello world", "X-Greeting: hi\r\n"));
    } else if (path == "/missing") {
        sendAll(client, response(404, "Not Found", "no such thing"));
    } else if (path == "/bytes") {
        const std::string body = "0123456789";
        const std::string range = headerValue(head, "Range");
        unsigned first = 0;
        unsigned last = 0;
        // "bytes=2-4" gives first 2 and last 4, so three bytes are sent. An open range such as
        // "bytes=5-" fills only one number and, like a last of 10 or more, gets the whole body
        // with 200.
        if (std::sscanf(range.c_str(), "bytes=%u-%u", &first, &last) == 2 && first <= last &&
            last < body.size()) {
            sendAll(client, response(206, "Partial Content", body.substr(first, last - first + 1),
                                     "Content-Range: bytes " + std::to_string(first) + "-" +
                                         std::to_string(last) + "/10\r\n"));
        } else {
            sendAll(client, response(200, "OK", body));
        }
    } else if (path == "/echo-header") {
        sendAll(client, response(200, "OK", headerValue(head, "X-Probe")));
    } else if (path == "/protected") {
        const std::string authorization = headerValue(head, "Authorization");
        if (authorization.empty()) {
            sendAll(client,
                    response(401, "Unauthorized", "", "WWW-Authenticate: Basic realm=\"t\"\r\n"));
        } else {
            sendAll(client, response(200, "OK", authorization));
        }
    } else if (path == "/protected-digest") {
        const std::string authorization = headerValue(head, "Authorization");
        if (!authorization.starts_with("Digest ")) {
            sendAll(client, response(401, "Unauthorized", "login needed",
                                     "WWW-Authenticate: Digest realm=\"t\", nonce=\"n0\", "
                                     "qop=\"auth\", algorithm=MD5\r\n"));
        } else {
            sendAll(client, response(200, "OK", authorization));
        }
    } else if (path == "/redirect-other-host") {
        sendAll(client,
                response(302, "Found", "",
                         "Location: http://localhost:" + std::to_string(port_) + "/protected\r\n"));
    } else if (path == "/redirect") {
        sendAll(client, response(302, "Found", "", "Location: /hello\r\n"));
    } else if (path == "/redirect-file") {
        sendAll(client, response(302, "Found", "", "Location: file:///etc/passwd\r\n"));
    } else if (path == "/redirect-loop") {
        sendAll(client, response(302, "Found", "", "Location: /redirect-loop\r\n"));
    } else if (path == "/big") {
        sendAll(client, response(200, "OK", big));
    } else if (path == "/big-unsized") {
        sendAll(client, response(200, "OK", big, {}, false));
    } else if (path == "/silent") {
        std::unique_lock lock(mutex_);
        // The wait releases mutex_, so other connections are still served. The destructor's notify
        // ends it, and the thread can then be joined.
        changed_.wait(lock, [this] { return stopping_; });
    } else {
        sendAll(client, response(404, "Not Found", ""));
    }
}

}  // namespace mirl::platform::http
