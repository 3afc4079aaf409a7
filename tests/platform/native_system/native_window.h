// SPDX-License-Identifier: Zlib
#pragma once

// What the native tests share: the program's window made the way the program makes it, a
// window procedure that records what it receives, polling with a deadline, X input through
// xdotool and pixels read back from the X screen.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/native/backend.h"
#include "platform/window.h"

// Last: X11's headers define macros that clash with names in the others.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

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

// Pumps messages until done() holds or five seconds pass.
inline bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        drainMessages();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

inline void pumpFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        drainMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline void xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline unsigned long x11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE ? info.info.x11.window : 0;
}

// The colour at a screen pixel as 0xRRGGBB, or -1 when it cannot be read.
inline long screenPixel(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return -1;
    }
    long color = -1;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image != nullptr) {
        color = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return color;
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
        ASSERT_TRUE(pumpUntil([] { return received(WM_ACTIVATE, WA_ACTIVE); }))
            << "the shown window never got the focus";
    }

    SDL_Window* sdlWindow() const { return nativeBackend()->window.sdlWindow; }

    static constexpr DWORD STYLE =
        WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    HWND window = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    RECT centredRect = {};
};

// Another top-level window to hand the focus to.
class FocusThief {
  public:
    FocusThief() { window_ = SDL_CreateWindow("thief", 0, 0, 64, 64, SDL_WINDOW_SHOWN); }
    ~FocusThief() { SDL_DestroyWindow(window_); }
    FocusThief(const FocusThief&) = delete;
    FocusThief& operator=(const FocusThief&) = delete;

    void takeFocus() { xdotool("windowfocus --sync " + std::to_string(x11Window(window_))); }

  private:
    SDL_Window* window_;
};

inline void giveFocusTo(SDL_Window* window) {
    xdotool("windowfocus --sync " + std::to_string(x11Window(window)));
}
