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

#include "platform/common/window_system.h"
#include "platform/window.h"

struct WebWindow : ProgramWindow {
    bool shown = false;
    // A frame was presented in the window since it was shown.
    bool framePresented = false;
    // The canvas's drawing buffer, the window's client area.
    ClientSize canvasSize;
    // The dots per inch the window procedure last knew of, from the page's pixel ratio.
    int dotsPerInch = 0;
};

class WebBackend final : public WindowSystem {
  public:
    WebBackend() = default;

    WebWindow window;
    // The page has the focus and is shown; both make the window active.
    bool focused = false;
    bool visible = false;
    bool activeReported = false;
    // Bumped on every loss of the pointer lock, which an exclusive mouse loses its
    // acquisition with.
    unsigned pointerLockLosses = 0;
    bool pointerLocked = false;
    // Relative motion since the mouse's last read. The keys and buttons are the page's events
    // as WindowSystem's keyPresses and buttonPresses record them.
    long motionX = 0;
    long motionY = 0;
    // The adapter: one WebGL 2 context on the canvas, made on first use.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool anisotropyAvailable = false;
    // Full screen as the browser has it. When the browser leaves it on its own (the user's
    // Escape, which the page never sees as a key), the window becomes inactive, as a
    // full-screen window that loses full screen is deactivated on the desktop, until the
    // user's next click or key in the page gives full screen back and activates it again.
    // Full screen asked for before the user's first click or key waits for it the same way.
    bool fullScreen = false;
    bool leavingFullScreen = false;
    bool fullScreenTaken = false;
    // Bumped each time the browser takes the context away (webglcontextlost).
    unsigned contextLosses = 0;
    // The page's count of layout changes (the canvas's box, the pixel ratio) last followed.
    int layoutChangesSeen = 0;

    // The window system (window.cpp).
    ProgramWindow& programWindow() override { return window; }
    DWORD messageTime() override;
    void messagePosted() override;
    bool makeWindow(LPCSTR title, DWORD style, const RECT& rect) override;
    void discardWindow() override;
    void hideDestroyedWindow() override;
    ClientSize clientSize() override;
    RECT windowRect() override;
    ClientSize placeWindow(const RECT& rect) override;
    void applyFrame() override {}
    void applyStacking(HWND) override {}
    bool isShown() override;
    void showWindow(int command) override;
    void revealWindow() override;
    bool isActive() override;
    void pumpEvents() override;
    bool yieldForEvents() override;
    bool waitForEvent() override;
    std::optional<DesktopMode> desktopMode() override;
    // The display's dots per inch (kernel.cpp).
    int dotsPerInch(bool ofWindow) override;
};

// The canvas the page gives the program.
inline constexpr const char* CANVAS_TARGET = "#canvas";

// The running backend, or null outside RegisterClassExA ... UnregisterClassA.
WebBackend* webBackend();

// The live window behind a handle, or null for any other handle or a destroyed window.
WebWindow* webWindow(HWND handle);

// Posts WM_ACTIVATE when the window's activity (shown, focused, page visible) changed.
void reportActivation(WebBackend& backend);
// The device presented a frame in the window.
void notePresentedFrame(WebBackend& backend);

// Sizes the canvas's drawing buffer; its box is the page's to lay out.
void sizeCanvas(int width, int height);
// The canvas's box in device pixels: the size the window's client area follows.
ClientSize canvasPixelSize();
// Device pixels per CSS pixel, as the page allows them.
double pixelRatio();
// Tells the page that the browser offers no WebGL 2 context.
void reportNoWebGl2();
void showCanvas(bool shown);
// The screen in device pixels, as the browser reports it; what full screen covers.
int screenWidth();
int screenHeight();
// The Fullscreen API on the canvas; true when the request could be made.
bool requestFullScreen();
void leaveFullScreen();

// The WebGL 2 context, made current; 0 when the browser offers none.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE adapterContext(WebBackend& backend);
