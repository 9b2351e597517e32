#include "app/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/logger.h"
#include "platform/files/base_folders.h"

namespace mirl {

namespace {

using Level = Logger::Level;

constexpr std::string_view magic = "mirl-open-1";
// Far more than any command line; a peer sending more is cut off.
constexpr std::size_t maximumMessage = 4 << 20;
constexpr int forwardTimeoutMilliseconds = 5000;
// A launch sends its request at once and leaves; more connections than
// this still sending one are not launches, and the oldest is let go so
// they cannot take the descriptors the player needs.
constexpr std::size_t maximumPendingConnections = 16;

void appendField(std::string& message, std::string_view field) {
    const auto size = static_cast<std::uint32_t>(field.size());
    for (int shift = 0; shift < 32; shift += 8) message.push_back(static_cast<char>(size >> shift));
    message.append(field);
}

// A folder only this user may enter.
bool ensurePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 0077) != 0) return ::chmod(folder.c_str(), 0700) == 0;
    return true;
}

// The folder is this user's and nobody else may enter it, so nobody else
// can have put the socket in it.
bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::getuid();
}

bool writeAll(int fd, const std::string& data) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::send(fd, data.data() + written, data.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::filesystem::path SingleInstance::socketPath() {
    using platform::files::BaseFolders;
    // Without a runtime folder, the socket goes to a folder of the user's
    // own in the temporary folder, emptied at boot as the runtime folder is.
    const auto runtime = BaseFolders::runtimeHome();
    std::filesystem::path base =
        runtime ? *runtime / BaseFolders::appFolderName
                : std::filesystem::temp_directory_path() /
                      (std::string(BaseFolders::appFolderName) + "-" + std::to_string(::getuid()));
    // One instance per display: one on another display cannot show its
    // windows on this one.
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) display = std::getenv("DISPLAY");
    std::string name = "instance";
    if (display && *display) {
        name += "-";
        for (const char* c = display; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' ? *c : '_';
    }
    return base / (name + ".socket");
}

std::string SingleInstance::encode(const Request& request) {
    std::string message;
    appendField(message, magic);
    appendField(message, request.currentFolder);
    appendField(message, std::to_string(request.arguments.size()));
    for (const auto& argument : request.arguments) appendField(message, argument);
    return message;
}

std::optional<SingleInstance::Request> SingleInstance::decode(const std::string& message,
                                                              bool* malformed) {
    *malformed = false;
    std::size_t at = 0;
    auto field = [&]() -> std::optional<std::string> {
        if (message.size() - at < 4) return std::nullopt;
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= static_cast<std::uint32_t>(static_cast<unsigned char>(message[at + i]))
                    << (8 * i);
        if (size > maximumMessage) {
            *malformed = true;
            return std::nullopt;
        }
        if (message.size() - at - 4 < size) return std::nullopt;
        std::string value = message.substr(at + 4, size);
        at += 4 + size;
        return value;
    };
    const auto head = field();
    if (!head) return std::nullopt;
    if (*head != magic) {
        *malformed = true;
        return std::nullopt;
    }
    const auto folder = field();
    const auto countText = field();
    if (!folder || !countText) return std::nullopt;
    char* end = nullptr;
    const unsigned long count = std::strtoul(countText->c_str(), &end, 10);
    if (countText->empty() || *end != '\0' || count > maximumMessage / 4) {
        *malformed = true;
        return std::nullopt;
    }
    Request request{*folder, {}};
    for (unsigned long i = 0; i < count; ++i) {
        auto argument = field();
        if (!argument) return std::nullopt;
        request.arguments.push_back(std::move(*argument));
    }
    if (at != message.size()) {
        *malformed = true;
        return std::nullopt;
    }
    return request;
}

bool SingleInstance::forward(const Request& request, const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.native().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, socket.c_str());
    // The request carries the current folder and every argument, a URL's
    // password too: it goes only to an instance of this user, checked before
    // a byte is sent. Anything else is as if nobody listened, and this
    // launch runs on its own.
    if (!isPrivateFolder(socket.parent_path())) {
        if (::access(socket.parent_path().c_str(), F_OK) == 0)
            Logger::log(
                "Not handing the launch over: the instance socket's folder is not "
                "private to this user",
                Level::warning);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool delivered = false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (connected && !peerIsThisUser(fd)) {
        Logger::log("Not handing the launch over: another user listens on the instance socket",
                    Level::warning);
    } else if (connected && writeAll(fd, encode(request))) {
        // The instance answers once it has taken the request.
        pollfd reply{fd, POLLIN, 0};
        char byte = 0;
        delivered = ::poll(&reply, 1, forwardTimeoutMilliseconds) == 1 && ::read(fd, &byte, 1) == 1;
    }
    ::close(fd);
    return delivered;
}

SingleInstance::SingleInstance(std::function<void(Request)> onRequest, std::filesystem::path socket,
                               std::chrono::milliseconds requestTimeout)
    : onRequest_(std::move(onRequest)),
      socket_(std::move(socket)),
      requestTimeout_(requestTimeout) {}

SingleInstance::~SingleInstance() {
    if (server_ && server_->isListening()) {
        server_->close();
        std::error_code ignored;
        std::filesystem::remove(socket_, ignored);
    }
}

bool SingleInstance::listen() {
    if (!ensurePrivateFolder(socket_.parent_path())) {
        Logger::log("Cannot make a private folder for the instance socket: " +
                        socket_.parent_path().string(),
                    Level::warning);
        return false;
    }
    // An instance that answers keeps the socket; one left by a crashed
    // instance is replaced.
    if (forward({"", {}}, socket_)) return false;
    QLocalServer::removeServer(QString::fromStdString(socket_.string()));
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(QString::fromStdString(socket_.string()))) {
        Logger::log("Cannot listen for other launches: " + server_->errorString().toStdString(),
                    Level::warning);
        return false;
    }
    ::chmod(socket_.c_str(), 0600);
    QObject::connect(server_, &QLocalServer::newConnection, this, [this] { acceptConnections(); });
    return true;
}

bool SingleInstance::receiving() const {
    if (!pending_.empty()) return true;
    if (!server_ || !server_->isListening()) return false;
    if (server_->hasPendingConnections()) return true;
    // A connection the event loop has not yet accepted waits in the
    // listening socket's backlog.
    pollfd listening{static_cast<int>(server_->socketDescriptor()), POLLIN, 0};
    return ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN) != 0;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                         &peer, &size) != 0 ||
            peer.uid != ::getuid()) {
            Logger::log("Refused a launch request from another user", Level::warning);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        admit(socket);
    }
}

void SingleInstance::admit(QLocalSocket* socket) {
    if (pending_.size() >= maximumPendingConnections) {
        // Only under a flood: one line per connection would be the flood's.
        Logger::log("Dropped the oldest of too many pending launch requests", Level::debug);
        drop(pending_.front());
    }
    pending_.push_back(socket);
    QObject::connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    QObject::connect(socket, &QLocalSocket::readyRead, this,
                     [this, socket] { readRequest(socket); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The socket is the timer's context: a socket already gone is not
    // touched.
    QTimer::singleShot(requestTimeout_, socket, [this, socket] {
        if (std::find(pending_.begin(), pending_.end(), socket) == pending_.end()) return;
        Logger::log("Dropped a launch request that did not arrive in time", Level::warning);
        drop(socket);
    });
    readRequest(socket);
}

void SingleInstance::forget(QLocalSocket* socket) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), socket), pending_.end());
}

void SingleInstance::drop(QLocalSocket* socket) {
    forget(socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    auto buffer = socket->property("mirlRequest").toByteArray();
    buffer += socket->readAll();
    socket->setProperty("mirlRequest", buffer);
    bool malformed = false;
    const auto request = decode(buffer.toStdString(), &malformed);
    if (malformed || static_cast<std::size_t>(buffer.size()) > maximumMessage) {
        Logger::log("Dropped a malformed launch request", Level::warning);
        drop(socket);
        return;
    }
    if (!request) return;
    forget(socket);
    socket->write("1", 1);
    socket->flush();
    socket->disconnectFromServer();
    // The probe of a starting instance carries no folder; it only asks
    // whether someone listens.
    if (!request->currentFolder.empty() && onRequest_) onRequest_(*request);
}

}  // namespace mirl
