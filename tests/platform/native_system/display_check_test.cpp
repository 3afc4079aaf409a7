// SPDX-License-Identifier: Zlib
// Without a display the program must say so instead of running invisibly, and its message
// boxes must still reach the user without waiting on anything. Each check runs in a fork of
// the test whose environment alone lacks the display.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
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

// Answers one client as an X server that refuses it: it reads the whole connection setup, then
// replies "failed" with a reason, in the client's byte order, and hangs up. Hanging up before
// the client has written its setup would kill the client by SIGPIPE instead, which is not what
// a refusing server does.
void refuse(int connection) {
    unsigned char setup[12];
    if (!readAll(connection, setup, sizeof setup)) {
        return;
    }
    const bool bigEndian = setup[0] == 'B';
    const auto field = [&](int at) {
        return bigEndian ? (setup[at] << 8 | setup[at + 1]) : (setup[at + 1] << 8 | setup[at]);
    };
    std::vector<unsigned char> authorization(padded(field(6)) + padded(field(8)));
    if (!readAll(connection, authorization.data(), authorization.size())) {
        return;
    }
    const std::string reason = "No protocol specified";
    const std::size_t words = padded(reason.size()) / 4;
    std::vector<unsigned char> reply(8 + padded(reason.size()), 0);
    reply[1] = static_cast<unsigned char>(reason.size());
    const auto put = [&](int at, std::size_t value) {
        reply[at + (bigEndian ? 1 : 0)] = static_cast<unsigned char>(value & 0xff);
        reply[at + (bigEndian ? 0 : 1)] = static_cast<unsigned char>(value >> 8);
    };
    put(2, 11);
    put(6, words);
    std::memcpy(reply.data() + 8, reason.data(), reason.size());
    send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
}

TEST(DisplayCheck, AServerThatRefusesIsToldApartFromNone) {
    const std::string display = unusedDisplay();
    const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())),
              0);
    ASSERT_EQ(listen(listener, 8), 0);
    std::thread refuser([listener] {
        for (int connection = 0; (connection = accept(listener, nullptr, nullptr)) >= 0;) {
            refuse(connection);
            close(connection);
        }
    });
    const std::string said = refusalWith("DISPLAY", display);
    shutdown(listener, SHUT_RDWR);
    refuser.join();
    close(listener);
    EXPECT_NE(said.find("the X server on display " + display + " refused the connection"),
              std::string::npos)
        << said;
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
