// SPDX-License-Identifier: Zlib
// Without a display the program must say so instead of running invisibly, and its message
// boxes must still reach the user without waiting on anything. Each check runs in a fork of
// the test whose environment alone lacks the display.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/window.h"

namespace {

WNDCLASSEXA programClass() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = 48;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "D3D9WindowClass";
    return windowClass;
}

// The check's run with no display in its environment and, when given, SDL's driver named.
ForkedRun withoutDisplay(const std::string& driver, const std::function<int()>& check) {
    std::vector<std::string> environment = environmentWith("DISPLAY", "");
    environment = environmentWith("WAYLAND_DISPLAY", "", environment);
    environment = environmentWith("SDL_VIDEODRIVER", driver, environment);
    ForkedRun run = runForked(environment, check);
    EXPECT_TRUE(run.status && run.status->exited)
        << (run.status ? describe(*run.status) : "still running after the guard");
    return run;
}

const char* outcome(bool accepted) {
    return accepted ? "accepted" : "refused";
}

}  // namespace

TEST(DisplayCheck, ADriverThatShowsNothingIsRefusedWithTheReasonOnStderr) {
    const ForkedRun run = withoutDisplay("", [] {
        const WNDCLASSEXA windowClass = programClass();
        std::printf("class %s\n", outcome(RegisterClassExA(&windowClass) != 0));
        return 0;
    });
    EXPECT_EQ(run.output, "class refused\n");
    EXPECT_NE(run.errors.find("no display"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << run.errors;
}

// What refusing the window class says on stderr with this display named.
std::string refusalWith(const std::string& name, const std::string& value) {
    std::vector<std::string> environment = environmentWith("DISPLAY", "");
    environment = environmentWith("WAYLAND_DISPLAY", "", environment);
    environment = environmentWith("SDL_VIDEODRIVER", "", environment);
    environment = environmentWith(name, value, environment);
    const ForkedRun run = runForked(environment, [] {
        const WNDCLASSEXA windowClass = programClass();
        return RegisterClassExA(&windowClass) == 0 ? 0 : 1;
    });
    EXPECT_TRUE(run.status && run.status->exited && run.status->code == 0)
        << (run.status ? describe(*run.status) : "still running after the guard");
    return run.errors;
}

// A display number no server of this machine uses.
std::string unusedDisplay() {
    return ":" + std::to_string(5000 + getpid() % 1000);
}

TEST(DisplayCheck, NoDisplayNamedSaysWhichVariablesToSet) {
    const std::string said = refusalWith("DISPLAY", "");
    EXPECT_NE(said.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << said;
}

// libwayland's own complaint about the runtime folder says nothing to a user without a
// desktop session: only the program's reason is shown.
TEST(DisplayCheck, NoRuntimeFolderAddsNoLineOfLibwayland) {
    for (const char* runtimeFolder : {"", "relative/folder"}) {
        const std::string said = refusalWith("XDG_RUNTIME_DIR", runtimeFolder);
        EXPECT_EQ(said.find("XDG_RUNTIME_DIR is invalid"), std::string::npos)
            << "XDG_RUNTIME_DIR=" << runtimeFolder << ": " << said;
        EXPECT_NE(said.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos)
            << said;
    }
}

TEST(DisplayCheck, ADisplayWhereNoServerAnswersIsNamed) {
    const std::string display = unusedDisplay();
    const std::string said = refusalWith("DISPLAY", display);
    EXPECT_NE(said.find("no X server answers on display " + display), std::string::npos) << said;
}

// Reads exactly size bytes, or fewer when the client hangs up first (the display probe only
// connects).
bool readAll(int connection, unsigned char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t count = read(connection, data + done, size - done);
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

std::size_t padded(std::size_t size) {
    return (size + 3) & ~std::size_t{3};
}

// Bytes of a server's answer, numbers in the client's byte order.
class Answer {
  public:
    explicit Answer(bool bigEndian) : bigEndian_(bigEndian) {}

    Answer& number(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian_ ? size - 1 - i : i);
            bytes_.push_back(static_cast<unsigned char>((value >> shift) & 0xff));
        }
        return *this;
    }
    Answer& text(const std::string& value) {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        bytes_.resize(padded(bytes_.size()), 0);
        return *this;
    }
    std::size_t size() const { return bytes_.size(); }
    void append(const Answer& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    }
    void send(int connection) const {
        ::send(connection, bytes_.data(), bytes_.size(), MSG_NOSIGNAL);
    }

  private:
    bool bigEndian_;
    std::vector<unsigned char> bytes_;
};

// Reads a client's whole connection setup; whether it is big-endian, or nothing when it hung up
// first.
std::optional<bool> readSetup(int connection) {
    unsigned char setup[12];
    if (!readAll(connection, setup, sizeof setup)) {
        return std::nullopt;
    }
    const bool bigEndian = setup[0] == 'B';
    const auto field = [&](int at) {
        return bigEndian ? (setup[at] << 8 | setup[at + 1]) : (setup[at + 1] << 8 | setup[at]);
    };
    std::vector<unsigned char> authorization(padded(field(6)) + padded(field(8)));
    if (!readAll(connection, authorization.data(), authorization.size())) {
        return std::nullopt;
    }
    return bigEndian;
}

// Answers one client as an X server that refuses it: it reads the whole connection setup, then
// replies "failed" with a reason and hangs up.
bool refuse(int connection) {
    const std::optional<bool> bigEndian = readSetup(connection);
    if (!bigEndian) {
        return false;
    }
    const std::string reason = "No protocol specified";
    Answer reply(*bigEndian);
    reply.number(0, 1).number(reason.size(), 1).number(11, 2).number(0, 2);
    reply.number(padded(reason.size()) / 4, 2).text(reason);
    reply.send(connection);
    return false;
}

// Answers one client as an X server that lets it in, with one 640 x 480 screen of 24-bit true
// colour, and then stops reading: the client's first request meets a closed connection. This is
// the moment a server that hangs up races with the client's next write; stopping to read before
// the answer makes the client lose that race every time.
bool acceptThenStopReading(int connection) {
    const std::optional<bool> bigEndian = readSetup(connection);
    if (!bigEndian) {
        return false;
    }
    constexpr std::uint32_t ROOT = 0x100;
    constexpr std::uint32_t VISUAL = 0x21;
    Answer visual(*bigEndian);
    visual.number(VISUAL, 4).number(4, 1).number(8, 1).number(256, 2);  // TrueColor
    visual.number(0xff0000, 4).number(0xff00, 4).number(0xff, 4).number(0, 4);
    Answer screen(*bigEndian);
    screen.number(ROOT, 4).number(0x20, 4).number(0xffffff, 4).number(0, 4).number(0, 4);
    screen.number(640, 2).number(480, 2).number(170, 2).number(130, 2).number(1, 2).number(1, 2);
    screen.number(VISUAL, 4).number(0, 1).number(0, 1).number(24, 1).number(1, 1);
    screen.number(24, 1).number(0, 1).number(1, 2).number(0, 4);  // the one depth, one visual
    screen.append(visual);
    Answer body(*bigEndian);
    body.number(1, 4).number(0x200000, 4).number(0x1fffff, 4).number(0, 4);
    const std::string vendor = "Test";
    body.number(vendor.size(), 2).number(0xffff, 2).number(1, 1).number(1, 1);
    body.number(*bigEndian ? 1 : 0, 1).number(0, 1).number(32, 1).number(32, 1);
    body.number(8, 1).number(255, 1).number(0, 4).text(vendor);
    body.number(24, 1).number(32, 1).number(32, 1).number(0, 1).number(0, 4);  // the one format
    body.append(screen);
    Answer reply(*bigEndian);
    reply.number(1, 1).number(0, 1).number(11, 2).number(0, 2).number(body.size() / 4, 2);
    reply.append(body);
    shutdown(connection, SHUT_RD);
    reply.send(connection);
    return true;  // a connection closed at once would show the client its end before it writes
}

// An X server of the test's own on an unused display, answering each client with answer, which
// tells whether to keep the connection open until the server ends.
class FakeXServer {
  public:
    explicit FakeXServer(bool (*answer)(int connection)) : display_(unusedDisplay()) {
        const std::string path = "/tmp/.X11-unix/X" + display_.substr(1);
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        listening_ = listener_ >= 0 &&
                     bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     listen(listener_, 8) == 0;
        if (listening_) {
            server_ = std::thread([this, answer] {
                for (int connection = 0; (connection = accept(listener_, nullptr, nullptr)) >= 0;) {
                    if (answer(connection)) {
                        kept_.push_back(connection);
                    } else {
                        close(connection);
                    }
                }
            });
        }
    }
    ~FakeXServer() {
        shutdown(listener_, SHUT_RDWR);
        if (server_.joinable()) {
            server_.join();
        }
        for (const int connection : kept_) {
            close(connection);
        }
        close(listener_);
    }
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;

    bool listening() const { return listening_; }
    const std::string& display() const { return display_; }

  private:
    std::string display_;
    int listener_ = -1;
    bool listening_ = false;
    std::thread server_;
    std::vector<int> kept_;  // the server thread's alone until it is joined
};

TEST(DisplayCheck, AServerThatRefusesIsToldApartFromNone) {
    const FakeXServer server(refuse);
    ASSERT_TRUE(server.listening());
    const std::string said = refusalWith("DISPLAY", server.display());
    EXPECT_NE(said.find("the X server on display " + server.display() + " refused the connection"),
              std::string::npos)
        << said;
}

// A lost connection ends the program with Xlib's message naming the display, not silently by
// SIGPIPE.
TEST(DisplayCheck, AServerThatHangsUpEndsTheProgramWithAMessage) {
    const FakeXServer server(acceptThenStopReading);
    ASSERT_TRUE(server.listening());
    std::vector<std::string> environment = environmentWith("DISPLAY", server.display());
    environment = environmentWith("WAYLAND_DISPLAY", "", environment);
    environment = environmentWith("SDL_VIDEODRIVER", "", environment);
    const ForkedRun run = runForked(environment, [] {
        const WNDCLASSEXA windowClass = programClass();
        return RegisterClassExA(&windowClass) == 0 ? 1 : 0;
    });
    ASSERT_TRUE(run.status) << "still running after the guard";
    EXPECT_TRUE(run.status->exited && run.status->code != 0) << describe(*run.status);
    EXPECT_NE(run.errors.find(server.display()), std::string::npos) << run.errors;
}

TEST(DisplayCheck, ADriverAskedForByNameIsAccepted) {
    const ForkedRun run = withoutDisplay("offscreen", [] {
        const WNDCLASSEXA windowClass = programClass();
        std::printf("class %s\n", outcome(RegisterClassExA(&windowClass) != 0));
        std::printf("same class again %s\n", outcome(RegisterClassExA(&windowClass) != 0));
        std::printf("unregistering %s\n", outcome(UnregisterClassA("D3D9WindowClass", nullptr)));
        std::printf("again %s\n", outcome(UnregisterClassA("D3D9WindowClass", nullptr)));
        return 0;
    });
    EXPECT_EQ(run.output,
              "class accepted\nsame class again refused\nunregistering accepted\nagain refused\n");
}

TEST(DisplayCheck, AWindowTheDriverCannotMakeFailsWithTheReasonOnStderr) {
    const ForkedRun run = withoutDisplay("dummy", [] {
        const WNDCLASSEXA windowClass = programClass();
        std::printf("class %s\n", outcome(RegisterClassExA(&windowClass) != 0));
        const HWND window = CreateWindowExA(0, "D3D9WindowClass", "Vantorel", WS_CAPTION, 0, 0, 320,
                                            240, nullptr, nullptr, nullptr, nullptr);
        std::printf("window %s\n", outcome(window != nullptr));
        std::printf("unregistering %s\n", outcome(UnregisterClassA("D3D9WindowClass", nullptr)));
        return 0;
    });
    EXPECT_EQ(run.output, "class accepted\nwindow refused\nunregistering accepted\n");
    EXPECT_NE(run.errors.find("cannot create the window"), std::string::npos) << run.errors;
}

TEST(DisplayCheck, MessageBoxWithoutADisplayPrintsItsTextAndReturns) {
    const ForkedRun run = withoutDisplay("", [] {
        const int pressed = MessageBoxA(nullptr,
                                        "Application initialization failed!\n\nFailed to "
                                        "create font.",
                                        "Error", MB_ICONERROR);
        std::printf("pressed %s\n", pressed == IDOK ? "OK" : "something else");
        return 0;
    });
    EXPECT_EQ(run.output, "pressed OK\n");
    EXPECT_EQ(run.errors, "Application initialization failed!\n\nFailed to create font.\n");
}
