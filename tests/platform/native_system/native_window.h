// SPDX-License-Identifier: Zlib
#pragma once

// What the native tests share: the program's window made the way the program makes it, a
// window procedure that records what it receives, pumping messages until what a test awaits
// has come, X input through xdotool and pixels read back from the X screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/native/backend.h"
#include "platform/window.h"
#include "waiting.h"
#include "x_display.h"

// Last: X11's headers define macros that clash with names in the others.
#include <SDL.h>
#include <SDL_syswm.h>

struct ReceivedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<ReceivedMessage>& receivedMessages() {
    static std::vector<ReceivedMessage> messages;
    return messages;
}

inline LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    receivedMessages().push_back({message, wParam, lParam});
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

inline bool received(UINT message, WPARAM wParam) {
    for (const ReceivedMessage& entry : receivedMessages()) {
        if (entry.message == message && entry.wParam == wParam) {
            return true;
        }
    }
    return false;
}

inline const ReceivedMessage* lastReceived(UINT message) {
    const std::vector<ReceivedMessage>& messages = receivedMessages();
    for (auto entry = messages.rbegin(); entry != messages.rend(); ++entry) {
        if (entry->message == message) {
            return &*entry;
        }
    }
    return nullptr;
}

// Takes and dispatches every waiting message; true once WM_QUIT came.
inline bool drainMessages() {
    MSG message;
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return quit;
}

// Pumps messages until done() holds; fails naming what when the guard passes first.
inline ::testing::AssertionResult pumpUntil(const std::string& what,
                                            const std::function<bool()>& done) {
    return waitFor(what, [&done] {
        drainMessages();
        return done();
    });
}

// X input on the test's display.
inline void xdotool(const std::vector<std::string>& arguments) {
    ASSERT_TRUE(xdotool("", arguments));
}

inline unsigned long x11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE ? info.info.x11.window : 0;
}

// The colour shown at a screen pixel as 0xRRGGBB.
inline long screenPixel(int x, int y) {
    return XDisplay().pixel(x, y);
}

// The program's class and window: hidden, then centred with half the screen as client area.
class NativeWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        receivedMessages().clear();
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display != nullptr && *display != '\0')
            << "these tests need an X display: run them under Xvfb (scripts/test starts one)";
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = 48;
        windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "D3D9WindowClass";
        ASSERT_NE(RegisterClassExA(&windowClass), 0) << "no usable X display at " << display;
        window = CreateWindowExA(WS_EX_OVERLAPPEDWINDOW, "D3D9WindowClass", "Vantorel", STYLE, 0, 0,
                                 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        screenWidth = GetSystemMetrics(SM_CXSCREEN);
        screenHeight = GetSystemMetrics(SM_CYSCREEN);
        const int width = screenWidth / 2;
        const int height = screenHeight / 2;
        RECT rect = {(screenWidth - width) / 2, (screenHeight - height) / 2, 0, 0};
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        AdjustWindowRectEx(&rect, STYLE, FALSE, WS_EX_OVERLAPPEDWINDOW);
        MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   TRUE);
        centredRect = rect;
    }

    void TearDown() override { UnregisterClassA("D3D9WindowClass", GetModuleHandleA(nullptr)); }

    // Shows the window and waits until it has the focus.
    void showAndActivate() {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        ASSERT_TRUE(pumpUntil("the shown window's activation",
                              [] { return received(WM_ACTIVATE, WA_ACTIVE); }));
    }

    // Sets the window's styles and its place in the z-order, with the frame change that makes
    // them take effect, as the program does before it sizes the window for full screen or back.
    void changeStyles(LONG style, LONG exStyle, HWND order) {
        SetWindowLongA(window, GWL_EXSTYLE, exStyle);
        SetWindowLongA(window, GWL_STYLE, style);
        SetWindowPos(window, order, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    }

    SDL_Window* sdlWindow() const { return nativeBackend()->window.sdlWindow; }

    static constexpr DWORD STYLE =
        WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    HWND window = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    RECT centredRect = {};
};

// The same window, shown and with the focus, for the tests that draw on it or read input.
class ShownWindowTest : public NativeWindowTest {
  protected:
    void SetUp() override {
        NativeWindowTest::SetUp();
        if (!HasFatalFailure()) {
            showAndActivate();
        }
    }
};

// Another top-level window to hand the focus to.
class FocusThief {
  public:
    FocusThief() { window_ = SDL_CreateWindow("thief", 0, 0, 64, 64, SDL_WINDOW_SHOWN); }
    ~FocusThief() { SDL_DestroyWindow(window_); }
    FocusThief(const FocusThief&) = delete;
    FocusThief& operator=(const FocusThief&) = delete;

    void takeFocus() { xdotool({"windowfocus", "--sync", std::to_string(x11Window(window_))}); }

  private:
    SDL_Window* window_;
};

inline void giveFocusTo(SDL_Window* window) {
    xdotool({"windowfocus", "--sync", std::to_string(x11Window(window))});
}
