// SPDX-License-Identifier: Zlib
#include "platform/native/display_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

// Finds out why a display could not be opened by trying to connect to the server the environment
// names. DISPLAY is looked at first, and WAYLAND_DISPLAY only when DISPLAY is unset or empty. The
// chosen value is turned into a local socket path or a TCP host and port, and a bare connection is
// tried and closed without speaking either protocol. A connection that succeeds is reported as a
// server that refused the program, a failed one as a server that does not answer.
static constexpr int X_TCP_PORT_BASE = 6000;
// The limit holds for one address: a host name with several silent addresses can take this long
// for each.
static constexpr int CONNECT_TIMEOUT_MS = 2000;

// A variable set to an empty text counts as unset, so a value returned here has at least one
// character.
static std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

static bool connectsTo(int family, const sockaddr* address, socklen_t length) {
    const int socketFd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socketFd < 0) {
        return false;
    }
    bool connected = connect(socketFd, address, length) == 0;
    // A non-blocking connect to a remote host usually reports EINPROGRESS and goes on in the
    // background; any other error is final.
    if (!connected && errno == EINPROGRESS) {
        // A remote host that drops packets must not keep the user waiting for long.
        pollfd waiting = {socketFd, POLLOUT, 0};
        int error = 0;
        socklen_t errorLength = sizeof(error);
        // The socket turns writable when the attempt ends, whether it worked or not, so SO_ERROR
        // has to tell the two apart. A timeout makes poll return 0, which counts as no answer.
        connected = poll(&waiting, 1, CONNECT_TIMEOUT_MS) == 1 &&
                    getsockopt(socketFd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 &&
                    error == 0;
    }
    close(socketFd);
    return connected;
}

// Linux servers listen on an abstract socket and on a file; either answering is enough.
static bool localSocketAnswers(const std::string& path) {
    for (const bool abstract : {true, false}) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // An abstract name starts with a zero byte: the address is zeroed above, so writing from
        // index 1 leaves that byte in place.
        const std::size_t offset = abstract ? 1 : 0;
        if (path.size() + offset >= sizeof(address.sun_path)) {
            return false;
        }
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        // Each byte within the length belongs to an abstract name, so trailing zeros must not be
        // counted. For /tmp/.X11-unix/X0, 17 characters, the length is the offset of sun_path plus
        // 1 plus 17.
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        if (connectsTo(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length)) {
            return true;
        }
    }
    return false;
}

static bool tcpPortAnswers(const std::string& host, int port) {
    addrinfo hints = {};
    // The family is left open, so IPv4 and IPv6 addresses are both tried, up to the first that
    // answers.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    bool answers = false;
    for (const addrinfo* entry = found; entry != nullptr && !answers; entry = entry->ai_next) {
        answers = connectsTo(entry->ai_family, entry->ai_addr, entry->ai_addrlen);
    }
    freeaddrinfo(found);
    return answers;
}

// DISPLAY is [protocol/][host]:number[.screen]; no host (or "unix") means this machine's socket.
static bool xServerAnswers(const std::string& display) {
    // The last colon is taken, since a host may hold colons itself. From "tcp/box:1.0" the host
    // becomes "tcp/box" and then "box"; atoi stops at the dot and gives 1, so the port is 6001.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string host = display.substr(0, colon);
    if (const std::size_t slash = host.rfind('/'); slash != std::string::npos) {
        host.erase(0, slash + 1);
    }
    const int number = std::atoi(display.c_str() + colon + 1);
    if (host.empty() || host == "unix") {
        return localSocketAnswers("/tmp/.X11-unix/X" + std::to_string(number));
    }
    return tcpPortAnswers(host, X_TCP_PORT_BASE + number);
}

// WAYLAND_DISPLAY is a socket name in XDG_RUNTIME_DIR, or an absolute path.
static bool waylandCompositorAnswers(const std::string& display) {
    // Reading the first character needs a text that is not empty, which environmentValue ensures.
    if (display.front() == '/') {
        return localSocketAnswers(display);
    }
    const std::optional<std::string> runtimeDir = environmentValue("XDG_RUNTIME_DIR");
    return runtimeDir && localSocketAnswers(*runtimeDir + "/" + display);
}

std::string describeMissingDisplay() {
    if (const std::optional<std::string> x = environmentValue("DISPLAY")) {
        if (xServerAnswers(*x)) {
            return "the X server on display " + *x +
                   " refused the connection. Check that you may use it: XAUTHORITY must name "
                   "its cookie file (see xauth), or its owner can let you in with xhost.";
        }
        return "no X server answers on display " + *x + " (DISPLAY=" + *x +
               "). Start one there, or set DISPLAY to the display of a running X server.";
    }
    if (const std::optional<std::string> wayland = environmentValue("WAYLAND_DISPLAY")) {
        if (waylandCompositorAnswers(*wayland)) {
            return "the Wayland compositor on " + *wayland +
                   " refused the connection. Run Vantorel as the user of that desktop session.";
        }
        return "no Wayland compositor answers on " + *wayland + " (WAYLAND_DISPLAY=" + *wayland +
               "). Check XDG_RUNTIME_DIR, or set WAYLAND_DISPLAY to a running compositor.";
    }
    return "no display to show a window on: neither DISPLAY nor WAYLAND_DISPLAY is set. Start "
           "Vantorel from a desktop session, or set DISPLAY to a running X server (for example "
           "DISPLAY=:0).";
}
