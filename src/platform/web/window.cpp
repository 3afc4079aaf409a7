// SPDX-License-Identifier: Zlib
// The window system under the shared window functions, over the page: the program's window is
// the canvas, and the page's events feed the message queue (backend.cpp).

#include <emscripten.h>

#include "platform/web/backend.h"

static ClientSize sizeOf(const RECT& rect) {
    return {rect.right - rect.left, rect.bottom - rect.top};
}

bool WebBackend::makeWindow(LPCSTR title, DWORD style, const RECT& rect) {
    if (title != nullptr) {
        emscripten_set_window_title(title);
    }
    window = WebWindow();
    window.style = style;
    window.dotsPerInch = dotsPerInch(true);
    showCanvas(false);
    placeWindow(rect);
    return true;
}

void WebBackend::discardWindow() {
    window = WebWindow();
}

void WebBackend::hideDestroyedWindow() {
    window.shown = false;
    showCanvas(false);
    emscripten_exit_pointerlock();
}

ClientSize WebBackend::clientSize() {
    return window.canvasSize;
}

RECT WebBackend::windowRect() {
    return window.rect;
}

// The page lays the canvas out itself, so the position is only kept; a window with a caption
// takes the canvas's box on the page, and the popup of full screen the size asked for.
ClientSize WebBackend::placeWindow(const RECT& rect) {
    window.canvasSize = (window.style & WS_POPUP) != 0 ? sizeOf(rect) : canvasPixelSize();
    sizeCanvas(window.canvasSize.width, window.canvasSize.height);
    return window.canvasSize;
}

bool WebBackend::isShown() {
    return window.shown;
}

// A page cannot minimise itself; showing makes the window active once the page has the focus.
void WebBackend::showWindow(int command) {
    if (command != SW_MINIMIZE) {
        window.shown = true;
        showCanvas(true);
        reportActivation(*this);
    }
}

void WebBackend::revealWindow() {
    showWindow(SW_SHOW);
}

bool WebBackend::isActive() {
    return activeReported;
}

std::optional<DesktopMode> WebBackend::desktopMode() {
    return DesktopMode{screenWidth(), screenHeight(), 60};
}
