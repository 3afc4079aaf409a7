// SPDX-License-Identifier: Zlib
#include "platform/native/display_probe.h"

#include <X11/X.h>
#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int X_TCP_PORT_BASE = 6000;
constexpr std::uint16_t X_PROTOCOL_MAJOR = 11;
constexpr const char* COOKIE_PROTOCOL = "MIT-MAGIC-COOKIE-1";
constexpr std::size_t SHOWN_BYTES = 24;

enum class Answer {
    Unreachable,  // nothing listens there (or no address to reach)
    Accepted,
    Refused,  // in so many words: the server's reason is in seen
    Closed,
    Foreign,  // an answer that is not the protocol's
    Silent,   // no answer within the time
};

struct Probe {
    Answer answer = Answer::Unreachable;
    std::string seen;  // the server's reason, the bytes it sent, or the system's error
};

class Connection {
  public:
    Connection() = default;
    explicit Connection(int socketFd) : fd_(socketFd) {}
    ~Connection() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Connection& operator=(Connection&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// What the probes saw, for describeMissingDisplay. Main-thread state.
std::optional<Probe> xProbe;
std::optional<Probe> waylandProbe;
// The X server an accepted probe connected to, kept connected: an X server with no client left
// resets itself, and drops the connections that come meanwhile, SDL's among them.
Connection acceptedConnection;

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Waits until the socket is ready for events; false when the time ran out.
bool waitReady(int socketFd, short events, Clock::time_point deadline) {
    pollfd waiting = {socketFd, events, 0};
    for (;;) {
        const int ready = poll(&waiting, 1, millisecondsLeft(deadline));
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

// A connection, or what stood in its way: Unreachable with the system's reason, or Silent.
struct Connected {
    Connection connection;
    Probe failure;
};

Connected connectBefore(const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    Connected result;
    Connection connection(
        socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (connection.fd() < 0) {
        result.failure = {Answer::Unreachable, std::strerror(errno)};
        return result;
    }
    if (connect(connection.fd(), address, length) != 0) {
        if (errno != EINPROGRESS) {
            result.failure = {Answer::Unreachable, std::strerror(errno)};
            return result;
        }
        // A remote host that drops packets answers no more than a listener that never reads.
        if (!waitReady(connection.fd(), POLLOUT, deadline)) {
            result.failure = {Answer::Silent, ""};
            return result;
        }
        int error = 0;
        socklen_t errorLength = sizeof(error);
        if (getsockopt(connection.fd(), SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 ||
            error != 0) {
            result.failure = {Answer::Unreachable, std::strerror(error != 0 ? error : errno)};
            return result;
        }
    }
    result.connection = std::move(connection);
    return result;
}

bool sendAll(int socketFd, const std::vector<unsigned char>& bytes, Clock::time_point deadline) {
    for (std::size_t done = 0; done < bytes.size();) {
        if (!waitReady(socketFd, POLLOUT, deadline)) {
            return false;
        }
        const ssize_t sent = send(socketFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        done += sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
    return true;
}

// How a read of a set number of bytes ended.
enum class ReadEnd { Complete, Closed, TimedOut };

// Appends count bytes to received, or as many as came before the end.
ReadEnd receive(int socketFd, std::size_t count, Clock::time_point deadline,
                std::string& received) {
    const std::size_t wanted = received.size() + count;
    while (received.size() < wanted) {
        if (!waitReady(socketFd, POLLIN, deadline)) {
            return ReadEnd::TimedOut;
        }
        char buffer[4096];
        const ssize_t got =
            recv(socketFd, buffer, std::min(sizeof(buffer), wanted - received.size()), 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
            return ReadEnd::Closed;
        }
        received.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    return ReadEnd::Complete;
}

// Bytes as a user can read them: printable ones as they are, the others as \xNN.
std::string shownBytes(std::string_view bytes) {
    std::string shown;
    for (const char byte : bytes.substr(0, SHOWN_BYTES)) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7f && value != '"' && value != '\\') {
            shown += byte;
        } else {
            static constexpr char HEX[] = "0123456789abcdef";
            shown += "\\x";
            shown += HEX[value >> 4];
            shown += HEX[value & 0xf];
        }
    }
    return '"' + shown + (bytes.size() > SHOWN_BYTES ? "\"..." : "\"");
}

// A server's reason text without the padding and line end it comes with.
std::string trimmedReason(std::string_view reason) {
    const std::size_t end = reason.find_last_not_of(std::string_view("\0\n\r ", 4));
    return std::string(reason.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::uint16_t littleEndian16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void appendLittleEndian16(std::vector<unsigned char>& bytes, std::size_t value) {
    bytes.push_back(static_cast<unsigned char>(value & 0xff));
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void appendPadded(std::vector<unsigned char>& bytes, const char* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
}

// The address a cookie is filed under, as the X libraries look it up: this machine's name for
// a local socket or a loopback address, else the server's address.
struct CookieAddress {
    unsigned short family = FamilyLocal;
    std::string address;
};

std::optional<CookieAddress> cookieAddress(int socketFd) {
    sockaddr_storage peer = {};
    socklen_t length = sizeof(peer);
    CookieAddress found;
    if (getpeername(socketFd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        if (peer.ss_family == AF_INET) {
            const in_addr address = reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr;
            if (address.s_addr != htonl(INADDR_LOOPBACK)) {
                found.family = FamilyInternet;
                found.address.assign(reinterpret_cast<const char*>(&address), sizeof(address));
                return found;
            }
        } else if (peer.ss_family == AF_INET6) {
            const in6_addr address = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
            if (!IN6_IS_ADDR_LOOPBACK(&address)) {
                found.family = FamilyInternet6;
                found.address.assign(reinterpret_cast<const char*>(&address), sizeof(address));
                return found;
            }
        }
    }
    std::array<char, 256> host = {};
    if (gethostname(host.data(), host.size() - 1) != 0) {
        return std::nullopt;
    }
    found.address = host.data();
    return found;
}

// The connection setup the X libraries send: little-endian, protocol 11.0, with the user's
// cookie for this display when the authority file has one.
std::vector<unsigned char> xSetupRequest(int socketFd, int number) {
    std::string name;
    std::string cookie;
    const std::string display = std::to_string(number);
    if (const std::optional<CookieAddress> address = cookieAddress(socketFd)) {
        char* protocol = const_cast<char*>(COOKIE_PROTOCOL);
        int protocolLength = static_cast<int>(std::strlen(COOKIE_PROTOCOL));
        if (Xauth* auth = XauGetBestAuthByAddr(
                address->family, static_cast<unsigned short>(address->address.size()),
                address->address.data(), static_cast<unsigned short>(display.size()),
                display.data(), 1, &protocol, &protocolLength)) {
            name.assign(auth->name, auth->name_length);
            cookie.assign(auth->data, auth->data_length);
            XauDisposeAuth(auth);
        }
    }
    std::vector<unsigned char> request = {'l', 0};
    appendLittleEndian16(request, X_PROTOCOL_MAJOR);
    appendLittleEndian16(request, 0);
    appendLittleEndian16(request, name.size());
    appendLittleEndian16(request, cookie.size());
    appendLittleEndian16(request, 0);
    appendPadded(request, name.data(), name.size());
    appendPadded(request, cookie.data(), cookie.size());
    return request;
}

Probe endedEarly(ReadEnd end, const std::string& received) {
    if (end == ReadEnd::TimedOut) {
        return {Answer::Silent, received.empty() ? "" : shownBytes(received)};
    }
    return {Answer::Closed, received.empty() ? "" : shownBytes(received)};
}

// Reads the server's answer to the setup: its 8-byte head, then a refusal's reason.
Probe readXSetupAnswer(int socketFd, Clock::time_point deadline) {
    constexpr unsigned char FAILED = 0;
    constexpr unsigned char SUCCESS = 1;
    constexpr unsigned char AUTHENTICATE = 2;
    std::string head;
    const ReadEnd end = receive(socketFd, 8, deadline, head);
    const auto status = head.empty() ? FAILED : static_cast<unsigned char>(head[0]);
    if (!head.empty() && status > AUTHENTICATE) {
        return {Answer::Foreign, shownBytes(head)};
    }
    if (end != ReadEnd::Complete) {
        return endedEarly(end, head);
    }
    const std::size_t extraBytes = std::size_t{littleEndian16(head, 6)} * 4;
    if (status != AUTHENTICATE && littleEndian16(head, 2) != X_PROTOCOL_MAJOR) {
        return {Answer::Foreign, shownBytes(head)};
    }
    if (status == SUCCESS) {
        return {Answer::Accepted, ""};
    }
    const std::size_t reasonBytes =
        status == FAILED ? static_cast<unsigned char>(head[1]) : extraBytes;
    if (reasonBytes > extraBytes) {
        return {Answer::Foreign, shownBytes(head)};
    }
    std::string reason;
    const ReadEnd reasonEnd = receive(socketFd, reasonBytes, deadline, reason);
    if (reasonEnd != ReadEnd::Complete) {
        return endedEarly(reasonEnd, head + reason);
    }
    return {Answer::Refused, trimmedReason(reason)};
}

Probe probeXOn(const sockaddr* address, socklen_t length, int number, Clock::time_point deadline) {
    Connected connected = connectBefore(address, length, deadline);
    if (connected.connection.fd() < 0) {
        return connected.failure;
    }
    const int socketFd = connected.connection.fd();
    if (!sendAll(socketFd, xSetupRequest(socketFd, number), deadline)) {
        std::string nothing;
        return endedEarly(millisecondsLeft(deadline) == 0 ? ReadEnd::TimedOut : ReadEnd::Closed,
                          nothing);
    }
    Probe probe = readXSetupAnswer(socketFd, deadline);
    if (probe.answer == Answer::Accepted) {
        acceptedConnection = std::move(connected.connection);
    }
    return probe;
}

// Linux servers listen on an abstract socket and on a file, tried in that order as the X
// libraries do; the file's probe stands when neither can be reached.
Probe probeLocalSocket(const std::string& path,
                       Probe (*probeOn)(const sockaddr*, socklen_t, int, Clock::time_point),
                       int number, Clock::time_point deadline, bool abstractFirst) {
    Probe probe;
    for (const bool abstract : {true, false}) {
        if (abstract && !abstractFirst) {
            continue;
        }
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        if (path.size() + offset >= sizeof(address.sun_path)) {
            return {Answer::Unreachable, "the socket's path is too long"};
        }
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        probe = probeOn(reinterpret_cast<const sockaddr*>(&address), length, number, deadline);
        if (probe.answer != Answer::Unreachable) {
            return probe;
        }
    }
    return probe;
}

Probe probeTcp(const std::string& host, int number, Clock::time_point deadline) {
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error =
        getaddrinfo(host.c_str(), std::to_string(X_TCP_PORT_BASE + number).c_str(), &hints, &found);
    if (error != 0) {
        return {Answer::Unreachable, gai_strerror(error)};
    }
    Probe probe;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        probe = probeXOn(entry->ai_addr, entry->ai_addrlen, number, deadline);
        if (probe.answer != Answer::Unreachable) {
            break;
        }
    }
    freeaddrinfo(found);
    return probe;
}

// DISPLAY is [protocol/][host]:number[.screen]; no host (or "unix") means this machine's socket.
Probe probeXServer(const std::string& display, Clock::time_point deadline) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) {
        return {Answer::Unreachable, "it names no display number"};
    }
    std::string host = display.substr(0, colon);
    if (const std::size_t slash = host.rfind('/'); slash != std::string::npos) {
        host.erase(0, slash + 1);
    }
    const int number = std::atoi(display.c_str() + colon + 1);
    if (host.empty() || host == "unix") {
        return probeLocalSocket("/tmp/.X11-unix/X" + std::to_string(number), probeXOn, number,
                                deadline, true);
    }
    return probeTcp(host, number, deadline);
}

// A round trip: wl_display.sync (object 1, request 0) with a new callback 2, in the host's
// byte order. Any well-formed event back is a compositor's answer.
Probe probeWaylandOn(const sockaddr* address, socklen_t length, int, Clock::time_point deadline) {
    Connected connected = connectBefore(address, length, deadline);
    if (connected.connection.fd() < 0) {
        return connected.failure;
    }
    const std::uint32_t sync[3] = {1, 12u << 16, 2};
    std::vector<unsigned char> request(sizeof(sync));
    std::memcpy(request.data(), sync, sizeof(sync));
    std::string head;
    if (!sendAll(connected.connection.fd(), request, deadline)) {
        return endedEarly(millisecondsLeft(deadline) == 0 ? ReadEnd::TimedOut : ReadEnd::Closed,
                          head);
    }
    const ReadEnd end = receive(connected.connection.fd(), 8, deadline, head);
    if (end != ReadEnd::Complete) {
        return endedEarly(end, head);
    }
    std::uint32_t event[2] = {};
    std::memcpy(event, head.data(), sizeof(event));
    const std::uint32_t size = event[1] >> 16;
    if ((event[0] != 1 && event[0] != 2) || size < 8 || size % 4 != 0) {
        return {Answer::Foreign, shownBytes(head)};
    }
    return {Answer::Accepted, ""};
}

// The socket libwayland connects to: WAYLAND_DISPLAY when it is a path, else that name
// ("wayland-0" by default) in XDG_RUNTIME_DIR.
std::optional<std::string> waylandSocketPath() {
    const std::string name = environmentValue("WAYLAND_DISPLAY").value_or("wayland-0");
    if (name.front() == '/') {
        return name;
    }
    const std::optional<std::string> runtimeDir = environmentValue("XDG_RUNTIME_DIR");
    if (!runtimeDir || runtimeDir->front() != '/') {
        return std::nullopt;
    }
    return *runtimeDir + "/" + name;
}

bool isDriver(std::string_view name, const char* driver) {
    return name.size() == std::strlen(driver) && strncasecmp(name.data(), driver, name.size()) == 0;
}

std::string xDisplayName() {
    return environmentValue("DISPLAY").value_or("");
}

std::string waylandDisplayName() {
    return environmentValue("WAYLAND_DISPLAY").value_or("wayland-0");
}

std::string seenText(const Probe& probe) {
    return probe.seen.empty() ? "" : ": " + probe.seen;
}

// A display server of a kind ("X server") at a place ("display :1"), named by an environment
// variable, and what to do where none listens.
struct Server {
    std::string kind;
    std::string place;
    std::string variable;
    std::string value;
    std::string whereNone;
};

Server xServer(const std::string& display) {
    return {"X server", "display " + display, "DISPLAY", display,
            "Start one there, or set DISPLAY to the display of a running X server."};
}

Server waylandCompositor(const std::string& display) {
    return {"Wayland compositor", display, "WAYLAND_DISPLAY", display,
            "Check XDG_RUNTIME_DIR, or set WAYLAND_DISPLAY to a running compositor."};
}

// Why the program gives up at once on what a probe saw, where SDL's connection would wait or
// stumble: nothing when SDL may try.
std::optional<std::string> finalWord(const Probe& probe, const Server& listener) {
    const std::string server = "the " + listener.kind + " on " + listener.place;
    switch (probe.answer) {
        case Answer::Silent:
            return server + " did not answer within " +
                   std::to_string(DISPLAY_ANSWER_TIME.count()) + " seconds" +
                   (probe.seen.empty() ? "" : " after sending " + probe.seen) +
                   ". Check that it is running and not stopped.";
        case Answer::Closed:
            return server + " closed the connection " +
                   (probe.seen.empty() ? "without answering" : "after sending " + probe.seen) + ".";
        case Answer::Foreign:
            return "what answers on " + listener.place + " is not " +
                   (listener.kind.front() == 'X' ? "an " : "a ") + listener.kind + ": it sent " +
                   probe.seen + ".";
        default:
            return std::nullopt;
    }
}

// Servers name a missing or wrong cookie in words like these.
bool speaksOfAuthorization(std::string_view reason) {
    for (const char* words : {"uthoriz", "protocol specified", "MIT-MAGIC-COOKIE"}) {
        if (reason.find(words) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string describeProbe(const Probe& probe, const Server& listener) {
    const std::string server = "the " + listener.kind + " on " + listener.place;
    switch (probe.answer) {
        case Answer::Refused:
            return server + " refused the connection, saying \"" + probe.seen + "\"." +
                   (speaksOfAuthorization(probe.seen)
                        ? " Check that you may use it: XAUTHORITY must name its cookie file "
                          "(see xauth), or its owner can let you in with xhost."
                        : "");
        case Answer::Accepted:
            return server + " answered a test connection, but SDL could not use it.";
        case Answer::Unreachable:
            return "no " + listener.kind + " answers on " + listener.place + " (" +
                   listener.variable + "=" + listener.value + seenText(probe) + "). " +
                   listener.whereNone;
        default:
            return finalWord(probe, listener).value_or(server + " could not be used.");
    }
}

}  // namespace

std::optional<std::string> probeDisplays(std::string_view drivers) {
    xProbe.reset();
    waylandProbe.reset();
    closeDisplayProbes();
    if (drivers.empty()) {
        drivers = "x11,wayland";
    }
    const Clock::time_point deadline = Clock::now() + DISPLAY_ANSWER_TIME;
    while (!drivers.empty()) {
        const std::size_t comma = drivers.find(',');
        const std::string_view driver = drivers.substr(0, comma);
        drivers = comma == std::string_view::npos ? std::string_view() : drivers.substr(comma + 1);
        const bool x11 = isDriver(driver, "x11");
        const bool wayland = isDriver(driver, "wayland");
        // A driver that needs no display server, or a Wayland connection handed over, which a
        // probe would use up: SDL may go ahead.
        if ((!x11 && !wayland) || (wayland && environmentValue("WAYLAND_SOCKET"))) {
            return std::nullopt;
        }
        const std::optional<std::string> waylandPath = wayland ? waylandSocketPath() : std::nullopt;
        if ((x11 && xDisplayName().empty()) || (wayland && !waylandPath)) {
            continue;  // SDL's driver fails at once
        }
        const Probe& probe = x11 ? xProbe.emplace(probeXServer(xDisplayName(), deadline))
                                 : waylandProbe.emplace(probeLocalSocket(
                                       *waylandPath, probeWaylandOn, 0, deadline, false));
        std::optional<std::string> giveUp = finalWord(
            probe, x11 ? xServer(xDisplayName()) : waylandCompositor(waylandDisplayName()));
        if (giveUp || probe.answer == Answer::Accepted) {
            return giveUp;
        }
    }
    return std::nullopt;
}

void closeDisplayProbes() {
    acceptedConnection = Connection();
}

std::string describeMissingDisplay() {
    if (xProbe) {
        return describeProbe(*xProbe, xServer(xDisplayName()));
    }
    // Without WAYLAND_DISPLAY, a default socket that is not there says less than the advice
    // below.
    const bool waylandNamed = environmentValue("WAYLAND_DISPLAY").has_value();
    if (waylandProbe && (waylandNamed || waylandProbe->answer != Answer::Unreachable)) {
        return describeProbe(*waylandProbe, waylandCompositor(waylandDisplayName()));
    }
    if (waylandNamed) {
        return describeProbe({Answer::Unreachable, "XDG_RUNTIME_DIR is not a folder's path"},
                             waylandCompositor(waylandDisplayName()));
    }
    if (const std::optional<std::string> x = environmentValue("DISPLAY")) {
        return "display " + *x + " was not tried: SDL_VIDEODRIVER does not name x11.";
    }
    return "no display to show a window on: neither DISPLAY nor WAYLAND_DISPLAY is set. Start "
           "Vantorel from a desktop session, or set DISPLAY to a running X server (for example "
           "DISPLAY=:0).";
}
