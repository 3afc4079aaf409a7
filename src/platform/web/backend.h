// SPDX-License-Identifier: Zlib
#pragma once

// The web backend's state: the page's canvas stands for the one window, the page's events for
// the system's messages, and one WebGL 2 context for the graphics adapter. Web-internal: app
// code never includes this.
//
// The program's own blocking loop runs unchanged under Asyncify: pumping hands control to the
// browser for a moment (which shows the frame and delivers events), and waiting for a message
// suspends the program until an event arrives.

#include <emscripten/html5.h>

#include <array>
#include <string>

#include "platform/common/message_queue.h"
#include "platform/window.h"

struct WebWindow {
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool destroyed = false;
    bool shown = false;
    // The outer rectangle last asked for; the canvas takes its size, the page places it.
    RECT rect = {};
    // The client size the window procedure was last told about in WM_SIZE.
    int reportedWidth = -1;
    int reportedHeight = -1;
};

struct WebBackend {
    std::string className;
    WNDCLASSEXA windowClass = {};
    bool classRegistered = false;
    WebWindow window;
    bool windowCreated = false;
    MessageQueue messages;
    // The page has the focus and is shown; both make the window active.
    bool focused = false;
    bool visible = false;
    bool activeReported = false;
    // Bumped on every focus loss and every loss of the pointer lock, so input devices can tell
    // they lost their acquisition.
    unsigned focusLosses = 0;
    unsigned pointerLockLosses = 0;
    bool pointerLocked = false;
    // Keys by scan code: down now, and pressed since the keyboard's last read, so a tap
    // between two frames is still seen once.
    std::array<bool, 256> keysDown = {};
    std::array<bool, 256> keysPressed = {};
    // Relative motion and wheel (120 per notch, away from the user > 0) since the mouse's
    // last read; buttons as the keys are.
    long motionX = 0;
    long motionY = 0;
    long wheel = 0;
    std::array<bool, 4> buttonsDown = {};
    std::array<bool, 4> buttonsPressed = {};
    // The adapter: one WebGL 2 context on the canvas, made on first use.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool anisotropyAvailable = false;
    // Full screen as the browser has it. When the browser leaves it on its own (the user's
    // Escape, which the page never sees as a key), the window becomes inactive, as a
    // full-screen window that loses full screen is deactivated on the desktop, until the
    // user's next click or key in the page gives full screen back and activates it again.
    bool fullScreen = false;
    bool leavingFullScreen = false;
    bool fullScreenTaken = false;
    // Bumped each time the browser takes the context away (webglcontextlost).
    unsigned contextLosses = 0;
};

// The canvas the page gives the program.
inline constexpr const char* CANVAS_TARGET = "#canvas";

// The running backend, or null outside RegisterClassExA ... UnregisterClassA.
WebBackend* webBackend();
// Makes the state and listens to the page's events.
WebBackend* startWebBackend();
void stopWebBackend();

// The live window behind a handle, or null for any other handle or a destroyed window.
WebWindow* webWindow(HWND handle);
HWND windowHandle(WebWindow& window);

void postMessage(WebBackend& backend, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT sendMessage(WebWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_SIZE with this client size unless the window procedure was last told the same.
void reportClientSize(WebWindow& window, int width, int height);
// Posts WM_ACTIVATE when the window's activity (shown, focused, page visible) changed.
void reportActivation(WebBackend& backend);

// Sizes the canvas's drawing buffer and its place on the page, in CSS pixels.
void sizeCanvas(int width, int height);
void showCanvas(bool shown);
// The screen, as the browser reports it; what full screen covers.
int screenWidth();
int screenHeight();
// The Fullscreen API on the canvas; true when the request could be made.
bool requestFullScreen();
void leaveFullScreen();

// The WebGL 2 context, made current; 0 when the browser offers none.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE adapterContext(WebBackend& backend);

// The label the page's keyboard layout gives a scan code's key, written null-terminated;
// its length, 0 for a key without one.
int keyLabel(BYTE scanCode, char* buffer, int size);

// Lets the browser run: show the last frame and deliver events.
void yieldToBrowser();
// Suspends the program until an event posts a message.
void waitForEvent();
