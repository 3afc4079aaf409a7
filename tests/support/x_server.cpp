// SPDX-License-Identifier: Zlib
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "waiting.h"

namespace {

// Reads the display number that Xvfb writes once it accepts connections.
std::string readDisplayNumber(int fd, std::chrono::milliseconds timeout) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A pipe read may deliver only part of the line, so text collects pieces until the newline
    // arrives.
    while (text.find('\n') == std::string::npos) {
        // Recomputed on each pass, so the timeout bounds the whole wait and not each read.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry = {fd, POLLIN, 0};
        // The count is tested first because poll takes a negative timeout as no limit.
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("Xvfb did not report a display within " +
                                     std::to_string(timeout.count()) + " ms");
        }
        char buffer[32];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            throw std::runtime_error("Xvfb ended before it reported a display");
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    // "99\n" gives "99"; the constructor puts the colon in front.
    return text.substr(0, text.find('\n'));
}

}  // namespace

XServer::XServer(int width, int height) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for Xvfb");
    }
    SpawnOptions options;
    // With -displayfd the server picks a free display number itself and writes it to descriptor 3,
    // so servers started side by side don't collide.
    options.argv = {"Xvfb",      "-displayfd",
                    "3",         "-screen",
                    "0",         std::to_string(width) + "x" + std::to_string(height) + "x24",
                    "-nolisten", "tcp"};
    options.environment = environmentWith("DISPLAY", "");
    options.descriptor3 = pipeEnds[1];
    std::string name;
    try {
        xvfb_ = std::make_unique<ChildProcess>(options);
        // While this process holds the write end, read cannot see end of file, and an Xvfb that
        // died early would show up only as a timeout.
        close(pipeEnds[1]);
        name = ":" + readDisplayNumber(pipeEnds[0], WAIT_GUARD);
        close(pipeEnds[0]);
    } catch (...) {
        close(pipeEnds[0]);
        throw;
    }
    display_ = std::make_unique<XDisplay>(name);
}

XServer::~XServer() {
    // Disconnects while the server still runs; left to member destruction, this would happen only
    // after terminate.
    display_.reset();
    // A clean end removes the server's lock file and socket.
    xvfb_->terminate();
}
