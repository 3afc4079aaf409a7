// SPDX-License-Identifier: Zlib
// The window and message services over the page: one class, one window (the canvas), and a
// message queue fed by the page's events.

#include <emscripten.h>
#include <strings.h>

#include <algorithm>

#include "platform/journal/hooks.h"
#include "platform/web/backend.h"
#include "platform/window.h"

// The program is its only module; any fixed non-null value can name it.
static const HMODULE PROGRAM_MODULE =
    reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));

static bool sameName(LPCSTR a, LPCSTR b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr) {
        return 0;
    }
    WebBackend* backend = startWebBackend();
    if (backend->classRegistered) {
        return 0;
    }
    backend->className = windowClass->lpszClassName;
    backend->windowClass = *windowClass;
    backend->windowClass.lpszClassName = backend->className.c_str();
    backend->classRegistered = true;
    return 0xC000;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    WebBackend* backend = webBackend();
    if (backend == nullptr || !backend->classRegistered ||
        !sameName(className, backend->className.c_str())) {
        return FALSE;
    }
    stopWebBackend();
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void*) {
    WebBackend* backend = webBackend();
    if (backend == nullptr || !backend->classRegistered || backend->windowCreated ||
        !sameName(className, backend->className.c_str())) {
        return nullptr;
    }
    if (windowName != nullptr) {
        emscripten_set_window_title(windowName);
    }
    WebWindow& window = backend->window;
    window = WebWindow();
    window.procedure = backend->windowClass.lpfnWndProc;
    window.style = style & ~WS_VISIBLE;
    window.exStyle = exStyle;
    window.rect = {x, y, x + std::max(width, 1), y + std::max(height, 1)};
    backend->windowCreated = true;
    showCanvas(false);
    sizeCanvas(window.rect.right - window.rect.left, window.rect.bottom - window.rect.top);
    if (sendMessage(window, WM_CREATE, 0, 0) == -1) {
        window = WebWindow();
        backend->windowCreated = false;
        return nullptr;
    }
    reportClientSize(window, window.rect.right - window.rect.left,
                     window.rect.bottom - window.rect.top);
    if ((style & WS_VISIBLE) != 0) {
        ShowWindow(windowHandle(window), SW_SHOW);
    }
    return windowHandle(window);
}

int GetSystemMetrics(int index) {
    if (webBackend() == nullptr) {
        return 0;
    }
    switch (index) {
        case SM_CXSCREEN:
            return screenWidth();
        case SM_CYSCREEN:
            return screenHeight();
        default:
            return 0;
    }
}

// The page draws no frame around the canvas: the outer rectangle is the client rectangle.
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) {
    return rect != nullptr ? TRUE : FALSE;
}

// Sizes the canvas and tells the window procedure its new client size before returning. The
// page centres the canvas itself, so the position is only kept.
static void placeWindow(WebWindow& window, int x, int y, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    window.rect = {x, y, x + width, y + height};
    sizeCanvas(width, height);
    reportClientSize(window, width, height);
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    WebWindow* web = webWindow(window);
    if (web == nullptr) {
        return FALSE;
    }
    placeWindow(*web, x, y, width, height);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WebWindow* web = webWindow(window);
    if (web == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = {0, 0, web->rect.right - web->rect.left, web->rect.bottom - web->rect.top};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    WebWindow* web = webWindow(window);
    if (web == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = web->rect;
    return TRUE;
}

// A page cannot minimise itself; showing makes the window active once the page has the focus.
BOOL ShowWindow(HWND window, int command) {
    WebWindow* web = webWindow(window);
    if (web == nullptr) {
        return FALSE;
    }
    const bool wasShown = web->shown;
    if (command != SW_MINIMIZE) {
        web->shown = true;
        showCanvas(true);
        reportActivation(*webBackend());
    }
    return wasShown ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    return webWindow(window) != nullptr ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND window, int index) {
    WebWindow* web = webWindow(window);
    if (web == nullptr) {
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(web->style | (web->shown ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG>(web->exStyle);
        default:
            return 0;
    }
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
    WebWindow* web = webWindow(window);
    if (web == nullptr) {
        return 0;
    }
    const LONG previous = GetWindowLongA(window, index);
    switch (index) {
        case GWL_STYLE:
            web->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
            return previous;
        case GWL_EXSTYLE:
            web->exStyle = static_cast<DWORD>(value);
            return previous;
        default:
            return 0;
    }
}

// The page has no frames and no stacking order: only the size and visibility take effect.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    WebWindow* web = webWindow(window);
    if (web == nullptr) {
        return FALSE;
    }
    const bool move = (flags & SWP_NOMOVE) == 0;
    const bool size = (flags & SWP_NOSIZE) == 0;
    if (move || size) {
        const RECT current = web->rect;
        placeWindow(*web, move ? x : current.left, move ? y : current.top,
                    size ? width : current.right - current.left,
                    size ? height : current.bottom - current.top);
    }
    if ((flags & SWP_SHOWWINDOW) != 0 && !web->shown) {
        ShowWindow(window, SW_SHOW);
    }
    return TRUE;
}

static DWORD now() {
    return static_cast<DWORD>(emscripten_get_now());
}

// An empty queue hands control to the browser once, which shows the frame just drawn and
// delivers the page's events. WM_QUIT comes only once every other message has been taken.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    WebBackend* backend = webBackend();
    if (message == nullptr || backend == nullptr) {
        return FALSE;
    }
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    if (backend->messages.take(message, window, filterMin, filterMax, remove, now())) {
        return TRUE;
    }
    yieldToBrowser();
    backend = webBackend();
    return backend != nullptr &&
                   backend->messages.take(message, window, filterMin, filterMax, remove, now())
               ? TRUE
               : FALSE;
}

// Typed characters already arrive as WM_CHAR from the key events: nothing to translate.
BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    WebWindow* window = webWindow(message->hwnd);
    return window != nullptr
               ? sendMessage(*window, message->message, message->wParam, message->lParam)
               : 0;
}

static void destroyWindow(WebWindow& window) {
    sendMessage(window, WM_DESTROY, 0, 0);
    window.destroyed = true;
    window.shown = false;
    showCanvas(false);
    emscripten_exit_pointerlock();
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    WebWindow* web = webWindow(window);
    if (web != nullptr && message == WM_CLOSE) {
        destroyWindow(*web);
    }
    return 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WebBackend* backend = webBackend();
    if (backend == nullptr || (window != nullptr && webWindow(window) == nullptr)) {
        return FALSE;
    }
    postMessage(*backend, window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    WebBackend* backend = webBackend();
    if (backend != nullptr) {
        backend->messages.postQuit(exitCode);
    }
}

// Suspends the program, using no processor time, until an event posts a message.
BOOL WaitMessage() {
    WebBackend* backend = webBackend();
    if (backend == nullptr) {
        return FALSE;
    }
    if (backend->messages.empty() && !journal::replayingMessages()) {
        waitForEvent();
    }
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return instance == nullptr && name == IDI_APPLICATION
               ? reinterpret_cast<HICON>(const_cast<char*>(name))
               : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return instance == nullptr && name == IDC_ARROW
               ? reinterpret_cast<HCURSOR>(const_cast<char*>(name))
               : nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    return moduleName == nullptr ? PROGRAM_MODULE : nullptr;
}

int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
    const auto scanCode = static_cast<BYTE>(((lParam >> 16) & 0x7F) | ((lParam >> 17) & 0x80));
    return buffer != nullptr ? keyLabel(scanCode, buffer, size) : 0;
}

HWND GetForegroundWindow() {
    WebBackend* backend = webBackend();
    if (backend == nullptr || webWindow(windowHandle(backend->window)) == nullptr) {
        return journal::foregroundWindow(nullptr, nullptr);
    }
    const HWND window = windowHandle(backend->window);
    return journal::foregroundWindow(backend->activeReported ? window : nullptr, window);
}
