// SPDX-License-Identifier: Zlib
// Without a display the program must say so instead of running invisibly, and its message
// boxes must still reach the user without waiting on anything.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/window.h"

static WNDCLASSEXA programClass() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = 48;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "D3D9WindowClass";
    return windowClass;
}

static void leaveNoDisplay() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
}

TEST(DisplayCheck, ADriverThatShowsNothingIsRefusedWithTheReasonOnStderr) {
    leaveNoDisplay();
    const WNDCLASSEXA windowClass = programClass();
    testing::internal::CaptureStderr();
    const ATOM atom = RegisterClassExA(&windowClass);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(atom, 0);
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_NE(said.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << said;
}

// What the refusal says for each way of having no display, found from the environment.
static std::string refusalText() {
    const WNDCLASSEXA windowClass = programClass();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RegisterClassExA(&windowClass), 0);
    return testing::internal::GetCapturedStderr();
}

// A display number no server of this machine uses.
static std::string unusedDisplay() {
    return ":" + std::to_string(5000 + getpid() % 1000);
}

TEST(DisplayCheck, NoDisplayNamedSaysWhichVariablesToSet) {
    leaveNoDisplay();
    EXPECT_NE(refusalText().find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos);
}

TEST(DisplayCheck, ADisplayWhereNoServerAnswersIsNamed) {
    leaveNoDisplay();
    const std::string display = unusedDisplay();
    setenv("DISPLAY", display.c_str(), 1);
    const std::string said = refusalText();
    EXPECT_NE(said.find("no X server answers on display " + display), std::string::npos) << said;
}

TEST(DisplayCheck, AServerThatRefusesIsToldApartFromNone) {
    leaveNoDisplay();
    // A server that takes the connection and hangs up at once, as one that refuses us does.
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
        for (int connection; (connection = accept(listener, nullptr, nullptr)) >= 0;) {
            close(connection);
        }
    });
    setenv("DISPLAY", display.c_str(), 1);
    const std::string said = refusalText();
    shutdown(listener, SHUT_RDWR);
    refuser.join();
    close(listener);
    EXPECT_NE(said.find("the X server on display " + display + " refused the connection"),
              std::string::npos)
        << said;
}

TEST(DisplayCheck, ADriverAskedForByNameIsAccepted) {
    leaveNoDisplay();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const WNDCLASSEXA windowClass = programClass();
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    EXPECT_EQ(RegisterClassExA(&windowClass), 0) << "the same class registered twice";
    EXPECT_TRUE(UnregisterClassA("D3D9WindowClass", nullptr));
    EXPECT_FALSE(UnregisterClassA("D3D9WindowClass", nullptr));
}

TEST(DisplayCheck, AWindowTheDriverCannotMakeFailsWithTheReasonOnStderr) {
    leaveNoDisplay();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const WNDCLASSEXA windowClass = programClass();
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    testing::internal::CaptureStderr();
    const HWND window = CreateWindowExA(0, "D3D9WindowClass", "Vantorel", WS_CAPTION, 0, 0, 320,
                                        240, nullptr, nullptr, nullptr, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(window, nullptr);
    EXPECT_NE(said.find("cannot create the window"), std::string::npos) << said;
    EXPECT_TRUE(UnregisterClassA("D3D9WindowClass", nullptr));
}

TEST(DisplayCheck, MessageBoxWithoutADisplayPrintsItsTextAndReturns) {
    leaveNoDisplay();
    testing::internal::CaptureStderr();
    const int pressed = MessageBoxA(nullptr,
                                    "Application initialization failed!\n\nFailed to "
                                    "create font.",
                                    "Error", MB_ICONERROR);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pressed, IDOK);
    EXPECT_EQ(said, "Application initialization failed!\n\nFailed to create font.\n");
}
