// SPDX-License-Identifier: Zlib
// The window system under the shared window functions, over the page: the program's window is
// the canvas, and the page's events feed the message queue (backend.cpp).

#include <emscripten.h>

#include "platform/web/backend.h"

static ClientSize sizeOf(const RECT& rect) {
    return {rect.right - rect.left, rect.bottom - rect.top};
}

bool WebBackend::makeWindow(LPCSTR title, DWORD, const RECT& rect) {
    if (title != nullptr) {
        emscripten_set_window_title(title);
    }
    window = WebWindow();
    showCanvas(false);
    sizeCanvas(rect.right - rect.left, rect.bottom - rect.top);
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
    return sizeOf(window.rect);
}

RECT WebBackend::windowRect() {
    return window.rect;
}

// The page centres the canvas itself, so the position is only kept.
ClientSize WebBackend::placeWindow(const RECT& rect) {
    const ClientSize size = sizeOf(rect);
    sizeCanvas(size.width, size.height);
    return size;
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
