// SPDX-License-Identifier: Zlib
// Without a display the program must say so instead of running invisibly, and its message
// boxes must still reach the user without waiting on anything.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
